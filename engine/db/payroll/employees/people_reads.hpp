// The narrow reads payroll makes of the people records. An employee's state on
// a date is HR's to derive from the dated events; HR installs that reading when
// its methods are gathered, and without it the state follows the record's
// start and end dates. Held changes of pay details are read from
// pay_detail_changes. Leave, attendance, holidays, overtime, pay events and
// encashed leave reach payroll through the side of hr_feed/hr_sources.hpp.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/payroll/employees/employee_input.hpp"
#include "pack-ke/hr_pack.hpp"

namespace tavoro::db {

enum class EmploymentStatus : std::uint8_t { Active, Probation, Exited };

// An employee's state at the end of a date.
struct PayEmployeeAsOf {
  StoredEmployee employee{};
  std::string as_of{};
  std::string spell_start{};               // first day of the current spell of service
  std::optional<std::string> spell_end{};  // its last day, when it has one
  EmploymentStatus status = EmploymentStatus::Active;
  // The record brought to the date: `active` false once the employee has left.
  EmployeeInput record{};
};

// HR's derivation of the state on a date, from the record and its events.
struct PayPeopleReads {
  core::Result<PayEmployeeAsOf> (*employee_as_of)(BooksContext& books, StoredEmployee employee,
                                                  std::string_view date) = nullptr;
  // Every employee in the order of all_pay_employees_as_of.
  core::Result<std::vector<PayEmployeeAsOf>> (*all_as_of)(BooksContext& books,
                                                          std::string_view date) = nullptr;
};
// Kept for the life of the process; empty members fall back to the record.
void install_pay_people_reads(PayPeopleReads reads);

// NOT_FOUND "Employee not found" for an unknown id.
core::Result<PayEmployeeAsOf> pay_employee_as_of(BooksContext& books, std::string_view employee_id,
                                                 std::string_view date);
// Every employee, exited ones included, by name (case of A to Z ignored) then id.
core::Result<std::vector<PayEmployeeAsOf>> all_pay_employees_as_of(BooksContext& books,
                                                                   std::string_view date);

// Whether a change of the employee's bank or M-Pesa details waits for a
// second person (an open row of pay_detail_changes), holding the employee out
// of the payment files.
core::Result<bool> pay_details_held(BooksContext& books, std::string_view employee_id);
// The same for every employee at once: those with an open change.
core::Result<std::set<std::string, std::less<>>> employees_with_held_pay_details(
    BooksContext& books);

// The company defaults the HR settings give when an employee has none.
struct PayLeaveSettings {
  std::vector<std::uint8_t> rest_days{6, 7};
  std::uint32_t weekly_hours_milli = 45'000;
};
core::Result<PayLeaveSettings> payroll_leave_settings(BooksContext& books);

// The legal caps on deductions of the book's effective HR rules: the country
// pack's with the owner's overrides, none for a company on a pack without them.
core::Result<pack_ke::DeductionCaps> payroll_deduction_caps(BooksContext& books);

}  // namespace tavoro::db
