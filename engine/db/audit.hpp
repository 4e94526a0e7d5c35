// The audit log: every write ends with one row saying when, what, who and
// through which channel.
#pragma once

#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"

namespace tavoro::db {

struct BooksContext;

// Writes one audit_log row. An object detail gets the session actor's block
// (`actor`) and the switched-in cashier's block (`cashier`); the actor columns
// name the session actor, else the cashier ("till:" + staff id), else stay null.
core::Status write_audit_log(BooksContext& ctx, std::string_view action, const core::Json& detail);

}  // namespace tavoro::db
