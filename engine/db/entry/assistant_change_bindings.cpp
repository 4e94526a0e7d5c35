#include "db/entry/assistant_change_bindings.hpp"

#include "db/ai/change_apply.hpp"
#include "db/ai/change_proposal.hpp"
#include "db/entry/assistant_bindings.hpp"

namespace tavoro::db {
namespace {

core::Result<core::Json> change_save_body(BooksContext& books, std::string_view,
                                          std::span<const core::Json> args) {
  return ai_change_save_command(books, assistant_planner_calls(), args);
}

core::Result<core::Json> change_apply_body(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  return ai_change_apply_command(books, assistant_planner_calls(), args);
}

}  // namespace

std::span<const BindingTable> assistant_change_bindings() {
  static constexpr MethodBinding kBindings[] = {{"aiChangeSave", change_save_body},
                                                {"aiChangeApply", change_apply_body}};
  static const BindingTable kTables[] = {kBindings};
  return kTables;
}

}  // namespace tavoro::db
