/*
 * Turns stored employee rows into usable values and fills in what a record leaves open. A row is
 * parsed into a stored employee; the HR view is then built from that employee's state on a date,
 * with the payroll settings standing in for a missing or unusable work pattern or weekly hours.
 * The text masking used by the reply redaction is here too, and counts UTF-8 characters instead of
 * bytes.
 */
#include "db/payroll/employees/employee_lookups.hpp"

#include <utility>

#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/books/company/books_today.hpp"
#include "db/payroll/employees/people_reads.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kMaskBullets = "\u2022\u2022\u2022 ";

// Accepts one to six days numbered 1 to 7. With six at most, at least one day of the week is
// always left out of the pattern; an absent or empty one counts as unusable, so the caller falls
// back to the settings.
bool usable_rest_days(const std::optional<std::vector<std::uint8_t>>& pattern) {
  if (!pattern || pattern->empty() || pattern->size() > 6) return false;
  for (const std::uint8_t day : *pattern) {
    if (day < 1 || day > 7) return false;
  }
  return true;
}

// Where the last `count` characters of UTF-8 text begin.
std::size_t last_characters_start(std::string_view text, std::size_t count) {
  std::size_t position = text.size();
  while (count > 0 && position > 0) {
    --position;
    // Bytes of the form 10xxxxxx continue a character, so step back to its lead byte and never cut
    // one in half. For "Zoë" (4 bytes) and a count of 1, position goes from 4 to 3, then to 2,
    // where "ë" begins.
    while (position > 0 && (static_cast<unsigned char>(text[position]) & 0xC0U) == 0x80U) {
      --position;
    }
    --count;
  }
  return position;
}

}  // namespace

core::Result<StoredEmployee> read_stored_employee_row(const RowMap& row) {
  StoredEmployee employee;
  const std::string_view id = TAVORO_TRY(row_str(row, "id"));
  employee.id = std::string(id);
  const std::string_view text = TAVORO_TRY(row_str(row, "data_json"));
  auto data = read_employee_input_text(text);
  // Whatever the parser reports is replaced by the general storage error, so its detail doesn't
  // reach the caller.
  if (!data) return std::unexpected(core::storage_error());
  employee.data = std::move(*data);
  employee.user_id = TAVORO_TRY(row_text(row, "user_id"));
  return employee;
}

core::Result<StoredEmployee> load_employee(BooksContext& books, std::string_view employee_id) {
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection, "SELECT id,data_json,user_id FROM employees WHERE id=?",
                      {SqlValue(std::string(employee_id))}));
  if (!row) return std::unexpected(core::not_found("Employee not found"));
  return read_stored_employee_row(*row);
}

HrEmployee hr_employee_from_state(PayEmployeeAsOf state, std::optional<std::string> staff_number,
                                  const PayLeaveSettings& settings) {
  HrEmployee view;
  view.id = state.employee.id;
  view.as_of = state.as_of;
  view.service = std::move(state.service);
  view.input = std::move(state.record);
  // An unset choice becomes a definite false, so users of the view needn't tell unset from no.
  view.input.overtime_eligible = view.input.overtime_eligible.value_or(false);
  // The dates of the current spell replace the recorded ones, keeping `input` in step with
  // `spell_start` and `service`.
  view.input.start_date = state.spell_start;
  view.input.end_date = state.spell_end;
  view.spell_start = state.spell_start;
  view.rest_days =
      usable_rest_days(view.input.work_pattern) ? *view.input.work_pattern : settings.rest_days;
  const std::optional<std::uint32_t> hours = view.input.weekly_hours;
  // Whole hours become thousandths: 40 gives 40000. Absent, 0 or 101 takes the settings' value,
  // which is already in thousandths.
  view.weekly_hours_milli =
      hours && *hours >= 1 && *hours <= 100 ? *hours * 1000 : settings.weekly_hours_milli;
  view.staff_number = std::move(staff_number);
  view.manager_id = view.input.manager_id;
  view.dims = view.input.dims;
  return view;
}

core::Result<HrEmployee> hr_employee_from_row(BooksContext& books, const RowMap& row,
                                              const PayLeaveSettings& settings) {
  const std::string_view row_id = TAVORO_TRY(row_str(row, "id"));
  const std::string today = TAVORO_TRY(books_today(books));
  // Only the id and staff number come from the given row; the record itself is read again by id
  // and brought to today.
  PayEmployeeAsOf state = TAVORO_TRY(pay_employee_as_of(books, row_id, today));
  std::optional<std::string> staff_number = TAVORO_TRY(row_text(row, "staff_number"));
  return hr_employee_from_state(std::move(state), std::move(staff_number), settings);
}

bool employed_on(const HrEmployee& employee, std::string_view date) {
  // A single day is a range that starts and ends on it. The spells are asked, not `as_of` or the
  // active flag.
  return in_service(employee.service, date, date);
}

std::optional<std::string> mask_optional_text(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string_view trimmed = core::trim_ascii_blanks(*text);
  // "0712345678" keeps 678. A blank text is still present, so it gives the bullets and space with
  // nothing after them.
  return std::string(kMaskBullets) + std::string(trimmed.substr(last_characters_start(trimmed, 3)));
}

}  // namespace tavoro::db
