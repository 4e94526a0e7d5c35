// New extension rows from another device are checked against this device's own
// books before they go in: a record transition must be one its list declares,
// taken by the run or decision that takes it, an enabling install event must
// carry an approved activation, an installed manifest must read, match its hash
// and validate here, and a workflow run's row must be one the runtime writes. A row that fails
// stays out and is kept in the quarantine with its reason, so one device's fault never spreads.
// What needs the extension layer reaches the apply through its services.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/sync/apply/apply.hpp"

namespace tavoro::db {
namespace {

// Finds a column by a linear scan and returns the first match. Null means either that the change
// has no columns at all or that this one is absent. The pointer looks into the change itself, so
// it is good only while the change lives.
const SyncValue* extension_column(const SyncOp& change, std::string_view name) {
  if (!change.cols) return nullptr;
  for (const auto& [column, value] : *change.cols) {
    if (column == name) return &value;
  }
  return nullptr;
}

// A value of another type, a number for instance, gives null just as a missing column does, so
// callers treat both as unreadable. An empty string is still a string and gives a pointer.
const std::string* extension_text(const SyncOp& change, std::string_view name) {
  const SyncValue* value = extension_column(change, name);
  return value == nullptr ? nullptr : std::get_if<std::string>(value);
}

// Looks the row up by key alone and says nothing of its content. The key values are bound in the
// order of the table's key columns, so a two-column key reads "a=? AND b=?" and needs its values
// in that order.
core::Result<bool> row_exists(Connection& connection, const SyncTable& table,
                              const SyncOp& change) {
  std::string clause;
  for (std::size_t i = 0; i < table.key_columns.size(); ++i) {
    if (i > 0) clause += " AND ";
    clause += quote_identifier(table.key_columns[i]) + "=?";
  }
  const std::vector<SqlValue> key(change.pk.begin(), change.pk.end());
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      connection, "SELECT 1 FROM " + quote_identifier(table.name) + " WHERE " + clause, key));
  return row.has_value();
}

std::string with_extension(const SyncOp& change, std::string_view message) {
  const std::string* ext_id = extension_text(change, "ext_id");
  return (ext_id == nullptr ? std::string() : *ext_id) + ": " + std::string(message);
}

// The result has two layers, as in the other checks here: an error means the check could not be
// made, a text is the reason to refuse the row, and an empty optional lets it in.
core::Result<std::optional<std::string>> check_transition(BooksContext& ctx,
                                                          const SyncApplyServices& services,
                                                          const SyncOp& change) {
  const std::string* record = extension_text(change, "record_id");
  const std::string* action = extension_text(change, "action");
  const std::string* to_state = extension_text(change, "to_state");
  if (record == nullptr || action == nullptr || to_state == nullptr)
    return std::optional<std::string>("x: unreadable transition");
  // A service that is not set is an error, not a reason, so a row nobody could judge is neither
  // accepted nor blamed.
  if (!services.check_xr_transition) return std::unexpected(core::storage_error());
  // Keeps an absent decision or run apart from an empty one: a column that is missing or not text
  // is passed on as no value.
  const auto optional_text = [&change](std::string_view column) {
    const std::string* text = extension_text(change, column);
    return text == nullptr ? std::nullopt : std::optional<std::string_view>(*text);
  };
  return services.check_xr_transition(ctx, *record, *action, *to_state,
                                      optional_text("decision_id"), optional_text("run_id"));
}

core::Result<std::optional<std::string>> check_version(const SyncApplyServices& services,
                                                       const SyncTable& table,
                                                       const SyncOp& change) {
  const std::string* manifest = extension_text(change, "manifest_json");
  const std::string* sha256 = extension_text(change, "sha256");
  if (manifest == nullptr || sha256 == nullptr)
    return std::optional<std::string>(with_extension(change, "manifest missing"));
  // The extension and version judged are those of the key, the ones the row would be stored under,
  // not copies among the columns. The key must be the pair, extension first; with any other number
  // of key columns the version stays null and the row is refused.
  const auto* ext_id = std::get_if<std::string>(&change.pk.front());
  const auto* version =
      table.key_columns.size() == 2 ? std::get_if<std::string>(&change.pk.back()) : nullptr;
  if (ext_id == nullptr || version == nullptr)
    return std::optional<std::string>(with_extension(change, "manifest missing"));
  if (!services.check_ext_version) return std::unexpected(core::storage_error());
  const std::optional<std::string> reason =
      TAVORO_TRY(services.check_ext_version(*ext_id, *version, *manifest, *sha256));
  if (!reason) return std::optional<std::string>();
  return std::optional<std::string>(*ext_id + ": " + *reason);
}

core::Result<std::optional<std::string>> check_install_event(BooksContext& ctx,
                                                             const SyncOp& change) {
  const std::string* action = extension_text(change, "action");
  // Only an enabling event needs an approval; the other actions pass without a look at the
  // approvals.
  if (action == nullptr || *action != "enabled") return std::optional<std::string>();
  const std::string* decision = extension_text(change, "decision_id");
  if (decision == nullptr)
    return std::optional<std::string>(
        with_extension(change, "enabled without an activation decision"));
  const std::string* ext_id = extension_text(change, "ext_id");
  // The approval must match on id, kind and extension together. An approved activation of
  // extension A named by an event enabling B finds no row, and the event is refused. The approval
  // must therefore be in these books before the event is checked.
  const std::optional<RowMap> approved = TAVORO_TRY(query_first_row(
      ctx.connection,
      "SELECT 1 FROM approvals WHERE id=? AND doc_kind=? AND doc_id=? AND status='approved'",
      {*decision, std::string("extension_activation"),
       ext_id == nullptr ? std::string() : *ext_id}));
  if (!approved)
    return std::optional<std::string>(
        with_extension(change, "enabled without a matching activation decision"));
  return std::optional<std::string>();
}

}  // namespace

// A table added here also needs its own branch in check_extension_change, which otherwise judges
// it as a version row.
bool is_checked_extension_table(std::string_view table) {
  return table == "xr_transitions" || table == "ext_install_events" || table == "ext_versions";
}

core::Result<std::optional<std::string>> check_extension_change(BooksContext& ctx,
                                                                const SyncApplyServices& services,
                                                                const SyncTable& table,
                                                                const SyncOp& change) {
  const bool exists = TAVORO_TRY(row_exists(ctx.connection, table, change));
  // A row whose key is held already passes unchecked, even when its content differs;
  // differs_from_held_copy is what compares content.
  if (exists) return std::optional<std::string>();
  if (!change.cols) return std::optional<std::string>();
  if (table.name == "xr_transitions") return check_transition(ctx, services, change);
  if (table.name == "ext_install_events") return check_install_event(ctx, change);
  return check_version(services, table, change);
}

bool is_run_table(std::string_view table) {
  return table == "ext_runs" || table == "ext_run_events" || table == "ext_notices";
}

// True only when the key is held here and a shared column of the change has another value. A new
// row or a change without columns is no difference.
core::Result<bool> differs_from_held_copy(BooksContext& ctx, const SyncTable& table,
                                          const SyncOp& change) {
  if (!change.cols) return false;
  const bool exists = TAVORO_TRY(row_exists(ctx.connection, table, change));
  if (!exists) return false;
  std::string clause;
  std::vector<SqlValue> values;
  for (std::size_t i = 0; i < table.key_columns.size(); ++i) {
    if (i > 0) clause += " AND ";
    clause += quote_identifier(table.key_columns[i]) + "=?";
    values.emplace_back(change.pk[i]);
  }
  const std::vector<RowMap> info = TAVORO_TRY(query_all_rows(
      ctx.connection, "SELECT name FROM pragma_table_info(?)", {std::string(table.name)}));
  // Column names are checked against the table first, because a query naming a column the table
  // lacks could not compare it.
  const auto has_column = [&info](const std::string& name) {
    return std::ranges::any_of(info, [&name](const RowMap& row) {
      const auto found = row.find("name");
      return found != row.end() && found->second == SqlValue(name);
    });
  };
  for (const auto& [column, value] : *change.cols) {
    if (table.is_local(column)) continue;
    // A column these books do not have is content no copy here holds.
    if (!has_column(column)) return true;
    // IS matches null with null. With "=", a column null on both sides would find no row and two
    // equal copies would be reported as different. Each condition is added together with its
    // value, after the key's, so the placeholders stay in step.
    clause += " AND " + quote_identifier(column) + " IS ?";
    values.emplace_back(value);
  }
  const std::optional<RowMap> same = TAVORO_TRY(query_first_row(
      ctx.connection, "SELECT 1 FROM " + quote_identifier(table.name) + " WHERE " + clause,
      values));
  // For key r1 and status done the query asks for id r1 with status done; no row means the held
  // copy says something else. Columns the change does not carry are not compared.
  return !same.has_value();
}

core::Result<std::optional<std::string>> check_run_change(BooksContext& ctx,
                                                          const SyncApplyServices& services,
                                                          const SyncTable& table,
                                                          const SyncOp& change) {
  const bool exists = TAVORO_TRY(row_exists(ctx.connection, table, change));
  if (exists) return std::optional<std::string>();
  const auto* id = std::get_if<std::string>(&change.pk.front());
  // Unlike check_extension_change, a new row without columns is refused here rather than passed.
  if (id == nullptr || !change.cols) return std::optional<std::string>("an unreadable run row");
  if (!services.check_run_row) return std::unexpected(core::storage_error());
  return services.check_run_row(ctx, table.name, *id, *change.cols);
}

// Keeps the key, reason and stamp but not the row's columns. It sets no change_json, which is
// where check_leave_movement looks for a waiting reversal.
core::Status quarantine_change(BooksContext& ctx, std::string_view table,
                               std::span<const SyncValue> pk, std::string_view reason,
                               std::string_view hlc) {
  auto key_json = change_key_json(pk);
  if (!key_json) return std::unexpected(core::storage_error());
  // OR IGNORE leaves an entry that is already there as it is, with its first reason, so a repeated
  // refusal is no error. The stamp comes from a peer and is cut to 64 bytes: one of 80 keeps its
  // first 64, a shorter one is kept whole.
  TAVORO_TRY(sql_execute(
      ctx.connection,
      "INSERT OR IGNORE INTO ext_quarantine(table_name,pk_json,reason,hlc) "
      "VALUES(?,?,?,?)",
      {std::string(table), *key_json, std::string(reason), std::string(hlc.substr(0, 64))}));
  return {};
}

}  // namespace tavoro::db
