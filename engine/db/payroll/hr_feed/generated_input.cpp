#include "db/payroll/hr_feed/generated_input.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <utility>
#include <variant>

#include "core/dates.hpp"
#include "core/identifier.hpp"
#include "core/result.hpp"
#include "core/sha256.hpp"
#include "db/base/store.hpp"
#include "db/payroll/attendance/attendance_pay.hpp"
#include "db/payroll/hr_feed/advance_balances.hpp"
#include "db/payroll/hr_feed/daily_pay_changes.hpp"
#include "db/payroll/hr_feed/earlier_lines.hpp"
#include "db/payroll/hr_feed/final_month_pay.hpp"
#include "db/payroll/hr_feed/recurring_share.hpp"
#include "db/payroll/hr_feed/spell_share.hpp"
#include "db/payroll/items/request_pay_items.hpp"
#include "db/payroll/lines/payroll_line.hpp"
#include "db/payroll/payroll_money.hpp"
#include "db/payroll/payroll_reading.hpp"
#include "db/payroll_links/run_recorded.hpp"

namespace tavoro::db {
namespace {

constexpr std::array<std::string_view, 12> kShortMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
core::Status add_advance_recovery(BooksContext& books, const PayrollRunContext& run,
                                  std::string_view employee_id, std::vector<PayrollItem>& items) {
  const bool planned_here = std::any_of(items.begin(), items.end(), [](const PayrollItem& item) {
    return item.definition.treatment == PayItemTreatment::Advance;
  });
  if (planned_here) return {};
  const std::optional<SalaryAdvanceBalance> balance =
      TAVORO_TRY(salary_advance_balance(books, employee_id));
  if (!balance) return {};
  const core::Amount elsewhere = TAVORO_TRY(advance_planned_elsewhere(books, employee_id, run.id));
  const core::Amount remainder = TAVORO_TRY(money_sub(balance->outstanding, elsewhere));
  if (remainder < 1) return {};
  const std::vector<PayItemDefinition> catalogue = TAVORO_TRY(default_pay_items(books));
  const auto advance = std::find_if(catalogue.begin(), catalogue.end(),
                                    [](const PayItemDefinition& d) { return d.id == "advance"; });
  if (advance == catalogue.end()) {
    return std::unexpected(core::internal_error("built-in advance pay item missing"));
  }
  const core::Amount rate = balance->recovery_per_run && remainder >= *balance->recovery_per_run
                                ? *balance->recovery_per_run
                                : remainder;
  items.push_back(PayrollItem{.definition = *advance, .rate = rate, .units_milli = 1000});
  return {};
}

core::Result<core::Amount> absolute(core::Amount amount) {
  return amount < 0 ? money_sub(0, amount) : core::Result<core::Amount>(amount);
}

core::Result<core::Amount> basic_pay_on(const std::vector<HrPayEvent>& events,
                                        std::string_view date, core::Amount fallback) {
  core::Amount pay = fallback;
  std::string latest;
  for (const HrPayEvent& event : events) {
    if (event.effective_date <= date && event.effective_date >= latest) {
      latest = event.effective_date;
      pay = event.basic_pay;
    }
  }
  return pay;
}

core::Status add_overtime_items(BooksContext& books, const HrPayFeed& feed,
                                const HrEmployeeView& view, const Employee& employee,
                                std::vector<PayrollItem>& items) {
  if (feed.overtime.empty()) return {};
  const HrPaySources& hr = hr_pay_sources();
  const std::vector<HrPayEvent> events = TAVORO_TRY(hr.pay_history(books, employee.id));
  for (const OvertimeFeed& entry : feed.overtime) {
    for (const std::string& claim_id : entry.claim_ids) {
      const HrOvertimeClaim claim = TAVORO_TRY(hr.load_overtime_claim(books, claim_id));
      const core::Amount basic =
          TAVORO_TRY(basic_pay_on(events, claim.date, employee.data.basic_pay));
      const core::Amount amount =
          TAVORO_TRY(hr.overtime_pay(view, basic, entry.hours_milli, entry.rate_bps));
      const std::string day = TAVORO_TRY(core::day_month_year_text(claim.date));
      const std::string label = "Overtime " + format_milli_count(entry.hours_milli, "hour") +
                                " at " + format_milli_short(entry.rate_bps / 10) + "x (" + day +
                                ")";
      PayrollItem item = TAVORO_TRY(hr_pay_item("overtime:" + claim_id, label, true, amount));
      items.push_back(std::move(item));
    }
  }
  return {};
}

core::Status add_arrears_items(const HrPayFeed& feed, std::vector<PayrollItem>& items) {
  for (const ArrearsFeed& entry : feed.arrears) {
    const std::string from = TAVORO_TRY(month_label(entry.from_period));
    std::string label = "Pay arrears " + from;
    if (entry.to_period != entry.from_period) {
      const std::string to = TAVORO_TRY(month_label(entry.to_period));
      label += " to " + to;
    }
    const core::Amount rate = TAVORO_TRY(absolute(entry.amount));
    PayrollItem item =
        TAVORO_TRY(hr_pay_item("arrears:" + entry.event_id, label, entry.amount > 0, rate));
    items.push_back(std::move(item));
  }
  return {};
}

core::Json items_json(std::span<const PayrollItem> items, bool hr_keyed_only) {
  core::Json out = core::Json::array();
  for (const PayrollItem& item : items) {
    if (hr_keyed_only && !is_hr_generated_item(item.definition.id)) continue;
    out.push_back(payroll_item_to_json(item));
  }
  return out;
}

}  // namespace

core::Status add_pay_arrears_items(BooksContext& books, const HrEmployeeView& view,
                                   std::string_view start, std::string_view end,
                                   std::string_view run_id, std::vector<PayrollItem>& items) {
  const HrPaySources& hr = hr_pay_sources();
  const std::vector<HrPayEvent> events = TAVORO_TRY(hr.pay_history(books, view.id));
  HrPayFeed feed;
  feed.arrears = TAVORO_TRY(hr.pay_arrears(books, view, events, start, end, run_id));
  return add_arrears_items(feed, items);
}

core::Status add_encashment_items(BooksContext& books, const PayrollRunContext& run,
                                  const HrEmployeeView& view, std::vector<PayrollItem>& items) {
  const HrPaySources& hr = hr_pay_sources();
  // A leaver is paid out no leave dated after her last day.
  const std::string_view up_to = view.spell_end
                                     ? std::min<std::string_view>(run.period_end, *view.spell_end)
                                     : std::string_view(run.period_end);
  const std::vector<HrLeaveEncashment> rows =
      TAVORO_TRY(hr.leave_encashments(books, view.id, view.spell_start, up_to));
  for (const HrLeaveEncashment& row : rows) {
    const std::string key = "leave:" + row.id;
    const bool held = std::ranges::any_of(
        items, [&](const PayrollItem& item) { return item.definition.id == key; });
    if (held) continue;
    const std::optional<core::Amount> paid =
        TAVORO_TRY(item_total_in_live_runs(books, view.id, key, run.id));
    if (paid) continue;
    // Encashment rows are stored negative; one that is not cannot be paid out.
    if (row.days_milli >= 0 || row.days_milli < -static_cast<std::int64_t>(kMaxBasicUnitsMilli)) {
      return std::unexpected(core::storage_error());
    }
    const auto days = static_cast<std::uint32_t>(-row.days_milli);
    const core::Amount amount = TAVORO_TRY(hr.leave_pay_day_rate(books, view, days));
    const std::string label = "Leave pay (" + format_milli_count(days, "day") + ")";
    PayrollItem item = TAVORO_TRY(hr_pay_item(key, label, true, amount));
    items.push_back(std::move(item));
  }
  return {};
}

core::Result<std::string> month_label(std::string_view month) {
  const std::string first = TAVORO_TRY(core::parse_iso_date(std::string(month) + "-01"));
  if (month.size() != 7) return std::unexpected(core::invalid_input("Invalid date"));
  const core::CalendarDay day = TAVORO_TRY(core::date_from_text(first));
  return std::string(kShortMonths[day.month - 1]) + " " + std::to_string(day.year);
}

core::Result<core::Amount> segments_basic_pay(std::span<const PaySegment> segments) {
  if (segments.empty()) return core::Amount{0};
  core::Wide days = 0;
  core::Wide weighted = 0;
  for (const PaySegment& segment : segments) {
    days += segment.working_days_milli;
    weighted += core::Wide{segment.basic_pay} * segment.working_days_milli;
  }
  if (days == 0) return segments.front().basic_pay;
  return wide_ratio_round(weighted, days);
}

namespace {

constexpr std::string_view kAdjustment = "hr_adjustment:";

// The days of a daily line's period as its marks now say they were worked,
// each at the pay in force on it: what a line that paid by the day owes now.
core::Result<core::Amount> marked_days_worth(BooksContext& books, const HrEmployeeView& view,
                                             const std::string& start, const std::string& end) {
  const HrPaySources& hr = hr_pay_sources();
  const std::vector<HrPayEvent> events = TAVORO_TRY(hr.pay_history(books, view.id));
  const std::vector<PaySegment> segments =
      TAVORO_TRY(period_pay_segments(books, view, events, start, end));
  const std::vector<HrAttendanceDay> marks =
      TAVORO_TRY(hr.attendance_days_between(books, view.id, start, end));
  const DailyPayByDay days = TAVORO_TRY(daily_pay_by_day(segments, start, end, marks, true));
  return days.worth;
}

// The employee's lines the adjustments read, from a query of its own lines.
core::Result<std::vector<AdjustmentRow>> own_adjustment_rows(BooksContext& books,
                                                             const PayrollRunContext& run,
                                                             std::string_view employee_id) {
  std::vector<AdjustmentRow> rows;
  TAVORO_TRY(query_each_column_row(
      books.connection,
      "SELECT l.data_json,r.period_start,r.period_end,r.period,CASE WHEN r.kind='regular' "
      "AND " TAVORO_RUN_STANDING
      " AND r.period_end<? THEN 1 ELSE 0 "
      "END,CASE WHEN r.status IN ('draft','approved','paid') AND r.reversal_entry_id IS NULL AND "
      "r.id<>? THEN 1 ELSE 0 END FROM payroll_lines l JOIN payroll_runs r ON r.id=l.run_id "
      "WHERE l.employee_id=? AND l.removed_at IS NULL ORDER BY r.period_end,r.id",
      {SqlValue(run.period_start), SqlValue(run.id), SqlValue(std::string(employee_id))},
      [&](const ColumnRow& row) -> core::Result<RowFlow> {
        const std::int64_t is_earlier = TAVORO_TRY(row.integer(4));
        const std::int64_t is_live = TAVORO_TRY(row.integer(5));
        if (is_earlier == 0 && is_live == 0) return RowFlow::Continue;
        AdjustmentRow one;
        const std::string_view text = TAVORO_TRY(row.text(0));
        if (is_live != 0 && names_adjustment(text)) one.naming = std::string(text);
        if (is_earlier != 0) {
          const std::string_view start = TAVORO_TRY(row.text(1));
          const std::string_view end = TAVORO_TRY(row.text(2));
          const std::string_view period = TAVORO_TRY(row.text(3));
          SquaredLine line = TAVORO_TRY(squared_line_of(text, start, end, period));
          one.earlier = std::move(line);
        }
        rows.push_back(std::move(one));
        return RowFlow::Continue;
      }));
  return rows;
}

}  // namespace

core::Result<std::vector<std::string>> squared_line_keys(BooksContext& books,
                                                         std::string_view employee_id,
                                                         std::string_view line_id,
                                                         std::string_view start,
                                                         std::string_view end) {
  std::vector<std::string> ids{std::string(line_id)};
  TAVORO_TRY(query_each_column_row(
      books.connection,
      "SELECT l.id FROM payroll_lines l JOIN payroll_runs r ON r.id=l.run_id WHERE "
      "l.employee_id=? AND r.kind='regular' AND r.period_start=? AND r.period_end=? AND "
      "r.reversal_entry_id IS NOT NULL AND l.id<>? ORDER BY l.id",
      {SqlValue(std::string(employee_id)), SqlValue(std::string(start)), SqlValue(std::string(end)),
       SqlValue(std::string(line_id))},
      [&](const ColumnRow& row) -> core::Result<RowFlow> {
        const std::string_view id = TAVORO_TRY(row.text(0));
        ids.emplace_back(id);
        return RowFlow::Continue;
      }));
  return ids;
}

core::Result<std::vector<PayrollItem>> hr_adjustment_items(BooksContext& books,
                                                           const PayrollRunContext& run,
                                                           const HrEmployeeView& employee) {
  // What live runs other than this one already carry of the adjustments, read
  // in the same pass over the employee's lines. The text test only narrows the
  // lines; the items' ids decide. A carried line that does not read counts
  // only when there is something to square, as it would if those lines were
  // read after the earlier ones.
  std::vector<AdjustmentRow> own;
  const std::vector<AdjustmentRow>* rows = &own;
  if (EarlierLines* readings = earlier_lines(books, run.id, run.period.substr(0, 7), employee.id)) {
    static const std::vector<AdjustmentRow> kNoRows;
    const auto found = readings->adjustment_rows.find(employee.id);
    rows = found == readings->adjustment_rows.end() ? &kNoRows : &found->second;
  } else {
    own = TAVORO_TRY(own_adjustment_rows(books, run, employee.id));
  }
  std::vector<const SquaredLine*> earlier;
  std::map<std::string, core::Amount> carried_totals;
  core::Status carried_read;
  for (const AdjustmentRow& row : *rows) {
    TAVORO_TRY(row.text);
    if (row.naming && carried_read) {
      carried_read = add_prefixed_items(*row.naming, kAdjustment, carried_totals);
    }
    if (!row.earlier) continue;
    const core::Result<SquaredLine>& line = *row.earlier;
    if (!line) return std::unexpected(line.error());
    earlier.push_back(&*line);
  }
  if (!earlier.empty() && !carried_read) return std::unexpected(carried_read.error());
  // The last days of her exits that stand: a line of a final period is
  // squared by the final period's account, which counts the leave and
  // attendance of its days as they stand (at the pay of each day), so no
  // later line squares it again.
  std::vector<std::string> last_days;
  if (!earlier.empty()) {
    TAVORO_TRY(query_each_column_row(
        books.connection,
        "SELECT e.effective_date FROM employee_events e WHERE e.employee_id=? AND "
        "e.kind='exit' AND NOT EXISTS(SELECT 1 FROM employee_events x WHERE x.reverses_id=e.id)",
        {SqlValue(employee.id)}, [&](const ColumnRow& row) -> core::Result<RowFlow> {
          const std::string_view day = TAVORO_TRY(row.text(0));
          last_days.emplace_back(day);
          return RowFlow::Continue;
        }));
  }
  const auto in_final_period = [&](const SquaredLine& one) {
    return std::ranges::any_of(last_days, [&](const std::string& day) {
      return day >= one.start && day.substr(0, 8) + "01" <= one.end;
    });
  };
  std::vector<PayrollItem> items;
  for (const SquaredLine* squared : earlier) {
    const SquaredLine& one = *squared;
    if (in_final_period(one)) continue;
    const PayrollLineInput& input = one.input;
    const AttendancePay now =
        TAVORO_TRY(attendance_pay(books, employee, one.start, one.end, input.basic_pay));
    const core::Amount before = TAVORO_TRY(attendance_deduction_total(input.items));
    const core::Amount after = TAVORO_TRY(attendance_deduction_total(now.items));
    core::Amount difference = TAVORO_TRY(money_sub(before, after));
    if (employee.frequency == PayFrequency::Daily && now.days_worked_milli) {
      core::Amount worked =
          TAVORO_TRY(payroll_round_units(input.basic_pay, *now.days_worked_milli));
      const core::Amount changes = TAVORO_TRY(pay_change_total(input.items));
      core::Amount paid = TAVORO_TRY(line_basic_amount(input));
      paid = TAVORO_TRY(money_add(paid, changes));
      const bool by_day = std::ranges::any_of(input.items, [](const PayrollItem& item) {
        return item.definition.id.starts_with(kPayChangeItemPrefix);
      });
      if (by_day) worked = TAVORO_TRY(marked_days_worth(books, employee, one.start, one.end));
      const core::Amount change = TAVORO_TRY(money_sub(worked, paid));
      difference = TAVORO_TRY(money_add(difference, change));
    }
    const std::string key = std::string(kAdjustment) + one.line_id;
    // What was squared already, for this line or for the lines of its days
    // that a reversal set aside: a copy holds their figures as they were, and
    // a run made fresh prices the days as they stand, so either way that
    // squaring is part of what the days are paid.
    core::Amount carried = 0;
    if (!carried_totals.empty()) {
      const std::vector<std::string> keys =
          TAVORO_TRY(squared_line_keys(books, employee.id, one.line_id, one.start, one.end));
      for (const std::string& id : keys) {
        const auto found = carried_totals.find(std::string(kAdjustment) + id);
        if (found != carried_totals.end()) carried = TAVORO_TRY(money_add(carried, found->second));
      }
    }
    const core::Amount remainder = TAVORO_TRY(money_sub(difference, carried));
    if (remainder == 0) continue;
    const std::string month = TAVORO_TRY(month_label(one.period));
    const std::string label = "HR adjustment " + month + " (leave and attendance)";
    const core::Amount rate = TAVORO_TRY(absolute(remainder));
    PayrollItem item = TAVORO_TRY(hr_pay_item(key, label, remainder > 0, rate));
    items.push_back(std::move(item));
  }
  return items;
}

namespace {

// The last day of the spell the view is of, when an exit on or after `from`
// ends it: the view's own, or the standing exit event's, which a view brought
// to a date before the last day may not carry.
core::Result<std::optional<std::string>> spell_end_from(BooksContext& books,
                                                        const HrEmployeeView& view,
                                                        std::string_view from) {
  if (view.spell_end) {
    if (*view.spell_end < from) return std::nullopt;
    return view.spell_end;
  }
  const SqlValue found = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT MIN(e.effective_date) FROM employee_events e WHERE e.employee_id=? AND "
      "e.kind='exit' AND e.effective_date>=? AND e.effective_date>=? AND NOT EXISTS(SELECT 1 "
      "FROM employee_events x WHERE x.reverses_id=e.id)",
      {SqlValue(view.id), SqlValue(std::string(from)), SqlValue(view.spell_start)}));
  if (const auto* date = std::get_if<std::string>(&found)) return *date;
  return std::nullopt;
}

// What one generation of a regular line reads of HR: the feed, the employee's
// view and the adjustments of earlier periods. The snapshot hashes the same
// three, so a line and its snapshot made together read them once.
// A line that pays nothing takes nothing back: an advance or a staff request
// recovered from it would post a negative net pay. What it would have taken
// stays owed, for the next pay or the final pay to recover.
core::Status drop_recoveries_from_nothing(PayrollLineInput& input) {
  const core::Amount basic = TAVORO_TRY(line_basic_amount(input));
  if (basic > 0) return {};
  for (const PayrollItem& item : input.items) {
    if (item.definition.kind != PayItemKind::Earning) continue;
    const core::Amount earned = TAVORO_TRY(payroll_item_amount(item));
    if (earned > 0) return {};
  }
  std::erase_if(input.items, [](const PayrollItem& item) {
    return item.definition.kind == PayItemKind::Deduction &&
           (item.definition.treatment == PayItemTreatment::Advance ||
            item.definition.id.starts_with("request-"));
  });
  return {};
}

// A daily line pays each of its days at the pay in force on it: the day rate
// of its first day for its units, and an item for each change inside them.
core::Status pay_days_by_rate(BooksContext& books, const PayrollRunContext& run,
                              const HrEmployeeView& view, std::span<const PaySegment> segments,
                              const std::optional<SpellShare>& share, bool marked,
                              PayrollLineInput& input) {
  if (segments.empty()) return {};
  if (run.period_start == run.period_end) {
    input.basic_pay = segments.front().basic_pay;
    return {};
  }
  const std::string first = share ? share->first : run.period_start;
  const std::string last = share ? share->last : run.period_end;
  if (first > last) return {};
  std::vector<HrAttendanceDay> marks;
  if (marked) {
    marks = TAVORO_TRY(
        hr_pay_sources().attendance_days_between(books, view.id, run.period_start, run.period_end));
  }
  DailyPayByDay days = TAVORO_TRY(daily_pay_by_day(segments, first, last, marks, marked));
  input.basic_pay = days.day_rate;
  input.items.insert(input.items.end(), std::make_move_iterator(days.items.begin()),
                     std::make_move_iterator(days.items.end()));
  return {};
}

// A line of a leaver's final period pays her recurring earnings for the days
// it pays basic: to the last day, or once a final pay holds the period, the
// days it left to the runs, a week or a daily run of the period before the
// last day's as well as that one. Each day at the amount in force on it, so
// a period her spell covers whole is shared too when an earning changes in it.
core::Status share_final_period_earnings(BooksContext& books, const HrEmployeeView& view,
                                         const PayrollRunContext& run,
                                         const std::optional<SpellShare>& share,
                                         std::vector<PayrollItem>& recurring) {
  if (!view.spell_end) return {};
  const std::string first = TAVORO_TRY(final_period_first(view, *view.spell_end));
  if (run.period_end < first) return {};
  if (!share) {
    return share_recurring_earnings(books, view, run.period_start, run.period_end,
                                    std::string(run.period_start), std::string(run.period_end),
                                    recurring);
  }
  return share_recurring_earnings(books, view, run.period_start, run.period_end, share->first,
                                  share->last, recurring);
}

struct HrReadings {
  HrPayFeed feed{};
  HrEmployeeView view{};
  std::vector<PayrollItem> adjustments{};
};

// The generated input of a regular run; the readings it used are left in `out`.
// With `view_from_record` the employee's view is taken from `employee`, which
// the caller read from its row in this write.
core::Result<PayrollLineInput> regular_feed(BooksContext& books, const PayrollRunContext& run,
                                            const Employee& employee, bool view_from_record,
                                            HrReadings& out) {
  PayrollLineInput input;
  if (run.frequency == PayFrequency::Daily && run.period_start != run.period_end) {
    input.basic_units_milli = TAVORO_TRY(daily_run_units(run.period_start, run.period_end));
  }
  input.items = employee.data.recurring_items;
  const std::size_t recurring_count = input.items.size();
  std::vector<PayrollItem> recoveries =
      TAVORO_TRY(request_recovery_items(books, employee.id, run.id));
  input.items.insert(input.items.end(), recoveries.begin(), recoveries.end());
  TAVORO_TRY(add_advance_recovery(books, run, employee.id, input.items));
  input.basic_pay = employee.data.basic_pay;

  if (view_from_record) {
    out.view = TAVORO_TRY(hr_view_of_current(books, employee));
  } else {
    out.view = TAVORO_TRY(load_hr_employee(books, employee.id, run.period_end));
  }
  const HrEmployeeView& view = out.view;
  out.feed =
      TAVORO_TRY(gather_hr_pay_feed_of(books, view, run.period_start, run.period_end, run.id));
  // A week's pay is shared over its working days as a month's is, each day at
  // the pay in force on it, so a change inside the week pays by the day.
  if (run.frequency == PayFrequency::Monthly || run.frequency == PayFrequency::AdHoc ||
      run.frequency == PayFrequency::Weekly) {
    input.basic_pay = TAVORO_TRY(segments_basic_pay(out.feed.pay_segments));
  }
  const std::optional<SpellShare> share = TAVORO_TRY(spell_share_of_period(
      books, view, out.feed.pay_segments, run.period_start, run.period_end, run.id));
  // A day of unpaid leave or absence costs the period's day rate, however few
  // of the period's days the line pays.
  const core::Amount period_basic = input.basic_pay;
  if (share && share->basic_pay) input.basic_pay = *share->basic_pay;
  if (share && share->units_milli) input.basic_units_milli = *share->units_milli;
  {
    const auto recurring_end = input.items.begin() + static_cast<std::ptrdiff_t>(recurring_count);
    std::vector<PayrollItem> recurring(input.items.begin(), recurring_end);
    TAVORO_TRY(share_final_period_earnings(books, view, run, share, recurring));
    input.items.erase(input.items.begin(), recurring_end);
    input.items.insert(input.items.begin(), recurring.begin(), recurring.end());
  }
  // In a leaver's final period each day is priced at the pay in force on it,
  // as the final period's account prices it.
  bool in_final_period = false;
  const std::optional<std::string> last_day =
      TAVORO_TRY(spell_end_from(books, view, run.period_start));
  if (last_day) {
    const std::string final_first = TAVORO_TRY(final_period_first(view, *last_day));
    in_final_period = run.period_end >= final_first;
  }
  std::span<const PaySegment> day_rates;
  if (in_final_period) day_rates = out.feed.pay_segments;
  const AttendancePay attendance = TAVORO_TRY(attendance_pay_of_days(
      books, view, run.period_start, run.period_end, share ? share->first : run.period_start,
      share ? share->last : run.period_end, period_basic, day_rates));
  input.items.insert(input.items.end(), attendance.items.begin(), attendance.items.end());
  if (attendance.days_worked_milli) input.basic_units_milli = attendance.days_worked_milli;
  if (attendance.days_worked_milli && share && share->units_milli) {
    // A marked period cut by the spell pays the marks of the days it pays.
    const std::vector<HrAttendanceDay> marks = TAVORO_TRY(
        hr_pay_sources().attendance_days_between(books, view.id, share->first, share->last));
    input.basic_units_milli = days_marked_worked(marks, share->first, share->last);
  }
  if (run.frequency == PayFrequency::Daily) {
    TAVORO_TRY(pay_days_by_rate(books, run, view, out.feed.pay_segments, share,
                                attendance.days_worked_milli.has_value(), input));
  }
  out.adjustments = TAVORO_TRY(hr_adjustment_items(books, run, view));
  input.items.insert(input.items.end(), out.adjustments.begin(), out.adjustments.end());
  TAVORO_TRY(add_overtime_items(books, out.feed, view, employee, input.items));
  TAVORO_TRY(add_arrears_items(out.feed, input.items));
  TAVORO_TRY(add_encashment_items(books, run, view, input.items));
  TAVORO_TRY(drop_recoveries_from_nothing(input));
  return input;
}

HrPayrollSnapshot snapshot_of(const HrPayFeed& feed, std::span<const PayrollItem> adjustments,
                              const PayrollLineInput& generated) {
  core::Json line = core::Json::object();
  line["basic"] = generated.basic_pay;
  line["units"] =
      generated.basic_units_milli ? core::Json(*generated.basic_units_milli) : core::Json(nullptr);
  line["items"] = items_json(generated.items, true);
  const std::string data = "[" + hr_pay_feed_to_json(feed).dump() + "," +
                           items_json(adjustments, false).dump() + "," + line.dump() + "]";
  return HrPayrollSnapshot{.fingerprint = core::to_hex_lower(core::sha256(data)),
                           .generated = generated};
}

}  // namespace

core::Result<PayrollLineInput> hr_pay_feed(BooksContext& books, const PayrollRunContext& run,
                                           const Employee& employee) {
  if (run.kind == PayrollRunKind::OneOff) {
    PayrollLineInput input;
    input.items = TAVORO_TRY(request_recovery_items(books, employee.id, run.id));
    return input;
  }
  HrReadings readings;
  return regular_feed(books, run, employee, false, readings);
}

core::Result<GeneratedPayrollInput> hr_pay_feed_with_snapshot(BooksContext& books,
                                                              const PayrollRunContext& run,
                                                              const Employee& current) {
  GeneratedPayrollInput out;
  if (run.kind == PayrollRunKind::OneOff) {
    out.generated.items = TAVORO_TRY(request_recovery_items(books, current.id, run.id));
    return out;
  }
  HrReadings readings;
  out.generated = TAVORO_TRY(regular_feed(books, run, current, true, readings));
  out.snapshot = snapshot_of(readings.feed, readings.adjustments, out.generated);
  return out;
}

core::Result<std::optional<HrPayrollSnapshot>> serialize_hr_pay_feed(
    BooksContext& books, const PayrollRunContext& run, std::string_view employee_id,
    const PayrollLineInput& generated) {
  if (run.kind == PayrollRunKind::OneOff) return std::nullopt;
  const HrPayFeed feed =
      TAVORO_TRY(gather_hr_pay_feed(books, employee_id, run.period_start, run.period_end, run.id));
  const HrEmployeeView view = TAVORO_TRY(load_hr_employee(books, employee_id, run.period_end));
  const std::vector<PayrollItem> adjustments = TAVORO_TRY(hr_adjustment_items(books, run, view));
  return snapshot_of(feed, adjustments, generated);
}

}  // namespace tavoro::db
