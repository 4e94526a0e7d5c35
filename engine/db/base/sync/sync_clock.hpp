// The clock of the per-connection sync context: switching change capture on (with
// the clock restored from the stored stamps) or off, and lifting the clock above
// stamps already stored while sync is off.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "db/base/sync/hlc.hpp"
#include "db/base/sync/sync_state.hpp"

namespace tavoro::db {

class Connection;

// Without a state: capture off, the clock left as it is. With one: checks it,
// restores the clock from the newest stamps of sync_clock and sync_outbox (a
// stamp more than a day ahead of now_ms is ignored) and switches capture on with
// the state's node.
Status enable_sync_clock(Connection& connection, const std::optional<SyncState>& state,
                         std::int64_t now_ms);

// An SQL test, true when the insert of `table`'s row keyed by the single column
// `key_sql` was stamped by a device other than the node `node_sql` names (a
// parameter holding this device's node): a stamp ends with its node, from its
// 24th character. `table` and `key_sql` are the caller's own names, never input.
std::string inserted_by_other_node_sql(std::string_view table, std::string_view key_sql,
                                       std::string_view node_sql);

// Raises the context clock to the stamp when it is ahead; never lowers it.
Status raise_clock_floor(Connection& connection, const SyncClock& stamp);

// Raises the clock floor to the newest stamp of each extension event table in the
// book (the install history so far; see the .cpp).
Status raise_clock_floor_from_extension_stamps(Connection& connection);

}  // namespace tavoro::db
