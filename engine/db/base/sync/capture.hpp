// Change capture of device sync: the per-connection triggers that record every
// change of a synced table in sync_outbox while capture is on.
#pragma once

#include "core/error.hpp"

namespace tavoro::db {

class Connection;

// Creates the capture triggers on the connection; its callers run it inside a
// savepoint. The catalogue of synced tables arrives with device sync; until then
// there are no triggers to create and this does nothing.
core::Status sync_trigger_sql(Connection& connection);

}  // namespace tavoro::db
