// What payroll reads of HR's people: an employee's state on a date derived from
// the record and its dated events, so payroll pays from the one record HR keeps;
// and HR's answers to the pay feed's questions of leave, attendance and
// overtime.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "db/hr/calendar/hr_calendar_sources.hpp"

namespace tavoro::db {

// Over the leave settings and holidays: the leave pay-outs of the ledger, the
// pay of leave days by the book's leave-pay basis, the attendance sheet's days
// and the approved overtime claims with the runs that carry them.
class HrPeoplePaySources : public HrCalendarSources {
 public:
  core::Result<std::vector<HrAttendanceDay>> attendance_days_between(
      BooksContext& books, std::string_view employee_id, std::string_view from,
      std::string_view to) const override;
  core::Result<std::vector<HrOvertimeClaim>> approved_overtime_claims(
      BooksContext& books, std::string_view employee_id, std::string_view up_to) const override;
  core::Result<std::optional<HrClaimRun>> overtime_claim_run(
      BooksContext& books, std::string_view claim_id) const override;
  core::Result<HrOvertimeClaim> load_overtime_claim(BooksContext& books,
                                                    std::string_view claim_id) const override;
  core::Result<std::vector<HrLeaveEncashment>> leave_encashments(
      BooksContext& books, std::string_view employee_id, std::string_view from,
      std::string_view up_to) const override;
  core::Result<core::Amount> leave_pay_day_rate(BooksContext& books, const HrEmployeeView& view,
                                                std::uint32_t days_milli) const override;
};

// Installed over payroll's "nothing recorded" side before any call is served
// (a test may install its own over it).
void install_hr_pay_side();

// Installs HR's derivation under payroll's pay_employee_as_of and
// all_pay_employees_as_of.
void install_payroll_people_side();

}  // namespace tavoro::db
