/*
 * Turns typed calls into JSON requests to the cloud ledger and typed records back. Every public
 * function here fills a request record, or takes one ready made, and hands it with a relative path
 * to `ledger_exchange`, the one place that talks to the client. Nothing is kept between calls, so
 * the order in which they make sense, such as a lease before a block, is up to the caller.
 */
#include "etims-agent/ledger/ledger_operations.hpp"

#include <string>
#include <utility>
#include <vector>

#include "core/json.hpp"
#include "etims-agent/records/records.hpp"

namespace tavoro::etims {
namespace {

// `Reply` stands first because it cannot be deduced from the arguments: callers name it and let
// `Request` follow. An error from the client passes through as it is, so a refusal such as a
// missing lease keeps its kind. The reason a reply did not read is dropped.
template <class Reply, class Request>
AgentResult<Reply> ledger_exchange(CloudLedger& ledger, std::string_view path,
                                   const Request& request) {
  auto answer = ledger.cloud_ledger_request(path, write_record_text(request));
  if (!answer) return std::unexpected(std::move(answer).error());
  auto reply = read_record<Reply>(answer->value());
  if (!reply) return std::unexpected(EtimsAgentError::ledger_unavailable());
  return std::move(*reply);
}

}  // namespace

AgentResult<Allocation> ledger_allocate(CloudLedger& ledger, std::string_view ref, DocKind kind,
                                        std::int64_t amount_cents, std::int64_t tax_cents) {
  const AllocateRequest request{std::string(ref), kind, amount_cents, tax_cents};
  return ledger_exchange<Allocation>(ledger, "allocate", request);
}

AgentResult<Allocation> ledger_cloud_allocate(CloudLedger& ledger,
                                              const CloudAllocateRequest& request) {
  return ledger_exchange<Allocation>(ledger, "cloud/allocate", request);
}

AgentResult<NumberBlock> ledger_request_block(CloudLedger& ledger, std::int64_t size) {
  // The block arrives wrapped in an outer record, so it is unwrapped here; an error has to be
  // rewrapped because the two result types differ.
  auto reply = ledger_exchange<BlockReply>(ledger, "block", BlockRequest{size});
  if (!reply) return std::unexpected(std::move(reply).error());
  return std::move(reply->block);
}

AgentResult<LedgerState> ledger_settle(CloudLedger& ledger, std::string_view block_id,
                                       std::span<const SettleItem> used) {
  // The items are copied out of the span into the request; an empty span is written as an empty
  // list, not left out.
  const SettleRequest request{std::string(block_id), {used.begin(), used.end()}};
  return ledger_exchange<LedgerState>(ledger, "settle", request);
}

AgentResult<LedgerState> ledger_take_lease(CloudLedger& ledger, bool take) {
  return ledger_exchange<LedgerState>(ledger, "lease", LeaseRequest{take});
}

AgentResult<std::int64_t> ledger_next_series(CloudLedger& ledger, std::string_view series,
                                             std::string_view ref) {
  const SeriesRequest request{std::string(series), std::string(ref)};
  auto reply = ledger_exchange<SeriesValue>(ledger, "counter", request);
  if (!reply) return std::unexpected(std::move(reply).error());
  return reply->value;
}

AgentResult<ZReportReply> ledger_zreport(CloudLedger& ledger, std::string_view date) {
  return ledger_exchange<ZReportReply>(ledger, "zreport", ZReportRequest{std::string(date)});
}

AgentResult<LedgerDays> ledger_days_with_documents(CloudLedger& ledger, std::string_view before) {
  return ledger_exchange<LedgerDays>(ledger, "zreport/days", DaysRequest{std::string(before)});
}

AgentResult<PairStart> ledger_pair_start(CloudLedger& ledger, std::string_view sealed) {
  return ledger_exchange<PairStart>(ledger, "pair/start", PairStartRequest{std::string(sealed)});
}

AgentResult<PairJoin> ledger_pair_join(CloudLedger& ledger, const PairJoinRequest& request) {
  return ledger_exchange<PairJoin>(ledger, "pair/join", request);
}

AgentResult<LedgerState> ledger_revoke_till(CloudLedger& ledger, std::string_view install_id) {
  return ledger_exchange<LedgerState>(ledger, "till/revoke",
                                      TillRevokeRequest{std::string(install_id)});
}

}  // namespace tavoro::etims
