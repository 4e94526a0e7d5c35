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
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/payroll/employees/employee_input.hpp"
#include "pack-ke/hr_pack.hpp"

namespace tavoro::db {

enum class EmploymentStatus : std::uint8_t { Active, Probation, Exited };

struct ServiceSpell {
  std::string start{};
  std::optional<std::string> end{};  // the last day worked

  bool operator==(const ServiceSpell&) const = default;
};

// Whether one of the spells covers some day from `first` to `last`: the one
// answer to "employed then?" for a day (first == last), a week or a pay period.
bool in_service(std::span<const ServiceSpell> service, std::string_view first,
                std::string_view last);
// The spell a date reads: the last to start on or before it, under way or
// ended since (a leaver's leave stops at the last day; a rehire starts a new
// one). None before the first spell starts.
const ServiceSpell* spell_on(std::span<const ServiceSpell> service, std::string_view date);

// An employee's state at the end of a date.
struct PayEmployeeAsOf {
  StoredEmployee employee{};
  std::string as_of{};
  std::string spell_start{};               // first day of the current spell of service
  std::optional<std::string> spell_end{};  // its last day, when it has one
  EmploymentStatus status = EmploymentStatus::Active;
  // The record brought to the date: `active` false once the employee has left.
  EmployeeInput record{};
  // Every spell of service at any date, those that start after the date too.
  std::vector<ServiceSpell> service{};
};

// The pay record of a state brought to its date, with its statutory-number
// warnings and whether its spell is a rehire's.
Employee pay_employee_of(PayEmployeeAsOf state);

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

// Every employee in the same order, each as a pay record brought to the date
// (pay, job, dimensions, manager and spell of service as the dated events make
// them then) with its statutory-number warnings: what a stored row says never
// decides a dated fact, since a row derived as of its last event misses an
// event dated after it.
core::Result<std::vector<Employee>> list_employee_pay_rows(BooksContext& books,
                                                           std::string_view as_of);

// The employees in service at some time from `first` to `last`, each brought
// to `last`, in the same order.
core::Result<std::vector<Employee>> employees_in_service(BooksContext& books,
                                                         std::string_view first,
                                                         std::string_view last);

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
