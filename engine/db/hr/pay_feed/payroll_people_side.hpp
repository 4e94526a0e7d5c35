// What payroll reads of HR's people: an employee's state on a date derived from
// the record and its dated events, so payroll pays from the one record HR keeps;
// and HR's answers to the pay feed's questions of leave.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "db/hr/calendar/hr_calendar_sources.hpp"

namespace tavoro::db {

// Over the leave settings and holidays: the leave pay-outs of the ledger and
// the pay of leave days by the book's leave-pay basis.
class HrPeoplePaySources : public HrCalendarSources {
 public:
  core::Result<std::vector<HrLeaveEncashment>> leave_encashments(
      BooksContext& books, std::string_view employee_id, std::string_view up_to) const override;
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
