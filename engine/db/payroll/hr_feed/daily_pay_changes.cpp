/*
 * Prices a daily line whose rate changes within its days. daily_pay_by_day clips the pay segments
 * to the days asked, joins neighbours at one rate into stretches, prices each stretch, then
 * spreads the gap between that worth and all units at the first rate over one item per later
 * stretch. pay_change_total finds those items again by their id prefix and nets them.
 */
#include "db/payroll/hr_feed/daily_pay_changes.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "core/amount_text.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/payroll/attendance/attendance_pay.hpp"
#include "db/payroll/hr_feed/final_month_pay.hpp"
#include "db/payroll/hr_feed/spell_share.hpp"
#include "db/payroll/payroll_money.hpp"

namespace tavoro::db {
namespace {

// Days of the line at one rate.
struct Stretch {
  // The start as clipped to the days asked; it later gives the item its id and the date in its
  // label.
  std::string from;
  core::Amount rate = 0;
  std::uint32_t units_milli = 0;
  core::Amount worth = 0;
};

}  // namespace

core::Result<DailyPayByDay> daily_pay_by_day(std::span<const PaySegment> segments,
                                             std::string_view first, std::string_view last,
                                             const std::vector<HrAttendanceDay>& marks,
                                             bool marked) {
  std::vector<Stretch> stretches;
  for (const PaySegment& segment : segments) {
    // Dates are compared as text, which follows the calendar for ISO dates.
    const std::string from = std::max(segment.start_date, std::string(first));
    const std::string to = std::min(segment.end_date, std::string(last));
    if (from > to) continue;
    std::uint32_t units = 0;
    if (marked) {
      units = days_marked_worked(marks, from, to);
    } else {
      units = TAVORO_TRY(daily_run_units(from, to));
    }
    // Segments are cut at every change's date, one that left the pay as it
    // was too; days at one rate are one stretch.
    if (!stretches.empty() && stretches.back().rate == segment.basic_pay) {
      // Only neighbours are joined, so a rate that comes back after another one starts a stretch
      // of its own.
      stretches.back().units_milli += units;
      continue;
    }
    stretches.push_back(Stretch{.from = from, .rate = segment.basic_pay, .units_milli = units});
  }
  DailyPayByDay out;
  // Returning here also keeps front() below from being called on an empty vector.
  if (stretches.empty()) return out;
  out.day_rate = stretches.front().rate;
  core::Amount itemised = 0;
  for (Stretch& stretch : stretches) {
    stretch.worth = TAVORO_TRY(payroll_round_units(stretch.rate, stretch.units_milli));
    out.worth = TAVORO_TRY(money_add(out.worth, stretch.worth));
    out.units_milli += stretch.units_milli;
  }
  // With 500 units at 101 and 500 at 103, the stretches round to 51 and 52, worth 103. All 1000
  // units at 101 make 101, so the items must carry 2, though the second stretch alone differs by
  // 52 - 51 = 1.
  const core::Amount at_first_rate = TAVORO_TRY(payroll_round_units(out.day_rate, out.units_milli));
  const core::Amount difference = TAVORO_TRY(money_sub(out.worth, at_first_rate));
  // Starts at the second stretch, since the first is already paid in full at the day rate.
  for (std::size_t i = 1; i < stretches.size(); ++i) {
    const Stretch& stretch = stretches[i];
    core::Amount change = 0;
    if (i + 1 == stretches.size()) {
      // The last change takes what rounding each stretch apart leaves, so
      // the line pays the days' worth to the cent.
      change = TAVORO_TRY(money_sub(difference, itemised));
    } else {
      const core::Amount before =
          TAVORO_TRY(payroll_round_units(out.day_rate, stretch.units_milli));
      change = TAVORO_TRY(money_sub(stretch.worth, before));
    }
    itemised = TAVORO_TRY(money_add(itemised, change));
    // The change is added to the running sum before this skip, so the remainder for the last
    // stretch stays right.
    if (change == 0) continue;
    const std::string day = TAVORO_TRY(core::day_month_year_text(stretch.from));
    const std::string label = "Pay change from " + day + " (" +
                              format_milli_count(stretch.units_milli, "day") + " at " +
                              core::format_amount_text(stretch.rate) + ")";
    // The item gets the size of the change, with its direction passed apart: -150 becomes 150 with
    // a false flag.
    core::Amount rate = change;
    if (change < 0) rate = TAVORO_TRY(money_sub(0, change));
    PayrollItem item = TAVORO_TRY(
        hr_pay_item(std::string(kPayChangeItemPrefix) + stretch.from, label, change > 0, rate));
    out.items.push_back(std::move(item));
  }
  return out;
}

core::Result<core::Amount> pay_change_total(std::span<const PayrollItem> items) {
  core::Amount total = 0;
  for (const PayrollItem& item : items) {
    if (!item.definition.id.starts_with(kPayChangeItemPrefix)) continue;
    const core::Amount amount = TAVORO_TRY(payroll_item_amount(item));
    // Item amounts carry no sign of their own here; the kind decides whether one adds or
    // subtracts, so the total can be negative.
    if (item.definition.kind == PayItemKind::Deduction) {
      total = TAVORO_TRY(money_sub(total, amount));
    } else {
      total = TAVORO_TRY(money_add(total, amount));
    }
  }
  return total;
}

}  // namespace tavoro::db
