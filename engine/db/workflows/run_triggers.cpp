// What starts runs: a method's call that a workflow listens to, a public
// operation's event raised for a document, and the events of records in the
// extensions' lists; and the drain of waiting runs.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/approvals/approvals.hpp"
#include "db/workflows/run_internals.hpp"

namespace tavoro::db {
namespace {

// An event is matched against the extensions' triggers, and start_indexed_run starts a run for
// each trigger that fits. Record changes and approval decisions arrive through the two starters
// that install_workflow_runs registers, while method calls and operations have functions of their
// own. Apart from the method path, which is handed its triggers, they refresh the index, skip
// paused triggers and compare a key text. An error from starting a run stops the loop and goes
// back to whoever raised the event.
constexpr std::string_view kFieldsMember = "fields";

// Starts the run of one indexed trigger's workflow about the record.
core::Status start_indexed_run(BooksContext& books, const ExtTrigger& trigger,
                               const std::optional<std::string>& record_id,
                               const core::Json& record) {
  const std::optional<InstalledExtension> installed =
      TAVORO_TRY(load_ext_install(books, trigger.ext_id));
  // An extension, or below it a workflow, that the index names but that cannot be found starts
  // nothing and counts as success, so the event itself is not held up.
  if (!installed) return {};
  const auto& workflows = installed->manifest.workflows;
  const auto workflow = std::ranges::find(workflows, trigger.workflow_id, &ext::Workflow::id);
  if (workflow == workflows.end()) return {};
  // RunStart points into the local `installed` and its manifest, so those pointers hold only until
  // this function returns.
  TAVORO_TRY(start_workflow_run(books, RunStart{.installed = &*installed,
                                                .workflow = &*workflow,
                                                .trigger_key = trigger.key,
                                                .record_id = record_id,
                                                .record = record}));
  return {};
}

// Without a text id the run is about no record, and a step that names "$record" is then refused by
// record_of_ref.
std::optional<std::string> id_of_reply(const core::Json& reply) {
  if (reply.is_object() && reply.contains("id") && reply["id"].is_string())
    return reply["id"].get<std::string>();
  return std::nullopt;
}

// The text must equal the trigger's key exactly. A transition adds the first entry of the event's
// subject: type "x.shop.order" with "ship" gives "transitioned:x.shop.order:ship".
std::string record_event_key(const XrRecordEvent& event) {
  switch (event.kind) {
    case XrEventKind::Created:
      return "created:" + event.type;
    case XrEventKind::Updated:
      return "updated:" + event.type;
    case XrEventKind::Transitioned:
      return "transitioned:" + event.type + ":" +
             (event.subject.empty() ? std::string() : event.subject.front());
  }
  return {};
}

// An update trigger watches the fields it names; an empty list watches all.
core::Result<bool> watches_changed_fields(BooksContext& books, const ExtTrigger& trigger,
                                          const XrRecordEvent& event) {
  // Created and transitioned events are settled by the key alone, so the manifest is loaded just
  // for updates.
  if (event.kind != XrEventKind::Updated) return true;
  const std::optional<InstalledExtension> installed =
      TAVORO_TRY(load_ext_install(books, trigger.ext_id));
  if (!installed) return false;
  const auto& workflows = installed->manifest.workflows;
  const auto workflow = std::ranges::find(workflows, trigger.workflow_id, &ext::Workflow::id);
  if (workflow == workflows.end() || !workflow->trigger.updated) return false;
  const std::vector<std::string>& watched = *workflow->trigger.updated;
  if (watched.empty()) return true;
  // One field in common is enough: watching price and qty, a change of note and qty starts the
  // run, a change of note alone does not.
  return std::ranges::any_of(event.subject, [&watched](const std::string& key) {
    return std::ranges::find(watched, key) != watched.end();
  });
}

core::Status start_record_event_runs(BooksContext& books, const XrRecordEvent& event) {
  // Changes made while an undo is under way start no runs.
  if (books.state<WorkflowSession>().run_queue.undo_under_way) return {};
  const std::vector<ExtTrigger> index = TAVORO_TRY(refresh_ext_trigger_index(books));
  const std::string key = record_event_key(event);
  std::optional<core::Json> record;
  for (const ExtTrigger& trigger : index) {
    if (trigger.paused || trigger.kind != ExtTriggerKind::Other || trigger.key != key) continue;
    const bool watched = TAVORO_TRY(watches_changed_fields(books, trigger, event));
    if (!watched) continue;
    // Read at the first trigger that fits and then shared by the rest, so an event nobody listens
    // to costs no read of the record.
    if (!record) record = TAVORO_TRY(record_for_run(books, event.record_id));
    TAVORO_TRY(start_indexed_run(books, trigger, event.record_id, *record));
  }
  return {};
}

// The decision's status a trigger waits for: absent waits for either.
core::Result<bool> waits_for_status(BooksContext& books, const ExtTrigger& trigger,
                                    std::string_view status) {
  const std::optional<InstalledExtension> installed =
      TAVORO_TRY(load_ext_install(books, trigger.ext_id));
  if (!installed) return false;
  const auto& workflows = installed->manifest.workflows;
  const auto workflow = std::ranges::find(workflows, trigger.workflow_id, &ext::Workflow::id);
  if (workflow == workflows.end()) return false;
  // A trigger waiting for "approved" is passed over when the status is "rejected".
  return !workflow->trigger.status || *workflow->trigger.status == status;
}

core::Status start_approval_decision_runs(BooksContext& books, std::string_view kind,
                                          std::string_view document_id, std::string_view status) {
  if (books.state<WorkflowSession>().run_queue.undo_under_way) return {};
  const std::vector<ExtTrigger> index = TAVORO_TRY(refresh_ext_trigger_index(books));
  const std::string key = "approvalDecided:" + std::string(kind);
  // Kinds beginning with "x." concern a record of an extension's list, so the document's id serves
  // as the run's record id. For other kinds the run has none.
  const bool of_record = kind.starts_with("x.");
  const std::optional<std::string> record_id =
      of_record ? std::optional<std::string>(document_id) : std::nullopt;
  // The run holds this object in place of a record, so its expressions read the decision from it,
  // `$record.status` for example.
  const core::Json event = {{"kind", "approval"},
                            {"approval", kind},
                            {"document", document_id},
                            {"status", status},
                            {"record", of_record ? core::Json(document_id) : core::Json()}};
  for (const ExtTrigger& trigger : index) {
    if (trigger.paused || trigger.key != key) continue;
    const bool waits = TAVORO_TRY(waits_for_status(books, trigger, status));
    if (!waits) continue;
    TAVORO_TRY(start_indexed_run(books, trigger, record_id, event));
  }
  return {};
}

}  // namespace

core::Result<core::Json> record_for_run(BooksContext& books, std::string_view id) {
  const XrRecordRow row = TAVORO_TRY(get_xr_record(books, id));
  const XrList list = TAVORO_TRY(load_ext_list(books, row.type));
  core::Json record = TAVORO_TRY(xr_record_reply(build_xr_record_view(list.type, row)));
  if (record.contains(kFieldsMember) && record[kFieldsMember].is_object()) {
    // A copy, because the loop adds members to the object these fields are part of.
    const core::Json fields = record[kFieldsMember];
    for (const auto& [key, value] : fields.items()) {
      // Fields are lifted to the top, so `$record.price` works as well as `$record.fields.price`.
      // A field that shares a name with one of the record's own members, such as id, does not
      // replace it and stays reachable under fields.
      if (!record.contains(key)) record[key] = value;
    }
  }
  return record;
}

// Must come before a run calls an operation: run_call looks up the services stored here and
// refuses the step when there are none.
void install_workflow_runs(BooksContext& books, const WorkflowServices& services) {
  books.state<WorkflowServices>() = services;
  books.state<XrTriggerRunStarter>().start = start_record_event_runs;
  books.state<ApprovalDecisionRuns>().start = start_approval_decision_runs;
}

core::Result<core::Json> run_method_with_triggers(BooksContext& books, MethodHead head,
                                                  std::string_view method,
                                                  std::span<const core::Json> args,
                                                  std::span<const ExtTrigger> triggered) {
  // The method goes first, and if it fails no run is started.
  core::Json reply = TAVORO_TRY(head(books, method, args));
  for (const ExtTrigger& trigger : triggered) {
    // The method's reply serves as the run's record. If a run cannot be started, the caller gets
    // that error in place of the reply.
    TAVORO_TRY(start_indexed_run(books, trigger, id_of_reply(reply), reply));
  }
  return reply;
}

core::Status run_operation_triggers(BooksContext& books, std::string_view operation,
                                    std::string_view document_id) {
  const std::vector<ExtTrigger> index = TAVORO_TRY(refresh_ext_trigger_index(books));
  // The run gets the document's id and nothing more; any other member its expressions name reads
  // as null.
  const core::Json record = {{"id", document_id}};
  for (const ExtTrigger& trigger : index) {
    // The operation's name is the whole key here, with no prefix, so the trigger's kind is what
    // keeps these apart from the record events.
    if (trigger.paused || trigger.kind != ExtTriggerKind::OnEvent || trigger.key != operation)
      continue;
    TAVORO_TRY(start_indexed_run(books, trigger, std::string(document_id), record));
  }
  return {};
}

core::Result<std::size_t> list_pending_runs(BooksContext& books) {
  RunQueueState& queue = books.state<WorkflowSession>().run_queue;
  if (queue.draining) return 0;
  queue.draining = true;
  if (!queue.pending_list_known) {
    queue.pending_run_ids.clear();
    queue.pending_list_known = true;
  }
  queue.draining = false;
  return 0;
}

}  // namespace tavoro::db
