// The audit log: every write ends with one row saying when, what, who and
// through which channel; auditLog reads the rows back page by page, newest first.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/audit_action.hpp"

namespace tavoro::db {

struct BooksContext;
struct AuditLogQuery;

// Writes one audit_log row with the classes of each member of its detail, as
// the action declares them (`record` standing for the declaration's record
// mark). An object detail gets the session actor's block (`actor`) and the
// block of each co-actor a domain state names (the till's switched-in cashier,
// `cashier`), which the log's grant reads; the actor columns name the session
// actor, else the first co-actor (the cashier as "till:" + staff id), else stay
// null.
core::Status write_audit_log(BooksContext& ctx, const AuditAction& action, const core::Json& detail,
                             FieldClasses record = kAuditOpen);

inline constexpr std::uint32_t kDefaultAuditPageRows = 100;
inline constexpr std::uint32_t kMaxAuditPageRows = 500;

// The page {rows, nextCursor} of the rows below the query's cursor (row id),
// newest first, filtered by the date part of `at` and by actor id; nextCursor is
// the id of the page's last row when older rows remain, else null.
core::Result<core::Json> audit_log_page(BooksContext& ctx, const AuditLogQuery& query);

}  // namespace tavoro::db
