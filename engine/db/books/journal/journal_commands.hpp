// The journal's methods: postEntry (a manual journal, transfer or opening
// balance), reverseEntry (the manual reversal), listEntries (entries in a
// period) and verifyChain (the hash chain's first break, if any).
#pragma once

#include <span>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/books_context.hpp"

namespace tavoro::db {

core::Result<core::Json> post_entry_command(BooksContext& books, std::string_view method,
                                            std::span<const core::Json> args);

core::Result<core::Json> reverse_entry_command(BooksContext& books, std::string_view method,
                                               std::span<const core::Json> args);

core::Result<core::Json> list_entries_command(BooksContext& books, std::string_view method,
                                              std::span<const core::Json> args);

core::Result<core::Json> verify_chain_command(BooksContext& books, std::string_view method,
                                              std::span<const core::Json> args);

}  // namespace tavoro::db
