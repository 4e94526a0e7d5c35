// The methods of the period lock and the month-end close: setLockDate,
// lockHistory, closeChecklist and markTaxesReviewed.
#pragma once

#include <span>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"

namespace tavoro::db {

struct BooksContext;

// Arguments 0 and 1: the new lock date (a date, or null to unlock) and the
// reason (text or null). The company as read after the change.
core::Result<core::Json> set_lock_date_command(BooksContext& books, std::string_view method,
                                               std::span<const core::Json> args);

// No arguments. At most 100 lock events, newest first.
core::Result<core::Json> lock_history_command(BooksContext& books, std::string_view method,
                                              std::span<const core::Json> args);

// Argument 0: the period end (a date). The checklist.
core::Result<core::Json> close_checklist_command(BooksContext& books, std::string_view method,
                                                 std::span<const core::Json> args);

// Arguments 0 and 1: the period end and true to mark the month's taxes reviewed,
// false to clear the mark. The checklist after the change.
core::Result<core::Json> mark_taxes_reviewed_command(BooksContext& books, std::string_view method,
                                                     std::span<const core::Json> args);

}  // namespace tavoro::db
