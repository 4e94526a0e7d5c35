// Applying a change: the only way a change the assistant proposed reaches the
// books. The stored plan is never trusted: the change is planned again from its
// request against the books as they are now, must hash exactly like the
// preview that was approved, runs step by step as the acting person, and must
// return and save what the preview showed. All of it is one write; a mismatch
// with the preview rolls everything back and marks the change failed in a
// second write.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "changes/proposal_records.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "db/ai/plan/change_planner.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// `Tap`: a person approved the change; `Auto`: applied without a tap, which
// the automatic apply decision must allow.
enum class AiApplyMode { Auto, Tap };

// The change as read back at the end, and, when it was not applied now, why.
struct AiApplyOutcome {
  changes::AiChangeRecord change;
  std::optional<std::string> code;  // ALREADY_APPLIED, STALE_PREVIEW, VERIFY_FAILED
  std::optional<std::string> message;
};

core::Json ai_apply_outcome_to_value(const AiApplyOutcome& outcome);

// The write body: an outcome commits, an error rolls every write back.
core::Result<AiApplyOutcome> apply_ai_change(BooksContext& books, const PlannerCalls& calls,
                                             std::string_view change_id,
                                             std::string_view approved_hash, AiApplyMode mode);

// The body of aiChangeApply [change id, preview hash, mode].
core::Result<core::Json> ai_change_apply_command(BooksContext& books, const PlannerCalls& calls,
                                                 std::span<const core::Json> args);

}  // namespace tavoro::db
