// The bodies of getMeta and setMeta: one meta setting read or written by key,
// under the store's key rules (get_meta_value, set_meta_value).
#pragma once

#include <span>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"

namespace tavoro::db {

struct BooksContext;

// Argument 0: the key (a text). The stored text, or null.
core::Result<core::Json> get_meta_command(BooksContext& books, std::string_view method,
                                          std::span<const core::Json> args);

// Arguments 0 and 1: the key and the value (texts). Replies null; writes no
// audit event.
core::Result<core::Json> set_meta_command(BooksContext& books, std::string_view method,
                                          std::span<const core::Json> args);

}  // namespace tavoro::db
