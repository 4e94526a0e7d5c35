// The device's hash-chained event record (recon_events), as the audit log feeds
// it. The chain itself (sequence, hashes, device id) is not built yet: this is
// the narrow seam the audit writer calls, and it records nothing for now.
#pragma once

#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"

namespace tavoro::db {

struct BooksContext;

// Appends one event of this device's chain; its failure fails the audit write.
core::Status append_recon_event(BooksContext& ctx, std::string_view action,
                                const core::Json& detail);

}  // namespace tavoro::db
