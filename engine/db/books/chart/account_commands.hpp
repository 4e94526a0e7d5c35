// The chart's methods: listAccounts (every account by code, archived ones
// included) and createAccount (one CreateAccount argument; the new account).
#pragma once

#include <span>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/books_context.hpp"

namespace tavoro::db {

core::Result<core::Json> list_accounts_command(BooksContext& books, std::string_view method,
                                               std::span<const core::Json> args);

core::Result<core::Json> create_account_command(BooksContext& books, std::string_view method,
                                                std::span<const core::Json> args);

}  // namespace tavoro::db
