// What an import from another system brought across, as the rest of the
// engine asks of it. The imports themselves have not landed, so the records
// stay empty until they do.
#pragma once

#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// Whether the invoice came over from the old system, which already handled it.
core::Result<bool> invoice_brought_across(BooksContext& books, std::string_view invoice_id);

}  // namespace tavoro::db
