// Small rules every till operation reads the same way: its refusal, a JSON
// quantity, whether a row exists, and the branches a restricted member may see
// as one SQL parameter.
#pragma once

#include <expected>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/audit_action.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

// A manager's override at the till, whichever step asked for it.
extern const AuditAction kAuditPosOverride;

// INVALID_INPUT with the check's own words.
inline core::Status refuse_till(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// A quantity as the record gives it: any JSON number, else the fields error.
core::Result<double> till_quantity(const core::Json& value);

// Whether `sql`, given `id`, selects a row.
core::Result<bool> till_row_exists(BooksContext& books, std::string_view sql, std::string_view id);

// The acting member's branches as a JSON array text, or null for the whole book.
SqlValue branch_scope_param(const BooksContext& books);

}  // namespace tavoro::db
