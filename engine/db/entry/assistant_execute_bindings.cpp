#include "db/entry/assistant_execute_bindings.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "core/actor.hpp"
#include "core/result.hpp"
#include "db/ai/plan/single_operation_planner.hpp"
#include "db/ai/step_runner.hpp"
#include "db/base/arg_readers.hpp"
#include "db/entry/assistant_bindings.hpp"
#include "db/entry/entry.hpp"

namespace tavoro::db {
namespace {

// The assistant acts for the nested call alone: the request's own actor is
// back however the call ends, so whatever runs after it in the request sees
// the person again. The apply marker is lowered meanwhile: a tool call is
// never a step of an approved plan.
class AssistantToolScope {
 public:
  explicit AssistantToolScope(BooksContext& books)
      : books_(books),
        actor_(std::exchange(books.session_actor, ai_step_actor(books))),
        apply_(std::exchange(books.assistant_apply, false)) {}
  AssistantToolScope(const AssistantToolScope&) = delete;
  AssistantToolScope& operator=(const AssistantToolScope&) = delete;
  ~AssistantToolScope() {
    books_.session_actor = std::move(actor_);
    books_.assistant_apply = apply_;
  }

 private:
  BooksContext& books_;
  std::optional<core::Actor> actor_;
  bool apply_;
};

// The nested call is never the outermost one, so the entry leaves its reply
// as it is; it is reshaped here, once.
core::Result<core::Json> execute_body(BooksContext& books, std::string_view,
                                      std::span<const core::Json> args) {
  const std::string method = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  const core::Json& list = argument_at(args, 1);
  if (!list.is_array()) return std::unexpected(core::fields_error());
  const std::vector<core::Json> nested_args(list.begin(), list.end());
  const AssistantToolScope scope(books);
  core::Json reply = TAVORO_TRY(dispatch(books, method, nested_args));
  return reshape_for_assistant(books, method, std::move(reply));
}

core::Result<core::Json> direct_planner_body(BooksContext& books, std::string_view method,
                                             std::span<const core::Json> args) {
  return plan_single_operation(books, assistant_planner_calls(), method, argument_at(args, 0));
}

}  // namespace

std::span<const BindingTable> assistant_execute_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"aiExecute", execute_body},
      {"aiCategorise", direct_planner_body},
      {"aiUpdateTransaction", direct_planner_body},
      {"aiSplitTransaction", direct_planner_body},
      {"aiCreateContact", direct_planner_body},
      {"aiUpdateContact", direct_planner_body},
  };
  static const BindingTable kTables[] = {kBindings};
  return kTables;
}

}  // namespace tavoro::db
