#include "db/bank/statements/statement_volume.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "core/result.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

// Every stored amount lies in the safe range and the stored lines add up to
// no more than it, so the sum fits SQLite's integers.
constexpr std::string_view kStatementVolumeSql =
    "SELECT (SELECT COALESCE(SUM(abs(amount)),0) FROM statement_lines WHERE "
    "money_account_id=?1) AS lines,max((SELECT COALESCE(MAX(max(abs(COALESCE(opening_balance,0)),"
    "abs(COALESCE(closing_balance,0)))),0) FROM statements WHERE money_account_id=?1),"
    "(SELECT COALESCE(MAX(abs(statement_balance)),0) FROM reconciliations WHERE "
    "money_account_id=?1)) AS balance";

core::Wide magnitude(core::Amount amount) {
  return amount < 0 ? -core::Wide{amount} : core::Wide{amount};
}

}  // namespace

void StatementVolume::add_line(core::Amount amount) {
  lines += magnitude(amount);
}

void StatementVolume::add_balance(core::Amount balance) {
  largest_balance = std::max(largest_balance, magnitude(balance));
}

core::Result<StatementVolume> read_statement_volume(BooksContext& books,
                                                    std::string_view account_id) {
  const std::optional<RowMap> row =
      TAVORO_TRY(query_first_row(books.connection, kStatementVolumeSql, {std::string(account_id)}));
  if (!row) return std::unexpected(core::storage_error());
  StatementVolume volume;
  volume.lines = TAVORO_TRY(row_int(*row, "lines"));
  volume.largest_balance = TAVORO_TRY(row_int(*row, "balance"));
  return volume;
}

core::Status check_statement_volume(const StatementVolume& volume) {
  if (volume.lines + 2 * volume.largest_balance > core::kMaxSafeAmount) {
    return std::unexpected(core::unsafe_amount());
  }
  return {};
}

core::Status check_stored_statement_volume(BooksContext& books, std::string_view account_id) {
  const StatementVolume volume = TAVORO_TRY(read_statement_volume(books, account_id));
  return check_statement_volume(volume);
}

}  // namespace tavoro::db
