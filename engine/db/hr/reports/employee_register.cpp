/*
 * Writes the employee register as CSV text. The directory decides who is listed and in what order,
 * and each entry is then joined by id to that person's record and state on the register day.
 * Permissions are read once, before the rows, so a column is either shown or blank for the whole
 * register.
 */
#include "db/hr/reports/employee_register.hpp"

#include <array>
#include <map>
#include <optional>
#include <string_view>

#include "core/csv_cell.hpp"
#include "core/result.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr/events/employee_state.hpp"
#include "db/hr/views/employee_directory.hpp"
#include "db/hr_links/hr_access.hpp"

namespace tavoro::db {
namespace {

// The order here must match the cells built in employee_register_csv: nothing but position ties a
// value to its heading.
constexpr std::array<std::string_view, 12> kHeader{"staffNumber", "name",
                                                   "dateOfBirth", "sex",
                                                   "nationality", "educationLevel",
                                                   "jobTitle",    "startDate",
                                                   "endDate",     "usualPlaceOfWork",
                                                   "basicPay",    "missingStatutoryNumbers"};

// True for an absent text, an empty one and one of whitespace alone.
bool blank(const std::optional<std::string>& text) {
  return !text || text->find_first_not_of(" \t\r\n\f\v") == std::string::npos;
}

// Joins the labels of the blank numbers with "; ": a record with just an NSSF number gives "KRA
// PIN; SHA", a complete one an empty text.
std::string missing_numbers(const EmployeeInput& record) {
  const std::array<std::pair<std::string_view, const std::optional<std::string>*>, 3> numbers{{
      {"KRA PIN", &record.kra_pin},
      {"NSSF", &record.nssf_number},
      {"SHA", &record.sha_number},
  }};
  std::string out;
  for (const auto& [label, value] : numbers) {
    if (!blank(*value)) continue;
    if (!out.empty()) out += "; ";
    out += label;
  }
  return out;
}

// Appends one row. When a cell fails, the cells before it are already in the text, so the caller
// has to drop the text along with the error.
core::Status write_row(std::string& text, std::span<const std::string> cells) {
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) text += ',';
    const std::string cell = TAVORO_TRY(core::csv_safe_cell(cells[i], false));
    text += cell;
  }
  text += "\r\n";
  return {};
}

}  // namespace

std::string register_amount_text(core::Amount amount) {
  // Negated as an unsigned number, because negating the lowest signed amount would overflow. For
  // -5 this gives 5 units, so "-", "0", ".0" and "5" make "-0.05".
  const std::uint64_t units =
      amount < 0 ? 0 - static_cast<std::uint64_t>(amount) : static_cast<std::uint64_t>(amount);
  const std::uint64_t cents = units % 100;
  return (amount < 0 ? "-" : "") + std::to_string(units / 100) + (cents < 10 ? ".0" : ".") +
         std::to_string(cents);
}

core::Result<std::string> employee_register_csv(BooksContext& books, const HrQuery& query) {
  TAVORO_TRY(require_hr_permission(books, "hr.view"));
  std::string day;
  if (query.as_at) {
    day = *query.as_at;
  } else {
    day = TAVORO_TRY(books_today(books));
  }
  const bool sex_shown = hr_permission_held(books, "hr.sensitive");
  const bool pay_shown = hr_permission_held(books, "payroll.view");
  std::string text;
  std::vector<std::string> header(kHeader.begin(), kHeader.end());
  TAVORO_TRY(write_row(text, header));

  const std::vector<DirectoryEmployee> listed = TAVORO_TRY(list_directory_employees(books, query));
  // With nobody listed the register is the header row alone.
  if (listed.empty()) return text;
  const std::vector<EmployeeWithState> people = TAVORO_TRY(all_employees_as_of(books, day));
  // The keys are views of the ids inside people, and the values point into it, so people must stay
  // unchanged while the map is in use.
  std::map<std::string_view, const EmployeeWithState*, std::less<>> by_id;
  for (const EmployeeWithState& one : people) by_id.emplace(one.employee.id, &one);
  for (const DirectoryEmployee& entry : listed) {
    const auto found = by_id.find(entry.id);
    // A listed person without a state fails the whole register, so no row is dropped silently.
    if (found == by_id.end()) return std::unexpected(core::not_found("Employee not found"));
    const EmployeeInput& record = found->second->employee.data;
    const DerivedState& state = found->second->state;
    // A withheld value leaves an empty cell, which keeps the later columns in place but reads the
    // same as a value not recorded.
    const std::array<std::string, 12> cells{
        entry.staff_number.value_or(""),
        entry.name,
        record.date_of_birth.value_or(""),
        sex_shown ? record.sex.value_or("") : "",
        record.nationality.value_or(""),
        record.education_level.value_or(""),
        entry.job_title.value_or(""),
        state.view.continuous_service_from,
        state.spell_end.value_or(""),
        state.view.job.usual_place_of_work.value_or(""),
        pay_shown ? register_amount_text(state.pay.basic_pay) : "",
        missing_numbers(record)};
    TAVORO_TRY(write_row(text, cells));
  }
  return text;
}

}  // namespace tavoro::db
