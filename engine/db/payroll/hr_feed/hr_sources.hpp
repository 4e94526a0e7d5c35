// What payroll reads of HR's people, leave, attendance, holiday and overtime
// records, through one narrow side. The pay history is payroll's own reading of
// HR's dated events (hr_feed/pay_history.hpp); for the rest the base class
// answers "nothing recorded" (no leave, attendance, holidays, overtime claims
// or encashed leave; the company's default rest days and weekly hours), and HR
// installs its own side over it. Every answer runs on the request's books
// context, inside the caller's read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/payroll/employees/employee_input.hpp"

namespace tavoro::db {

// The leave settings the feed and the day rate use.
struct HrLeaveSettings {
  std::vector<std::uint8_t> rest_days{6, 7};  // ISO weekdays, Monday 1 to Sunday 7
  std::uint32_t weekly_hours_milli = 45'000;
  // "working_days_in_month", "calendar_days_in_month" or "fixed_divisor";
  // absent counts as the first.
  std::optional<std::string> deduction_day_basis{};
  std::uint32_t day_rate_divisor = 0;
};

// The HR view of one employee the feed reads.
struct HrEmployeeView {
  std::string id{};
  core::Amount basic_pay = 0;
  PayFrequency frequency = PayFrequency::Monthly;
  std::vector<std::uint8_t> rest_days{};
  std::uint32_t weekly_hours_milli = 45'000;
  HrLeaveSettings settings{};
  std::string spell_start{};               // first day of the current spell of service
  std::optional<std::string> spell_end{};  // its last day, when one is recorded
};

// One day of approved leave inside the asked dates.
struct HrLeaveDay {
  std::string date{};
  std::uint32_t days_milli = 0;  // share of the day, 1000 a whole day
  std::uint32_t rate_bps = 0;    // pay rate, 10,000 full pay
  std::string source{};          // "leave:" and the leave request id
};

// One attendance row: status present, half, absent, absent_authorised, rest,
// holiday or leave.
struct HrAttendanceDay {
  std::string date{};
  std::string status{};
};

struct HrOvertimeClaim {
  std::string id{};
  std::string date{};
  std::uint32_t hours_milli = 0;
  std::string overtime_class{};  // weekday, rest_day, holiday
  std::optional<std::uint32_t> rate_bps{};
};

// The live run that pays a claim: its id and status.
struct HrClaimRun {
  std::string run_id{};
  std::string status{};
};

// An unreversed pay, hire or rehire event carrying a basic pay.
struct HrPayEvent {
  std::string id{};
  std::string effective_date{};
  core::Amount basic_pay = 0;
  std::string kind = "pay";  // pay, hire or rehire
};

struct PaySegment {
  std::string start_date{};
  std::string end_date{};
  core::Amount basic_pay = 0;
  std::uint32_t working_days_milli = 0;

  bool operator==(const PaySegment&) const = default;
};

struct ArrearsFeed {
  std::string event_id{};
  std::string from_period{};  // YYYY-MM
  std::string to_period{};
  core::Amount amount = 0;  // positive is owed to the employee
  std::string basis{};

  bool operator==(const ArrearsFeed&) const = default;
};

// An encashment row of the leave ledger (days stored negative).
struct HrLeaveEncashment {
  std::string id{};
  std::int64_t days_milli = 0;
};

class HrPaySources {
 public:
  virtual core::Result<HrLeaveSettings> load_leave_settings(BooksContext& books) const;
  virtual core::Result<std::vector<HrLeaveDay>> approved_leave_between(BooksContext& books,
                                                                       std::string_view employee_id,
                                                                       std::string_view from,
                                                                       std::string_view to) const;
  // Ordered by date, both ends included.
  virtual core::Result<std::vector<HrAttendanceDay>> attendance_days_between(
      BooksContext& books, std::string_view employee_id, std::string_view from,
      std::string_view to) const;
  // Public and company holidays, ordered, both ends included.
  virtual core::Result<std::vector<std::string>> holiday_dates_between(BooksContext& books,
                                                                       std::string_view from,
                                                                       std::string_view to) const;
  // Approved claims dated on or before the date, by date then id.
  virtual core::Result<std::vector<HrOvertimeClaim>> approved_overtime_claims(
      BooksContext& books, std::string_view employee_id, std::string_view up_to) const;
  virtual core::Result<std::optional<HrClaimRun>> overtime_claim_run(
      BooksContext& books, std::string_view claim_id) const;
  // INVALID_INPUT "Overtime claim not found" for an unknown id.
  virtual core::Result<HrOvertimeClaim> load_overtime_claim(BooksContext& books,
                                                            std::string_view claim_id) const;
  // In effective date, creation and id order.
  virtual core::Result<std::vector<HrPayEvent>> pay_history(BooksContext& books,
                                                            std::string_view employee_id) const;
  // The segments that cover the period, cut at each event dated after the start
  // and on or before the end. With no event: one segment at the view's pay.
  virtual core::Result<std::vector<PaySegment>> pay_segments(BooksContext& books,
                                                             const HrEmployeeView& view,
                                                             const std::vector<HrPayEvent>& events,
                                                             std::string_view start,
                                                             std::string_view end) const;
  // Back pay owed for earlier posted periods; none for an employee not paid monthly.
  virtual core::Result<std::vector<ArrearsFeed>> pay_arrears(
      BooksContext& books, const HrEmployeeView& view, const std::vector<HrPayEvent>& events,
      std::string_view start, std::string_view end, std::string_view run_id) const;
  // The encashment rows that stand (none reversed, none written under a sync
  // claim that lost) dated from `from` (the spell's first day, so that an
  // earlier spell's pay-out is never paid again) to `up_to`, by date then id.
  virtual core::Result<std::vector<HrLeaveEncashment>> leave_encashments(
      BooksContext& books, std::string_view employee_id, std::string_view from,
      std::string_view up_to) const;
  // The leave pay for a number of days, by the settings' leave-pay basis.
  virtual core::Result<core::Amount> leave_pay_day_rate(BooksContext& books,
                                                        const HrEmployeeView& view,
                                                        std::uint32_t days_milli) const;
  // The pay of overtime hours at a rate, from the basic pay in force.
  virtual core::Result<core::Amount> overtime_pay(const HrEmployeeView& view,
                                                  core::Amount basic_pay, std::uint32_t hours_milli,
                                                  std::uint32_t rate_bps) const;

  HrPaySources() = default;
  HrPaySources(const HrPaySources&) = default;
  HrPaySources& operator=(const HrPaySources&) = default;
  virtual ~HrPaySources() = default;
};

// Kept for the life of the process; a later install replaces it, and none
// gives back the "nothing recorded" answers.
void install_hr_pay_sources(const HrPaySources* sources);
const HrPaySources& hr_pay_sources();

// 1000 for each day from `from` to `to`, both included, that is neither a rest
// day nor a holiday.
core::Result<std::uint32_t> working_days_between(const std::vector<std::uint8_t>& rest_days,
                                                 std::string_view from, std::string_view to,
                                                 const std::vector<std::string>& holidays);
// Whether the date's ISO weekday is a rest day; the date message for a bad date.
core::Result<bool> is_rest_day(const std::vector<std::uint8_t>& rest_days, std::string_view date);

}  // namespace tavoro::db
