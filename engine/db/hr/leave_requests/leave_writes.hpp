// What the leave request files share among themselves: the stored request as
// the input record, and the status an approval decision carries back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/leave_requests/leave_requests.hpp"

namespace tavoro::db {

// The stored fields as the request's input record, its employee filled.
LeaveRequestInput stored_input(const StoredLeaveRequest& request);

// Inside the deciding write, after claiming the request: approval books it;
// any other target is set unless the request is approved, cancelled or
// already there.
core::Status apply_leave_decision(BooksContext& books, std::string_view id, LeaveStatus target);

}  // namespace tavoro::db
