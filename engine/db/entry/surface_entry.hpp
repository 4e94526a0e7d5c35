// Public operations over an open book: the surface's host services bound to the
// books context (the engine entry, the real extension guard, reference look-ups
// through the store, the line VAT rate and the books' today).
#pragma once

#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/entry/surface_call.hpp"

namespace tavoro::db {

// Valid while `books` is; every service works on that context.
SurfaceHost surface_host_for(BooksContext& books);

// call_surface_op over the book: {data, next, meta} or the first refusal.
core::Result<core::Json> call_public_op(BooksContext& books, std::string_view op_name,
                                        const core::Json& body);

}  // namespace tavoro::db
