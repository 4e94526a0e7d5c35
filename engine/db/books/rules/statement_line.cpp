// Reading statement lines by column name.
#include "db/books/rules/statement_line.hpp"

#include "core/dates.hpp"
#include "core/enum_words.hpp"
#include "core/identifier.hpp"
#include "core/result.hpp"

namespace tavoro::db {
namespace {

// Reads a required id. The text is checked first and then copied into a string of its own, so the
// result does not depend on how long the row lives.
core::Result<std::string> row_identifier(const RowMap& row, std::string_view column) {
  const std::string_view text = TAVORO_TRY(row_str(row, column));
  TAVORO_TRY(core::check_identifier(text));
  return std::string(text);
}

// NULL stays an empty optional and skips the check; an id that is present is held to the same
// check as a required one.
core::Result<std::optional<std::string>> row_optional_identifier(const RowMap& row,
                                                                 std::string_view column) {
  std::optional<std::string> text = TAVORO_TRY(row_text(row, column));
  if (text) TAVORO_TRY(core::check_identifier(*text));
  return text;
}

core::Result<std::optional<core::Amount>> row_optional_amount(const RowMap& row,
                                                              std::string_view column) {
  const auto found = row.find(column);
  // A column absent from the row is an error, while a NULL in it is a plain "no amount". Treating
  // both as empty would hide a query that did not select the column.
  if (found == row.end()) return std::unexpected(core::storage_error());
  if (std::holds_alternative<std::monostate>(found->second)) return std::nullopt;
  // Only a stored integer is accepted. A real or text value is refused, not converted.
  const auto* number = std::get_if<std::int64_t>(&found->second);
  if (number == nullptr) return std::unexpected(core::storage_error());
  const core::Amount amount = TAVORO_TRY(core::safe_amount(*number));
  return amount;
}

// The word table is a template argument, so one body serves the three word columns. For example,
// "ai" in suggestion_source is looked up in kSuggestionSourceWords and gives SuggestionSource::Ai.
template <class Enum, const auto& Words>
core::Result<std::optional<Enum>> row_optional_word(const RowMap& row, std::string_view column) {
  const std::optional<std::string> word = TAVORO_TRY(row_text(row, column));
  if (!word) return std::nullopt;
  const std::optional<Enum> value = core::parse_enum_word<Enum>(Words, *word);
  // An unknown word must not come back as an empty optional, or the caller would take it for a
  // column that was never set.
  if (!value) return std::unexpected(core::storage_error());
  return value;
}

}  // namespace

// Fields are read one after another and the first failure returns its error, so a partly filled
// line never reaches a caller.
core::Result<StoredStatementLine> read_statement_line_row(const RowMap& row) {
  StoredStatementLine line;
  line.id = TAVORO_TRY(row_identifier(row, "id"));
  line.statement_id = TAVORO_TRY(row_identifier(row, "statement_id"));
  const std::string_view date = TAVORO_TRY(row_str(row, "date"));
  line.date = TAVORO_TRY(core::parse_iso_date(date));
  line.description = TAVORO_TRY(row_str(row, "description"));
  const std::int64_t amount = TAVORO_TRY(row_int(row, "amount"));
  line.amount = TAVORO_TRY(core::safe_amount(amount));
  line.balance = TAVORO_TRY(row_optional_amount(row, "balance"));
  line.reference = TAVORO_TRY(row_text(row, "reference"));
  line.counterparty = TAVORO_TRY(row_text(row, "counterparty"));
  line.importer = TAVORO_TRY(row_str(row, "importer"));
  line.money_account_id = TAVORO_TRY(row_identifier(row, "money_account_id"));
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // argument in two.
  const auto status = TAVORO_TRY(
      (row_optional_word<StatementLineStatus, kStatementLineStatusWords>(row, "status")));
  // The shared word reader lets NULL through as empty, but a line must have a status, so empty
  // becomes an error here.
  if (!status) return std::unexpected(core::storage_error());
  line.status = *status;
  line.suggested_account_id = TAVORO_TRY(row_optional_identifier(row, "suggested_account_id"));
  line.suggestion_source = TAVORO_TRY(
      (row_optional_word<SuggestionSource, kSuggestionSourceWords>(row, "suggestion_source")));
  line.suggested_tax_class = TAVORO_TRY(
      (row_optional_word<core::TaxClass, core::kTaxClassWords>(row, "suggested_tax_class")));
  line.entry_id = TAVORO_TRY(row_optional_identifier(row, "entry_id"));
  return line;
}

// The id is bound as a parameter and its form is not checked, so a malformed id that no row has is
// reported as not found.
core::Result<StoredStatementLine> get_statement_line(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT * FROM statement_lines WHERE id=?", {std::string(id)}));
  if (!row) return std::unexpected(core::invalid_input(kStatementLineNotFound));
  return read_statement_line_row(*row);
}

}  // namespace tavoro::db
