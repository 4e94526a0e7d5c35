// The cloud ledger's operations beyond registration and the heartbeat: receipt
// numbers for a document (also for a cloud book), number blocks for offline
// issuing and their settlement, the offline lease, the record series, the
// closing of days with the days still to close, pairing and the removal of a
// till. Each is one request through `cloud_ledger_request`, so it is classified
// and masked as every ledger request is; a reply that does not read as its
// record is LEDGER_UNAVAILABLE. None retries, and none records anything in the
// store: what a failure means is the caller's to decide.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "etims-agent/agent_error.hpp"
#include "etims-agent/ledger/cloud_ledger.hpp"
#include "etims-agent/records/enums.hpp"
#include "etims-agent/records/ledger_records.hpp"

namespace tavoro::etims {

// A document's numbers and the running totals before it: "allocate".
AgentResult<Allocation> ledger_allocate(CloudLedger& ledger, std::string_view ref, DocKind kind,
                                        std::int64_t amount_cents, std::int64_t tax_cents);
// The same for a document of a cloud book, with the book's access and the
// issue digest: "cloud/allocate".
AgentResult<Allocation> ledger_cloud_allocate(CloudLedger& ledger,
                                              const CloudAllocateRequest& request);
// A block of numbers for offline issuing while this computer holds the lease:
// "block". Only the reply's `block`.
AgentResult<NumberBlock> ledger_request_block(CloudLedger& ledger, std::int64_t size);
// Hands the ledger the documents numbered from a block, in invoice number
// order (possibly none): "settle".
AgentResult<LedgerState> ledger_settle(CloudLedger& ledger, std::string_view block_id,
                                       std::span<const SettleItem> used);
// Takes the offline lease for this computer, or hands it back: "lease".
AgentResult<LedgerState> ledger_take_lease(CloudLedger& ledger, bool take);
// The number of the record `ref` in `series` ("sar", "pchs", "item"):
// "counter". The same reference gets the same number again.
AgentResult<std::int64_t> ledger_next_series(CloudLedger& ledger, std::string_view series,
                                             std::string_view ref);
// Closes a KRA day (yyyyMMdd) and answers its figures: "zreport". A day closed
// before answers the same figures.
AgentResult<ZReportReply> ledger_zreport(CloudLedger& ledger, std::string_view date);
// The KRA days (yyyyMMdd, ascending) before `before` on which the ledger
// numbered documents of the device, whichever computer issued them:
// "zreport/days". The master closes these, so a day on which only tills
// issued is closed too.
AgentResult<LedgerDays> ledger_days_with_documents(CloudLedger& ledger, std::string_view before);
// Leaves the sealed device data for a till to fetch: "pair/start".
AgentResult<PairStart> ledger_pair_start(CloudLedger& ledger, std::string_view sealed);
// Fetches the sealed device data and the till's own credential: "pair/join",
// sent without the authorization header.
AgentResult<PairJoin> ledger_pair_join(CloudLedger& ledger, const PairJoinRequest& request);
// Removes a till of the device: "till/revoke".
AgentResult<LedgerState> ledger_revoke_till(CloudLedger& ledger, std::string_view install_id);

}  // namespace tavoro::etims
