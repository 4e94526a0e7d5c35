// The engine entry: the in-dispatch mark that tells nested calls apart, the write
// that holds a method together with the extension workflows it triggers, the
// drain of waiting workflow runs after an outermost call, and the assistant's
// view of replies.
#include "db/entry/entry.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/registry.hpp"
#include "db/ai/ai.hpp"
#include "db/ai/hidden_book_names.hpp"
#include "db/ai/read_projection.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"
#include "db/base/write_reply.hpp"
#include "db/books/company/books_today.hpp"
#include "db/books/metrics/read_scope.hpp"
#include "db/entry/bound_methods.hpp"
#include "db/entry/dispatch_head.hpp"
#include "db/entry/record_member_tables.hpp"
#include "db/entry/surface_entry.hpp"
#include "db/entry/surface_op.hpp"
#include "db/entry/workflow_call_facts.hpp"
#include "db/workflows/workflows.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kSyncApply = "syncApply";

bool called_by_assistant(const BooksContext& books) {
  return books.session_actor && books.session_actor->via.kind == core::ActorViaKind::Assistant;
}

// A paused trigger matches nothing. An AfterOperation key names a public operation and matches
// when that operation is carried out by this method; an OnEvent key is compared with the event the
// method raises. A key that resolves to no operation, or a method that raises no event, simply
// does not match.
bool trigger_listens(const ExtTrigger& trigger, std::string_view method) {
  if (trigger.paused) return false;
  switch (trigger.kind) {
    case ExtTriggerKind::AfterOperation: {
      const SurfaceOp* op = find_surface_op(trigger.key);
      return op != nullptr && op->method == method;
    }
    case ExtTriggerKind::OnEvent: {
      const std::optional<std::string_view> event = surface_event_key(method);
      return event && *event == trigger.key;
    }
    case ExtTriggerKind::Other:
      return false;
  }
  return false;
}

// Only a Write method can start workflows; a trigger index that fails to build
// leaves the call on the plain route, without its workflows.
std::vector<ExtTrigger> listening_triggers(BooksContext& books, std::string_view method) {
  // While an undo is under way the answer is empty for every method, so writes made by the undo
  // take the plain route and start no workflows of their own.
  if (books.state<WorkflowSession>().run_queue.undo_under_way) return {};
  const core::MethodEntry* entry = core::find_method(method);
  if (entry == nullptr || entry->kind != core::MethodKind::Write) return {};
  auto index = refresh_ext_trigger_index(books);
  if (!index) return {};
  std::erase_if(*index, [method](const ExtTrigger& t) { return !trigger_listens(t, method); });
  return std::move(*index);
}

// The grants of the engine methods behind a manifest's scopes.
std::vector<std::string> scope_permissions(std::span<const std::string> scopes) {
  // A scope that names no public operation, or whose method carries no permission, adds nothing.
  // Duplicates stay: two scopes behind the same permission list it twice.
  std::vector<std::string> permissions;
  for (const std::string& scope : scopes) {
    const SurfaceOp* op = find_surface_op(scope);
    const core::MethodEntry* entry = op == nullptr ? nullptr : core::find_method(op->method);
    if (entry != nullptr && !entry->permission.empty()) permissions.emplace_back(entry->permission);
  }
  return permissions;
}

constexpr WorkflowServices kWorkflowServices{.call_operation = call_public_op,
                                             .call_facts = workflow_call_facts,
                                             .scope_permissions = scope_permissions,
                                             .books_today = books_today};

core::Result<core::Json> run_route(BooksContext& books, std::string_view method,
                                   std::span<const core::Json> args) {
  // Triggers are gathered before the write opens. When there are some, the method and its
  // workflows share one write, and dispatch_head is handed over to run the method, so this method
  // is not routed through its triggers a second time.
  const std::vector<ExtTrigger> triggered = listening_triggers(books, method);
  if (!triggered.empty()) {
    return write_transaction_reply(books, [&](BooksContext& inner) {
      return run_method_with_triggers(inner, dispatch_head, method, args, triggered);
    });
  }
  return dispatch_head(books, method, args);
}

}  // namespace

// Uses the same filter as run_route, so the two agree on which calls take the trigger route.
bool workflows_listen(BooksContext& books, std::string_view method) {
  return !listening_triggers(books, method).empty();
}

void take_waiting_runs_forward(BooksContext& books, std::string_view method) {
  RunQueueState& queue = books.state<WorkflowSession>().run_queue;
  if (method == kSyncApply) queue.pending_list_known = false;
  // An unknown list counts as possibly holding runs. After syncApply with a known empty list,
  // known has just become false, so this is true and the drain below goes ahead.
  const bool runs_may_wait = !queue.pending_run_ids.empty() || !queue.pending_list_known;
  const bool raises_event = surface_event_key(method).has_value();
  if (raises_event && runs_may_wait) queue.drain_owed = true;
  // This return comes after drain_owed is set, so an event raised while draining is held still
  // records its debt. With a known empty list it also leaves an earlier debt as it was.
  if (queue.drain_held || queue.draining || !runs_may_wait || raises_event) return;
  queue.drain_owed = false;
  // Marking the list unknown makes runs_may_wait true on the next follow-up, which is what causes
  // the retry.
  if (!list_pending_runs(books)) queue.pending_list_known = false;
}

core::Result<core::Json> dispatch(BooksContext& books, std::string_view method,
                                  std::span<const core::Json> args) {
  install_domain_sides();
  // Has to read in_dispatch before the next line sets it; a nested call finds the services its
  // outer call installed.
  if (!books.in_dispatch) install_workflow_runs(books, kWorkflowServices);
  // Both marks are swapped and the old values kept. An outermost call finds in_dispatch false, so
  // nested is false and outermost_call becomes true; a call made inside it gets nested true and
  // outermost_call false until it returns.
  const bool nested = std::exchange(books.in_dispatch, true);
  const bool outermost = std::exchange(books.outermost_call, !nested);
  // Read before the method runs, so the reply is shaped for whoever made the call even if the
  // session actor changes during it.
  const bool by_assistant = called_by_assistant(books);
  core::Result<core::Json> result = run_route(books, method, args);
  // Restored before the result is examined, so a refused call leaves the same marks as a
  // successful one.
  books.in_dispatch = nested;
  books.outermost_call = outermost;
  if (!result || nested) return result;
  if (books.write_depth == 0) take_waiting_runs_forward(books, method);
  // Unlike the follow-up above, this does not depend on write_depth: a reply given inside a
  // caller's open write is reshaped too.
  if (by_assistant) return reshape_for_assistant(books, method, std::move(*result));
  return result;
}

core::Result<std::string> dispatch_text(BooksContext& books, std::string_view method,
                                        std::span<const core::Json> args) {
  // A text form is bound only to Read methods, which start no workflows; a
  // nested call's reply is its caller's value, not bytes for a host.
  const bool text_route = !books.in_dispatch && !called_by_assistant(books) &&
                          bound_raw_body(method) != nullptr && !workflows_listen(books, method);
  if (!text_route) {
    const core::Json reply = TAVORO_TRY(dispatch(books, method, args));
    return compact_json_text(reply);
  }
  // The route was chosen with in_dispatch false, so setting it back to false below restores it, on
  // failure as well.
  books.in_dispatch = true;
  core::Result<std::string> text = dispatch_head_text(books, method, args);
  books.in_dispatch = false;
  if (text && books.write_depth == 0) take_waiting_runs_forward(books, method);
  return text;
}

core::Result<core::Json> reshape_for_assistant(BooksContext& books, std::string_view method,
                                               core::Json reply) {
  if (const auto kind = ai_entity_kind_of_method(method)) {
    // A list of people in the order of what the assistant is shown.
    TAVORO_TRY(order_by_shown_names(books, *kind, reply));
    return ai_project_read(books, ai_money_style, declared_record_members(), *kind,
                           std::move(reply));
  }
  if (is_ai_report_method(method)) {
    return ai_project_read(books, ai_money_style, declared_record_members(), ai_report_kind(method),
                           std::move(reply));
  }
  return reply;
}

}  // namespace tavoro::db
