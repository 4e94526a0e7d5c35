// Change capture of device sync: the per-connection triggers that record every
// change of a synced table in sync_outbox while capture is on.
#pragma once

#include <optional>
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

// The stamp of the next captured change, in a statement that selects from
// tavoro_sync_context: the context's clock, or the newest stamp the
// connection's changes took since it was last kept when that is later, ticked to
// the write's wall time. The ticks are held on the connection rather than
// written to the context by every change; begin_sync_txn keeps them in the
// context and a rolled-back write forgets its own.
inline constexpr std::string_view kNextStamp = "tavoro_sync_stamp(ms,counter,wall,node)";

// Gives the connection the functions that hold its ticks (kNextStamp and
// take_ticked_stamp), each time with none held.
core::Status register_tick_functions(Connection& connection);

// The newest stamp the connection's changes took since the last call, which the
// connection then forgets; nothing when none was taken.
core::Result<std::optional<std::string>> take_ticked_stamp(Connection& connection);

// The insert, update and delete triggers of one table (only the insert trigger
// for a table whose rows are written once), in that order.
std::vector<std::string> capture_trigger_statements(const SyncTable& table,
                                                    const std::vector<std::string>& columns);

// Creates the capture triggers of every catalogue table the book holds, in
// catalogue order, on a connection given its tick functions; its callers run it
// inside a savepoint. The first failure is returned.
core::Status sync_trigger_sql(Connection& connection);

}  // namespace tavoro::db
