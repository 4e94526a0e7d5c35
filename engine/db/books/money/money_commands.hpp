// The money methods: recordMoney (one amount in or out against a category),
// recategorize (a recorded transaction moved to another category) and
// suggestAccount (a category suggested on waiting statement lines).
#pragma once

#include <span>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/books_context.hpp"

namespace tavoro::db {

core::Result<core::Json> record_money_command(BooksContext& books, std::string_view method,
                                              std::span<const core::Json> args);

core::Result<core::Json> recategorize_command(BooksContext& books, std::string_view method,
                                              std::span<const core::Json> args);

core::Result<core::Json> suggest_account_command(BooksContext& books, std::string_view method,
                                                 std::span<const core::Json> args);

}  // namespace tavoro::db
