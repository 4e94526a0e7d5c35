// The one rule for a regular run's basic pay when a spell of service does not
// cover its whole period: a regular run of any frequency never pays before a
// rehire's first day nor past a leaver's last day, whatever the order in which
// an exit is approved, settled and the run made.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/payroll/hr_feed/hr_sources.hpp"

namespace tavoro::db {

// A period's share of the spell: the basic pay to put on the line, and for
// staff paid by the day the days of the spell in the period.
struct SpellShare {
  std::optional<core::Amount> basic_pay{};
  std::optional<std::uint32_t> units_milli{};
  std::string first{};  // the days of the period the share pays
  std::string last{};
};

// The days a daily run of the period counts, in thousandths: every day but
// Sundays, looking at no more than 64 days.
core::Result<std::uint32_t> daily_run_units(std::string_view start, std::string_view end);

// The view's final period as a final pay in a live run other than `run_id`
// holds it, when the period from `period_start` to `period_end` reaches into
// it: its first day, and what the final pay left to the regular runs of its
// days (`final_period_left_to_runs`).
struct FinalPeriodHeld {
  std::string first{};
  core::Amount left_to_runs = 0;
  // The final pay takes back salary paid for days after the last day, which
  // a run made again pays as the run it copies did.
  bool recovers_paid_ahead = false;
};
core::Result<std::optional<FinalPeriodHeld>> final_period_held_elsewhere(
    BooksContext& books, const HrEmployeeView& view, std::string_view period_start,
    std::string_view period_end, std::string_view run_id);

// Whether a final pay in a live run other than `run_id` of the month the
// period starts in holds every day of the employee's final period the period
// reaches: it left nothing to the runs. A run reversed after the final pay
// gives its days back, and a run made again by any road pays them.
core::Result<bool> final_period_closed_to_run(BooksContext& books, std::string_view employee_id,
                                              std::string_view period_start,
                                              std::string_view period_end, std::string_view run_id);

// None when the view's spell covers the period: it ends on or after the
// period's end (or not at all) and starts on or before its start, or starts
// inside it as a first hire, whose whole period is paid unless someone changes
// it, and no final pay in a run other than `run_id` holds days of the period.
// Else the share from the later of the period's start and the spell's first
// day to the earlier of the period's end and the last day; once a final pay
// holds the final period, the share pays of its days no more than the final
// pay left to the runs, day by day from its first, and none when it left
// nothing:
// - monthly and ad hoc: each counted day's basic pay as the segments give it
//   (working days, or every day on the calendar-day basis), shared over the
//   month's days of the deduction basis and rounded half up, the share the
//   final dues give the month's salary, so that final pay finds it paid;
// - weekly: the same, shared over the period's counted days;
// - daily: the days a daily run counts, from the first to the last of them.
core::Result<std::optional<SpellShare>> spell_share_of_period(
    BooksContext& books, const HrEmployeeView& view, std::span<const PaySegment> segments,
    std::string_view period_start, std::string_view period_end, std::string_view run_id);

// What the days from `first` to `last` of a pay period are worth in basic pay:
// each counted day at its segment's pay, shared over the period's counted days
// for weekly pay, over the month's day divisor for monthly and ad hoc pay,
// rounded half up. The one worth of a period's days, which a regular run pays
// and the final dues owe.
core::Result<core::Amount> period_days_pay(BooksContext& books, const HrEmployeeView& view,
                                           std::span<const PaySegment> segments,
                                           std::string_view period_start,
                                           std::string_view period_end, const std::string& first,
                                           const std::string& last);

}  // namespace tavoro::db
