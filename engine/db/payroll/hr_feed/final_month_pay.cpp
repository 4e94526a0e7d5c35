#include "db/payroll/hr_feed/final_month_pay.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/payroll/attendance/attendance_pay.hpp"
#include "db/payroll/hr_feed/daily_pay_changes.hpp"
#include "db/payroll/hr_feed/generated_input.hpp"
#include "db/payroll/hr_feed/hr_pay_feed.hpp"
#include "db/payroll/hr_feed/pay_history.hpp"
#include "db/payroll/hr_feed/spell_share.hpp"
#include "db/payroll/lines/payroll_line.hpp"
#include "db/payroll/payroll_money.hpp"
#include "db/payroll_links/run_recorded.hpp"

namespace tavoro::db {
namespace {

constexpr std::int64_t kWeekDays = 7;

struct RunPeriod {
  std::string start{};
  std::string end{};
};

// The periods of the live regular runs of the frequency with a line of the
// employee that reach into the final period, by first day.
core::Result<std::vector<RunPeriod>> covering_run_periods(BooksContext& books,
                                                          const HrEmployeeView& view,
                                                          std::string_view first,
                                                          std::string_view last) {
  const std::string frequency(kPayFrequencyWords[static_cast<std::size_t>(view.frequency)]);
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT r.period_start,r.period_end FROM payroll_runs r CROSS JOIN payroll_lines l ON "
      "l.run_id=r.id AND l.employee_id=? WHERE r.frequency=? AND r.kind='regular' AND "
      "r.status<>'discarded' AND r.reversal_entry_id IS NULL AND l.removed_at IS NULL AND "
      "r.period_start<=? AND r.period_end>=? ORDER BY r.period_start,r.id",
      {view.id, frequency, std::string(last), std::string(first)}));
  std::vector<RunPeriod> periods;
  periods.reserve(rows.size());
  for (const RowMap& row : rows) {
    std::string start = TAVORO_TRY(row_string(row, "period_start"));
    std::string end = TAVORO_TRY(row_string(row, "period_end"));
    periods.push_back(RunPeriod{.start = std::move(start), .end = std::move(end)});
  }
  return periods;
}

// A Monday: the pay weeks of a frequency no run was ever made of start on
// one, as the week of the rota does. Were they laid from the final period's
// first day instead, a first run made after her dues are frozen would lay
// them anew and move what they come to by a cent of rounding.
constexpr std::string_view kMonday = "2024-01-01";

// The first day of a pay week of the frequency as the books' runs have set
// them out (any regular run's, standing or not), so that days no run covers
// are shared over the weeks a run of them would hold; a Monday when no run of
// the frequency was ever made.
core::Result<std::optional<std::string>> pay_week_start(BooksContext& books,
                                                        const HrEmployeeView& view) {
  const std::string frequency(kPayFrequencyWords[static_cast<std::size_t>(view.frequency)]);
  const auto row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT period_start FROM payroll_runs WHERE frequency=? AND kind='regular' ORDER BY "
      "period_start DESC,id DESC LIMIT 1",
      {SqlValue(frequency)}));
  if (!row) return std::string(kMonday);
  std::string start = TAVORO_TRY(row_string(*row, "period_start"));
  return start;
}

// Collects the pieces of the final period, each a pay period and its days in it.
class Pieces {
 public:
  void add(const std::string& start, const std::string& end, const std::string& first,
           const std::string& last) {
    pieces_.push_back(FinalPeriodPiece{.start = start, .end = end, .first = first, .last = last});
  }

  // Adds the days from `from` to `to` that no run covers, as the seven-day
  // periods starting on `week_start`'s weekday, or on `from`'s without one.
  core::Status add_uncovered(std::string from, const std::string& to,
                             const std::optional<std::string>& week_start) {
    if (from > to) return {};
    std::string start = from;
    if (week_start) {
      const std::int64_t since = TAVORO_TRY(core::days_between(*week_start, from));
      const std::int64_t into = ((since % kWeekDays) + kWeekDays) % kWeekDays;
      start = TAVORO_TRY(core::add_days(from, -into));
    }
    while (start <= to) {
      const std::string end = TAVORO_TRY(core::add_days(start, kWeekDays - 1));
      add(start, end, std::max(start, from), std::min(end, to));
      start = TAVORO_TRY(core::add_days(end, 1));
    }
    return {};
  }

  std::vector<FinalPeriodPiece> take() { return std::move(pieces_); }

 private:
  std::vector<FinalPeriodPiece> pieces_{};
};

// A standing line of the leaver whose run reaches into the final period.
struct PeriodLine {
  std::string id{};
  bool regular = false;
  std::string start{};
  std::string end{};
  PayrollLine line{};
};

// A line and its run's period from a row of id, data_json, period_start,
// period_end and kind.
core::Result<PeriodLine> period_line_of(const RowMap& row) {
  PeriodLine one;
  one.id = TAVORO_TRY(row_string(row, "id"));
  const std::string kind = TAVORO_TRY(row_string(row, "kind"));
  one.regular = kind == "regular";
  one.start = TAVORO_TRY(row_string(row, "period_start"));
  one.end = TAVORO_TRY(row_string(row, "period_end"));
  const std::string text = TAVORO_TRY(row_string(row, "data_json"));
  one.line = TAVORO_TRY(deserialize_payroll_line(text));
  return one;
}

core::Result<std::vector<PeriodLine>> standing_period_lines(BooksContext& books,
                                                            const HrEmployeeView& view,
                                                            const std::string& first,
                                                            const std::string& last) {
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT l.id,l.data_json,r.period_start,r.period_end,r.kind FROM payroll_runs r CROSS JOIN "
      "payroll_lines l ON l.run_id=r.id AND l.employee_id=? WHERE " TAVORO_RUN_STANDING
      " AND l.removed_at IS NULL AND r.period_start<=? AND "
      "r.period_end>=? ORDER BY r.period_start,r.id,l.id",
      {view.id, last, first}));
  std::vector<PeriodLine> lines;
  lines.reserve(rows.size());
  for (const RowMap& row : rows) {
    PeriodLine one = TAVORO_TRY(period_line_of(row));
    lines.push_back(std::move(one));
  }
  return lines;
}

// The day a later spell of the view's employee starts inside the period after
// the last day: the days from it on are the new spell's, owed as its own.
core::Result<std::optional<std::string>> rehired_after(BooksContext& books,
                                                       const HrEmployeeView& view,
                                                       std::string_view last_day,
                                                       std::string_view period_end) {
  const SqlValue found = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT MIN(e.effective_date) FROM employee_events e WHERE e.employee_id=? AND "
      "e.kind='rehire' AND e.effective_date>? AND e.effective_date<=? AND NOT EXISTS(SELECT 1 "
      "FROM employee_events x WHERE x.reverses_id=e.id)",
      {SqlValue(view.id), SqlValue(std::string(last_day)), SqlValue(std::string(period_end))}));
  if (const auto* date = std::get_if<std::string>(&found)) return *date;
  return std::nullopt;
}

// The days of the period from `first` to `last` priced at the segments given,
// as the regular run of the period prices them.
core::Result<core::Amount> days_worth_at(BooksContext& books, const HrEmployeeView& view,
                                         std::span<const PaySegment> segments,
                                         std::string_view period_start, std::string_view period_end,
                                         const std::string& first, const std::string& last) {
  if (last < first || segments.empty()) return core::Amount{0};
  if (view.frequency == PayFrequency::Daily) {
    const std::vector<HrAttendanceDay> marks = TAVORO_TRY(
        hr_pay_sources().attendance_days_between(books, view.id, period_start, period_end));
    const DailyPayByDay days =
        TAVORO_TRY(daily_pay_by_day(segments, first, last, marks, !marks.empty()));
    return days.worth;
  }
  return period_days_pay(books, view, segments, period_start, period_end, first, last);
}

// The units a daily run counts from `from` to `to`: the days marked worked
// when the period has marks, else every day but Sunday.
core::Result<std::uint32_t> daily_units(const std::vector<HrAttendanceDay>& marks,
                                        const std::string& from, const std::string& to) {
  if (to < from) return std::uint32_t{0};
  if (!marks.empty()) return days_marked_worked(marks, from, to);
  return daily_run_units(from, to);
}

// The pay a daily line priced its days at, from the line alone: its units at
// its first day's rate, and each change of pay item from its date on.
core::Result<std::vector<PaySegment>> daily_line_segments(BooksContext& books,
                                                          const HrEmployeeView& view,
                                                          const PeriodLine& one) {
  const PayrollLineInput& input = one.line.input;
  std::vector<std::pair<std::string, core::Amount>> changes;
  for (const PayrollItem& item : input.items) {
    if (!item.definition.id.starts_with(kPayChangeItemPrefix)) continue;
    const std::span<const PayrollItem> single(&item, 1);
    const core::Amount amount = TAVORO_TRY(pay_change_total(single));
    changes.emplace_back(item.definition.id.substr(kPayChangeItemPrefix.size()), amount);
  }
  std::ranges::sort(changes);
  std::vector<PaySegment> segments;
  if (changes.empty()) {
    segments.push_back(
        PaySegment{.start_date = one.start, .end_date = one.end, .basic_pay = input.basic_pay});
    return segments;
  }
  const std::vector<HrAttendanceDay> marks =
      TAVORO_TRY(hr_pay_sources().attendance_days_between(books, view.id, one.start, one.end));
  std::uint32_t all_units = 0;
  if (input.basic_units_milli) {
    all_units = *input.basic_units_milli;
  } else {
    all_units = TAVORO_TRY(daily_units(marks, one.start, one.end));
  }
  const std::string first = std::max(one.start, view.spell_start);
  std::string before = TAVORO_TRY(core::add_days(changes.front().first, -1));
  std::uint32_t counted = TAVORO_TRY(daily_units(marks, first, before));
  segments.push_back(
      PaySegment{.start_date = one.start, .end_date = before, .basic_pay = input.basic_pay});
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const bool final_change = i + 1 == changes.size();
    std::string end = one.end;
    if (!final_change) end = TAVORO_TRY(core::add_days(changes[i + 1].first, -1));
    std::uint32_t units = 0;
    if (final_change) {
      units = all_units > counted ? all_units - counted : 0;
    } else {
      units = TAVORO_TRY(daily_units(marks, changes[i].first, end));
    }
    counted += units;
    core::Amount rate = input.basic_pay;
    if (units > 0) {
      const core::Amount change =
          TAVORO_TRY(wide_ratio_round(core::Wide{changes[i].second} * 1000, units));
      rate = TAVORO_TRY(money_add(rate, change));
    }
    segments.push_back(
        PaySegment{.start_date = changes[i].first, .end_date = end, .basic_pay = rate});
  }
  return segments;
}

// The pay a stored line priced its days at: a daily line's own rates; a week
// or month paid at one rate, the record's pay the line carries, when that is
// what it paid; else, not knowing, the pay now in force on each day. Days a
// daily or weekly line paid before the final period keep that pay: back pay
// is owed only to the monthly paid, and a month never reaches back.
// The pay history as it stood when the run (and each run it copies) was
// made and recorded, the earliest first: the events recorded before then. One
// recorded in the same instant is left out too, as the clock cannot order
// them; the caller keeps a history only when the line's pay bears it out.
core::Result<std::vector<std::vector<HrPayEvent>>> events_known_when_recorded(
    BooksContext& books, const std::string& employee_id, const std::string& run_id,
    const std::vector<HrPayEvent>& events) {
  std::vector<std::string> times;
  TAVORO_TRY(query_each_column_row(
      books.connection,
      "WITH RECURSIVE chain(id,copied_from,created_at,approved_at) AS (SELECT id,copied_from,"
      "created_at,approved_at FROM payroll_runs WHERE id=? UNION ALL SELECT r.id,r.copied_from,"
      "r.created_at,r.approved_at FROM payroll_runs r JOIN chain c ON r.id=c.copied_from) "
      "SELECT at FROM (SELECT created_at AS at FROM chain UNION SELECT approved_at FROM chain) "
      "WHERE at IS NOT NULL ORDER BY at",
      {SqlValue(run_id)}, [&](const ColumnRow& row) -> core::Result<RowFlow> {
        const std::string_view at = TAVORO_TRY(row.text(0));
        times.emplace_back(at);
        return RowFlow::Continue;
      }));
  std::vector<std::vector<HrPayEvent>> out;
  for (const std::string& at : times) {
    std::vector<std::string> later;
    TAVORO_TRY(query_each_column_row(
        books.connection,
        "SELECT id FROM employee_events WHERE employee_id=? AND created_at>=? ORDER BY id",
        {SqlValue(employee_id), SqlValue(at)}, [&](const ColumnRow& row) -> core::Result<RowFlow> {
          const std::string_view id = TAVORO_TRY(row.text(0));
          later.emplace_back(id);
          return RowFlow::Continue;
        }));
    if (later.empty()) continue;
    std::vector<HrPayEvent> known = events;
    std::erase_if(known, [&](const HrPayEvent& event) {
      return std::ranges::find(later, event.id) != later.end();
    });
    if (known.size() != events.size()) out.push_back(std::move(known));
  }
  return out;
}

core::Result<std::vector<PaySegment>> line_paid_segments(BooksContext& books,
                                                         const HrEmployeeView& view,
                                                         const std::vector<HrPayEvent>& events,
                                                         const PeriodLine& one) {
  if (view.frequency == PayFrequency::Daily) return daily_line_segments(books, view, one);
  const PayrollLineInput& input = one.line.input;
  std::vector<PaySegment> now =
      TAVORO_TRY(period_pay_segments(books, view, events, one.start, one.end));
  if (view.frequency == PayFrequency::Weekly && !input.basic_units_milli) {
    const std::string first = std::max(one.start, view.spell_start);
    const std::string last = view.spell_end ? std::min(one.end, *view.spell_end) : one.end;
    // The pay of each segment as it stands, the whole week or the days it
    // was cut to, when that is what it paid; else the pay its line carries.
    const auto paid_at = [&](const std::vector<PaySegment>& segments) -> core::Result<bool> {
      const core::Amount whole = TAVORO_TRY(segments_basic_pay(segments));
      if (whole == input.basic_pay) return true;
      const core::Amount cut =
          TAVORO_TRY(days_worth_at(books, view, segments, one.start, one.end, first, last));
      return cut == input.basic_pay;
    };
    // The pay as it stood when the line was made (its run's, or the run it
    // copies, first): pay changes recorded since move none of a week's
    // days, and an average of the pay now that happens to come to the same
    // basic is no sign the line paid it.
    const std::vector<std::vector<HrPayEvent>> known =
        TAVORO_TRY(events_known_when_recorded(books, view.id, one.line.run_id, events));
    for (const std::vector<HrPayEvent>& then_known : known) {
      std::vector<PaySegment> then =
          TAVORO_TRY(period_pay_segments(books, view, then_known, one.start, one.end));
      const bool paid_then = TAVORO_TRY(paid_at(then));
      if (paid_then) return then;
    }
    const bool paid_now = TAVORO_TRY(paid_at(now));
    if (paid_now) return now;
    // As the pay stood before one change recorded since the line was made: a
    // change dated back into its week moves none of its days (back pay is the
    // monthly paid's alone), and each of them keeps the pay it was paid at.
    for (std::size_t at = 0; at < events.size(); ++at) {
      if (events[at].kind != "pay" || events[at].effective_date > one.end) continue;
      std::vector<HrPayEvent> before = events;
      before.erase(before.begin() + static_cast<std::ptrdiff_t>(at));
      std::vector<PaySegment> then =
          TAVORO_TRY(period_pay_segments(books, view, before, one.start, one.end));
      const bool paid_then = TAVORO_TRY(paid_at(then));
      if (paid_then) return then;
    }
    const auto single = [&](core::Amount rate) {
      return std::vector<PaySegment>{
          PaySegment{.start_date = one.start, .end_date = one.end, .basic_pay = rate}};
    };
    // At the record's pay it carries: the whole week, or the days it was cut to.
    const core::Amount rate = one.line.employee.data.basic_pay;
    if (rate > 0) {
      const bool paid_whole = TAVORO_TRY(paid_at(single(rate)));
      if (paid_whole) return single(rate);
    }
    // A week paid whole (no word of a spell cutting it) at its own basic pay,
    // which a copy keeps as its source paid it.
    const bool cut = std::ranges::any_of(one.line.warnings, [](const std::string& warning) {
      return warning.starts_with("Leaves ") || warning.starts_with("Rehired ");
    });
    if (!cut && input.basic_pay > 0) return single(input.basic_pay);
  }
  return now;
}

// The segments of the period as its line priced the days before the final
// period and as the pay now stands from its first day, so that a week
// reaching back is priced and rounded once, as its run pays it.
core::Result<std::vector<PaySegment>> mixed_segments(std::span<const PaySegment> before,
                                                     std::span<const PaySegment> now,
                                                     const std::string& period_first) {
  std::vector<PaySegment> out;
  const std::string day_before = TAVORO_TRY(core::add_days(period_first, -1));
  for (PaySegment segment : before) {
    if (segment.start_date >= period_first) continue;
    segment.end_date = std::min(segment.end_date, day_before);
    out.push_back(std::move(segment));
  }
  for (PaySegment segment : now) {
    if (segment.end_date < period_first) continue;
    segment.start_date = std::max(segment.start_date, period_first);
    out.push_back(std::move(segment));
  }
  return out;
}

core::Result<core::Amount> owed_for_period(BooksContext& books, const HrEmployeeView& view,
                                           const std::vector<HrPayEvent>& events,
                                           const std::vector<PeriodLine>& lines,
                                           const std::string& first, const std::string& last) {
  const std::vector<FinalPeriodPiece> pieces =
      TAVORO_TRY(final_period_pieces(books, view, first, last));
  core::Amount total = 0;
  for (const FinalPeriodPiece& piece : pieces) {
    const std::string paid_first = std::max(piece.start, view.spell_start);
    core::Amount worth = 0;
    if (piece.first > paid_first) {
      // The week's days before the final period at the pay its line paid them.
      const auto line = std::ranges::find_if(lines, [&](const PeriodLine& one) {
        return one.regular && one.start == piece.start && one.end == piece.end;
      });
      const std::vector<PaySegment> now =
          TAVORO_TRY(period_pay_segments(books, view, events, piece.start, piece.end));
      std::vector<PaySegment> before = now;
      if (line != lines.end()) before = TAVORO_TRY(line_paid_segments(books, view, events, *line));
      const std::vector<PaySegment> segments = TAVORO_TRY(mixed_segments(before, now, piece.first));
      const std::string day_before = TAVORO_TRY(core::add_days(piece.first, -1));
      const core::Amount to_last = TAVORO_TRY(
          days_worth_at(books, view, segments, piece.start, piece.end, paid_first, piece.last));
      const core::Amount earlier = TAVORO_TRY(
          days_worth_at(books, view, segments, piece.start, piece.end, paid_first, day_before));
      worth = TAVORO_TRY(money_sub(to_last, earlier));
      // Its days away the same way: the week's deduction rounded once.
      const core::Amount away_to_last = TAVORO_TRY(days_attendance_deduction(
          books, view, segments, piece.start, piece.end, paid_first, piece.last));
      const core::Amount away_earlier = TAVORO_TRY(days_attendance_deduction(
          books, view, segments, piece.start, piece.end, paid_first, day_before));
      const core::Amount away = TAVORO_TRY(money_sub(away_to_last, away_earlier));
      worth = TAVORO_TRY(money_sub(worth, away));
    } else {
      worth = TAVORO_TRY(
          run_days_worth(books, view, events, piece.start, piece.end, piece.first, piece.last));
      const core::Amount absent = TAVORO_TRY(run_days_attendance(
          books, view, events, piece.start, piece.end, piece.first, piece.last));
      worth = TAVORO_TRY(money_sub(worth, absent));
    }
    total = TAVORO_TRY(money_add(total, worth));
  }
  return total;
}

// What a stored line paid for the final period's days: its basic amount less
// its attendance deductions, less the worth of its days before the period, at
// the pay it paid them, and of a later spell's days after the last day.
core::Result<core::Amount> line_pay_in_period(BooksContext& books, const HrEmployeeView& view,
                                              const std::vector<HrPayEvent>& events,
                                              const std::string& period_first,
                                              std::string_view last_day, const PeriodLine& one) {
  const PayrollLine& line = one.line;
  const std::string before = TAVORO_TRY(core::add_days(period_first, -1));
  const std::string paid_first = std::max(one.start, view.spell_start);
  core::Amount earlier = 0;
  if (paid_first <= before) {
    const std::vector<PaySegment> segments =
        TAVORO_TRY(line_paid_segments(books, view, events, one));
    earlier =
        TAVORO_TRY(days_worth_at(books, view, segments, one.start, one.end, paid_first, before));
    // Their leave and absence as a later line squares them: at the line's pay.
    const core::Amount absent = TAVORO_TRY(
        days_attendance_deduction(books, view, segments, one.start, one.end, paid_first, before));
    earlier = TAVORO_TRY(money_sub(earlier, absent));
  }
  const std::optional<std::string> rehired =
      TAVORO_TRY(rehired_after(books, view, last_day, one.end));
  if (rehired) {
    const core::Amount later =
        TAVORO_TRY(run_days_worth(books, view, events, one.start, one.end, *rehired, one.end));
    const core::Amount absent =
        TAVORO_TRY(run_days_attendance(books, view, events, one.start, one.end, *rehired, one.end));
    const core::Amount kept = TAVORO_TRY(money_sub(later, absent));
    earlier = TAVORO_TRY(money_add(earlier, kept));
  }
  // A daily line that paid its days by the day pays its changes of pay as items.
  const core::Amount changes = TAVORO_TRY(pay_change_total(line.input.items));
  const core::Amount absent = TAVORO_TRY(attendance_deduction_total(line.input.items));
  core::Amount basic = TAVORO_TRY(money_add(line.basic_amount, changes));
  basic = TAVORO_TRY(money_sub(basic, absent));
  // Leave and attendance recorded since, squared for the line by a later one
  // (or by the final pay), move what it paid.
  const std::optional<core::Amount> squared = TAVORO_TRY(
      item_total_in_recorded_runs(books, view.id, "hr_adjustment:" + one.id, std::nullopt));
  basic = TAVORO_TRY(money_add(basic, squared.value_or(0)));
  core::Amount paid = std::max<core::Amount>(basic - earlier, 0);
  // So does what a later line squared for the lines of these days a reversal
  // set aside, whichever of the days it was for: this line prices the same
  // days again, so that squaring was taken from her on top of it.
  if (!one.regular) return paid;
  const std::vector<std::string> keys =
      TAVORO_TRY(squared_line_keys(books, view.id, one.id, one.start, one.end));
  for (const std::string& key : keys) {
    if (key == one.id) continue;
    const std::optional<core::Amount> set_aside = TAVORO_TRY(
        item_total_in_recorded_runs(books, view.id, "hr_adjustment:" + key, std::nullopt));
    paid = TAVORO_TRY(money_add(paid, set_aside.value_or(0)));
  }
  return paid;
}

core::Status add_paid(BooksContext& books, const HrEmployeeView& view,
                      const std::vector<HrPayEvent>& events, const std::vector<PeriodLine>& lines,
                      FinalPeriodPay& account) {
  for (const PeriodLine& one : lines) {
    const core::Amount in_period =
        TAVORO_TRY(line_pay_in_period(books, view, events, account.first, account.last, one));
    account.paid = TAVORO_TRY(money_add(account.paid, in_period));
    account.paid_line_ids.push_back(one.id);
  }
  return {};
}

}  // namespace

std::uint32_t days_marked_worked(const std::vector<HrAttendanceDay>& marks, std::string_view first,
                                 std::string_view last) {
  std::uint32_t milli = 0;
  for (const HrAttendanceDay& day : marks) {
    if (day.date < first || day.date > last) continue;
    if (day.status == "present") milli += 1000;
    if (day.status == "half") milli += 500;
  }
  return milli;
}

core::Result<std::string> final_period_first(const HrEmployeeView& view,
                                             std::string_view last_day) {
  const core::CalendarDay day = TAVORO_TRY(core::date_from_text(last_day));
  const std::string month_first =
      core::format_date({.year = day.year, .month = day.month, .day = 1});
  return std::max(month_first, view.spell_start);
}

core::Result<std::vector<FinalPeriodPiece>> final_period_pieces(BooksContext& books,
                                                                const HrEmployeeView& view,
                                                                const std::string& first,
                                                                const std::string& last) {
  Pieces pieces;
  if (last < first) return pieces.take();
  if (view.frequency == PayFrequency::Monthly || view.frequency == PayFrequency::AdHoc) {
    const core::CalendarDay day = TAVORO_TRY(core::date_from_text(last));
    const std::string month_first =
        core::format_date({.year = day.year, .month = day.month, .day = 1});
    const std::string month_end = core::format_date(
        {.year = day.year, .month = day.month, .day = core::days_in_month(day.year, day.month)});
    pieces.add(month_first, month_end, first, last);
    return pieces.take();
  }
  const std::vector<RunPeriod> runs = TAVORO_TRY(covering_run_periods(books, view, first, last));
  const std::optional<std::string> week_start = TAVORO_TRY(pay_week_start(books, view));
  std::string cursor = first;
  for (const RunPeriod& run : runs) {
    if (cursor < run.start) {
      const std::string before = TAVORO_TRY(core::add_days(run.start, -1));
      TAVORO_TRY(pieces.add_uncovered(cursor, before, week_start));
      cursor = run.start;
    }
    if (run.end < cursor) continue;
    pieces.add(run.start, run.end, cursor, std::min(run.end, last));
    cursor = TAVORO_TRY(core::add_days(run.end, 1));
  }
  TAVORO_TRY(pieces.add_uncovered(cursor, last, week_start));
  return pieces.take();
}

core::Result<core::Amount> run_days_worth(BooksContext& books, const HrEmployeeView& view,
                                          const std::vector<HrPayEvent>& events,
                                          std::string_view period_start,
                                          std::string_view period_end, const std::string& first,
                                          const std::string& last) {
  if (last < first) return core::Amount{0};
  if (view.frequency == PayFrequency::Daily) {
    const std::vector<HrAttendanceDay> marks = TAVORO_TRY(
        hr_pay_sources().attendance_days_between(books, view.id, period_start, period_end));
    // Each day at the day's rate in force then: a pay change inside the final
    // period moves only the days from its date on.
    core::Amount total = 0;
    std::string from = first;
    while (from <= last) {
      const core::Amount rate = basic_pay_on(view.basic_pay, events, from);
      std::string to = from;
      while (true) {
        const std::string next = TAVORO_TRY(core::add_days(to, 1));
        if (next > last || basic_pay_on(view.basic_pay, events, next) != rate) break;
        to = next;
      }
      std::uint32_t units = 0;
      if (marks.empty()) {
        units = TAVORO_TRY(daily_run_units(from, to));
      } else {
        units = days_marked_worked(marks, from, to);
      }
      const core::Amount worth = TAVORO_TRY(payroll_round_units(rate, units));
      total = TAVORO_TRY(money_add(total, worth));
      from = TAVORO_TRY(core::add_days(to, 1));
    }
    return total;
  }
  const std::vector<PaySegment> segments =
      TAVORO_TRY(period_pay_segments(books, view, events, period_start, period_end));
  return period_days_pay(books, view, segments, period_start, period_end, first, last);
}

core::Result<core::Amount> run_days_attendance(BooksContext& books, const HrEmployeeView& view,
                                               const std::vector<HrPayEvent>& events,
                                               std::string_view period_start,
                                               std::string_view period_end,
                                               const std::string& first, const std::string& last) {
  if (last < first || view.frequency == PayFrequency::Daily) return core::Amount{0};
  const std::vector<PaySegment> segments =
      TAVORO_TRY(period_pay_segments(books, view, events, period_start, period_end));
  return days_attendance_deduction(books, view, segments, period_start, period_end, first, last);
}

core::Result<core::Amount> days_attendance_deduction(
    BooksContext& books, const HrEmployeeView& view, std::span<const PaySegment> segments,
    std::string_view period_start, std::string_view period_end, const std::string& first,
    const std::string& last) {
  if (last < first || view.frequency == PayFrequency::Daily) return core::Amount{0};
  const core::Amount basic = TAVORO_TRY(segments_basic_pay(segments));
  const AttendancePay pay = TAVORO_TRY(
      attendance_pay_of_days(books, view, period_start, period_end, first, last, basic, segments));
  return attendance_deduction_total(pay.items);
}

core::Result<FinalPeriodPay> final_period_pay(BooksContext& books, const HrEmployeeView& view,
                                              std::string_view last_day) {
  FinalPeriodPay account;
  account.first = TAVORO_TRY(final_period_first(view, last_day));
  account.last = std::string(last_day);
  if (account.last < account.first) return account;
  const std::vector<HrPayEvent> events = TAVORO_TRY(hr_pay_sources().pay_history(books, view.id));
  const std::vector<PeriodLine> lines =
      TAVORO_TRY(standing_period_lines(books, view, account.first, account.last));
  account.owed =
      TAVORO_TRY(owed_for_period(books, view, events, lines, account.first, account.last));
  TAVORO_TRY(add_paid(books, view, events, lines, account));
  return account;
}

core::Result<core::Amount> final_period_left_to_runs(
    BooksContext& books, const HrEmployeeView& view, std::string_view last_day,
    const std::vector<std::string>& found_line_ids) {
  if (found_line_ids.empty()) return core::Amount{0};
  const std::string first = TAVORO_TRY(final_period_first(view, last_day));
  const std::vector<HrPayEvent> events = TAVORO_TRY(hr_pay_sources().pay_history(books, view.id));
  core::Json ids = core::Json::array();
  for (const std::string& id : found_line_ids) ids.push_back(id);
  const std::string ids_text = TAVORO_TRY(compact_json_text(ids));
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT l.id,l.data_json,r.period_start,r.period_end,r.kind FROM payroll_lines l JOIN "
      "payroll_runs r ON r.id=l.run_id WHERE l.employee_id=? AND l.id IN (SELECT value FROM "
      "json_each(?))",
      {view.id, ids_text}));
  core::Amount found = 0;
  for (const RowMap& row : rows) {
    const PeriodLine one = TAVORO_TRY(period_line_of(row));
    const core::Amount in_period =
        TAVORO_TRY(line_pay_in_period(books, view, events, first, last_day, one));
    found = TAVORO_TRY(money_add(found, in_period));
  }
  FinalPeriodPay standing{.first = first, .last = std::string(last_day)};
  const std::vector<PeriodLine> lines =
      TAVORO_TRY(standing_period_lines(books, view, standing.first, standing.last));
  TAVORO_TRY(add_paid(books, view, events, lines, standing));
  return std::max<core::Amount>(found - standing.paid, 0);
}

}  // namespace tavoro::db
