// The index of the switched-on extensions' workflow triggers, kept on the
// books until the install history changes, and the workflows a person paused.
// Pausing is an install event, so the index and the pause state move together
// and reach other devices with the history.
#include <nlohmann/json.hpp>
#include <string>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/workflows/workflows.hpp"
#include "ext/workflow.hpp"

namespace tavoro::db {
namespace {

// Built-in lists are watched through the event their operations raise; an
// extension's own lists through the record events of its records.
bool is_extension_list(std::string_view type) {
  return type.starts_with("x.");
}

ExtTrigger trigger_of(const ext::Trigger& trigger) {
  ExtTrigger row;
  const std::optional<ext::TriggerKind> kind = ext::trigger_kind(trigger);
  const std::string record = trigger.record.value_or("");
  if (!kind) return row;
  switch (*kind) {
    case ext::TriggerKind::After:
      row.kind = ExtTriggerKind::AfterOperation;
      row.key = *trigger.after;
      break;
    case ext::TriggerKind::RecordCreated:
      row.kind = is_extension_list(record) ? ExtTriggerKind::Other : ExtTriggerKind::OnEvent;
      row.key = is_extension_list(record) ? "created:" + record : record;
      break;
    case ext::TriggerKind::RecordTransitioned:
      row.key = "transitioned:" + record + ":" + trigger.transitioned.value_or("");
      break;
    case ext::TriggerKind::RecordUpdated:
      row.key = "updated:" + record;
      break;
    case ext::TriggerKind::DateReached:
      row.key = "dateReached:" + record;
      break;
    case ext::TriggerKind::ApprovalDecided:
      row.key = "approvalDecided:" + trigger.approval_decided.value_or("");
      break;
    case ext::TriggerKind::Schedule:
      row.key = "schedule";
      break;
    case ext::TriggerKind::Manual:
      row.key = "manual";
      break;
  }
  return row;
}

core::Result<std::string> install_history_mark(BooksContext& books) {
  const auto row = TAVORO_TRY(
      query_first_row(books.connection,
                      "SELECT COUNT(*) AS n,COALESCE(MAX(hlc),'') AS h,COALESCE(MAX(id),'') AS i "
                      "FROM ext_install_events",
                      {}));
  if (!row) return std::unexpected(core::storage_error());
  const std::int64_t count = TAVORO_TRY(row_int(*row, "n"));
  const std::string hlc = TAVORO_TRY(row_string(*row, "h"));
  const std::string id = TAVORO_TRY(row_string(*row, "i"));
  return std::to_string(count) + "|" + hlc + "|" + id;
}

core::Result<std::vector<ExtTrigger>> build_trigger_index(BooksContext& books) {
  std::vector<ExtTrigger> index;
  const std::vector<InstalledExtension> installed = TAVORO_TRY(list_installed_extensions(books));
  for (const InstalledExtension& one : installed) {
    if (!one.enabled || one.uninstalled) continue;
    const std::set<std::string> paused = TAVORO_TRY(load_pause_state(books, one.ext_id));
    for (const ext::Workflow& workflow : one.manifest.workflows) {
      ExtTrigger row = trigger_of(workflow.trigger);
      row.paused = paused.contains(workflow.id);
      row.ext_id = one.ext_id;
      row.workflow_id = workflow.id;
      index.push_back(std::move(row));
    }
  }
  return index;
}

}  // namespace

core::Result<std::vector<ExtTrigger>> refresh_ext_trigger_index(BooksContext& books) {
  WorkflowSession& session = books.state<WorkflowSession>();
  const std::string mark = TAVORO_TRY(install_history_mark(books));
  if (session.trigger_index_source != mark) {
    session.trigger_index = TAVORO_TRY(build_trigger_index(books));
    session.trigger_index_source = mark;
  }
  return session.trigger_index;
}

}  // namespace tavoro::db
