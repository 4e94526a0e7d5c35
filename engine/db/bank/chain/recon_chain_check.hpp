// The check of the reconciliation event chains: every device's links, the heads
// that sign-offs claim, signed reconciliations against what was signed, and the
// events the device sync refused; with the acknowledgement of what it finds.
// Events and snapshots may have come from other devices, so whatever of theirs
// does not read is a finding or is passed over, never a failed check.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

enum class ReconFindingKind { BrokenLink, MissingHead, SnapshotMismatch, RefusedEvent };

struct ReconFinding {
  ReconFindingKind kind = ReconFindingKind::BrokenLink;
  std::string device_id;          // links and heads
  std::int64_t seq = 0;           // links and heads
  std::string reconciliation_id;  // snapshot mismatches
  std::string key;                // what an acknowledgement names

  bool operator==(const ReconFinding&) const = default;
};

// Every finding: broken links in log order, snapshot mismatches in (as_at, id)
// order, missing heads by (device id, seq, hash), refused events in stored order.
core::Result<std::vector<ReconFinding>> check_recon_chain(BooksContext& books);

// The keys named by every evidence-acknowledged event.
core::Result<std::set<std::string>> read_acknowledged_findings(BooksContext& books);

// The ReconChainReport of the chain as it stands.
core::Result<core::Json> verify_recon_chain(BooksContext& books);

// reconEvents, verifyReconChain and acknowledgeReconEvidence.
BindingTable recon_chain_bindings();

}  // namespace tavoro::db
