// The workflow methods: the runs and notices kept on this device, pausing and
// resuming one workflow, starting a workflow with a manual trigger, and giving
// a held run its OK or trying a failed one again.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/workflows/workflows.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kNotInstalled = "This feature is not installed";
constexpr std::string_view kNoWorkflow = "That automatic task is not part of this extension.";
constexpr std::string_view kNotManual = "This automatic task can't be started by hand.";
constexpr std::string_view kPaused = "This automatic task is paused.";
constexpr std::string_view kRecordNeeded = "Choose the record this automatic task is for.";
constexpr std::string_view kWrongList = "This automatic task is not for records of that list.";
constexpr std::string_view kDidNotStart = "This automatic task's condition does not hold.";
constexpr std::int64_t kListedRows = 200;

core::Json text_or_null(const RowMap& row, std::string_view column) {
  const auto found = row.find(column);
  if (found == row.end() || !std::holds_alternative<std::string>(found->second)) return nullptr;
  return std::get<std::string>(found->second);
}

enum class ColumnForm { Text, OptionalText, Number, Flag, JsonText };

struct ReplyColumn {
  std::string_view member;
  std::string_view column;
  ColumnForm form = ColumnForm::Text;
};

core::Result<core::Json> column_value(const RowMap& row, const ReplyColumn& column) {
  switch (column.form) {
    case ColumnForm::Text: {
      std::string text = TAVORO_TRY(row_string(row, column.column));
      return core::Json(std::move(text));
    }
    case ColumnForm::OptionalText:
      return text_or_null(row, column.column);
    case ColumnForm::Number: {
      const std::int64_t number = TAVORO_TRY(row_int(row, column.column));
      return core::Json(number);
    }
    case ColumnForm::Flag: {
      const std::int64_t flag = TAVORO_TRY(row_int(row, column.column));
      return core::Json(flag == 1);
    }
    case ColumnForm::JsonText: {
      const std::string text = TAVORO_TRY(row_string(row, column.column));
      core::Json value = core::parse_json(text);
      if (value.is_discarded()) return std::unexpected(core::storage_error());
      return value;
    }
  }
  return std::unexpected(core::storage_error());
}

core::Result<core::Json> columns_reply(const RowMap& row, std::span<const ReplyColumn> columns) {
  core::Json reply = core::Json::object();
  for (const ReplyColumn& column : columns) {
    core::Json value = TAVORO_TRY(column_value(row, column));
    reply[std::string(column.member)] = std::move(value);
  }
  return reply;
}

constexpr ReplyColumn kRunColumns[] = {
    {"id", "id", ColumnForm::Text},
    {"extId", "ext_id", ColumnForm::Text},
    {"workflowId", "workflow_id", ColumnForm::Text},
    {"number", "number", ColumnForm::Number},
    {"rootId", "root_id", ColumnForm::Text},
    {"depth", "depth", ColumnForm::Number},
    {"trigger", "trigger_key", ColumnForm::Text},
    {"recordId", "record_id", ColumnForm::OptionalText},
    {"status", "status", ColumnForm::Text},
    {"failedStep", "failed_step", ColumnForm::OptionalText},
    {"todo", "todo", ColumnForm::Flag},
    {"startedAt", "started_at", ColumnForm::Text},
};

constexpr ReplyColumn kNoticeColumns[] = {
    {"id", "id", ColumnForm::Text},
    {"runId", "run_id", ColumnForm::Text},
    {"extId", "ext_id", ColumnForm::Text},
    {"workflowId", "workflow_id", ColumnForm::Text},
    {"recordId", "record_id", ColumnForm::OptionalText},
    {"to", "to_json", ColumnForm::JsonText},
    {"text", "text", ColumnForm::Text},
    {"createdAt", "created_at", ColumnForm::Text},
};

// The record a run is about as a person knows it: its list and what the list
// shows it by (the number, or the display field as the caller may see it).
// None for a run about no record, or one no longer kept.
core::Result<core::Json> record_about(BooksContext& books, const RowMap& row) {
  const core::Json record_id = text_or_null(row, "record_id");
  if (record_id.is_null()) return core::Json();
  const std::optional<XrRecordRow> kept =
      TAVORO_TRY(load_xr_record(books, record_id.get<std::string>()));
  if (!kept) return core::Json();
  const auto list = load_ext_list(books, kept->type);
  if (!list) return core::Json();
  const auto record = read_xr_type_access(books, kept->id);
  if (!record) return core::Json();
  const std::string& display = list->type.display;
  core::Json title = display == "number" ? core::Json(record->number.value_or(""))
                                         : record->fields.value(display, core::Json());
  return core::Json{{"type", kept->type}, {"title", std::move(title)}};
}

// A run as the caller sees it, with the acts they may take on it.
core::Result<core::Json> run_reply(BooksContext& books, const RowMap& row) {
  core::Json reply = TAVORO_TRY(columns_reply(row, kRunColumns));
  core::Json error = nullptr;
  if (const core::Json code = text_or_null(row, "error_code"); !code.is_null())
    error = {{"code", code}, {"message", text_or_null(row, "error_message")}};
  reply["error"] = std::move(error);
  RunOffer offer = TAVORO_TRY(run_offer(books, row));
  reply["acts"] = std::move(offer.acts);
  reply["heldMinor"] = offer.held_minor ? core::Json(*offer.held_minor) : core::Json();
  reply["record"] = TAVORO_TRY(record_about(books, row));
  return reply;
}

core::Result<core::Json> notice_reply(BooksContext&, const RowMap& row) {
  return columns_reply(row, kNoticeColumns);
}

// What the caller may read of the runs and notices: those about a record of
// a list they may view, and those about no record of an extension one of
// whose lists they may view. A list a person may not open shows nothing of
// its records here either. A run about a built-in document (an invoice a
// public operation made) is read as one about no record is, and, where its
// trigger is that operation, by a caller who holds the operation's grant:
// one who may make such a document may read what a task did about it. As
// JSON arrays for the query to filter by, so a page never walks the rows it
// hides.
struct ReadableRows {
  core::Json types = core::Json::array();
  core::Json ext_ids = core::Json::array();
  core::Json document_triggers = core::Json::array();  // "<ext id> <trigger key>"
};

bool holds_permission(const BooksContext& books, std::string_view permission) {
  if (permission.empty() || !books.session_actor) return true;
  return std::ranges::find(books.session_actor->permissions, permission) !=
         books.session_actor->permissions.end();
}

// The triggers of the extension's workflows that start runs about built-in
// documents, which the caller may read: after a public operation, for a
// member who may view one of the extension's lists (`any_list`) and make the
// document; on a built-in record, for a member who may read that record.
void add_document_triggers(const BooksContext& books, const InstalledExtension& one, bool any_list,
                           core::Json& readable) {
  const WorkflowServices* services = books.find_state<WorkflowServices>();
  for (const ext::Workflow& workflow : one.manifest.workflows) {
    const ext::Trigger& trigger = workflow.trigger;
    std::string key;
    if (trigger.after) {
      if (!any_list) continue;
      if (services != nullptr && services->call_facts != nullptr) {
        const auto facts = services->call_facts(*trigger.after, core::Json::object());
        if (!facts || !holds_permission(books, facts->permission)) continue;
      }
      key = *trigger.after;
    } else if (trigger.record && !trigger.record->starts_with("x.")) {
      // A run about a built-in record is read with the record's own read
      // grant, whatever the extension's lists allow; one whose read is
      // unknown is read by no member.
      const std::optional<std::string_view> read_op = ext::record_read_op(*trigger.record);
      if (books.session_actor) {
        if (!read_op || services == nullptr || services->call_facts == nullptr) continue;
        const auto facts = services->call_facts(*read_op, core::Json::object());
        if (!facts || !holds_permission(books, facts->permission)) continue;
      }
      key = *trigger.record;
    } else {
      continue;
    }
    readable.push_back(one.ext_id + " " + key);
  }
}

core::Result<ReadableRows> readable_rows(BooksContext& books, std::string_view method) {
  ReadableRows readable;
  const std::vector<InstalledExtension> installed = TAVORO_TRY(list_installed_extensions(books));
  for (const InstalledExtension& one : installed) {
    bool any_list = false;
    for (const ext::RecordType& type : one.manifest.records) {
      if (!ext_access_allowed(books, one, method, type.permissions.view)) continue;
      any_list = true;
      // A record's list is found by its type's name, which names its extension.
      if (ext_id_of_type(type.type) == one.ext_id) readable.types.push_back(type.type);
    }
    // The runs about built-in records follow those records' grants alone.
    add_document_triggers(books, one, any_list, readable.document_triggers);
    if (!any_list) continue;
    readable.ext_ids.push_back(one.ext_id);
  }
  return readable;
}

// How a list's rows are told apart and ordered: the table or view, what
// names a row's trigger, and the sort value and tie-breaker, newest first.
struct ListedRows {
  std::string_view table;
  std::string_view trigger_of_row;
  std::string_view sort;
  std::string_view tie;
};

constexpr ListedRows kRunRows{"ext_run_states", "trigger_key", "started_at", "seq"};
constexpr ListedRows kNoticeRows{"ext_notices",
                                 "(SELECT trigger_key FROM ext_runs WHERE ext_runs.id=run_id)",
                                 "created_at", "rowid"};

constexpr std::string_view kBadCursor = "Invalid list cursor";

// Where the page after `after`, the last row of the page before, starts: that
// row's sort value and tie-breaker, so a row written between two pages neither
// repeats a row nor loses one, as every list the project pages goes on.
using PageStart = std::optional<std::pair<SqlValue, SqlValue>>;

core::Result<PageStart> page_start(BooksContext& books, const ListedRows& listed,
                                   const core::Json& after) {
  const std::optional<std::string> id = TAVORO_TRY(read_checked_text_arg(after));
  if (!id) return PageStart();
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection,
                      "SELECT " + std::string(listed.sort) + " AS at," + std::string(listed.tie) +
                          " AS tie FROM " + std::string(listed.table) + " WHERE id=?",
                      {*id}));
  if (!row) return std::unexpected(core::invalid_input(kBadCursor));
  const auto at = row->find("at");
  const auto tie = row->find("tie");
  if (at == row->end() || tie == row->end()) return std::unexpected(core::storage_error());
  return PageStart({at->second, tie->second});
}

// Newest first, of one extension when an id is given, and only those the
// caller may read (all, for the device owner); after the row `after` names
// when one is given.
core::Result<core::Json> list_rows(BooksContext& books, std::string_view method,
                                   const ListedRows& listed, const core::Json& ext_argument,
                                   const core::Json& after,
                                   core::Result<core::Json> (*reply)(BooksContext&,
                                                                     const RowMap&)) {
  const std::optional<std::string> ext_id = TAVORO_TRY(read_checked_text_arg(ext_argument));
  const PageStart start = TAVORO_TRY(page_start(books, listed, after));
  std::optional<ReadableRows> readable;
  if (books.session_actor) readable = TAVORO_TRY(readable_rows(books, method));
  const std::string sort(listed.sort);
  const std::string tie(listed.tie);
  const std::string sql = "SELECT * FROM " + std::string(listed.table) +
                          " WHERE (?1 IS NULL OR ext_id=?1) AND (?2 IS NULL"
                          " OR (record_id IS NULL AND ext_id IN (SELECT value FROM json_each(?2)))"
                          " OR record_id IN (SELECT id FROM xr_records"
                          " WHERE type IN (SELECT value FROM json_each(?3)))"
                          " OR (record_id NOT IN (SELECT id FROM xr_records) AND ext_id||' '||" +
                          std::string(listed.trigger_of_row) +
                          " IN (SELECT value FROM json_each(?5))))"
                          " AND (?6 IS NULL OR (" +
                          sort + "," + tie + ")<(?6,?7)) ORDER BY " + sort + " DESC," + tie +
                          " DESC LIMIT ?4";
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection, sql,
      {sql_optional_text(ext_id), readable ? SqlValue(readable->ext_ids.dump()) : SqlValue{},
       readable ? SqlValue(readable->types.dump()) : SqlValue{}, kListedRows,
       readable ? SqlValue(readable->document_triggers.dump()) : SqlValue{},
       start ? start->first : SqlValue{}, start ? start->second : SqlValue{}}));
  core::Json out = core::Json::array();
  for (const RowMap& row : rows) {
    core::Json one = TAVORO_TRY(reply(books, row));
    out.push_back(std::move(one));
  }
  return out;
}

core::Result<core::Json> wf_runs_body(BooksContext& books, std::string_view,
                                      std::span<const core::Json> args) {
  return list_rows(books, "wfRuns", kRunRows, argument_at(args, 0), argument_at(args, 1),
                   run_reply);
}

core::Result<core::Json> wf_notices_body(BooksContext& books, std::string_view,
                                         std::span<const core::Json> args) {
  return list_rows(books, "wfNotices", kNoticeRows, argument_at(args, 0), argument_at(args, 1),
                   notice_reply);
}

struct NamedWorkflow {
  InstalledExtension installed;
  const ext::Workflow* workflow = nullptr;
};

core::Result<NamedWorkflow> load_named_workflow(BooksContext& books, std::string_view ext_id,
                                                std::string_view workflow_id) {
  std::optional<InstalledExtension> installed = TAVORO_TRY(load_ext_install(books, ext_id));
  if (!installed || installed->uninstalled) return std::unexpected(core::not_found(kNotInstalled));
  NamedWorkflow named{.installed = std::move(*installed), .workflow = nullptr};
  const auto& workflows = named.installed.manifest.workflows;
  const auto found = std::ranges::find(workflows, workflow_id, &ext::Workflow::id);
  if (found == workflows.end()) return std::unexpected(core::not_found(kNoWorkflow));
  named.workflow = &*found;
  return named;
}

core::Result<core::Json> wf_set_paused_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  const std::string ext_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::string workflow_id = TAVORO_TRY(parse_id_arg(argument_at(args, 1)));
  const bool paused = TAVORO_TRY(parse_command_input_bool(argument_at(args, 2)));
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    const NamedWorkflow named = TAVORO_TRY(load_named_workflow(inner, ext_id, workflow_id));
    const std::set<std::string> now_paused = TAVORO_TRY(load_pause_state(inner, ext_id));
    if (now_paused.contains(workflow_id) == paused) return {};
    return insert_ext_install_event(
        inner, InstallEvent{.ext_id = ext_id,
                            .version = named.installed.version,
                            .action = paused ? InstallAction::Paused : InstallAction::Resumed,
                            .decision_id = std::nullopt,
                            .detail = {{"workflow", workflow_id}},
                            .note = std::nullopt});
  }));
  return core::Json{{"extId", ext_id}, {"workflowId", workflow_id}, {"paused", paused}};
}

core::Result<core::Json> started_run_reply(BooksContext& books, std::string_view run_id) {
  const auto row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT * FROM ext_run_states WHERE id=?", {std::string(run_id)}));
  if (!row) return std::unexpected(core::storage_error());
  return run_reply(books, *row);
}

// The record a manual start is about, as `$record` reads it.
core::Result<core::Json> manual_record(BooksContext& books, const ext::ManualTrigger& manual,
                                       const std::optional<std::string>& record_id) {
  if (!manual.record) return core::Json::object();
  if (!record_id) return std::unexpected(core::invalid_input(kRecordNeeded));
  const XrRecordRow row = TAVORO_TRY(get_xr_record(books, *record_id));
  if (row.type != *manual.record) return std::unexpected(core::invalid_input(kWrongList));
  const XrRecord record = TAVORO_TRY(read_xr_type_access(books, *record_id));
  core::Json reply = TAVORO_TRY(xr_record_reply(record));
  const core::Json fields = reply.value("fields", core::Json::object());
  for (const auto& [key, value] : fields.items()) {
    if (!reply.contains(key)) reply[key] = value;
  }
  return reply;
}

core::Result<core::Json> wf_start_run_body(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  const std::string ext_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::string workflow_id = TAVORO_TRY(parse_id_arg(argument_at(args, 1)));
  const std::optional<std::string> record_id =
      TAVORO_TRY(read_checked_text_arg(argument_at(args, 2)));
  std::optional<std::string> run_id;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    const NamedWorkflow named = TAVORO_TRY(load_named_workflow(inner, ext_id, workflow_id));
    TAVORO_TRY(require_ext_on(inner, ext_id));
    const std::optional<ext::ManualTrigger>& manual = named.workflow->trigger.manual;
    if (ext::trigger_kind(named.workflow->trigger) != ext::TriggerKind::Manual || !manual)
      return std::unexpected(core::invalid_input(kNotManual));
    const std::set<std::string> paused = TAVORO_TRY(load_pause_state(inner, ext_id));
    if (paused.contains(workflow_id))
      return std::unexpected(ext_refusal(ExtRefusalCode::RunPaused, kPaused));
    const core::Json record = TAVORO_TRY(manual_record(inner, *manual, record_id));
    const RunStart start{.installed = &named.installed,
                         .workflow = named.workflow,
                         .trigger_key = "manual",
                         .record_id = record_id,
                         .record = record,
                         .started_by_hand = true,
                         .acts_for_caller = true};
    TAVORO_TRY(check_run_caller(inner, start, RunAct::Start));
    run_id = TAVORO_TRY(start_workflow_run(inner, start));
    if (!run_id) return std::unexpected(core::invalid_input(kDidNotStart));
    return {};
  }));
  return started_run_reply(books, *run_id);
}

// A held run given its OK, or a failed one tried again: its steps run inside
// this write, and the reply is the run as it then stands.
core::Result<core::Json> resume_body(BooksContext& books, std::span<const core::Json> args,
                                     RunResume resume) {
  const std::string run_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  TAVORO_TRY(write_transaction(
      books, [&](BooksContext& inner) { return resume_workflow_run(inner, run_id, resume); }));
  return started_run_reply(books, run_id);
}

core::Result<core::Json> wf_approve_run_body(BooksContext& books, std::string_view,
                                             std::span<const core::Json> args) {
  return resume_body(books, args, RunResume::Approve);
}

core::Result<core::Json> wf_retry_run_body(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  return resume_body(books, args, RunResume::Retry);
}

constexpr MethodBinding kWorkflowBindings[] = {
    {"wfRuns", wf_runs_body},
    {"wfNotices", wf_notices_body},
    {"wfSetPaused", wf_set_paused_body},
    {"wfStartRun", wf_start_run_body},
    {"wfApproveRun", wf_approve_run_body},
    {"wfRetryRun", wf_retry_run_body},
};

constexpr BindingTable kWorkflowTables[] = {kWorkflowBindings};

}  // namespace

std::span<const BindingTable> workflows_bindings() {
  return kWorkflowTables;
}

}  // namespace tavoro::db
