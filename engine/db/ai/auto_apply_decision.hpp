// Whether a change may apply without a person's tap: the owner policy's entry
// for the person's effective mode, narrowed by their auto-apply kinds, against
// what the plan's preview says of itself (class, amount, taint, approvals,
// duplicates, contested values, reversibility). Proposing asks it whether to
// apply at once, a change record whether it is auto-allowed, and an apply with
// mode "auto" asks again of the plan made afresh.
#pragma once

#include <cstdint>

#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::changes {
struct Plan;
}  // namespace tavoro::changes

namespace tavoro::db {

enum class AiAutoApplyDecision : std::uint8_t {
  Look,       // only looks: nothing to approve
  Automatic,  // may apply without a tap
  Tap,        // a person must approve it
};

// VERIFY_FAILED "The assistant policy needs review." when the person's role
// entry configures no policy for their effective mode; errors reading the mode
// state or the preferences unchanged.
core::Result<AiAutoApplyDecision> ai_auto_apply_decision(BooksContext& books,
                                                         const changes::Plan& plan);

}  // namespace tavoro::db
