// What dispatch needs of the payroll employees while they have not landed: the
// redaction of employee records in every reply.
#pragma once

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/books_context.hpp"

namespace tavoro::db {

// Redacts, in place, every employee record found under a `data` member of the
// reply according to the caller's grants. No reply can hold an employee record
// before the employee records land, so the reply is left as it is.
core::Status redact_reply(core::Json& reply, BooksContext& books);

}  // namespace tavoro::db
