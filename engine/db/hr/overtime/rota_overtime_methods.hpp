// The bodies of the rota's overtime methods, listed in the overtime bindings.
#pragma once

#include <span>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// Takes one query record as the first argument; the answer is an array of matched shifts.
core::Result<core::Json> shift_attendance_body(BooksContext& books, std::string_view method,
                                               std::span<const core::Json> args);
// Takes the same query record; the answer is an array of overtime days.
core::Result<core::Json> rota_overtime_body(BooksContext& books, std::string_view method,
                                            std::span<const core::Json> args);
// Writes claims; the answer is an object with "claims" and "skipped".
core::Result<core::Json> claim_rota_overtime_body(BooksContext& books, std::string_view method,
                                                  std::span<const core::Json> args);

}  // namespace tavoro::db
