// This device's hash-chained event record (recon_events): the device id of the
// chain, appending an event inside the caller's write, and reading a device's
// chain back to check it. The hashing rules are core/recon_chain.hpp's.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/recon_chain.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

struct BooksContext;

inline constexpr std::string_view kReconDeviceKey = "recon.device";

// This copy's device id of the chain (meta recon.device), made from a new id and
// stored on first use.
core::Result<std::string> recon_device_id(BooksContext& ctx);

// Appends this device's next event; runs inside the caller's write transaction,
// so a rolled-back write leaves neither the event nor a gap in seq.
core::Status append_recon_event(BooksContext& ctx, std::string_view action,
                                const core::Json& detail);

// One row of recon_events (every column text but the integer seq); a column
// missing or of another type is STORAGE_ERROR.
core::Result<core::ReconEvent> read_recon_event_row(const RowMap& row);

// The device's events in seq order.
core::Result<std::vector<core::ReconEvent>> read_device_recon_events(BooksContext& ctx,
                                                                     std::string_view device_id);

// The first break of the device's stored chain, or none when it holds.
core::Result<std::optional<core::ReconChainBreak>> check_device_chain(BooksContext& ctx,
                                                                      std::string_view device_id);

}  // namespace tavoro::db
