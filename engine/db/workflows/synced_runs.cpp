// What this device takes of another device's workflow-run rows: only what the
// runtime writes. A run starts with its "running" event in the write that keeps
// it, and a person's OK takes a held run to "running" again; the outcome of
// either (done or failed, or at the start held or skipped by a budget) follows
// that "running" in the same write, as does each notice its steps post. A
// retry takes a failed run straight to its outcome, or back to "held" while
// its OK is still owed.
//
// A write's events come from one device in stamp order, so the writer's last
// event of the run before another is the latest of its own node below it.
// Events of other devices below it may be ones the writer never saw (two
// devices give one run its OK apart), so what a person's act starts from is
// asked only to be among the run's events below it.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/hlc.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/workflows/workflows.hpp"

namespace tavoro::db {
namespace {

using Columns = std::span<const std::pair<std::string, SqlValue>>;

const std::string* text_column(Columns columns, std::string_view name) {
  for (const auto& [column, value] : columns) {
    if (column == name) return std::get_if<std::string>(&value);
  }
  return nullptr;
}

std::optional<std::string> optional_text(Columns columns, std::string_view name) {
  const std::string* text = text_column(columns, name);
  return text == nullptr ? std::nullopt : std::optional<std::string>(*text);
}

std::int64_t number_column(Columns columns, std::string_view name) {
  for (const auto& [column, value] : columns) {
    if (column != name) continue;
    if (const auto* number = std::get_if<std::int64_t>(&value)) return *number;
  }
  return 0;
}

std::optional<std::string> refused(std::string_view reason) {
  return std::optional<std::string>(reason);
}

// One event of the run as this device holds it.
struct HeldEvent {
  std::string status;
  std::optional<std::string> approved_by;
  std::string node;
};

std::string node_of(std::string_view stamp) {
  const std::optional<core::SyncClock> clock = core::parse_hlc(stamp);
  return clock ? clock->node : std::string();
}

// The run's events this device holds below the stamp and id, in their order.
core::Result<std::vector<HeldEvent>> events_below(BooksContext& books, const std::string& run_id,
                                                  const std::string& hlc, const std::string& id) {
  const std::vector<RowMap> rows = TAVORO_TRY(
      query_all_rows(books.connection,
                     "SELECT status,approved_by,hlc FROM ext_run_events WHERE run_id=? AND "
                     "(hlc<? OR (hlc=? AND id<?)) ORDER BY hlc,id",
                     {run_id, hlc, hlc, id}));
  std::vector<HeldEvent> events;
  for (const RowMap& row : rows) {
    HeldEvent event;
    event.status = TAVORO_TRY(row_string(row, "status"));
    const auto approved = row.find("approved_by");
    if (approved != row.end() && std::holds_alternative<std::string>(approved->second))
      event.approved_by = std::get<std::string>(approved->second);
    const std::string stamp = TAVORO_TRY(row_string(row, "hlc"));
    event.node = node_of(stamp);
    events.push_back(std::move(event));
  }
  return events;
}

// The writer's own last event of the run before the one it sends.
const HeldEvent* writers_last(const std::vector<HeldEvent>& below, std::string_view node) {
  for (auto event = below.rbegin(); event != below.rend(); ++event) {
    if (event->node == node) return &*event;
  }
  return nullptr;
}

bool any_with(const std::vector<HeldEvent>& below, std::string_view status) {
  return std::ranges::find(below, status, &HeldEvent::status) != below.end();
}

core::Result<std::optional<RowMap>> run_of(BooksContext& books, const std::string* run_id) {
  if (run_id == nullptr) return std::optional<RowMap>();
  return query_first_row(books.connection, "SELECT ext_id,workflow_id FROM ext_runs WHERE id=?",
                         {*run_id});
}

// A person's act, the first event of its write: the run waited for it. An OK
// of a held run runs it again; a retry of a failed one waits again for an OK
// still owed, or ends as its steps end, keeping the OK it had.
std::optional<std::string> check_act(const std::vector<HeldEvent>& below, const HeldEvent& event) {
  if (event.status == "running") {
    if (below.empty()) {
      if (event.approved_by) return refused("a run starts without an OK");
      return std::nullopt;
    }
    if (!event.approved_by || event.approved_by->empty() || !any_with(below, "held"))
      return refused("a run runs again only on an OK of a held run");
    return std::nullopt;
  }
  const bool retried = event.status == "held" || event.status == "done" || event.status == "failed";
  if (!retried || !any_with(below, "failed"))
    return refused("a run's outcome follows its running step or a retry of a failed run");
  const bool carried =
      !event.approved_by || std::ranges::any_of(below, [&](const HeldEvent& earlier) {
        return earlier.approved_by == event.approved_by;
      });
  if (!carried) return refused("a retry names an OK the run never had");
  if (event.status == "held" && event.approved_by)
    return refused("a run given its OK does not wait for it again");
  return std::nullopt;
}

core::Result<std::optional<std::string>> check_run_event(BooksContext& books, std::string_view id,
                                                         Columns columns) {
  const std::optional<RowMap> run = TAVORO_TRY(run_of(books, text_column(columns, "run_id")));
  if (!run) return refused("an event of a run these books do not hold");
  const std::string* status = text_column(columns, "status");
  const std::string* hlc = text_column(columns, "hlc");
  if (status == nullptr || hlc == nullptr) return refused("an unreadable run event");
  const HeldEvent event{*status, optional_text(columns, "approved_by"), node_of(*hlc)};
  const std::int64_t value = number_column(columns, "value_minor");
  if (event.status != "done" && value != 0) return refused("only a finished run moved money");
  const std::vector<HeldEvent> below =
      TAVORO_TRY(events_below(books, *text_column(columns, "run_id"), *hlc, std::string(id)));
  const HeldEvent* last = writers_last(below, event.node);
  if (last == nullptr || last->status != "running") return check_act(below, event);
  // The outcome of the step its writer ran, carrying who gave the OK.
  if (event.status == "running") return refused("a run runs once per write");
  if (event.approved_by != last->approved_by) return refused("an outcome names another OK");
  const bool at_start = below.size() == 1;
  if ((event.status == "held" || event.status == "skipped") && !at_start)
    return refused("a run waits or is skipped only as it starts");
  return std::optional<std::string>();
}

// A notice is posted by a step of its run, under the run's extension and
// workflow: after the run's running event and before its outcome, or in a
// retry of the failed run.
core::Result<std::optional<std::string>> check_run_notice(BooksContext& books, std::string_view id,
                                                          Columns columns) {
  const std::optional<RowMap> run = TAVORO_TRY(run_of(books, text_column(columns, "run_id")));
  if (!run) return refused("a notice of a run these books do not hold");
  const std::string ext_id = TAVORO_TRY(row_string(*run, "ext_id"));
  const std::string workflow_id = TAVORO_TRY(row_string(*run, "workflow_id"));
  const std::string* hlc = text_column(columns, "hlc");
  if (hlc == nullptr || text_column(columns, "ext_id") == nullptr ||
      *text_column(columns, "ext_id") != ext_id || text_column(columns, "workflow_id") == nullptr ||
      *text_column(columns, "workflow_id") != workflow_id)
    return refused("a notice names another workflow than its run");
  const std::vector<HeldEvent> below =
      TAVORO_TRY(events_below(books, *text_column(columns, "run_id"), *hlc, std::string(id)));
  const HeldEvent* last = writers_last(below, node_of(*hlc));
  const bool running = last != nullptr && last->status == "running";
  if (!running && !any_with(below, "failed"))
    return refused("a notice is posted only by a step of its run");
  return std::optional<std::string>();
}

// A run's start: of an extension installed here, with the workflow its
// manifest names, about a record these books hold where it names one.
core::Result<std::optional<std::string>> check_run_start(BooksContext& books, Columns columns) {
  const std::string* ext_id = text_column(columns, "ext_id");
  const std::string* workflow_id = text_column(columns, "workflow_id");
  if (ext_id == nullptr || workflow_id == nullptr) return refused("an unreadable run");
  const std::optional<InstalledExtension> installed = TAVORO_TRY(load_ext_install(books, *ext_id));
  if (!installed || installed->uninstalled) return refused("a run of an extension not installed");
  const auto& workflows = installed->manifest.workflows;
  if (std::ranges::find(workflows, *workflow_id, &ext::Workflow::id) == workflows.end())
    return refused("a run of a workflow its extension does not hold");
  if (const std::string* record_id = text_column(columns, "record_id")) {
    const std::optional<XrRecordRow> record = TAVORO_TRY(load_xr_record(books, *record_id));
    if (!record) return refused("a run about a record these books do not hold");
  }
  return std::optional<std::string>();
}

}  // namespace

core::Result<std::optional<std::string>> check_synced_run_row(BooksContext& books,
                                                              std::string_view table,
                                                              std::string_view id,
                                                              Columns columns) {
  if (table == "ext_runs") return check_run_start(books, columns);
  if (table == "ext_run_events") return check_run_event(books, id, columns);
  if (table == "ext_notices") return check_run_notice(books, id, columns);
  return std::optional<std::string>();
}

}  // namespace tavoro::db
