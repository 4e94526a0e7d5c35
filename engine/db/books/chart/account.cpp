// Reading the chart of accounts.
#include "db/books/chart/account.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/named_rows.hpp"

namespace tavoro::db {
namespace {

// The sort key `a.id IS NOT (...)` is 0 for the account the setting names and 1 for others, so the
// named one comes first. If 1000 and 1010 both hold the role and the setting names 1010, 1010
// wins. A missing or malformed setting gives NULL, and IS NOT then yields 1 for each row, leaving
// the code to decide; `<>` would yield NULL instead. A named account that is archived or has lost
// the role is already dropped by the WHERE.
constexpr std::string_view kRoleAccountSql =
    "SELECT a.id FROM accounts a WHERE a.role=?1 AND a.archived=0 ORDER BY a.id IS NOT (SELECT "
    "CASE WHEN json_valid(m.value) THEN json_extract(m.value,'$.'||?1) END FROM meta m WHERE "
    "m.key=?2),a.code LIMIT 1";

}  // namespace

core::Result<Account> read_account_row(const RowMap& row) {
  Account account;
  account.id = TAVORO_TRY(row_str(row, "id"));
  account.code = TAVORO_TRY(row_str(row, "code"));
  account.name = TAVORO_TRY(row_str(row, "name"));
  const std::string_view type_word = TAVORO_TRY(row_str(row, "type"));
  const std::optional<core::AccountType> type = core::parse_account_type(type_word);
  if (!type) return std::unexpected(core::storage_error());
  account.type = *type;
  account.parent_id = TAVORO_TRY(row_text(row, "parent_id"));
  account.tax_tag = TAVORO_TRY(row_text(row, "tax_tag"));
  const std::optional<std::string> role = TAVORO_TRY(row_text(row, "role"));
  if (role) {
    account.role = core::parse_account_role(*role);
    // A stored word that does not parse must fail here, or the account would pass as one without a
    // role.
    if (!account.role) return std::unexpected(core::storage_error());
  }
  const std::int64_t archived = TAVORO_TRY(row_int(row, "archived"));
  // Set for each row read, so a listed account carries `archived` even when it is false.
  account.archived = archived != 0;
  return account;
}

core::Json serialize_account(const Account& account) {
  core::Json json = core::Json::object();
  json["id"] = account.id;
  json["code"] = account.code;
  json["name"] = account.name;
  json["type"] = core::account_type_word(account.type);
  if (account.parent_id) json["parentId"] = *account.parent_id;
  if (account.role) json["role"] = core::account_role_word(*account.role);
  if (account.tax_tag) json["taxTag"] = *account.tax_tag;
  // Tests whether the flag is present, not whether it is true: false is written as well.
  if (account.archived) json["archived"] = *account.archived;
  return json;
}

core::Result<std::vector<Account>> list_accounts(
    BooksContext& books, const std::optional<std::vector<std::string>>& ids) {
  std::vector<Account> accounts;
  const auto add = [&](RowMap&& row) -> core::Result<RowFlow> {
    Account account = TAVORO_TRY(read_account_row(row));
    accounts.push_back(std::move(account));
    return RowFlow::Continue;
  };
  std::string sql = "SELECT * FROM accounts";
  std::vector<SqlValue> params;
  // Adds the condition and its parameters to the statement, so it has to run before ORDER BY is
  // appended. Without ids there is no condition and the whole chart is read.
  if (ids) TAVORO_TRY(where_id_in(sql, params, "id", *ids));
  sql += " ORDER BY code";
  TAVORO_TRY(query_each_row(books.connection, sql, params, add));
  return accounts;
}

core::Result<std::optional<Account>> find_account(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection, "SELECT * FROM accounts WHERE id=?", {std::string(id)}));
  // A missing row is an empty answer, not an error; callers choose the refusal.
  if (!row) return std::nullopt;
  Account account = TAVORO_TRY(read_account_row(*row));
  return account;
}

core::Result<Account> get_active_account(BooksContext& books, std::string_view id) {
  std::optional<Account> account = TAVORO_TRY(find_account(books, id));
  if (!account) return std::unexpected(core::invalid_input(kAccountNotFound));
  if (account->is_archived()) return std::unexpected(core::invalid_input(kAccountArchived));
  return std::move(*account);
}

core::Result<std::optional<Account>> find_account_for_role(BooksContext& books,
                                                           core::AccountRole role) {
  // The parameters are in the order the SQL numbers them: the role's word as ?1, used for both the
  // column and the JSON path, then the setting's key as ?2.
  const SqlValue id = TAVORO_TRY(query_scalar(
      books.connection, kRoleAccountSql,
      {std::string(core::account_role_word(role)), std::string(kDefaultRolesMetaKey)}));
  const auto* text = std::get_if<std::string>(&id);
  // No matching row leaves a value that is not text.
  if (text == nullptr) return std::nullopt;
  // The query gives just the id; the full row is read through the same check that postings use.
  Account account = TAVORO_TRY(get_active_account(books, *text));
  return account;
}

core::Result<Account> account_for_role(BooksContext& books, core::AccountRole role) {
  std::optional<Account> account = TAVORO_TRY(find_account_for_role(books, role));
  if (!account) return std::unexpected(core::invalid_input(kRoleAccountMissing));
  return std::move(*account);
}

core::Result<core::Amount> account_balance(BooksContext& books, std::string_view account_id) {
  // The daily totals hold the same sum as the lines in far fewer rows. SQLite's
  // SUM fails on a 64-bit overflow, so the exact sum is taken in 128 bits here.
  core::Wide sum = 0;
  // Daily totals may pass the 64-bit range part way and come back as later days offset them, so
  // just the final sum is checked. An account with no totals, or an id that names no account,
  // gives 0 rather than a refusal.
  const auto add = [&](RowMap&& row) -> core::Result<RowFlow> {
    const std::int64_t day_total = TAVORO_TRY(row_int(row, "signed"));
    sum += day_total;
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_row(books.connection, "SELECT signed FROM account_daily WHERE account_id=?",
                            {std::string(account_id)}, add));
  return core::safe_amount(sum);
}

}  // namespace tavoro::db
