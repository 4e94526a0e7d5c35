// What this device takes of another device's workflow-run rows: only what the
// runtime writes. A run starts with its "running" event in the write that keeps
// it, and a person's OK takes a held run to "running" again; the outcome of
// either (done or failed, or at the start held or skipped by a budget) follows
// that "running" in the same write, as does each notice its steps post. A
// retry takes a failed run straight to its outcome, or back to "held" while
// its OK is still owed. A done event carries the money the run's steps post
// from its record as the book holds it, and nothing else moves money.
//
// The run's standing events are replayed in their order, the new one among
// them, and every one must follow from those before it: an event is judged by
// where it stands, whatever a peer sends around it, and one that would leave
// an event above it without its cause is refused too. A write's events come
// from one device in stamp order, so the writer's own events below one are
// ones it saw, and what it acted on stands at or after the latest of them.
// Events of other devices it may never have seen (two devices give one run its
// OK apart), so what a person's act starts from is asked only to be among
// those; a run that ended stays ended for the book (ext_run_states).
#include <algorithm>
#include <nlohmann/json.hpp>
#include <tuple>

#include "core/actor.hpp"
#include "core/hlc.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/sync_state.hpp"
#include "db/workflows/run_internals.hpp"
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

// One standing event of the run.
struct HeldEvent {
  std::string id;
  std::string hlc;
  std::string status;
  std::optional<std::string> approved_by;
  std::int64_t value_minor = 0;
  std::string node;
};

std::string node_of(std::string_view stamp) {
  const std::optional<core::SyncClock> clock = core::parse_hlc(stamp);
  return clock ? clock->node : std::string();
}

bool before(const HeldEvent& left, const HeldEvent& right) {
  return std::tie(left.hlc, left.id) < std::tie(right.hlc, right.id);
}

// The run's events this device holds, but those of a write whose claim lost,
// in their order.
core::Result<std::vector<HeldEvent>> standing_events(BooksContext& books,
                                                     const std::string& run_id) {
  const std::vector<RowMap> rows = TAVORO_TRY(
      query_all_rows(books.connection,
                     "SELECT e.id,e.status,e.approved_by,e.value_minor,e.hlc FROM ext_run_events e "
                     "LEFT JOIN doc_claims c ON c.id=e.claim_id WHERE e.run_id=? AND "
                     "COALESCE(c.standing,'won')<>'lost' ORDER BY e.hlc,e.id",
                     {run_id}));
  std::vector<HeldEvent> events;
  for (const RowMap& row : rows) {
    HeldEvent event;
    event.id = TAVORO_TRY(row_string(row, "id"));
    event.status = TAVORO_TRY(row_string(row, "status"));
    const auto approved = row.find("approved_by");
    if (approved != row.end() && std::holds_alternative<std::string>(approved->second))
      event.approved_by = std::get<std::string>(approved->second);
    event.value_minor = TAVORO_TRY(row_int(row, "value_minor"));
    event.hlc = TAVORO_TRY(row_string(row, "hlc"));
    event.node = node_of(event.hlc);
    events.push_back(std::move(event));
  }
  return events;
}

// What the run's transitions hang on: when it was kept, and what its steps
// need and post as this device reads them now.
struct RunFacts {
  std::string created_hlc;
  KeptRunFacts kept;
};

bool ended(std::string_view status) {
  return status == "done" || status == "skipped";
}

// Why the event at `at` is none the runtime writes where it stands, given
// which of those before it stand as the runtime's own; none when it is.
std::optional<std::string_view> judge(const std::vector<HeldEvent>& events,
                                      const std::vector<bool>& valid, std::size_t at,
                                      const RunFacts& facts) {
  const HeldEvent& event = events[at];
  if (event.hlc <= facts.created_hlc) return "an event stamped before its run was kept";
  if (event.status != "done" && event.value_minor != 0) return "only a finished run moved money";
  if (event.status == "done" && facts.kept.money && event.value_minor != *facts.kept.money)
    return "a finished run names other money than its steps post from its record";
  std::optional<std::size_t> own_last;
  bool own_end = false;
  bool any_below = false;
  for (std::size_t index = 0; index < at; ++index) {
    if (!valid[index]) continue;
    any_below = true;
    if (events[index].node != event.node) continue;
    own_last = index;
    own_end = own_end || ended(events[index].status);
  }
  if (own_last && events[*own_last].status == "running") {
    // The outcome of the step its writer ran, carrying who gave the OK.
    const HeldEvent& running = events[*own_last];
    if (event.status == "running") return "a run runs once per write";
    if (event.approved_by != running.approved_by) return "an outcome names another OK";
    const bool at_start = !running.approved_by;
    if ((event.status == "held" || event.status == "skipped") && !at_start)
      return "a run waits or is skipped only as it starts";
    if (event.status == "held" && !facts.kept.holds)
      return "a run waits for an OK only where its steps need one";
    if (event.status != "held" && event.status != "skipped" && at_start && facts.kept.holds)
      return "a run whose steps need an OK ran without one";
    return std::nullopt;
  }
  // A person's act, the first event of its write, on a state its writer saw.
  if (event.status == "running" && !event.approved_by) {
    if (any_below) return "a run starts once, before its other events";
    return std::nullopt;
  }
  if (own_end) return "an act on a run its writer saw end";
  const auto from_state = [&](auto&& accepts) {
    for (std::size_t index = own_last.value_or(0); index < at; ++index) {
      if (valid[index] && accepts(events[index])) return true;
    }
    return false;
  };
  if (event.status == "running") {
    if (event.approved_by->empty() ||
        !from_state([](const HeldEvent& held) { return held.status == "held"; }))
      return "a run runs again only on an OK of a held run";
    return std::nullopt;
  }
  if (event.status == "skipped") return "a run is skipped only as it starts";
  const bool retried = from_state([&](const HeldEvent& failed) {
    return failed.status == "failed" && failed.approved_by == event.approved_by;
  });
  if (!retried) return "a run's outcome follows its running step or a retry of a failed run";
  if (event.status == "held" && (event.approved_by || !facts.kept.holds))
    return "a retry waits for an OK only while the run never had one";
  if (event.status != "held" && facts.kept.holds && !event.approved_by)
    return "a run whose steps need an OK ran without one";
  return std::nullopt;
}

// Which of the events stand as the runtime's own, replayed in order.
std::vector<bool> replay(const std::vector<HeldEvent>& events, const RunFacts& facts,
                         std::vector<std::optional<std::string_view>>* reasons = nullptr) {
  std::vector<bool> valid(events.size(), false);
  for (std::size_t at = 0; at < events.size(); ++at) {
    const std::optional<std::string_view> reason = judge(events, valid, at, facts);
    valid[at] = !reason;
    if (reasons != nullptr) reasons->push_back(reason);
  }
  return valid;
}

core::Result<std::optional<RunFacts>> run_facts(BooksContext& books, const std::string& run_id) {
  const std::optional<RowMap> run = TAVORO_TRY(
      query_first_row(books.connection, "SELECT created_hlc FROM ext_runs WHERE id=?", {run_id}));
  if (!run) return std::optional<RunFacts>();
  const auto kept = kept_run_facts(books, run_id);
  if (!kept || !*kept) return std::optional<RunFacts>();
  std::string created = TAVORO_TRY(row_string(*run, "created_hlc"));
  return RunFacts{.created_hlc = std::move(created), .kept = **kept};
}

// The run's events with the new one among them, and where it stands.
struct Placed {
  std::vector<HeldEvent> events;
  std::size_t at = 0;
};

Placed place(std::vector<HeldEvent> events, HeldEvent event) {
  const auto where = std::ranges::upper_bound(events, event, before);
  const auto at = static_cast<std::size_t>(where - events.begin());
  events.insert(where, std::move(event));
  return Placed{std::move(events), at};
}

// A done run's money was posted in the write that ended it, under that write's
// claim: an entry of the claim stands here, or waits aside for this outcome
// (the entry travels before the event that names it; the claim's own row,
// made as the write commits, after it), and no other run's end names it.
core::Result<std::optional<std::string>> check_posting(BooksContext& books,
                                                       const std::optional<std::string>& claim) {
  if (!claim) return refused("a finished run names money no write of it posted");
  const std::int64_t entries = TAVORO_TRY(query_count(
      books.connection,
      "SELECT (SELECT COUNT(*) FROM entries WHERE claim_id=?1 AND source<>'conflict') + (SELECT "
      "COUNT(*) FROM ext_quarantine WHERE table_name='entries' AND reason=?2 AND "
      "json_extract(change_json,CASE json_type(change_json) WHEN 'array' THEN '$[0].cols.claim_id' "
      "ELSE '$.cols.claim_id' END)=?1) AS n",
      {*claim, std::string(kTaskPostingWaits)}));
  if (entries == 0) return refused("a finished run names money no write of it posted");
  const std::int64_t ends = TAVORO_TRY(query_count(
      books.connection,
      "SELECT COUNT(*) AS n FROM ext_run_events WHERE claim_id=? AND status='done'", {*claim}));
  if (ends > 0) return refused("a finished run names money another run's end posted");
  return std::optional<std::string>();
}

// Who gave an OK is the device owner or a member of the space's list this
// device last read.
core::Result<bool> known_member(BooksContext& books, std::string_view id) {
  if (id == core::kDeviceOwnerId) return true;
  const std::optional<std::string> stored = TAVORO_TRY(get_meta_value(books, kSyncMembersKey));
  const core::Json members = core::parse_json(stored.value_or("[]"));
  if (!members.is_array()) return std::unexpected(core::storage_error());
  return std::ranges::any_of(members, [id](const core::Json& member) {
    return member.is_object() && member.value("id", core::Json()) == id;
  });
}

core::Result<std::optional<std::string>> check_run_event(BooksContext& books, std::string_view id,
                                                         Columns columns) {
  const std::string* run_id = text_column(columns, "run_id");
  const std::string* status = text_column(columns, "status");
  const std::string* hlc = text_column(columns, "hlc");
  if (run_id == nullptr || status == nullptr || hlc == nullptr)
    return refused("an unreadable run event");
  const std::optional<RunFacts> facts = TAVORO_TRY(run_facts(books, *run_id));
  if (!facts) return refused("an event of a run these books do not hold");
  const std::vector<HeldEvent> held = TAVORO_TRY(standing_events(books, *run_id));
  const std::vector<bool> held_valid = replay(held, *facts);
  HeldEvent event{.id = std::string(id),
                  .hlc = *hlc,
                  .status = *status,
                  .approved_by = optional_text(columns, "approved_by"),
                  .value_minor = number_column(columns, "value_minor"),
                  .node = node_of(*hlc)};
  if (event.approved_by) {
    const bool known = TAVORO_TRY(known_member(books, *event.approved_by));
    if (!known) return refused("an OK by someone this device does not know as a member");
  }
  if (event.status == "done" && event.value_minor > 0) {
    const std::optional<std::string> reason =
        TAVORO_TRY(check_posting(books, optional_text(columns, "claim_id")));
    if (reason) return reason;
  }
  const Placed placed = place(held, std::move(event));
  std::vector<std::optional<std::string_view>> reasons;
  const std::vector<bool> valid = replay(placed.events, *facts, &reasons);
  if (reasons[placed.at]) return refused(*reasons[placed.at]);
  for (std::size_t index = 0; index < held.size(); ++index) {
    const std::size_t now = index < placed.at ? index : index + 1;
    if (held_valid[index] && !valid[now])
      return refused("an event that takes the cause from one the run holds above it");
  }
  return std::optional<std::string>();
}

// A step's words of a notice: `{{...}}` stands for what the record fills in.
bool fits_template(std::string_view text, std::string_view words) {
  const std::size_t open = words.find("{{");
  const std::size_t close = open == std::string_view::npos ? open : words.find("}}", open);
  if (close == std::string_view::npos) return text == words;
  if (!text.starts_with(words.substr(0, open))) return false;
  text.remove_prefix(open);
  const std::string_view rest = words.substr(close + 2);
  for (std::size_t taken = 0; taken <= text.size(); ++taken) {
    if (fits_template(text.substr(taken), rest)) return true;
  }
  return false;
}

// Whether one of the steps posts a notice with these words.
bool posts_notice(const std::vector<ext::Step>& steps, std::string_view text) {
  for (const ext::Step& step : steps) {
    if (step.branch && (posts_notice(step.branch->then_steps, text) ||
                        posts_notice(step.branch->else_steps, text)))
      return true;
    if (step.notify && fits_template(text, step.notify->text)) return true;
    // A call of the notice op posts the words its arguments work out.
    if (step.call && *step.call == "notify.inApp@1") return true;
  }
  return false;
}

// A notice is posted by a step of its run, under the run's extension and
// workflow, in words one of its steps posts: within a write that ran the
// run's steps, after its running event or in a retry that runs them.
core::Result<std::optional<std::string>> check_run_notice(BooksContext& books, std::string_view id,
                                                          Columns columns) {
  const std::string* run_id = text_column(columns, "run_id");
  const std::string* hlc = text_column(columns, "hlc");
  const std::string* text = text_column(columns, "text");
  if (run_id == nullptr || hlc == nullptr || text == nullptr)
    return refused("an unreadable notice");
  const std::optional<RowMap> run = TAVORO_TRY(query_first_row(
      books.connection, "SELECT ext_id,workflow_id FROM ext_runs WHERE id=?", {*run_id}));
  if (!run) return refused("a notice of a run these books do not hold");
  const std::string ext_id = TAVORO_TRY(row_string(*run, "ext_id"));
  const std::string workflow_id = TAVORO_TRY(row_string(*run, "workflow_id"));
  if (text_column(columns, "ext_id") == nullptr || *text_column(columns, "ext_id") != ext_id ||
      text_column(columns, "workflow_id") == nullptr ||
      *text_column(columns, "workflow_id") != workflow_id)
    return refused("a notice names another workflow than its run");
  const std::optional<InstalledExtension> installed = TAVORO_TRY(load_ext_install(books, ext_id));
  if (!installed) return refused("a notice of a run these books do not hold");
  const auto& workflows = installed->manifest.workflows;
  const auto workflow = std::ranges::find(workflows, workflow_id, &ext::Workflow::id);
  if (workflow == workflows.end() || !posts_notice(workflow->steps, *text))
    return refused("a notice in words no step of its workflow posts");
  const std::optional<RunFacts> facts = TAVORO_TRY(run_facts(books, *run_id));
  if (!facts) return refused("a notice of a run these books do not hold");
  const std::vector<HeldEvent> held = TAVORO_TRY(standing_events(books, *run_id));
  const std::vector<bool> valid = replay(held, *facts);
  // Where the notice stands among them, as an event of its writer would.
  HeldEvent mark;
  mark.id = std::string(id);
  mark.hlc = *hlc;
  mark.node = node_of(*hlc);
  const auto at =
      static_cast<std::size_t>(std::ranges::upper_bound(held, mark, before) - held.begin());
  std::optional<std::size_t> own_last;
  for (std::size_t index = 0; index < at; ++index) {
    if (valid[index] && held[index].node == mark.node) own_last = index;
  }
  if (own_last && held[*own_last].status == "running") return std::optional<std::string>();
  if (own_last && ended(held[*own_last].status))
    return refused("a notice is posted only by a step of its run");
  for (std::size_t index = own_last.value_or(0); index < at; ++index) {
    const HeldEvent& failed = held[index];
    if (!valid[index] || failed.status != "failed") continue;
    if (facts->kept.holds && !failed.approved_by) continue;
    return std::optional<std::string>();
  }
  return refused("a notice is posted only by a step of its run");
}

// Whether this device holds the record as the run's writer held it when the
// run began: every stamp the record carries here (its columns and its
// transitions) is the writer's own and no later than the run. A stamp of
// another device, or a later one, means the writer may have read something
// else, and the copy cannot be judged.
core::Result<bool> holds_record_as_run_began(BooksContext& books, const std::string& record_id,
                                             std::string_view run_stamp) {
  const std::string writer = node_of(run_stamp);
  if (writer.empty()) return false;
  const std::vector<RowMap> stamps = TAVORO_TRY(
      query_all_rows(books.connection,
                     "SELECT hlc FROM sync_clock WHERE tbl='xr_records' AND pk=json_array(?1) "
                     "UNION ALL SELECT hlc FROM xr_transitions WHERE record_id=?1",
                     {record_id}));
  if (stamps.empty()) return false;
  for (const RowMap& row : stamps) {
    const std::optional<std::string> stamp = TAVORO_TRY(row_text(row, "hlc"));
    if (!stamp || node_of(*stamp) != writer || *stamp > run_stamp) return false;
  }
  return true;
}

// What a record's writer wrote of it, as a run's copy shows it: its fields
// (also read at the top, as steps read them), its dimensions and its maker.
// What the book works out from its history (state, number) is rebuilt after
// a set goes in, so it is not read while the set is applied.
core::Json written_part(const core::Json& record) {
  if (!record.is_object()) return record;
  core::Json part = core::Json::object();
  for (const std::string_view key : {"id", "type", "fields", "dims", "createdById"}) {
    const auto found = record.find(key);
    part[key] = found == record.end() ? core::Json() : *found;
  }
  const auto fields = record.find("fields");
  if (fields == record.end() || !fields->is_object()) return part;
  core::Json top = core::Json::object();
  for (const auto& [key, value] : fields->items()) {
    (void)value;
    const auto found = record.find(key);
    top[key] = found == record.end() ? core::Json() : *found;
  }
  part["top"] = std::move(top);
  return part;
}

// A run's start: of an extension installed here, with the workflow its
// manifest names, about a record these books hold where it names one. A run
// of a record's event is about a record of the list its trigger names, and a
// record's creation starts the workflow once; a run started by hand about no
// record keeps none. The copy of the record a run keeps is never what its
// steps read where the book holds the record (read_kept_run), yet it is what
// the run shows: where this device holds the record as the writer held it
// when the run began, the copy must be that record. Where it cannot tell, a
// second copy that differs meets the first as a conflict (check_run_change).
core::Result<std::optional<std::string>> check_run_start(BooksContext& books, Columns columns) {
  const std::string* ext_id = text_column(columns, "ext_id");
  const std::string* workflow_id = text_column(columns, "workflow_id");
  const std::string* record_text = text_column(columns, "record_json");
  if (ext_id == nullptr || workflow_id == nullptr || record_text == nullptr)
    return refused("an unreadable run");
  const std::optional<InstalledExtension> installed = TAVORO_TRY(load_ext_install(books, *ext_id));
  if (!installed || installed->uninstalled) return refused("a run of an extension not installed");
  const auto& workflows = installed->manifest.workflows;
  const auto workflow = std::ranges::find(workflows, *workflow_id, &ext::Workflow::id);
  if (workflow == workflows.end())
    return refused("a run of a workflow its extension does not hold");
  const core::Json kept = core::parse_json(*record_text);
  if (kept.is_discarded()) return refused("an unreadable run");
  const std::string* record_id = text_column(columns, "record_id");
  std::optional<XrRecordRow> record;
  if (record_id != nullptr) {
    record = TAVORO_TRY(load_xr_record(books, *record_id));
    if (!record) return refused("a run about a record these books do not hold");
  }
  const ext::Trigger& trigger = workflow->trigger;
  const std::optional<ext::TriggerKind> kind = ext::trigger_kind(trigger);
  // A built-in document's creation is watched through its operation's event,
  // about a document that is no list's record.
  const bool of_record_event =
      trigger.record && trigger.record->starts_with("x.") &&
      (kind == ext::TriggerKind::RecordCreated || kind == ext::TriggerKind::RecordUpdated ||
       kind == ext::TriggerKind::RecordTransitioned);
  if (kind == ext::TriggerKind::Manual && trigger.manual && !trigger.manual->record &&
      (record_id != nullptr || kept != core::Json::object()))
    return refused("a run started by hand about no record keeps a record");
  if (record) {
    const std::string* stamp = text_column(columns, "created_hlc");
    if (stamp == nullptr) return refused("an unreadable run");
    const bool judged = TAVORO_TRY(holds_record_as_run_began(books, record->id, *stamp));
    if (judged) {
      const core::Json held = TAVORO_TRY(record_for_run(books, record->id));
      if (written_part(kept) != written_part(held))
        return refused("a run keeping another copy of its record than it read");
    }
  }
  if (!of_record_event) return std::optional<std::string>();
  if (!record || record->type != trigger.record.value_or(""))
    return refused("a run of a record's workflow about no record of its list");
  if (kind == ext::TriggerKind::RecordCreated) {
    const std::int64_t runs = TAVORO_TRY(query_count(
        books.connection,
        "SELECT COUNT(*) AS n FROM ext_runs WHERE ext_id=? AND workflow_id=? AND record_id=?",
        {*ext_id, *workflow_id, record->id}));
    if (runs > 0) return refused("a record's creation starts its workflow once");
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
