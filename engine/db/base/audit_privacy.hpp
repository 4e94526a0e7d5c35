// Who may read what an audit event says of a person. The log's own grant lets a
// reader see that a write happened, when and by whom; each member of what it
// says (whom a case is against, which leave, what pay, an address) stays with
// the grants that read the field classes its write declared for it.
#pragma once

#include "core/json.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// The stored detail with every member removed whose classes (`classes`, as the
// row keeps them) the caller's grants do not all read; a detail that is not an
// object becomes null when its classes are not read. The device owner reads
// everything; a class word this build does not know is read by nobody else.
core::Json audit_detail_for_reader(const BooksContext& books, core::Json detail,
                                   const core::Json& classes);

}  // namespace tavoro::db
