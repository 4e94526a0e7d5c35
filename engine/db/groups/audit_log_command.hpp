// The body of auditLog.
#pragma once

#include <span>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"

namespace tavoro::db {

struct BooksContext;

// Argument 0: an optional AuditLogQuery (null or missing reads every filter as
// absent). Replies one AuditLogPage.
core::Result<core::Json> audit_log_command(BooksContext& books, std::string_view method,
                                           std::span<const core::Json> args);

}  // namespace tavoro::db
