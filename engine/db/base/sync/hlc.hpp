// The store's names for the hybrid logical clock stamps, which live in the core so
// the interface's modules share them.
#pragma once

#include "core/hlc.hpp"

namespace tavoro::db {

using core::format_hlc;
using core::is_sync_node;
using core::kHlcTextBytes;
using core::kInitialSyncNode;
using core::kMaxHlcCounter;
using core::kMaxHlcMs;
using core::new_sync_clock;
using core::observe_hlc;
using core::parse_hlc;
using core::Result;
using core::SyncClock;

}  // namespace tavoro::db
