// One imported statement line as every part of the engine reads it, and the
// look-up of a line by id. Lines are written by statement import; the readers
// here check each stored value as they read it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/money.hpp"
#include "core/vat_amount.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

inline constexpr std::string_view kStatementLineNotFound = "Statement line not found";

// Declaration order follows the word tables below.
enum class StatementLineStatus { New, Posted, Ignored };
enum class SuggestionSource { Rule, Ai, User };

inline constexpr std::array<std::string_view, 3> kStatementLineStatusWords = {"new", "posted",
                                                                              "ignored"};
inline constexpr std::array<std::string_view, 3> kSuggestionSourceWords = {"rule", "ai", "user"};

struct StoredStatementLine {
  std::string id;
  std::string statement_id;
  std::string date;
  std::string description;
  core::Amount amount = 0;  // money in above zero
  std::optional<core::Amount> balance;
  std::optional<std::string> reference;
  std::optional<std::string> counterparty;
  std::string importer;
  std::string money_account_id;
  StatementLineStatus status = StatementLineStatus::New;
  std::optional<std::string> suggested_account_id;
  std::optional<SuggestionSource> suggestion_source;
  // The VAT of the rule that suggested the category; it holds only while the
  // suggestion is the rule's.
  std::optional<core::TaxClass> suggested_tax_class;
  std::optional<std::string> entry_id;

  bool operator==(const StoredStatementLine&) const = default;
};

// A `SELECT *` row of statement_lines. A missing column, a value of the wrong
// type or a word outside its set is STORAGE_ERROR; an id, date or amount that
// breaks its type fails with the core's own error for it.
core::Result<StoredStatementLine> read_statement_line_row(const RowMap& row);

// INVALID_INPUT "Statement line not found" when no line has the id.
core::Result<StoredStatementLine> get_statement_line(BooksContext& books, std::string_view id);

}  // namespace tavoro::db
