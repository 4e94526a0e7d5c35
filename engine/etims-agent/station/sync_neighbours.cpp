#include "etims-agent/station/sync_neighbours.hpp"

#include "core/result.hpp"
#include "etims-agent/records/records.hpp"

namespace tavoro::etims {
namespace {

template <class R>
AgentResult<R> reply_as(AgentResult<core::RawJson> reply) {
  if (!reply) return std::unexpected(std::move(reply).error());
  auto record = read_record<R>(reply->value());
  if (!record) return std::unexpected(EtimsAgentError::ledger_unavailable());
  return std::move(*record);
}

}  // namespace

AgentResult<NumberBlock> request_block_for_lease(CloudLedger& ledger, std::int64_t size) {
  auto reply = TAVORO_TRY(reply_as<BlockReply>(
      ledger.cloud_ledger_request("block", write_record_text(BlockRequest{size}))));
  return std::move(reply.block);
}

AgentResult<LedgerState> settle_block_with_ledger(CloudLedger& ledger, std::string_view block_id,
                                                  const std::vector<SettleItem>& used) {
  const SettleRequest request{std::string(block_id), used};
  return reply_as<LedgerState>(ledger.cloud_ledger_request("settle", write_record_text(request)));
}

AgentStatus archive_cloud_doc(EtimsAgent&, const DeviceRow&, const DocRow&) {
  return std::unexpected(EtimsAgentError::ledger_unavailable());
}

AgentStatus cloud_receipt_lookup(EtimsAgent&, std::string_view, const std::optional<std::string>&) {
  return std::unexpected(EtimsAgentError::ledger_unavailable());
}

AgentStatus close_past_days(EtimsAgent&, const DeviceRow&, CloudLedger&, std::string_view,
                            std::int64_t) {
  return {};
}

AgentStatus run_daily_kra_checks(EtimsAgent&, const DeviceRow&, std::string_view, std::int64_t) {
  return {};
}

}  // namespace tavoro::etims
