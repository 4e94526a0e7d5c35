// Adding one account to the chart. Codes are unique where an account is made
// (here and at set-up), not in the table, since two devices may each add a code
// offline and the journal may already name both rows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/account_role.hpp"
#include "core/account_type.hpp"
#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/books/chart/account.hpp"

namespace tavoro::db {

inline constexpr std::size_t kMaxAccountCodeBytes = 32;
inline constexpr std::size_t kMaxAccountNameBytes = 256;
inline constexpr std::size_t kMaxTaxTagBytes = 256;
inline constexpr std::size_t kMaxParentIdBytes = 256;

struct CreateAccount {
  std::string code;
  std::string name;
  core::AccountType type = core::AccountType::Asset;
  std::optional<std::string> parent_id;
  std::optional<core::AccountRole> role;
  std::optional<std::string> tax_tag;
  std::optional<bool> archived;

  bool operator==(const CreateAccount&) const = default;
};

// The new account as the input gave it (code and name untrimmed; archived only
// when given). Refusals in order: the code ("Enter an account code"), the name
// ("Enter an account name"), a money role on an account that is not an asset
// ("A money account must be an asset"), the tax tag and parent id limits, a code
// already used, archived accounts included ("Account codes must be unique"). A
// parent id that names no account fails the insert. Writes no audit event.
core::Result<Account> create_account(BooksContext& books, const CreateAccount& input);

}  // namespace tavoro::db
