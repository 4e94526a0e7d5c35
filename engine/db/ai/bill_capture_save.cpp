// Saving a captured bill: the capture runs again on the same readings (so the
// thread is tainted by what it read) and the bill the person confirmed is
// proposed, exactly as they confirmed it, as one bill.create change. The
// fresh draft is answered beside the change, never compared with it.
#include <nlohmann/json.hpp>
#include <utility>

#include "changes/change_operation.hpp"
#include "changes/proposal_records.hpp"
#include "core/result.hpp"
#include "db/ai/assistant_gate.hpp"
#include "db/ai/bill_capture.hpp"
#include "db/ai/change_proposal.hpp"
#include "db/ai/text_within.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

core::Result<core::Json> ai_bill_capture_save_method(BooksContext& books,
                                                     const BillCaptureBooks& reads,
                                                     const PlannerCalls& calls,
                                                     std::span<const core::Json> args) {
  auto read = changes::read_record<AiBillCaptureSave>(argument_at(args, 0));
  if (!read) return std::unexpected(core::fields_error());
  AiBillCaptureSave save = std::move(*read);
  TAVORO_TRY(ai_require_permission(books, kBillCaptureGrant));
  TAVORO_TRY(require_text_within(save.call_id, kMostCallIdBytes));
  if (!save.capture.thread_id) {
    save.capture.thread_id = std::string(kCaptureThreadPrefix) + save.call_id;
  }
  const AiBillDraft captured = TAVORO_TRY(capture_bill(books, reads, save.capture));

  std::vector<changes::ChangeOperation> operations;
  operations.push_back(changes::ChangeOperation{changes::BillCreate{std::move(save.draft)}});
  const changes::AiChangeSave request{save.call_id,          save.capture.thread_id,
                                      std::nullopt,          std::string(kCapturedBillTitle),
                                      std::move(operations), {}};
  const ProposalSize size{request.call_id,           request.title,
                          request.thread_id,         request.turn_id,
                          request.operations.size(), request.typed_messages};
  core::Json change = TAVORO_TRY(
      check_propose_limits(books, size, [&](BooksContext& inner) -> core::Result<core::Json> {
        const changes::AiChangeRecord record = TAVORO_TRY(propose_ai_change(inner, calls, request));
        return changes::serialize_ai_change_record(record);
      }));
  return core::Json{{"capture", ai_bill_draft_value(captured)}, {"change", std::move(change)}};
}

}  // namespace tavoro::db
