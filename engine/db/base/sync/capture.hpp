// Change capture of device sync: the per-connection triggers that record every
// change of a synced table in sync_outbox while capture is on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace tavoro::db {

class Connection;
struct SyncTable;

// The table's columns in table order less its local columns; none when the
// table is not in this book.
core::Result<std::vector<std::string>> captured_columns(Connection& connection,
                                                        const SyncTable& table);

// The tick of the sync context's clock: the wall time when it is ahead, else one
// more count, carrying into the next millisecond after 999999.
inline constexpr std::string_view kClockTick =
    "UPDATE tavoro_sync_context SET ms=CASE WHEN wall>ms THEN wall WHEN counter=999999 THEN ms+1 "
    "ELSE ms END, counter=CASE WHEN wall>ms OR counter=999999 THEN 0 ELSE counter+1 END WHERE "
    "singleton=1";

// The insert, update and delete triggers of one table (only the insert trigger
// for a table whose rows are written once), in that order.
std::vector<std::string> capture_trigger_statements(const SyncTable& table,
                                                    const std::vector<std::string>& columns);

// Creates the capture triggers of every catalogue table the book holds, in
// catalogue order; its callers run it inside a savepoint. The first failure is
// returned.
core::Status sync_trigger_sql(Connection& connection);

}  // namespace tavoro::db
