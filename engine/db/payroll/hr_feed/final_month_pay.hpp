// The account of a leaver's final period: every day from the later of the
// first day of the last day's month and the spell's first day to the last day,
// each worth what the regular run of its period pays for it, and what posted
// runs already paid for those days, whatever month they were filed under. The
// final dues owe the period, the final pay owes what the runs left, and a run
// made after the final pay pays none of its days: a day is paid once.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/payroll/hr_feed/hr_sources.hpp"

namespace tavoro::db {

struct FinalPeriodPay {
  std::string first{};
  std::string last{};
  // The period's days worth, period by period: the periods of the live
  // regular runs of the leaver's frequency holding a line of the leaver, and
  // the days none of them covers as seven-day periods from the first such day
  // (the month, for monthly and ad hoc pay), less the attendance deductions
  // of those days; a week reaching back before the period is priced and
  // rounded whole, its earlier days at the pay its standing line paid them.
  core::Amount owed = 0;
  // What posted, unreversed lines of the leaver paid for the period's days:
  // their basic amount less their attendance deductions and the worth of
  // their days before the period (at the pay they paid them) and of a later
  // spell's days.
  core::Amount paid = 0;
  std::vector<std::string> paid_line_ids{};  // those lines, by run start and id
};

// The days of the marks from `first` to `last` marked worked, in thousandths:
// a whole day present, half a day half.
std::uint32_t days_marked_worked(const std::vector<HrAttendanceDay>& marks, std::string_view first,
                                 std::string_view last);

// The first day of the final period of the view's spell ending on `last_day`.
core::Result<std::string> final_period_first(const HrEmployeeView& view, std::string_view last_day);

core::Result<FinalPeriodPay> final_period_pay(BooksContext& books, const HrEmployeeView& view,
                                              std::string_view last_day);

// One stretch of the final period: the days from `first` to `last` of the
// pay period from `start` to `end`, as the regular run of that period pays
// them.
struct FinalPeriodPiece {
  std::string start{};
  std::string end{};
  std::string first{};
  std::string last{};
};

// The final period from `first` to `last` cut into its pay periods: the month
// for monthly and ad hoc pay; else the periods of the live regular runs of the
// view's frequency holding a line of hers, and the days none covers as
// seven-day periods from the first such day. What the period owes of basic
// pay, and of each recurring earning, is the sum of its pieces' worth.
core::Result<std::vector<FinalPeriodPiece>> final_period_pieces(BooksContext& books,
                                                                const HrEmployeeView& view,
                                                                const std::string& first,
                                                                const std::string& last);

// What the days from `first` to `last` of the pay period from `period_start`
// to `period_end` are worth in basic pay by the rule a regular run of the
// view's frequency pays them: for daily pay the days marked worked when the
// period has attendance marks, else the days a daily run counts, at the day's
// rate; for the rest `period_days_pay` over the period's pay segments. Nothing
// when `last` is before `first`.
core::Result<core::Amount> run_days_worth(BooksContext& books, const HrEmployeeView& view,
                                          const std::vector<HrPayEvent>& events,
                                          std::string_view period_start,
                                          std::string_view period_end, const std::string& first,
                                          const std::string& last);

// What the attendance deductions of the regular run of the period take for
// the days from `first` to `last` of it: unpaid leave, half pay and absence
// priced at the period's day rate, from its basic pay as the pay segments
// give it. Nothing for the daily paid, whose days are paid as worked.
core::Result<core::Amount> run_days_attendance(BooksContext& books, const HrEmployeeView& view,
                                               const std::vector<HrPayEvent>& events,
                                               std::string_view period_start,
                                               std::string_view period_end,
                                               const std::string& first, const std::string& last);
// The same over the period's segments in hand.
core::Result<core::Amount> days_attendance_deduction(
    BooksContext& books, const HrEmployeeView& view, std::span<const PaySegment> segments,
    std::string_view period_start, std::string_view period_end, const std::string& first,
    const std::string& last);

// What a final pay left to the regular runs of the final period: what the
// posted lines it found paying the period paid for its days, less what the
// posted lines standing now pay for them. Nothing while those lines stand; a
// run reversed after the final pay gives back what it paid, for the run made
// again to pay.
core::Result<core::Amount> final_period_left_to_runs(
    BooksContext& books, const HrEmployeeView& view, std::string_view last_day,
    const std::vector<std::string>& found_line_ids);

}  // namespace tavoro::db
