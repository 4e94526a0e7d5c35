// Loading one employee row, the HR working view of an employee on the books'
// date, and the masking of a text the reply redaction applies.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dims.hpp"
#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"
#include "db/payroll/employees/employee_input.hpp"
#include "db/payroll/employees/people_reads.hpp"

namespace tavoro::db {

// One row by id: NOT_FOUND "Employee not found"; a data_json that does not read
// is STORAGE_ERROR.
core::Result<StoredEmployee> load_employee(BooksContext& books, std::string_view employee_id);
// The same from a row holding id, data_json and user_id.
core::Result<StoredEmployee> read_stored_employee_row(const RowMap& row);

// The working view of one employee on the books' date.
struct HrEmployee {
  std::string id{};
  EmployeeInput input{};  // brought to the date
  std::string as_of{};    // that date
  std::string spell_start{};
  std::vector<std::uint8_t> rest_days{};
  std::optional<std::string> staff_number{};
  std::optional<std::string> manager_id{};
  core::Dims dims{};
  std::uint32_t weekly_hours_milli = 0;
  std::vector<ServiceSpell> service{};  // at any date, as the dated events give them
};

// Whether the person works for the business on the date, whatever date the
// view was brought to: a rehire dated after it counts on its days.
bool employed_on(const HrEmployee& employee, std::string_view date);

core::Result<HrEmployee> hr_employee_from_row(BooksContext& books, const RowMap& row,
                                              const PayLeaveSettings& settings);
// The same view from a state already derived, for lists read in one go.
HrEmployee hr_employee_from_state(PayEmployeeAsOf state, std::optional<std::string> staff_number,
                                  const PayLeaveSettings& settings);

// Three bullets, a space and the last three characters of the trimmed text (all
// of them when fewer); absent stays absent.
std::optional<std::string> mask_optional_text(const std::optional<std::string>& text);

}  // namespace tavoro::db
