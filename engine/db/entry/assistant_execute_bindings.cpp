#include "db/entry/assistant_execute_bindings.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "core/actor.hpp"
#include "core/result.hpp"
#include "db/ai/assistant_page.hpp"
#include "db/ai/hidden_book_names.hpp"
#include "db/ai/hidden_value_searches.hpp"
#include "db/ai/plan/single_operation_planner.hpp"
#include "db/ai/read_catalogue.hpp"
#include "db/ai/read_projection.hpp"
#include "db/ai/step_runner.hpp"
#include "db/ai/typed_in_thread.hpp"
#include "db/base/arg_readers.hpp"
#include "db/entry/assistant_bindings.hpp"
#include "db/entry/entry.hpp"

namespace tavoro::db {
namespace {

// The nested call is never the outermost one, so the entry leaves its reply
// as it is; it is reshaped here, once, to the page the third argument names.
core::Result<core::Json> execute_body(BooksContext& books, std::string_view,
                                      std::span<const core::Json> args) {
  const std::string method = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  const bool for_the_assistant =
      books.session_actor && books.session_actor->via.kind == core::ActorViaKind::Assistant;
  const core::Json& list = argument_at(args, 1);
  if (!list.is_array()) return std::unexpected(core::fields_error());
  std::vector<core::Json> nested_args(list.begin(), list.end());
  // A cursor is sealed for the method and arguments it was given for.
  const PagedRead read = paged_read(book_cursor_seal(books), method, list);
  AssistantPage page = TAVORO_TRY(read_assistant_page(read, argument_at(args, 2)));
  // A proposal's evidence is what the person typed, as the page hands it,
  // never what the assistant writes into a call it asked for or makes: only
  // the page's own proposal (no page of typed messages beside it, made by the
  // person) names its typed messages itself.
  const bool asked_for = for_the_assistant || !argument_at(args, 2).is_null();
  if (asked_for && method == "aiChangeSave" && !nested_args.empty() && nested_args[0].is_object()) {
    nested_args[0]["typedMessages"] = page.typed;
  }
  // The assistant acts for the nested call alone, and a tool call is never a
  // step of an approved plan: the person and the marker are back after it.
  const AssistantCallScope scope(books, false);
  const TypedInThreadScope typed(books, std::move(page.typed));
  TAVORO_TRY(refuse_search_by_hidden_value(books, method, list));
  core::Json reply = TAVORO_TRY(dispatch(books, method, nested_args));
  // A list of people comes in the order of what the assistant is shown.
  if (const auto kind = ai_entity_kind_of_method(method)) {
    TAVORO_TRY(order_by_shown_names(books, *kind, reply));
  }
  // A change carries the records it touches as they are written, in its
  // preview, its receipt and its stored record alike: a call the assistant
  // asked for (the page hands it with the person's typed messages) or makes
  // itself reads it with their free texts hidden, while the page's own calls,
  // which draw the person's card, read it whole.
  const bool change = (method.starts_with("aiChange") || method == "aiPlan" ||
                       method == "aiTurnUndo" || method == "aiUndoStockTransferEvent") &&
                      asked_for;
  // Only the page's rows are projected; the rest never reach the assistant.
  return page_for_assistant(std::move(reply), page, read, [&](core::Json rows) {
    if (change) return ai_project_change(books, std::move(rows));
    return reshape_for_assistant(books, method, std::move(rows));
  });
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
