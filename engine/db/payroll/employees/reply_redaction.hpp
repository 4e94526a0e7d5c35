// The walk over every reply the entry hands back: each object member named
// `data` that reads as an employee record is redacted by the caller's grants
// and written back in the record's stored form.
#pragma once

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// Walks arrays and objects at any depth. A `data` value that does not read as a
// record stays as it came and is still walked, so records nested in it are found.
core::Status redact_employee_reply(core::Json& reply, BooksContext& books);

}  // namespace tavoro::db
