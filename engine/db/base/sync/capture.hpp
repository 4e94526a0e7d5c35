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
// connection's changes took when that is later, ticked to the write's wall
// time. The ticks are held on the connection rather than written to the
// context by every change: a write keeps its own once it has committed, and
// forgets them when it rolls back.
//
// `row_floor` is an SQL expression giving the newest stamp the changed row
// already holds (NULL for none): the change is stamped above it even when the
// clock is behind it, without moving the clock. A stamp more than a day ahead
// never moves the clock, so without this a device would stamp its edit below
// another device's far-ahead one and keep its own value while every other
// device kept the far-ahead one.
std::string next_stamp_sql(std::string_view row_floor);

// The floor of a log read in the order of its stamps for one key (a run's
// events, a record's transitions, an extension's install events): the newest
// stamp the log holds for the key bound at this place in the statement. Two
// windows on one book keep clocks of their own, so without it a window whose
// clock is behind would stamp its event below one the other already committed,
// and the log would read the older event as the latest.
std::string newest_stamp_of_key_sql(std::string_view table, std::string_view key_column);

// Gives the connection the function of next_stamp_sql, with no ticks held.
core::Status register_tick_functions(Connection& connection);

// The connection's ticks since they were last kept or forgotten become the
// clock its next changes follow.
void keep_ticked_clock(Connection& connection);

// Drops the connection's ticks since they were last kept: the changes that took
// them were rolled back.
void forget_ticked_clock(Connection& connection);

// Drops every tick the connection holds: the context's clock is being set anew.
void reset_ticked_clock(Connection& connection);

// The insert, update and delete triggers of one table (only the insert trigger
// for a table whose rows are written once), in that order.
std::vector<std::string> capture_trigger_statements(const SyncTable& table,
                                                    const std::vector<std::string>& columns);

// Creates the capture triggers of every catalogue table the book holds, in
// catalogue order, on a connection given its tick functions; its callers run it
// inside a savepoint. The first failure is returned.
core::Status sync_trigger_sql(Connection& connection);

}  // namespace tavoro::db
