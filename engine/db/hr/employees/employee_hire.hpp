// Hiring: a new person stored with the hire event of their first contract's
// terms, and the statutory warnings of the Kenyan pack on their age, work
// permit and work-injury cover.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/contracts/contracts.hpp"
#include "db/hr/employees/hr_warning.hpp"
#include "db/hr/events/employee_events.hpp"
#include "db/hr/views/employee_profile.hpp"
#include "db/payroll/employees/employee_input.hpp"

namespace tavoro::db {

// The first contract as the hire reads it. Its id and employee are ignored: the
// contract is the new person's.
struct HireContract {
  std::optional<std::string> id{};
  std::optional<std::string> employee_id{};
  ContractKind kind = ContractKind::Permanent;
  std::string start_date{};
  std::optional<std::string> end_date{};
  std::optional<std::int64_t> probation_months{};
  std::optional<std::uint32_t> notice_days{};
  ContractParticulars particulars{};

  bool operator==(const HireContract&) const = default;
};

struct HireInput {
  EmployeeInput employee{};
  HireContract contract{};
  std::optional<std::string> checklist_template_id{};
};

// An object of employee, contract and checklistTemplateId (unknown members
// refused) or an array of them in order, the last one optional.
core::Result<HireInput> read_hire_input(const core::Json& value);

// Basic pay above zero, recurring items, or payment other than cash.
bool carries_pay_details(const EmployeeInput& record);

// A new person's rights: payroll.edit when the record carries pay details, and
// the class rights of every key it sets outside pay and bank.
core::Status check_new_person_rights(const BooksContext& books, const EmployeeInput& record);

// The hire event's data from the record: job, type, pay, dims, manager,
// contract and probation ends.
EventData hire_event_data(const EmployeeInput& record);

// The number written in bytes [first, end) of the text, 0 when that range does
// not fall on characters or does not read as a signed 32-bit number.
std::int32_t date_part_number(std::string_view text, std::size_t first, std::size_t end);

// The hire warnings of the Kenyan pack, in order: age, work permit, WIBA cover.
core::Result<std::vector<HrWarning>> kenyan_hire_warnings(BooksContext& books,
                                                          const EmployeeInput& record);

// The new person's profile, the hire warnings after the profile's own.
core::Result<EmployeeProfile> hire_employee(BooksContext& books, HireInput input);

// The hire event of a new person, effective on the start date, of the kind given.
core::Status insert_hire_event(BooksContext& books, std::string_view employee_id,
                               const EmployeeInput& record, ContractKind kind);

// The write step: store, hire event, the first contract as a draft, audit
// hr.employee.hired, refresh.
core::Status write_employee_hire(BooksContext& books, std::string_view employee_id,
                                 const EmployeeInput& record, const HireContract& contract);

}  // namespace tavoro::db
