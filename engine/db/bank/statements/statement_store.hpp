// Imported statements: one row per statement file of a money account, read and
// listed for the review screens and the reconciliation, and the correction of
// the two balances the bank printed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

inline constexpr std::string_view kStatementNotFound = "Statement not found";

struct StoredStatement {
  std::string id;
  std::string money_account_id;
  std::string source_file_name;
  std::string source_hash;
  std::string period_start;
  std::string period_end;
  std::optional<core::Amount> opening_balance;
  std::optional<core::Amount> closing_balance;
  std::string currency;
  std::string imported_at;
  // The date of its latest line: a statement's stated period may run past its last
  // line (a file cut on the day it was downloaded), and a bank match is done to a line.
  std::optional<std::string> last_line_date;

  bool operator==(const StoredStatement&) const = default;
};

// A `SELECT *` row of statements. Texts missing or not text are STORAGE_ERROR,
// a period date that is not a day fails the date check; a balance that is NULL
// or not an integer reads as none, an integer outside the safe range fails.
core::Result<StoredStatement> read_statement_row(const RowMap& row);

// The statements of the money account (of every account when none is given),
// the latest period end first, then the latest import first.
core::Result<std::vector<StoredStatement>> list_statements(
    BooksContext& books, const std::optional<std::string>& money_account_id);

core::Json statement_json(const StoredStatement& statement);

// listStatements and setStatementBalances.
BindingTable statement_bindings();

}  // namespace tavoro::db
