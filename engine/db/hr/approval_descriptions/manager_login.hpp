// The login a manager step of a requester's approval is routed to.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "db/approvals/approvals.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// The login linked to the manager of the employee linked to the requester, as
// at the books' today; none when there is no such employee, no manager, the
// employee manages themself, or the manager has no login or has left, with
// the note that says which.
core::Result<ManagerRoute> manager_route_of(BooksContext& books, std::string_view requester_id);

}  // namespace tavoro::db
