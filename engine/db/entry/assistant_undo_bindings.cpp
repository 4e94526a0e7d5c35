/*
 * Binds six assistant method names to thin adapters over the change and undo code and hands them
 * out as one table. The adapters hold no state and do no checking of their own: the arguments go
 * on as they came, and the result or error comes back unchanged. The two undo adapters also pass
 * assistant_planner_calls(), which the other four do without.
 */
#include "db/entry/assistant_undo_bindings.hpp"

#include <nlohmann/json.hpp>

#include "db/ai/change_activity.hpp"
#include "db/ai/change_decisions.hpp"
#include "db/ai/undo_proposals.hpp"
#include "db/entry/assistant_bindings.hpp"

namespace tavoro::db {
namespace {

core::Result<core::Json> change_undo_body(BooksContext& books, std::string_view,
                                          std::span<const core::Json> args) {
  return ai_change_undo_method(books, assistant_planner_calls(), args);
}

core::Result<core::Json> turn_undo_body(BooksContext& books, std::string_view,
                                        std::span<const core::Json> args) {
  return ai_turn_undo_method(books, assistant_planner_calls(), args);
}

// Rejecting takes only the books and the arguments, so no planner calls are passed; the same holds
// for the three adapters below.
core::Result<core::Json> change_reject_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  return ai_change_reject_method(books, args);
}

core::Result<core::Json> change_reviewed_body(BooksContext& books, std::string_view,
                                              std::span<const core::Json> args) {
  return ai_change_reviewed_method(books, args);
}

core::Result<core::Json> activity_body(BooksContext& books, std::string_view,
                                       std::span<const core::Json> args) {
  return ai_activity_method(books, args);
}

core::Result<core::Json> team_activity_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  return ai_team_activity_method(books, args);
}

}  // namespace

std::span<const BindingTable> assistant_undo_bindings() {
  // A new method needs its adapter above and a row here. Both arrays are static, since the caller
  // keeps a span over kTables after this function returns.
  static constexpr MethodBinding kBindings[] = {
      {"aiChangeUndo", change_undo_body},     {"aiTurnUndo", turn_undo_body},
      {"aiChangeReject", change_reject_body}, {"aiChangeReviewed", change_reviewed_body},
      {"aiActivity", activity_body},          {"aiTeamActivity", team_activity_body},
  };
  static const BindingTable kTables[] = {kBindings};
  return kTables;
}

}  // namespace tavoro::db
