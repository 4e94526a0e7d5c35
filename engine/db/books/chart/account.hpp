// One account of the chart and the readers every posting uses: the whole chart,
// one account fit for posting, the live account that holds a role, and an
// account's ledger balance.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/account_role.hpp"
#include "core/account_type.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

inline constexpr std::string_view kDefaultRolesMetaKey = "accounts.defaultRoles";
inline constexpr std::string_view kAccountNotFound = "Account not found";
inline constexpr std::string_view kAccountArchived = "This account is archived";
inline constexpr std::string_view kRoleAccountMissing =
    "The required account is missing. Check your chart of accounts.";

struct Account {
  std::string id;
  std::string code;
  std::string name;
  std::optional<std::string> parent_id;
  std::optional<std::string> tax_tag;
  std::optional<bool> archived;  // a stored row always has it
  core::AccountType type = core::AccountType::Asset;
  std::optional<core::AccountRole> role;

  bool is_archived() const { return archived.value_or(false); }
  bool operator==(const Account&) const = default;
};

// A row of `accounts` read by column name; a type or role word that does not
// parse is STORAGE_ERROR.
core::Result<Account> read_account_row(const RowMap& row);

// id, code, name, type, then parentId, role and taxTag when present, then
// archived when present.
core::Json serialize_account(const Account& account);

// Every account, archived ones included, or those of these ids each found by
// its key, ordered by code as text.
core::Result<std::vector<Account>> list_accounts(
    BooksContext& books, const std::optional<std::vector<std::string>>& ids = std::nullopt);

// The account by id whatever its state; none when there is no such row.
core::Result<std::optional<Account>> find_account(BooksContext& books, std::string_view id);

// The account by id for posting: "Account not found", "This account is archived".
core::Result<Account> get_active_account(BooksContext& books, std::string_view id);

// The live account holding the role: the one named for it in the default-roles
// setting when that one is live and still holds it, else the lowest code.
// None: INVALID_INPUT "The required account is missing. Check your chart of
// accounts."
core::Result<Account> account_for_role(BooksContext& books, core::AccountRole role);

// The same, with none where no live account holds the role.
core::Result<std::optional<Account>> find_account_for_role(BooksContext& books,
                                                           core::AccountRole role);

// The sum of the account's journal lines, debit positive; outside the safe
// range INVALID_AMOUNT.
core::Result<core::Amount> account_balance(BooksContext& books, std::string_view account_id);

}  // namespace tavoro::db
