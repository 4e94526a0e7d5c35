// Account types and roles as argument kinds: their words, or an object whose one
// member is the word; anything else is the standard fields refusal.
#pragma once

#include <optional>
#include <string_view>

#include "core/account_role.hpp"
#include "core/account_type.hpp"
#include "core/arg_record.hpp"
#include "core/error.hpp"

namespace tavoro::db {

inline core::Result<core::AccountType> account_type_from_word(std::string_view word) {
  const std::optional<core::AccountType> type = core::parse_account_type(word);
  if (!type) return std::unexpected(core::fields_error());
  return *type;
}

inline core::Result<core::AccountRole> account_role_from_word(std::string_view word) {
  const std::optional<core::AccountRole> role = core::parse_account_role(word);
  if (!role) return std::unexpected(core::fields_error());
  return *role;
}

inline constexpr auto as_account_type = &core::as_enum<&account_type_from_word>;
inline constexpr auto as_account_role = &core::as_enum<&account_role_from_word>;

}  // namespace tavoro::db
