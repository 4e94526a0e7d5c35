// The clock of the per-connection sync context: switching change capture on (with
// the clock restored from the stored stamps) or off, and lifting the clock above
// stamps already stored while sync is off.
#pragma once

#include <cstdint>
#include <optional>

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

// Raises the context clock to the stamp when it is ahead; never lowers it.
Status raise_clock_floor(Connection& connection, const SyncClock& stamp);

// Raises the clock floor to the newest stamp of each extension event table in the
// book (the install history so far; see the .cpp).
Status raise_clock_floor_from_extension_stamps(Connection& connection);

}  // namespace tavoro::db
