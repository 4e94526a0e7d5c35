/*
 * Reads an employee's standing pay events into a time-ordered list and derives everything else
 * from that list. The pay on a date is found by walking it, segments cut a period at its dates,
 * and arrears rebuild each posted month from segments and compare the result with what was posted.
 * The order set by the reading query is therefore a precondition of the later steps. Arrears take
 * earlier lines from the run's shared readings when these are open and query the database
 * otherwise; both ways must select the same lines. Dates are compared as ISO text, which sorts in
 * time order.
 */
#include "db/payroll/hr_feed/pay_history.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/dates.hpp"
#include "core/json_members.hpp"
#include "core/money.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/payroll/hr_feed/earlier_lines.hpp"
#include "db/payroll/hr_feed/generated_input.hpp"
#include "db/payroll/lines/payroll_line.hpp"
#include "db/payroll/payroll_money.hpp"
#include "db/payroll_links/run_recorded.hpp"

namespace tavoro::db {
namespace {

// Copies the text out because row_str gives only a view, while the event built from it outlives
// the row.
core::Result<std::string> event_text(const RowMap& row, std::string_view column) {
  const std::string_view text = TAVORO_TRY(row_str(row, column));
  return std::string(text);
}

// The basic pay of an event's text read from its one member, so that a hire
// event carrying the whole record is not parsed whole: an exact whole number
// within the safe range only. Nothing for a text of another shape, a member
// written twice or any other value, which the full parse then decides.
std::optional<core::Amount> plain_basic_pay(std::string_view text) {
  // The text is split into its top-level members, so a basicPay inside a nested record is never
  // matched.
  const std::optional<std::vector<core::JsonMember>> members = core::object_members(text);
  if (!members) return std::nullopt;
  std::optional<std::string_view> pay;
  for (const core::JsonMember& member : *members) {
    if (member.name != "basicPay") continue;
    // The loop runs on after a first match just to catch a second one; the full parse then settles
    // which value counts.
    if (pay) return std::nullopt;
    pay = member.value;
  }
  const std::optional<std::int64_t> amount = pay ? core::plain_integer(*pay) : std::nullopt;
  constexpr std::int64_t kSafeLimit = std::int64_t{1} << 53;
  // Both ends of the range are let through: 9007199254740992 is taken here, while 9007199254740993
  // goes on to the full parse and is refused there as an amount.
  if (!amount || *amount > kSafeLimit || *amount < -kSafeLimit) return std::nullopt;
  return *amount;
}

// Tries the cheap single-member reading first and parses the whole JSON only when that gives
// nothing. The two paths must agree on each value the first accepts, as callers cannot tell which
// one ran.
core::Result<HrPayEvent> pay_event_of_row(const RowMap& row) {
  HrPayEvent event;
  event.id = TAVORO_TRY(event_text(row, "id"));
  event.kind = TAVORO_TRY(event_text(row, "kind"));
  const std::string_view date = TAVORO_TRY(row_str(row, "effective_date"));
  event.effective_date = TAVORO_TRY(core::parse_iso_date(date));
  const std::string_view text = TAVORO_TRY(row_str(row, "data_json"));
  if (const std::optional<core::Amount> pay = plain_basic_pay(text)) {
    event.basic_pay = TAVORO_TRY(core::safe_amount(*pay));
    return event;
  }
  const core::Json data = core::parse_json(text);
  if (!data.is_object()) return std::unexpected(core::storage_error());
  const auto pay = data.find("basicPay");
  // A fraction such as 1.5 or a quoted number is a storage error, whereas a whole number out of
  // range is reported as an invalid amount.
  if (pay == data.end() || !pay->is_number_integer()) return std::unexpected(core::storage_error());
  // An integer too large for 64 bits is read as unsigned and is out of range too.
  if (pay->is_number_unsigned() && pay->get<std::uint64_t>() > std::uint64_t{1} << 53) {
    return std::unexpected(core::invalid_amount(core::kUnsafeAmount));
  }
  // The conversion to a signed value cannot wrap, because unsigned values above 2^53 have already
  // been turned away.
  event.basic_pay = TAVORO_TRY(core::safe_amount(pay->get<std::int64_t>()));
  return event;
}

// One live line that names the arrears' key: its run and its text.
struct KeyedLine {
  // Both views borrow their text from the run's readings or from the rows the caller of
  // lines_naming supplies, so a KeyedLine must not outlive that source.
  std::string_view run;
  std::string_view text;
};

// The live lines of the employee naming the key, from the run's readings when
// open, else from a query of the employee's lines.
core::Result<std::vector<KeyedLine>> lines_naming(BooksContext& books, EarlierLines* readings,
                                                  std::string_view employee_id,
                                                  const std::string& quoted_key,
                                                  std::vector<RowMap>& rows) {
  std::vector<KeyedLine> lines;
  if (readings != nullptr) {
    const auto found = readings->arrears_lines.find(employee_id);
    // With readings open, an employee missing from them has no such lines; no query is made as a
    // second try.
    if (found == readings->arrears_lines.end()) return lines;
    for (const ArrearsLine& line : found->second) {
      // The quotes around the key keep a longer id out: "arrears:pay:e-1" with its closing quote
      // does not match inside "arrears:pay:e-12". The match may still lie anywhere in the text, so
      // settled_arrears checks the item ids again.
      if (line.text.find(quoted_key) != std::string::npos) {
        lines.push_back(KeyedLine{.run = line.run_id, .text = line.text});
      }
    }
    return lines;
  }
  // The rows go into the caller's vector and not a local one, since the returned lines point into
  // them.
  rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT l.data_json,r.id AS run FROM payroll_lines l JOIN payroll_runs r ON r.id=l.run_id "
      "WHERE l.employee_id=? AND r.status IN ('draft','approved','paid') AND "
      "r.reversal_entry_id IS NULL AND l.removed_at IS NULL AND instr(l.data_json,?)>0",
      {std::string(employee_id), quoted_key}));
  for (const RowMap& row : rows) {
    const std::string_view run = TAVORO_TRY(row_str(row, "run"));
    const std::string_view text = TAVORO_TRY(row_str(row, "data_json"));
    lines.push_back(KeyedLine{.run = run, .text = text});
  }
  return lines;
}

// What live lines of other runs already pay of the arrears under the key.
core::Result<core::Amount> settled_arrears(BooksContext& books, EarlierLines* readings,
                                           std::string_view employee_id, std::string_view key,
                                           std::string_view run_id, std::string_view spell_start) {
  // Declared before the lines and kept to the end of the function, because on the query path the
  // lines view this storage.
  std::vector<RowMap> rows;
  const std::vector<KeyedLine> lines =
      TAVORO_TRY(lines_naming(books, readings, employee_id, "\"" + std::string(key) + "\"", rows));
  core::Amount settled = 0;
  for (const KeyedLine& keyed : lines) {
    // The run being worked out must not count its own arrears item as settled, or working it out
    // again would find nothing owed and drop the item.
    if (keyed.run == run_id) continue;
    // A line of a run begun before her spell is an earlier spell's (its final
    // pay, in the month she came back too) or one that paid no arrears of
    // this spell's months: what it paid or took back the final pay squared.
    const std::optional<RowMap> earlier = TAVORO_TRY(query_first_row(
        books.connection, "SELECT 1 AS before FROM payroll_runs WHERE id=? AND period_start<?",
        {SqlValue(std::string(keyed.run)), SqlValue(std::string(spell_start))}));
    if (earlier) continue;
    const PayrollLine line = TAVORO_TRY(deserialize_payroll_line(keyed.text));
    for (const PayrollItem& item : line.input.items) {
      if (item.definition.id != key) continue;
      core::Amount amount = TAVORO_TRY(payroll_round_units(item.rate, item.units_milli));
      // A deduction under the key took money back, so it lowers what is settled: 1,000,000 paid in
      // one run and 400,000 recovered in another leave 600,000.
      if (item.definition.kind == PayItemKind::Deduction) amount = -amount;
      settled = TAVORO_TRY(money_add(settled, amount));
    }
  }
  return settled;
}

// A posted month and the basic its approved lines paid (or why that sum
// does not read, which counts only when the month is reached).
struct PostedMonth {
  std::string period;
  // Held as a result and not opened here; history_pay_arrears opens it when it reaches the month.
  core::Result<std::int64_t> paid = 0;
};

// The employee's posted months from `from_month` up to the run's month, from the
// run's readings when open and sure of the employee's lines, else from a query
// that sums each month's basic in SQLite.
core::Result<std::vector<PostedMonth>> posted_months(BooksContext& books,
                                                     const EarlierLines* readings,
                                                     const std::string& employee_id,
                                                     const std::string& from_month,
                                                     const std::string& to_month) {
  std::vector<PostedMonth> out;
  if (readings != nullptr) {
    const auto found = readings->posted.find(employee_id);
    // No entry for the employee means no posted months, which is different from an unsure entry:
    // that one falls through to the query below.
    if (found == readings->posted.end()) return out;
    const PostedMonths& posted = found->second;
    if (!posted.unsure) {
      // Periods are written YYYY-MM, so text order is month order and lower_bound lands on the
      // first month at or after from_month.
      for (auto month = posted.months.lower_bound(from_month); month != posted.months.end();
           ++month) {
        // A posted month without a sum counts as 0 paid, matching the COALESCE in the query.
        const auto paid = posted.paid.find(*month);
        out.push_back(
            PostedMonth{.period = *month, .paid = paid == posted.paid.end() ? 0 : paid->second});
      }
      return out;
    }
  }
  // Each posted month with the basic its approved lines paid (as HR generated
  // it, else as the line holds it), summed by SQLite: decoding every posted
  // line of every employee was most of a large run's time.
  const std::vector<RowMap> months = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT m.period,(SELECT COALESCE(SUM(CASE WHEN json_type(l.data_json,'$.hrSnapshot')="
      "'object' THEN json_extract(l.data_json,'$.hrSnapshot.generated.basicPay') ELSE "
      "json_extract(l.data_json,'$.basicAmount') END),0) FROM payroll_lines l JOIN payroll_runs "
      "r ON r.id=l.run_id WHERE l.employee_id=? AND r.period=m.period AND r.kind='regular' AND "
      "r.status IN ('approved','paid') AND r.reversal_entry_id IS NULL AND l.removed_at IS NULL) "
      "AS posted FROM (SELECT DISTINCT r.period FROM payroll_lines l JOIN payroll_runs r ON "
      "r.id=l.run_id WHERE l.employee_id=? AND r.kind='regular' AND " TAVORO_RUN_STANDING
      " AND r.period>=? AND r.period<?) m ORDER BY m.period",
      {employee_id, employee_id, from_month, to_month}));
  for (const RowMap& row : months) {
    std::string period = TAVORO_TRY(event_text(row, "period"));
    out.push_back(PostedMonth{.period = std::move(period), .paid = row_int(row, "posted")});
  }
  return out;
}

// The month's holidays, kept in the run's readings when open.
core::Result<std::vector<std::string>> month_holidays(BooksContext& books, const HrPaySources& hr,
                                                      EarlierLines* readings,
                                                      const std::string& first_day,
                                                      const std::string& last_day) {
  // The first day alone serves as the key, which is enough only because the caller passes whole
  // calendar months. A shorter range from the same day would be handed the wrong list.
  if (readings != nullptr) {
    const auto found = readings->holidays.find(first_day);
    if (found != readings->holidays.end()) return found->second;
  }
  std::vector<std::string> holidays =
      TAVORO_TRY(hr.holiday_dates_between(books, first_day, last_day));
  if (readings != nullptr) readings->holidays.emplace(first_day, holidays);
  return holidays;
}

// Steps to the first of the next month and back one day: 2026-02-01 plus 28 days is 2026-03-01,
// less one is 2026-02-28. The argument must be the first of a month, or the result falls in the
// next one.
core::Result<std::string> month_end(std::string_view month_start) {
  const core::CalendarDay day = TAVORO_TRY(core::date_from_text(month_start));
  const std::string next_month = TAVORO_TRY(core::add_days(
      month_start, static_cast<std::int64_t>(core::days_in_month(day.year, day.month))));
  return core::add_days(next_month, -1);
}

}  // namespace

// An event is left out when another event names it in reverses_id, and also when its basicPay is
// JSON null, which json_extract turns into SQL NULL. The ORDER BY is what lets basic_pay_on take
// the last match, with the id as the final tie-break so that the order never varies between reads.
core::Result<std::vector<HrPayEvent>> read_pay_history(BooksContext& books,
                                                       std::string_view employee_id) {
  std::vector<HrPayEvent> history;
  TAVORO_TRY(query_each_row(
      books.connection,
      "SELECT e.* FROM employee_events e WHERE e.employee_id=? AND e.kind IN "
      "('pay','hire','rehire') AND json_extract(e.data_json,'$.basicPay') IS NOT NULL AND NOT "
      "EXISTS(SELECT 1 FROM employee_events x WHERE x.reverses_id=e.id) ORDER BY "
      "e.effective_date,e.created_at,e.id",
      {std::string(employee_id)}, [&](RowMap&& row) -> core::Result<RowFlow> {
        HrPayEvent event = TAVORO_TRY(pay_event_of_row(row));
        history.push_back(std::move(event));
        return RowFlow::Continue;
      }));
  return history;
}

// The range excludes `after` and includes `last`, so back-to-back ranges neither miss a day nor
// give it twice. DISTINCT folds several events on one date into one day, and a hire, rehire or
// exit counts even when it names no items.
core::Result<std::vector<std::string>> recurring_change_days(BooksContext& books,
                                                             std::string_view employee_id,
                                                             std::string_view after,
                                                             std::string_view last) {
  std::vector<std::string> days;
  TAVORO_TRY(query_each_row(
      books.connection,
      "SELECT DISTINCT e.effective_date AS day FROM employee_events e WHERE e.employee_id=? AND "
      "e.effective_date>? AND e.effective_date<=? AND (e.kind IN ('hire','rehire','exit') OR "
      "json_extract(e.data_json,'$.recurringItems') IS NOT NULL) AND NOT EXISTS(SELECT 1 FROM "
      "employee_events x WHERE x.reverses_id=e.id) ORDER BY e.effective_date",
      {std::string(employee_id), std::string(after), std::string(last)},
      [&](RowMap&& row) -> core::Result<RowFlow> {
        std::string day = TAVORO_TRY(row_string(row, "day"));
        days.push_back(std::move(day));
        return RowFlow::Continue;
      }));
  return days;
}

// json_each turns each event's recurringItems into rows and gives none for an event without them,
// so one matching row answers the question. Reversed events are deliberately not filtered out,
// unlike in the other queries on this table.
core::Result<bool> recurring_item_ever_named(BooksContext& books, std::string_view employee_id,
                                             std::string_view item_id) {
  const std::optional<RowMap> found = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT 1 AS named FROM employee_events e, json_each(e.data_json,'$.recurringItems') i "
      "WHERE e.employee_id=? AND json_extract(i.value,'$.definition.id')=? LIMIT 1",
      {SqlValue(std::string(employee_id)), SqlValue(std::string(item_id))}));
  return found.has_value();
}

// Later matches overwrite earlier ones, so the history must be in the order read_pay_history
// gives. With 7,000,000 and then 5,200,000 both dated 2026-03-16, the answer for that day is
// 5,200,000.
core::Amount basic_pay_on(core::Amount record_basic_pay, const std::vector<HrPayEvent>& history,
                          std::string_view date) {
  core::Amount pay = record_basic_pay;
  for (const HrPayEvent& event : history) {
    if (event.effective_date <= date) pay = event.basic_pay;
  }
  return pay;
}

// Each cut is the first day of a new piece, and the piece before it ends the day before. For March
// 2026 with a change on the 16th the cuts are 2026-03-16 and 2026-04-01, which give the 1st to the
// 15th and the 16th to the 31st.
core::Result<std::vector<PaySegment>> history_pay_segments(
    const HrEmployeeView& view, const std::vector<HrPayEvent>& history, std::string_view start,
    std::string_view end, const std::vector<std::string>& holidays) {
  std::vector<std::string> cuts;
  for (const HrPayEvent& event : history) {
    // A change dated on the start needs no cut, because basic_pay_on already finds it for the
    // first piece.
    if (event.effective_date > start && event.effective_date <= end) {
      cuts.push_back(event.effective_date);
    }
  }
  std::ranges::sort(cuts);
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  // The day after the end acts as a last cut, so the loop closes the final piece like the others.
  // It is added after the sort and is later than every other cut, which keeps the list in order.
  const std::string after_end = TAVORO_TRY(core::add_days(end, 1));
  cuts.push_back(after_end);
  std::vector<PaySegment> segments;
  std::string cursor(start);
  for (const std::string& cut : cuts) {
    const std::string last = TAVORO_TRY(core::add_days(cut, -1));
    // Skips an empty piece; when the end lies before the start, this leaves no segments at all.
    if (last >= cursor) {
      const std::uint32_t working =
          TAVORO_TRY(working_days_between(view.rest_days, cursor, last, holidays));
      segments.push_back(PaySegment{.start_date = cursor,
                                    .end_date = last,
                                    .basic_pay = basic_pay_on(view.basic_pay, history, cursor),
                                    .working_days_milli = working});
    }
    cursor = cut;
  }
  return segments;
}

// For each posted month, takes the pay its segments give now less the basic posted then, sums
// these differences and subtracts what other runs settled. The settled sum is not split by month:
// one key per employee gathers all arrears, so the subtraction works only on the total.
core::Result<std::vector<ArrearsFeed>> history_pay_arrears(BooksContext& books,
                                                           const HrPaySources& hr,
                                                           const HrEmployeeView& view,
                                                           const std::vector<HrPayEvent>& history,
                                                           std::string_view period_start,
                                                           std::string_view run_id) {
  if (view.frequency != PayFrequency::Monthly) return std::vector<ArrearsFeed>{};
  // The history is in date order, so this is the earliest event of kind "pay"; hire and rehire
  // events do not set the starting month by themselves.
  const auto first_pay = std::ranges::find(history, std::string_view("pay"), &HrPayEvent::kind);
  // A rehired employee's months before her new spell were squared by the
  // final pay of the spell they belong to: none of them owes the new spell.
  const std::string start = std::max(
      first_pay != history.end() ? first_pay->effective_date : view.spell_start, view.spell_start);
  // Only the month is kept, so a start on 2026-03-16 has the whole of March compared.
  const std::string from_month = start.substr(0, 7);
  const std::string to_month(period_start.substr(0, 7));
  // May be null, in which case the helpers below run their own queries.
  EarlierLines* readings = earlier_lines(books, run_id, to_month, view.id);
  const std::vector<PostedMonth> months =
      TAVORO_TRY(posted_months(books, readings, view.id, from_month, to_month));
  core::Amount total = 0;
  std::optional<std::string> first_month;
  std::optional<std::string> last_month;
  for (const PostedMonth& row : months) {
    const std::string& month = row.period;
    const std::string first_day = TAVORO_TRY(core::parse_iso_date(month + "-01"));
    const std::string last_day = TAVORO_TRY(month_end(first_day));
    const std::vector<std::string> holidays =
        TAVORO_TRY(month_holidays(books, hr, readings, first_day, last_day));
    const std::vector<PaySegment> segments =
        TAVORO_TRY(history_pay_segments(view, history, first_day, last_day, holidays));
    const core::Amount effective = TAVORO_TRY(segments_basic_pay(segments));
    const std::int64_t paid = TAVORO_TRY(row.paid);
    const core::Amount posted = TAVORO_TRY(core::safe_amount(paid));
    // Negative when the pay was cut after posting; it then offsets rises in other months. A month
    // due 5,500,000 and posted at 5,000,000 adds 500,000, and two such months make 1,000,000.
    const core::Amount difference = TAVORO_TRY(money_sub(effective, posted));
    // Months that agree do not stretch the range named in the label, though one lying between two
    // that differ is still inside it.
    if (difference == 0) continue;
    total = TAVORO_TRY(money_add(total, difference));
    if (!first_month) first_month = month;
    last_month = month;
  }
  const std::string event_id = "pay:" + view.id;
  const core::Amount settled = TAVORO_TRY(
      settled_arrears(books, readings, view.id, "arrears:" + event_id, run_id, view.spell_start));
  // Can be negative too. If a rise already settled with 1,000,000 is later reversed, the total
  // falls to 0 and the feed carries -1,000,000.
  const core::Amount amount = TAVORO_TRY(money_sub(total, settled));
  if (amount == 0) return std::vector<ArrearsFeed>{};
  // When no month differs but a settled sum remains, there is no first or last month, so the label
  // takes the whole span examined.
  ArrearsFeed feed{.event_id = event_id,
                   .from_period = first_month.value_or(from_month),
                   .to_period = last_month.value_or(to_month),
                   .amount = amount};
  const std::string from_label = TAVORO_TRY(month_label(feed.from_period));
  const std::string to_label = TAVORO_TRY(month_label(feed.to_period));
  feed.basis = "Pay arrears " + from_label + " to " + to_label +
               ": effective pay less posted basic and settled arrears";
  return std::vector<ArrearsFeed>{std::move(feed)};
}

}  // namespace tavoro::db
