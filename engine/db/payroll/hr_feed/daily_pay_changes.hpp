// A daily line that pays each of its days at the pay in force on it: its
// units at the day rate of its first day, and for each change of pay inside
// its days an HR item of what those days make more (or less), so that the
// line pays the sum of its days' rates to the cent, as the final period's
// account prices a daily leaver's days.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/money.hpp"
#include "db/payroll/hr_feed/hr_sources.hpp"
#include "db/payroll/items/pay_items.hpp"

namespace tavoro::db {

// The key prefix of the items: "hr_adjustment:pay:" and the change's date, an
// HR item a refresh makes again.
inline constexpr std::string_view kPayChangeItemPrefix = "hr_adjustment:pay:";

struct DailyPayByDay {
  core::Amount day_rate = 0;       // the rate of the first paid day, for the line's units
  std::uint32_t units_milli = 0;   // the days paid, as counted or marked
  core::Amount worth = 0;          // each day at its rate, summed
  std::vector<PayrollItem> items;  // "Pay change from 4 Mar 2027 (4 days at 1,550.00)"
};

// The days from `first` to `last` of the period the segments cut where the
// pay changes, counted as a daily run counts them (every day but Sunday), or,
// with `marked`, as the attendance marks say they were worked. A stretch of
// days at one rate is priced once and rounded half up, so a half day marked
// costs what the final period's account says it costs. The line's units are
// priced at the first day's rate; the items carry the rest.
core::Result<DailyPayByDay> daily_pay_by_day(std::span<const PaySegment> segments,
                                             std::string_view first, std::string_view last,
                                             const std::vector<HrAttendanceDay>& marks,
                                             bool marked);

// What the pay change items among the items pay, signed (a cut less).
core::Result<core::Amount> pay_change_total(std::span<const PayrollItem> items);

}  // namespace tavoro::db
