/*
 * Sorts a plan into Look, Tap or Automatic from the saved preferences, the policy of the mode in
 * effect and the plan's own preview. Automatic is reached only when every check passes; a failure
 * to load the preferences or the mode is returned as an error, not as a decision.
 */
#include "db/ai/auto_apply_decision.hpp"

#include <algorithm>
#include <string>

#include "changes/plan_record.hpp"
#include "core/result.hpp"
#include "db/ai/assistant_modes.hpp"

namespace tavoro::db {
namespace {

using changes::AiActionClass;

template <class List, class Value>
bool decision_lists_hold(const List& list, const Value& value) {
  return std::ranges::find(list, value) != list.end();
}

// Taint, a contested value, a duplicate or an approval route each need a person.
bool needs_a_second_look(const changes::AiPreview& preview) {
  return !preview.intent_mismatches.empty() || preview.tainted || preview.approval_required ||
         !preview.duplicates.empty();
}

}  // namespace

core::Result<AiAutoApplyDecision> ai_auto_apply_decision(BooksContext& books,
                                                         const changes::Plan& plan) {
  const AiPrefs prefs = TAVORO_TRY(load_ai_prefs(books));
  const AiModeState state = TAVORO_TRY(ai_mode_state_of(books, prefs));
  const AiMode mode = state.effective;
  const auto& modes = state.policy.modes;
  const auto entry = std::ranges::find(modes, mode, &AiModePolicy::mode);
  // A mode without a policy entry has no limits to check against, so this is an error, even for a
  // plan that only looks.
  if (entry == modes.end()) {
    return std::unexpected(
        core::EngineError{"VERIFY_FAILED", "The assistant policy needs review."});
  }
  const AiModePolicy& policy = *entry;
  const changes::AiPreview& preview = plan.preview;
  // An empty preference list narrows nothing. Otherwise every kind must be in it: with only "a"
  // listed, a plan of "a" and "b" waits for a tap.
  const bool kinds_allowed =
      prefs.auto_apply.empty() || std::ranges::all_of(plan.kinds, [&](const std::string& kind) {
        return decision_lists_hold(prefs.auto_apply, kind);
      });
  const bool blocked = std::ranges::any_of(plan.blocks, [&](const std::string& block) {
    return decision_lists_hold(policy.never_automatic_blocks, block);
  });
  const bool mode_allowed = decision_lists_hold(state.policy.allowed_modes, mode);
  const bool classes_allowed =
      kinds_allowed && std::ranges::all_of(preview.classes, [&](AiActionClass action_class) {
        return decision_lists_hold(policy.auto_classes, action_class);
      });
  // Comes before the mode checks, so a looking plan stays Look even in Ask mode.
  if (preview.action_class == AiActionClass::Look) return AiAutoApplyDecision::Look;
  // The threshold itself is excluded: at 10,000, an amount of 9,999 may go on and 10,000 needs a
  // tap.
  if (!mode_allowed || mode == AiMode::Ask || !classes_allowed || blocked ||
      preview.amount >= policy.amount_threshold) {
    return AiAutoApplyDecision::Tap;
  }
  // Reversibility is held apart from the classes, so a plan whose classes are all allowed still
  // needs Irreversible listed when it cannot be undone.
  if (!preview.reversible &&
      !decision_lists_hold(policy.auto_classes, AiActionClass::Irreversible)) {
    return AiAutoApplyDecision::Tap;
  }
  return needs_a_second_look(preview) ? AiAutoApplyDecision::Tap : AiAutoApplyDecision::Automatic;
}

}  // namespace tavoro::db
