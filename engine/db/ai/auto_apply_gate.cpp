/*
 * Folds the three-way decision into yes or no; a plan that only looks gives false, as Tap does.
 */
#include "db/ai/auto_apply_gate.hpp"

#include "core/result.hpp"
#include "db/ai/auto_apply_decision.hpp"

namespace tavoro::db {

core::Result<bool> change_applies_without_tap(BooksContext& books, const changes::Plan& plan) {
  const AiAutoApplyDecision decision = TAVORO_TRY(ai_auto_apply_decision(books, plan));
  return decision == AiAutoApplyDecision::Automatic;
}

}  // namespace tavoro::db
