// The install history: manifest versions stored once and install events
// appended, the current install state replayed from the events after each one,
// so that two devices holding the same events hold the same state.
#include <nlohmann/json.hpp>

#include "core/json_text.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/capture.hpp"
#include "db/ext/ext.hpp"
#include "ext/manifest_hash.hpp"

namespace tavoro::db {
namespace {

// Indexed by the numeric value of InstallAction, so the names must stay in the order of its
// enumerators and a new action needs its name here. The words are stored in the action column and
// compared as text during replay, so renaming one would leave events already written unrecognised.
constexpr std::string_view kInstallActionNames[] = {
    "installed", "upgraded", "enabled", "disabled", "uninstalled", "paused", "resumed"};

std::string_view install_action_name(InstallAction action) {
  return kInstallActionNames[static_cast<std::size_t>(action)];
}

// Without a session actor the column gets a default SqlValue, so an event can be recorded with no
// member behind it.
SqlValue acting_member_id(const BooksContext& ctx) {
  return ctx.session_actor ? SqlValue(ctx.session_actor->id) : SqlValue();
}

SqlValue acting_member_name(const BooksContext& ctx) {
  return ctx.session_actor ? SqlValue(ctx.session_actor->name) : SqlValue();
}

// The defaults are the state right after an install: switched off, with no activated hash and no
// roles.
struct ReplayedInstall {
  std::string version;
  core::Json roles = core::Json::object();
  bool enabled = false;
  std::optional<std::string> activated_hash;
  bool uninstalled = false;
};

// Applies one event to the state left by those before it; an empty state means not installed.
// Paused and resumed events match no branch and change nothing here, as load_pause_state reads
// them separately.
void replay_install_event(std::optional<ReplayedInstall>& state, std::string_view version,
                          std::string_view action, const core::Json& detail) {
  const auto member = [&detail](const char* key) -> const core::Json* {
    const auto found = detail.find(key);
    return found == detail.end() ? nullptr : &*found;
  };
  if (action == "installed") {
    // Starts from a fresh state, so installing again after an uninstall drops the old roles and
    // hash and clears the uninstalled mark.
    state.emplace();
    state->version = std::string(version);
    if (const core::Json* roles = member("roles"); roles && roles->is_object())
      state->roles = *roles;
    return;
  }
  // Events that sort before the first install have nothing to act on and are ignored.
  if (!state) return;
  if (action == "upgraded") {
    // Only the version and, when the event carries an object, the roles change. The enabled flag
    // and activated hash stay as they were.
    state->version = std::string(version);
    if (const core::Json* roles = member("roles"); roles && roles->is_object())
      state->roles = *roles;
  } else if (action == "enabled") {
    // An enable counts only for the version in place. After installed 1.0 and upgraded 1.1, an
    // enabled event for 1.0 that sorts later changes nothing.
    if (state->uninstalled || version != state->version) return;
    state->enabled = true;
    const core::Json* hash = member("bindingHash");
    // An event without a text hash clears the earlier one, so the hash always belongs to the
    // latest enable that counted.
    state->activated_hash =
        hash && hash->is_string() ? std::optional(hash->get<std::string>()) : std::nullopt;
  } else if (action == "disabled") {
    state->enabled = false;
  } else if (action == "uninstalled") {
    // The state is kept and marked, not emptied, so the ext_installs row survives with its
    // version. Later enables are refused by the mark until another install event.
    state->enabled = false;
    state->roles = core::Json::object();
    state->uninstalled = true;
  }
}

// The member of a paused or resumed event's detail that names its workflow.
constexpr std::string_view kPausedWorkflowMember = "workflow";

}  // namespace

// Storing the same contents again succeeds and writes nothing, which keeps the first row's time
// and member. The same version with another hash is refused, so a version stands for one set of
// contents.
core::Status store_ext_version(BooksContext& ctx, const ext::Manifest& manifest) {
  const std::string hash = TAVORO_TRY(ext::manifest_sha256(manifest));
  const std::optional<RowMap> stored = TAVORO_TRY(query_first_row(
      ctx.connection, "SELECT sha256 FROM ext_versions WHERE ext_id=? AND version=?",
      {manifest.id, manifest.version}));
  if (stored) {
    const std::string stored_hash = TAVORO_TRY(row_string(*stored, "sha256"));
    if (stored_hash == hash) return {};
    return std::unexpected(core::EngineError{
        "VERSION_NOT_BUMPED",
        "This version was already installed with different contents. Bump the version."});
  }
  const std::string manifest_text = TAVORO_TRY(compact_json_text(ext::manifest_to_value(manifest)));
  const std::string now = TAVORO_TRY(clock_now_text(ctx));
  TAVORO_TRY(sql_execute(ctx.connection,
                         "INSERT INTO ext_versions(ext_id,version,manifest_json,sha256,catalogue,"
                         "added_at,added_by_id,added_by_name) VALUES(?,?,?,?,?,?,?,?)",
                         {manifest.id, manifest.version, manifest_text, hash,
                          static_cast<std::int64_t>(manifest.catalogue), now, acting_member_id(ctx),
                          acting_member_name(ctx)}));
  return {};
}

// Appends the event, then brings ext_installs up to date from the whole history. The stamp is
// computed inside the INSERT from the newest one of the same extension; the last bound value,
// ext_id once more, fills the placeholder of that inner query.
core::Status insert_ext_install_event(BooksContext& ctx, const InstallEvent& event) {
  const std::string id = TAVORO_TRY(new_id(ctx));
  const std::string detail = TAVORO_TRY(compact_json_text(event.detail));
  TAVORO_TRY(sql_execute(
      ctx.connection,
      "INSERT INTO ext_install_events(id,ext_id,version,action,decision_id,detail_json,actor_id,"
      "actor_name,note,hlc) SELECT ?,?,?,?,?,?,?,?,?," +
          next_stamp_sql(newest_stamp_of_key_sql("ext_install_events", "ext_id")) +
          " FROM tavoro_sync_context WHERE singleton=1",
      {id, event.ext_id, event.version, std::string(install_action_name(event.action)),
       sql_optional_text(event.decision_id), detail, acting_member_id(ctx), acting_member_name(ctx),
       sql_optional_text(event.note), event.ext_id}));
  return rebuild_ext_install(ctx, event.ext_id);
}

// Replays all events of the extension by hlc, with id settling equal stamps, so the result does
// not depend on the order in which rows were inserted.
core::Status rebuild_ext_install(BooksContext& ctx, std::string_view ext_id) {
  std::optional<ReplayedInstall> state;
  TAVORO_TRY(query_each_row(
      ctx.connection,
      "SELECT version,action,detail_json FROM ext_install_events WHERE ext_id=? ORDER BY hlc,id",
      {std::string(ext_id)}, [&state](RowMap&& row) -> core::Result<RowFlow> {
        const std::string version = TAVORO_TRY(row_string(row, "version"));
        const std::string action = TAVORO_TRY(row_string(row, "action"));
        const std::string detail_text = TAVORO_TRY(row_string(row, "detail_json"));
        const auto detail = core::read_value_tree(detail_text);
        // An unreadable detail ends the replay with an error before ext_installs is touched, so
        // the previous row stays.
        if (!detail || !detail->is_object()) return std::unexpected(core::storage_error());
        replay_install_event(state, version, action, *detail);
        return RowFlow::Continue;
      }));
  // Reached when there are no events or none of them is an install, for instance a lone enabled
  // event. A row left from before is removed.
  if (!state) {
    TAVORO_TRY(sql_execute(ctx.connection, "DELETE FROM ext_installs WHERE ext_id=?",
                           {std::string(ext_id)}));
    return {};
  }
  const std::string roles = TAVORO_TRY(compact_json_text(state->roles));
  // Every replayed column is overwritten on conflict, so running the rebuild twice gives the same
  // row.
  TAVORO_TRY(sql_execute(
      ctx.connection,
      "INSERT INTO ext_installs(ext_id,version,enabled,activated_hash,roles_json,uninstalled) "
      "VALUES(?,?,?,?,?,?) ON CONFLICT(ext_id) DO UPDATE SET version=excluded.version,"
      "enabled=excluded.enabled,activated_hash=excluded.activated_hash,"
      "roles_json=excluded.roles_json,uninstalled=excluded.uninstalled",
      {std::string(ext_id), state->version, std::int64_t{state->enabled ? 1 : 0},
       sql_optional_text(state->activated_hash), roles, std::int64_t{state->uninstalled ? 1 : 0}}));
  return {};
}

// The last event for each workflow decides: paused a, paused b, resumed a leaves only b. Other
// actions are not read, so a pause outlasts an upgrade or a new install.
core::Result<std::set<std::string>> load_pause_state(BooksContext& books, std::string_view ext_id) {
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT action,detail_json FROM ext_install_events WHERE ext_id=? AND action IN "
      "('paused','resumed') ORDER BY hlc,id",
      {std::string(ext_id)}));
  std::set<std::string> paused;
  for (const RowMap& row : rows) {
    const std::string action = TAVORO_TRY(row_string(row, "action"));
    const std::string detail_text = TAVORO_TRY(row_string(row, "detail_json"));
    const core::Json detail = core::parse_json(detail_text);
    // The contains test has to come before the lookup, because [] on a const Json requires the key
    // to exist.
    if (!detail.is_object() || !detail.contains(kPausedWorkflowMember) ||
        !detail[kPausedWorkflowMember].is_string())
      return std::unexpected(core::storage_error());
    const std::string workflow = detail[kPausedWorkflowMember].get<std::string>();
    if (action == "paused") {
      paused.insert(workflow);
    } else {
      // The query lets through just two actions, so this is a resume; erasing a workflow that was
      // not paused does nothing.
      paused.erase(workflow);
    }
  }
  return paused;
}

}  // namespace tavoro::db
