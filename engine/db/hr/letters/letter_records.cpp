// Stored letters read back and written out as replies.
#include <nlohmann/json.hpp>

#include "core/enum_words.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/hr/letters/employment_letters.hpp"
#include "db/payroll/payroll_text.hpp"

namespace tavoro::db {
namespace {

core::Result<EmploymentLetter> read_letter_row(const RowMap& row) {
  EmploymentLetter letter;
  letter.id = TAVORO_TRY(row_string(row, "id"));
  letter.employee_id = TAVORO_TRY(row_string(row, "employee_id"));
  letter.input.addressee = TAVORO_TRY(row_string(row, "addressee"));
  letter.input.purpose = TAVORO_TRY(row_string(row, "purpose"));
  const std::string status = TAVORO_TRY(row_string(row, "status"));
  const std::optional<LetterStatus> word =
      core::parse_enum_word<LetterStatus>(kLetterStatusWords, status);
  if (!word) return std::unexpected(core::storage_error());
  letter.status = *word;
  letter.requested_at = TAVORO_TRY(row_string(row, "created_at"));
  letter.issued_on = TAVORO_TRY(row_optional_date(row, "issued_on"));
  letter.decided_by = TAVORO_TRY(row_text(row, "decided_by"));
  letter.decided_by_name = TAVORO_TRY(row_text(row, "decided_by_name"));
  letter.decided_at = TAVORO_TRY(row_text(row, "decided_at"));
  letter.note = TAVORO_TRY(row_string(row, "note"));
  return letter;
}

// The first row that does not read fails the whole list.
core::Result<std::vector<EmploymentLetter>> read_letter_rows(BooksContext& books,
                                                             std::string_view sql,
                                                             SqlParams params) {
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(books.connection, sql, params));
  std::vector<EmploymentLetter> letters;
  letters.reserve(rows.size());
  for (const RowMap& row : rows) {
    EmploymentLetter letter = TAVORO_TRY(read_letter_row(row));
    letters.push_back(std::move(letter));
  }
  return letters;
}

}  // namespace

std::string_view letter_status_word(LetterStatus status) {
  return core::enum_word(kLetterStatusWords, status);
}

core::Json serialize_employment_letter(const EmploymentLetter& letter) {
  core::Json input = core::Json::object();
  input["addressee"] = letter.input.addressee;
  input["purpose"] = letter.input.purpose;
  core::Json out = core::Json::object();
  out["id"] = letter.id;
  out["employeeId"] = letter.employee_id;
  out["input"] = std::move(input);
  out["status"] = letter_status_word(letter.status);
  out["requestedAt"] = letter.requested_at;
  out["issuedOn"] = optional_text_json(letter.issued_on);
  out["decidedBy"] = optional_text_json(letter.decided_by_name);
  out["decidedAt"] = optional_text_json(letter.decided_at);
  out["note"] = letter.note;
  return out;
}

core::Json employment_letters_json(const std::vector<EmploymentLetter>& letters) {
  core::Json out = core::Json::array();
  for (const EmploymentLetter& letter : letters) out.push_back(serialize_employment_letter(letter));
  return out;
}

core::Result<EmploymentLetter> load_employment_letter(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row =
      TAVORO_TRY(query_first_row(books.connection, "SELECT * FROM employment_letters WHERE id=?",
                                 {SqlValue(std::string(id))}));
  if (!row) return std::unexpected(core::not_found("Letter request not found"));
  return read_letter_row(*row);
}

core::Result<std::vector<EmploymentLetter>> employee_employment_letters(
    BooksContext& books, std::string_view employee_id, std::optional<std::size_t> most) {
  // A negative limit is none at all.
  const std::int64_t limit = most ? static_cast<std::int64_t>(*most) : -1;
  return read_letter_rows(books,
                          "SELECT * FROM employment_letters WHERE employee_id=? "
                          "ORDER BY created_at DESC,rowid DESC LIMIT ?",
                          {SqlValue(std::string(employee_id)), SqlValue(limit)});
}

core::Result<std::vector<EmploymentLetter>> list_employment_letters(BooksContext& books,
                                                                    const HrQuery& query) {
  const SqlValue employee = query.employee_id ? SqlValue(*query.employee_id) : SqlValue();
  const SqlValue status = query.status ? SqlValue(*query.status) : SqlValue();
  return read_letter_rows(books,
                          "SELECT * FROM employment_letters WHERE (?1 IS NULL OR employee_id=?1) "
                          "AND (?2 IS NULL OR status=?2) "
                          "ORDER BY created_at DESC,rowid DESC LIMIT 1000",
                          {employee, status});
}

}  // namespace tavoro::db
