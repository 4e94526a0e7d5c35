// One change of another device merged into one row. The merge is last writer
// wins per column by the clock's stamps, with tombstones that hold back older
// changes, column groups that win or lose as one, and edits the books refuse
// recorded as superseded rather than failing the set. Every stamp an incoming
// change leaves is written here: capture is off while a set is applied.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>

#include "core/canonical_json.hpp"
#include "core/identifier.hpp"
#include "core/recon_chain.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/sync/apply/apply.hpp"
#include "db/sync/conflicts/record_refusal.hpp"

namespace tavoro::db {
namespace {

using WorkingMap = std::map<std::string, SyncValue, std::less<>>;
using Stamps = std::map<std::string, std::string, std::less<>>;

// A stored stamp can only rise through this statement: with 9 stored, an arriving 7 leaves 9 in
// place. The comparison is on text, so it relies on stamps sorting as strings in clock order, as
// do the comparisons made in C++ below.
constexpr std::string_view kStampUpsert =
    "INSERT INTO sync_clock(tbl,pk,col,hlc) VALUES(?,?,?,?) ON CONFLICT(tbl,pk,col) DO UPDATE "
    "SET hlc=max(hlc,excluded.hlc)";

bool has_code(const core::EngineError& error, std::string_view code) {
  return core::error_code(error) == code;
}

// An absent stamp comes back as an empty view, which sorts before every non-empty stamp, so
// callers can compare without a separate case for a column that was never stamped. The view points
// into the map and lasts only as long as its entry does.
std::string_view stamp_of(const Stamps& stamps, std::string_view column) {
  const auto found = stamps.find(column);
  return found == stamps.end() ? std::string_view() : std::string_view(found->second);
}

core::Status upsert_sync_clock(Connection& connection, std::string_view table,
                               std::string_view key_json, std::string_view column,
                               std::string_view stamp) {
  TAVORO_TRY(sql_execute(
      connection, kStampUpsert,
      {std::string(table), std::string(key_json), std::string(column), std::string(stamp)}));
  return {};
}

core::Result<std::vector<SyncedColumn>> read_table_columns(Connection& connection,
                                                           std::string_view table) {
  // SQLite's table_info yields no rows for a table that does not exist, so a missing table gives
  // an empty list and not an error. merge_sync_change relies on this to pass over tables it does
  // not hold.
  std::vector<SyncedColumn> columns;
  TAVORO_TRY(query_each_row(connection, "PRAGMA table_info(" + quote_identifier(table) + ")", {},
                            [&](RowMap&& row) -> Result<RowFlow> {
                              const std::string_view name = TAVORO_TRY(row_str(row, "name"));
                              const std::string_view type = TAVORO_TRY(row_str(row, "type"));
                              columns.push_back({std::string(name), std::string(type)});
                              return RowFlow::Continue;
                            }));
  return columns;
}

// A statement inside its own savepoint, so a refused one leaves the row as it was.
core::Status in_savepoint(Connection& connection, std::string_view sql, SqlParams params) {
  TAVORO_TRY(sql_execute_batch(connection, "SAVEPOINT tavoro_write"));
  // The outcome is kept, not returned at once, because the savepoint has to be closed on both
  // paths. A plain early return here would leave tavoro_write open around the statements that
  // follow.
  const auto done = sql_execute(connection, sql, params);
  if (done) return sql_execute_batch(connection, "RELEASE tavoro_write");
  // ROLLBACK TO undoes the work but leaves the savepoint on SQLite's stack, so RELEASE has to
  // follow it. The statement's own error is then passed on, which lets callers tell a RECORD_KEPT
  // refusal from a real failure.
  TAVORO_TRY(sql_execute_batch(connection, "ROLLBACK TO tavoro_write; RELEASE tavoro_write"));
  return std::unexpected(done.error());
}

// For these tables a refused update is recorded as superseded in full. Other tables are tried
// again one column at a time by write_columns, which could leave a row holding part of a change.
bool supersedes_every_column(std::string_view table) {
  return table == "payment_runs" || table == "payment_run_lines" || table == "bills" ||
         table == "purchase_orders";
}

// A document kept with one clock stamp per key: each key the arriving clock
// names is taken when its stamp is newer than the stored one, so edits of
// different keys on two devices both stay.
struct ClockedDocument {
  std::string_view table;
  std::string_view data_column;
  std::string_view clock_column;
  std::span<const std::string_view> never_taken;  // keys another device never sets
};

// merge_clocked_document skips these keys even when the arriving stamp is newer, so the values
// held here stay whatever a peer sends in the document.
constexpr std::string_view kEmployeeKeysNeverTaken[] = {
    "id",          "jobTitle",     "employmentType", "basicPay",        "recurringItems",
    "frequency",   "dims",         "managerId",      "active",          "endDate",
    "contractEnd", "probationEnd", "startDate",      "overtimeEligible"};

constexpr ClockedDocument kEmployeeDocument{"employees", "data_json", "data_clock_json",
                                            kEmployeeKeysNeverTaken};
// The empty list means that no key is held back: each key the arriving clock names is judged by
// its stamp alone.
constexpr ClockedDocument kRecordInput{"xr_records", "input_json", "input_clock_json", {}};

// The result is null for a table without a clocked document. Otherwise it points at one of the two
// constants above, and merge_existing compares that address to recognise the employee document.
const ClockedDocument* clocked_document_of(std::string_view table) {
  if (table == kEmployeeDocument.table) return &kEmployeeDocument;
  if (table == kRecordInput.table) return &kRecordInput;
  return nullptr;
}

// The working state of one change against one row. It holds references to its inputs, so it must
// not outlive them, and merge_sync_change has to fill the key fields, the stamps and first_key
// before it calls any of the merge methods, since those read them without checking.
struct ChangeMerge {
  BooksContext& ctx;
  const SyncApplyServices& services;
  const SyncTable& table;
  const SyncOp& change;
  ChangeTargets targets;
  // The change's whole key as JSON text, which is how sync_clock names the row in its pk column.
  // It must come from change_key_json, or the stamps stored earlier would not be found.
  std::string key_json;
  std::string key_clause;
  // Bound in order to the placeholders of key_clause, so the two must list the key columns in the
  // same order.
  std::vector<SqlValue> key_values;
  // Keyed by column name, with two special names: "*" is the stamp of the whole row, written on
  // insert, and "_del" is the tombstone. This is a copy read once before the merge, so stamps
  // written during the merge do not appear in it.
  Stamps stamps;
  // The first key column as text, used by the queries on tables with a single id. A numeric key is
  // turned into its digits, so 1 becomes "1".
  std::string first_key;

  void count_superseded() {
    if (targets.superseded != nullptr) ++*targets.superseded;
  }

  // Called where the books refused a write. The edit is recorded with its own stamp and counted,
  // and success is returned so that the rest of the set goes on. The column's clock is not
  // advanced here.
  core::Status superseded(std::string_view column) {
    TAVORO_TRY(record_superseded_edit(ctx, table.name, key_json, column, change.hlc));
    count_superseded();
    return {};
  }

  // Reads the change as it arrived, before merge_sync_change drops key, local and unknown columns.
  // A change that carries no columns, as a delete may, gives null for any name.
  const SyncValue* incoming(std::string_view column) const {
    if (!change.cols) return nullptr;
    for (const auto& [name, value] : *change.cols) {
      if (name == column) return &value;
    }
    return nullptr;
  }

  // Gathers the ids of invoices, stock items and employees this change touches, for the caller to
  // work out again. It runs before the outcome is known, so an id can be listed even when the
  // change is then held back.
  core::Status fill_recompute_sets() {
    const std::string_view name = table.name;
    // A set the caller did not ask for is null and is skipped. A value that is not text, such as
    // the NULL of a payment without an invoice, adds nothing.
    auto add_text = [](std::set<std::string>* set, const SqlValue& value) {
      if (set == nullptr) return;
      if (const auto* text = std::get_if<std::string>(&value)) set->insert(*text);
    };
    if (name == "invoices") {
      add_text(targets.invoices, SqlValue(first_key));
    } else if (name == "invoice_payments" || name == "credit_notes") {
      if (const SyncValue* invoice = incoming("invoice_id")) {
        add_text(targets.invoices, *invoice);
      } else {
        // A delete, or an edit that leaves invoice_id alone, does not name its invoice, so it is
        // read from the stored row. This must happen before apply_delete removes that row, or the
        // invoice would be missed.
        const SqlValue stored = TAVORO_TRY(query_scalar(
            ctx.connection, "SELECT invoice_id FROM " + quote_identifier(name) + " WHERE id=?",
            {first_key}));
        add_text(targets.invoices, stored);
      }
    } else if (name == "claim_losses") {
      // The change names only the claim, so the items come from the stock movements that carry its
      // id; one claim can therefore add several items.
      TAVORO_TRY(query_each_row(ctx.connection,
                                "SELECT DISTINCT item_id FROM stock_moves WHERE claim_id=?",
                                {first_key}, [&](RowMap&& row) -> Result<RowFlow> {
                                  add_text(targets.stock_items, row["item_id"]);
                                  return RowFlow::Continue;
                                }));
    } else if (name == "stock_items") {
      add_text(targets.stock_items, SqlValue(first_key));
    } else if (name == "stock_moves") {
      if (const SyncValue* item = incoming("item_id")) add_text(targets.stock_items, *item);
    } else if (name == "employees") {
      add_text(targets.employees, SqlValue(first_key));
    } else if (name == "employee_events") {
      if (const SyncValue* employee = incoming("employee_id"))
        add_text(targets.employees, *employee);
    }
    return {};
  }

  core::Result<bool> apply_delete(bool exists) {
    const std::string_view tombstone = stamp_of(stamps, "_del");
    // An equal stamp counts as already applied, so the same delete arriving twice does nothing the
    // second time.
    if (tombstone >= change.hlc) return false;
    if (exists) {
      const auto deleted = in_savepoint(
          ctx.connection, "DELETE FROM " + quote_identifier(table.name) + " WHERE " + key_clause,
          key_values);
      if (!deleted) {
        // Books that keep the record turn the delete into a superseded edit, and no tombstone is
        // written, so later changes to the row are not held back by it. Any other error is passed
        // up.
        if (!has_code(deleted.error(), "RECORD_KEPT")) return std::unexpected(deleted.error());
        TAVORO_TRY(superseded("_del"));
        return false;
      }
    }
    // The tombstone is written even when the row is not here, so that an older change arriving
    // later cannot bring it back. The result is true only if a row was there to delete, since
    // otherwise no data changed.
    TAVORO_TRY(upsert_sync_clock(ctx.connection, table.name, key_json, "_del", change.hlc));
    return exists;
  }

  // Only the columns whose value differs are set: a change carries a whole
  // column group even when its writer set one column beside it, and setting a
  // group column of a posted bill or a sent order to the value it holds would
  // fire the books' guard on editing it, which the writer's own update never did.
  core::Status update_synced_row(const WorkingMap& columns) {
    std::string read = "SELECT ";
    for (const auto& [name, value] : columns) {
      // "SELECT " is seven characters long, so a longer text means a column has already been added
      // and a comma is due.
      if (read.size() > 7) read += ",";
      read += quote_identifier(name);
    }
    const std::optional<RowMap> stored = TAVORO_TRY(query_first_row(
        ctx.connection, read + " FROM " + quote_identifier(table.name) + " WHERE " + key_clause,
        key_values));
    std::string sql = "UPDATE " + quote_identifier(table.name) + " SET ";
    std::vector<SqlValue> params;
    bool first = true;
    for (const auto& [name, value] : columns) {
      if (stored) {
        const auto held = stored->find(name);
        // Variant equality compares the type as well as the value, so an integer 1 and a real 1.0
        // count as different and the column is written.
        if (held != stored->end() && held->second == value) continue;
      }
      if (!first) sql += ",";
      first = false;
      sql += quote_identifier(name) + "=?";
      params.push_back(value);
    }
    // Every column already holds its arriving value, so no statement runs and the result is
    // success. The caller then treats these columns as written and moves their stamps forward,
    // which keeps a repeated value from losing to an older edit later.
    if (first) return {};
    sql += " WHERE " + key_clause;
    // The key values go last because the WHERE placeholders follow those of the SET list.
    params.insert(params.end(), key_values.begin(), key_values.end());
    return in_savepoint(ctx.connection, sql, params);
  }

  // The columns the books took; those they keep as they were become superseded.
  core::Result<WorkingMap> write_columns(const WorkingMap& columns) {
    // The whole set is tried first, in one statement. Only a RECORD_KEPT refusal leads to the
    // column by column attempt; for example, with columns a, b and c where the books guard b, the
    // result holds a and c while b is recorded as superseded.
    const auto whole = update_synced_row(columns);
    if (whole) return columns;
    if (!has_code(whole.error(), "RECORD_KEPT")) return std::unexpected(whole.error());
    if (supersedes_every_column(table.name)) {
      for (const auto& [name, value] : columns) TAVORO_TRY(superseded(name));
      return WorkingMap{};
    }
    WorkingMap written;
    // The refused statement was rolled back to its savepoint, so each column starts from the row
    // as it was before the first attempt. A column whose value does not differ passes without a
    // statement and counts as written.
    for (const auto& [name, value] : columns) {
      WorkingMap one{{name, value}};
      const auto done = update_synced_row(one);
      if (done) {
        written.emplace(name, value);
      } else if (has_code(done.error(), "RECORD_KEPT")) {
        TAVORO_TRY(superseded(name));
      } else {
        return std::unexpected(done.error());
      }
    }
    return written;
  }

  // The stamp a group's columns are compared against by default: the greatest of
  // the row's and every group column's.
  std::string default_group_stamp() const {
    std::string stamp(stamp_of(stamps, "*"));
    // With the row at 3 and two group columns at 5 and 8 the result is 8, so a change stamped 7
    // loses the whole group, including the column at 5.
    for (std::string_view column : table.group_columns) {
      const std::string_view own = stamp_of(stamps, column);
      if (own > stamp) stamp = own;
    }
    return stamp;
  }

  // For the groups that use it, the first group column's stamp stands for the whole group, and
  // merge_existing sets it to the winner's stamp. The row stamp serves until that column has one
  // of its own. The table must have at least one group column, as front() is taken unchecked.
  std::string_view first_group_stamp() const {
    const std::string_view own = stamp_of(stamps, table.group_columns.front());
    return own.empty() ? stamp_of(stamps, "*") : own;
  }

  // Content decides before time does: budget_replaces compares the two texts, and only when it
  // returns no answer is the stamp used. An arriving budget can therefore win with an older stamp
  // than the stored one.
  core::Result<bool> budget_group_wins(const WorkingMap& working) {
    const auto data = working.find("data");
    const auto* arriving =
        data == working.end() ? nullptr : std::get_if<std::string>(&data->second);
    if (arriving == nullptr) return std::unexpected(core::storage_error());
    const SqlValue stored_value = TAVORO_TRY(
        query_scalar(ctx.connection, "SELECT data FROM budgets WHERE id=?", {first_key}));
    const auto* stored = std::get_if<std::string>(&stored_value);
    if (stored == nullptr) return std::unexpected(core::storage_error());
    if (!services.budget_replaces) return std::unexpected(core::storage_error());
    const std::optional<bool> by_content = TAVORO_TRY(services.budget_replaces(*arriving, *stored));
    if (by_content) return *by_content;
    const std::string_view own = stamp_of(stamps, "data");
    return change.hlc > (own.empty() ? stamp_of(stamps, "*") : own);
  }

  // Called once per change, and only for a table with group columns, so the group's columns are
  // all taken or all left. A tie of stamps keeps what is stored. The reconciliation case may also
  // alter the working values, which is why the map is passed by reference.
  core::Result<bool> group_wins(WorkingMap& working) {
    if (table.name == "modules") return change.hlc > first_group_stamp();
    if (table.name == "budgets") return budget_group_wins(working);
    if (table.name == "reconciliations") return reconciliation_group_wins(working);
    return change.hlc > default_group_stamp();
  }

  core::Result<bool> reconciliation_group_wins(WorkingMap& working);
  core::Result<bool> merge_existing(WorkingMap working);
  core::Result<bool> first_use_is_earlier(const SqlValue& arriving);
  core::Result<bool> insert_row(WorkingMap working);
  core::Status insert_rules(WorkingMap& working);
  core::Status keep_one_default_dimension(WorkingMap& working);
  core::Status check_claim_node();
  core::Status apply_stock_move_insert(WorkingMap& working);
  core::Status check_recon_event(const WorkingMap& working);
  core::Status check_new_reconciliation(const WorkingMap& working);
  core::Result<bool> merge_clocked_document(WorkingMap& working, const ClockedDocument& document);
  core::Result<bool> quarantines_record_edit(const core::Json& stored_clock,
                                             const core::Json& arriving_clock);
};

// How far a reconciliation has got: the signing epoch counts first, then the rank of its status
// within that epoch.
struct Standing {
  std::int64_t epoch = 0;
  int rank = 0;
};

core::Result<Standing> reconciliation_standing(std::string_view table, const SqlValue* epoch,
                                               const SqlValue* status) {
  // A missing or NULL part is an incomplete group, and so is an unknown status word further down.
  // A value of the wrong type is reported as a storage error instead.
  if (epoch == nullptr || status == nullptr || std::holds_alternative<std::monostate>(*epoch) ||
      std::holds_alternative<std::monostate>(*status))
    return std::unexpected(synced_group_error(table));
  const auto* number = std::get_if<std::int64_t>(epoch);
  const auto* word = std::get_if<std::string>(status);
  if (number == nullptr || word == nullptr) return std::unexpected(core::storage_error());
  // The order of the words is the ranking, since the index becomes the rank: "draft" is 0 and
  // "locked" is 3. Rank 0 is also what reconciliation_group_wins takes to mean unsigned.
  constexpr std::string_view kRanks[] = {"draft", "prepared", "reviewed", "locked"};
  for (int rank = 0; rank < 4; ++rank) {
    if (*word == kRanks[rank]) return Standing{*number, rank};
  }
  return std::unexpected(synced_group_error(table));
}

const SqlValue* map_value(const WorkingMap& working, std::string_view column) {
  const auto found = working.find(column);
  return found == working.end() ? nullptr : &found->second;
}

core::Result<bool> ChangeMerge::reconciliation_group_wins(WorkingMap& working) {
  const Standing arriving = TAVORO_TRY(reconciliation_standing(
      table.name, map_value(working, "sign_epoch"), map_value(working, "status")));
  const std::optional<RowMap> row =
      TAVORO_TRY(query_first_row(ctx.connection,
                                 "SELECT sign_epoch,status FROM " + quote_identifier(table.name) +
                                     " WHERE " + quote_identifier(table.key_columns.front()) + "=?",
                                 {key_values.front()}));
  if (!row) return std::unexpected(core::storage_error());
  const auto epoch = row->find("sign_epoch");
  const auto status = row->find("status");
  const Standing stored =
      TAVORO_TRY(reconciliation_standing(table.name, epoch == row->end() ? nullptr : &epoch->second,
                                         status == row->end() ? nullptr : &status->second));
  bool wins = false;
  // The epoch outranks the status, and the stamp only settles a full tie. A draft of epoch 2 beats
  // a locked one of epoch 1, whatever their stamps; within one epoch "reviewed" beats "prepared"
  // even if it was stamped earlier.
  if (arriving.epoch != stored.epoch) {
    wins = arriving.epoch > stored.epoch;
  } else if (arriving.rank != stored.rank) {
    wins = arriving.rank > stored.rank;
  } else {
    wins = change.hlc > first_group_stamp();
  }
  // A losing change needs no figures, and a winning draft keeps the ones it arrived with.
  if (!wins || arriving.rank == 0) return wins;
  // A signed status brings its figures from the snapshot its signer saw.
  const SqlValue* snapshot = map_value(working, "snapshot_json");
  const auto* text = snapshot == nullptr ? nullptr : std::get_if<std::string>(snapshot);
  if (text == nullptr) return std::unexpected(synced_group_error(table.name));
  if (!services.reconciliation_snapshot) return std::unexpected(core::storage_error());
  const auto columns = TAVORO_TRY(services.reconciliation_snapshot(
      *text, std::get<std::string>(*map_value(working, "status"))));
  // These values replace the arriving ones in the map that merge_existing walks next, so the row
  // is written with the snapshot's figures. The status read above is known to be text, because
  // reconciliation_standing has already accepted it.
  for (const auto& [name, value] : columns) working[name] = value;
  return true;
}

// Returns true when at least one key was taken, and then working holds the merged document and
// clock in place of the arriving ones. On false the caller drops those columns, because writing
// the arriving text as it stands would lose keys edited here.
core::Result<bool> ChangeMerge::merge_clocked_document(WorkingMap& working,
                                                       const ClockedDocument& document) {
  const SqlValue* data = map_value(working, document.data_column);
  const SqlValue* clock = map_value(working, document.clock_column);
  // Both halves are needed: a document without its clock gives no stamps to judge its keys by, so
  // it is not merged at all.
  if (data == nullptr || clock == nullptr || !std::holds_alternative<std::string>(*data) ||
      !std::holds_alternative<std::string>(*clock))
    return false;
  const std::optional<RowMap> row =
      TAVORO_TRY(query_first_row(ctx.connection,
                                 "SELECT " + std::string(document.data_column) + " AS data," +
                                     std::string(document.clock_column) + " AS clock FROM " +
                                     std::string(document.table) + " WHERE id=?",
                                 {first_key}));
  if (!row) return false;
  const auto stored_text = TAVORO_TRY(row_text(*row, "data"));
  const auto stored_clock_text = TAVORO_TRY(row_text(*row, "clock"));
  // The key loops below read each stamp with get_ref, which requires a string, so both clocks have
  // to pass this test first.
  auto clock_of_texts = [](const core::Json& value) {
    if (!value.is_object()) return false;
    for (const auto& [field, stamp] : value.items()) {
      if (!stamp.is_string()) return false;
    }
    return true;
  };
  core::Json merged = core::parse_json(stored_text.value_or(""));
  core::Json merged_clock = core::parse_json(stored_clock_text.value_or(""));
  // The stored document is checked before the arriving one, so damage in this device's own data is
  // reported as a storage error and not blamed on the change.
  if (!merged.is_object() || !clock_of_texts(merged_clock))
    return std::unexpected(core::storage_error());
  const core::Json arriving = core::parse_json(std::get<std::string>(*data));
  const core::Json arriving_clock = core::parse_json(std::get<std::string>(*clock));
  const bool record_input = document.table == kRecordInput.table;
  if (!arriving.is_object() || !clock_of_texts(arriving_clock)) {
    // A malformed record input refuses only its own change; a malformed
    // employee document fails the whole set.
    return std::unexpected(record_input ? core::invalid_input("Invalid synced record")
                                        : core::invalid_database());
  }
  // This comes before any key is merged, because a quarantined change must leave the whole
  // document untouched.
  if (record_input) {
    const bool quarantined = TAVORO_TRY(quarantines_record_edit(merged_clock, arriving_clock));
    if (quarantined) return false;
  }
  std::vector<std::string> fields;
  for (const auto& [field, stamp] : arriving_clock.items()) fields.push_back(field);
  std::sort(fields.begin(), fields.end());
  bool changed = false;
  for (const std::string& field : fields) {
    // Neither the value nor its stamp is taken, so the stored clock does not claim an edit that
    // was not applied.
    if (std::ranges::find(document.never_taken, field) != document.never_taken.end()) continue;
    const std::string& stamp = arriving_clock[field].get_ref<const std::string&>();
    // Equal stamps keep the stored value. With phone at 5 and email at 9 stored, and phone at 7
    // and email at 8 arriving, phone is taken and email stays. A key with no stored stamp is
    // always taken.
    if (merged_clock.contains(field) && merged_clock[field].get_ref<const std::string&>() >= stamp)
      continue;
    // A key named in the clock but absent from the document was removed on the other device, so it
    // is removed here too. Its stamp is still stored, which stops an older value from coming back.
    if (arriving.contains(field)) {
      merged[field] = arriving[field];
    } else {
      merged.erase(field);
    }
    merged_clock[field] = stamp;
    changed = true;
  }
  if (!changed) return false;
  if (document.table == kEmployeeDocument.table) {
    // The staff_number column mirrors staffNumber in the document, so it is set from the merged
    // text and not from the change's own column. Without a text value it becomes NULL.
    const auto staff = merged.find("staffNumber");
    working["staff_number"] = staff != merged.end() && staff->is_string()
                                  ? SqlValue(staff->get<std::string>())
                                  : SqlValue();
  }
  // A record's input is written in its one canonical order by its device's
  // writes too, so both devices hold the same text.
  working[std::string(document.data_column)] =
      TAVORO_TRY(record_input ? core::journal_canonical_json(merged) : compact_json_text(merged));
  working[std::string(document.clock_column)] = TAVORO_TRY(
      record_input ? core::journal_canonical_json(merged_clock) : compact_json_text(merged_clock));
  return true;
}

// A peer's edit of a record's details made where its list lets no one edit
// them goes to the quarantine, and the record's input stays as it is here.
core::Result<bool> ChangeMerge::quarantines_record_edit(const core::Json& stored_clock,
                                                        const core::Json& arriving_clock) {
  // Only the keys the merge would take on their stamps are put to the check, those with a newer
  // stamp or none stored. A change that brings nothing newer is never quarantined.
  std::map<std::string, std::string> edited;
  for (const auto& [field, stamp] : arriving_clock.items()) {
    const std::string& arriving = stamp.get_ref<const std::string&>();
    const auto held = stored_clock.find(field);
    if (held == stored_clock.end() || held->get_ref<const std::string&>() < arriving)
      edited.emplace(field, arriving);
  }
  if (edited.empty()) return false;
  if (!services.check_xr_record_edit) return std::unexpected(core::storage_error());
  const std::optional<std::string> reason =
      TAVORO_TRY(services.check_xr_record_edit(ctx, first_key, edited));
  if (!reason) return false;
  // The quarantine takes the original key and stamp with the reason. Returning true makes the
  // merge report that nothing in the document was taken.
  TAVORO_TRY(quarantine_change(ctx, table.name, change.pk, *reason, change.hlc));
  return true;
}

// Keeps at most one default when a change sets is_default to 1, by comparing it with the dimension
// that holds the flag now. It must run before the arriving row is written, while the query can
// still find the earlier holder.
core::Status ChangeMerge::keep_one_default_dimension(WorkingMap& working) {
  const SqlValue* flag = map_value(working, "is_default");
  const auto* one = flag == nullptr ? nullptr : std::get_if<std::int64_t>(flag);
  if (one == nullptr || *one != 1) return {};
  const std::optional<RowMap> current =
      TAVORO_TRY(query_first_row(ctx.connection, "SELECT id FROM dimensions WHERE is_default=1"));
  if (!current) return {};
  const std::string_view current_id_text = TAVORO_TRY(row_str(*current, "id"));
  const std::string current_id(current_id_text);
  const std::string current_key = TAVORO_TRY(change_key_json(std::vector<SyncValue>{current_id}));
  // The greatest of the three stamps counts, so a recent change to the current default's archived
  // flag also speaks for keeping it. An empty text is returned when none is stored, and any
  // arriving stamp beats that.
  const SqlValue stamp = TAVORO_TRY(query_scalar(
      ctx.connection,
      "SELECT coalesce(MAX(hlc),'') FROM sync_clock WHERE tbl='dimensions' AND pk=? AND col IN "
      "('*','is_default','archived')",
      {current_key}));
  const auto* text = std::get_if<std::string>(&stamp);
  if (text == nullptr) return std::unexpected(core::storage_error());
  // With the current default stamped 8, a change stamped 5 is still applied but with its flag
  // turned to 0. A tie goes to the arriving change.
  if (*text > change.hlc) {
    working["is_default"] = std::int64_t{0};
    return {};
  }
  TAVORO_TRY(
      sql_execute(ctx.connection, "UPDATE dimensions SET is_default=0 WHERE id=?", {current_id}));
  // The cleared flag gets the arriving stamp, so an older edit that had set it on the previous
  // default cannot put it back.
  TAVORO_TRY(
      sql_execute(ctx.connection,
                  "INSERT INTO sync_clock(tbl,pk,col,hlc) VALUES('dimensions',?,'is_default',"
                  "?) ON CONFLICT(tbl,pk,col) DO UPDATE SET hlc=max(hlc,excluded.hlc)",
                  {current_key, change.hlc}));
  return {};
}

// Applies only to the claims listed by the caller. The node column must equal the node inside the
// change's own stamp, so a device can only send such a claim in its own name.
core::Status ChangeMerge::check_claim_node() {
  if (targets.claim_ids == nullptr || !targets.claim_ids->contains(first_key)) return {};
  const SyncValue* node = incoming("node");
  const auto* text = node == nullptr ? nullptr : std::get_if<std::string>(node);
  const auto stamp = core::parse_hlc(change.hlc);
  if (text == nullptr || !stamp || stamp->node != *text)
    return std::unexpected(core::sync_invalid());
  return {};
}

// Works out the item's stock after an arriving movement from the quantity held here. The balance
// and seq sent by the other device are replaced, since they describe the order in which that
// device saw its movements.
core::Status ChangeMerge::apply_stock_move_insert(WorkingMap& working) {
  const SqlValue* item = map_value(working, "item_id");
  if (item == nullptr) return std::unexpected(core::invalid_input("Invalid stock movement"));
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(ctx.connection, "SELECT quantity FROM stock_items WHERE id=?", {*item}));
  if (!row) return std::unexpected(core::invalid_input("Invalid stock quantity"));
  const double now = TAVORO_TRY(synced_quantity(row->at("quantity")));
  const SqlValue* quantity = map_value(working, "quantity");
  if (quantity == nullptr) return std::unexpected(core::invalid_input("Invalid stock quantity"));
  const double moved = TAVORO_TRY(synced_quantity(*quantity));
  const SqlValue* kind = map_value(working, "kind");
  if (kind == nullptr) return std::unexpected(core::invalid_input("Invalid stock movement"));
  const auto* word = std::get_if<std::string>(kind);
  if (word == nullptr) return std::unexpected(core::storage_error());
  // Stock going out is the default, so any kind not named below is subtracted. From 10 with 2.5
  // moved, "purchase" gives 12.5, "revalue" leaves 10, and an unlisted kind gives 7.5.
  double next = now - moved;
  if (*word == "purchase" || *word == "import" || *word == "return_in" || *word == "adjust_in") {
    next = now + moved;
  } else if (*word == "revalue" || *word == "transfer_in" || *word == "transfer_out") {
    next = now;
  }
  // The finite test is needed as well, because a comparison with NaN is false and would let it
  // pass the limit. Negative stock is allowed down to the same size.
  if (!std::isfinite(next) || std::fabs(next) > 1'000'000'000.0)
    return std::unexpected(
        core::invalid_input("This movement would exceed the stock quantity limit"));
  // Rounds to thousandths so that binary fractions do not pile up over many movements: 0.1 plus
  // 0.2 is stored as 0.3. The item and the movement's balance both receive this same figure.
  const double rounded = std::round(next * 1000.0) / 1000.0;
  if (!services.next_stock_move_seq) return std::unexpected(core::storage_error());
  working["balance"] = rounded;
  working["seq"] = TAVORO_TRY(services.next_stock_move_seq(ctx));
  TAVORO_TRY(sql_execute(ctx.connection, "UPDATE stock_items SET quantity=? WHERE id=?",
                         {rounded, *item}));
  return {};
}

core::Status ChangeMerge::check_new_reconciliation(const WorkingMap& working) {
  const SqlValue* account = map_value(working, "money_account_id");
  const SqlValue* date = map_value(working, "as_at");
  if (account == nullptr || date == nullptr)
    return std::unexpected(core::invalid_input("Invalid reconciliation"));
  const auto* account_text = std::get_if<std::string>(account);
  const auto* date_text = std::get_if<std::string>(date);
  if (account_text == nullptr || date_text == nullptr)
    return std::unexpected(core::storage_error());
  // Since the id is derived from account and date, two devices that open the same reconciliation
  // arrive at the same key and merge into one row instead of two.
  if (first_key != reconciliation_id(*account_text, *date_text))
    return std::unexpected(
        core::invalid_input("This reconciliation's id does not match its account and date"));
  return {};
}

// Accepts an event only as the next link in its device's chain. It must carry the next number,
// name the hash of the last event held for that device, and have a hash that matches its own
// contents. An event that arrives ahead of its predecessor is refused.
core::Status ChangeMerge::check_recon_event(const WorkingMap& working) {
  const auto broken = [] {
    return core::invalid_input(
        "This bank matching record does not follow on from its device's history");
  };
  // The fixed positions matter: the code below reads device_id at 1, seq at 2, prev_hash at 6 and
  // hash at 7. The loop also checks each type, so the later std::get calls cannot throw.
  static constexpr std::string_view kFields[] = {"id",     "device_id", "seq",       "at",
                                                 "action", "detail",    "prev_hash", "hash"};
  std::vector<std::pair<std::string, SyncValue>> fields;
  for (std::string_view name : kFields) {
    // The id is a key column, which merge_sync_change leaves out of working, so it is taken from
    // the key values.
    const SqlValue* value = name == "id" ? &key_values.front() : map_value(working, name);
    if (value == nullptr || std::holds_alternative<std::monostate>(*value))
      return std::unexpected(broken());
    const bool fits = name == "seq" ? std::holds_alternative<std::int64_t>(*value)
                                    : std::holds_alternative<std::string>(*value);
    if (!fits) return std::unexpected(core::storage_error());
    fields.emplace_back(std::string(name), *value);
  }
  const std::string& device = std::get<std::string>(fields[1].second);
  const std::optional<std::string> own = TAVORO_TRY(get_meta_value(ctx, "recon.device"));
  // This device's own chain grows only by its own writes, so an event under its identity coming
  // from elsewhere is refused before the chain is looked at.
  if (own && *own == device)
    return std::unexpected(
        core::invalid_input("A bank matching record arrived under this device's identity"));
  const std::optional<RowMap> head = TAVORO_TRY(query_first_row(
      ctx.connection,
      "SELECT seq,hash FROM recon_events WHERE device_id=? ORDER BY seq DESC LIMIT 1", {device}));
  // A device with no events here must start at 1 with the genesis hash. If its last event is
  // number 7, the next must be 8 and carry the hash of 7 as prev_hash.
  std::int64_t expected_seq = 1;
  std::string expected_prev(core::kReconGenesisHash);
  if (head) {
    const std::int64_t seq = TAVORO_TRY(row_int(*head, "seq"));
    // Checked first because adding 1 to the greatest 64-bit value would be signed overflow.
    if (seq == std::numeric_limits<std::int64_t>::max()) return std::unexpected(broken());
    expected_seq = seq + 1;
    const std::string_view hash = TAVORO_TRY(row_str(*head, "hash"));
    expected_prev = std::string(hash);
  }
  if (std::get<std::int64_t>(fields[2].second) != expected_seq ||
      std::get<std::string>(fields[6].second) != expected_prev)
    return std::unexpected(broken());
  core::ReconEvent event;
  event.id = std::get<std::string>(fields[0].second);
  event.device_id = device;
  event.seq = std::get<std::int64_t>(fields[2].second);
  event.at = std::get<std::string>(fields[3].second);
  event.action = std::get<std::string>(fields[4].second);
  event.detail = std::get<std::string>(fields[5].second);
  event.prev_hash = std::get<std::string>(fields[6].second);
  const std::string hash = TAVORO_TRY(core::recon_event_hash(event));
  if (hash != std::get<std::string>(fields[7].second)) return std::unexpected(broken());
  return {};
}

// Rules for rows new to this device, run before the INSERT is built so that any value they set
// goes into it. The outbox and stock movements get a sequence number from this device in place of
// the sender's.
core::Status ChangeMerge::insert_rules(WorkingMap& working) {
  const std::string_view name = table.name;
  if (name == "etims_outbox") {
    if (!services.next_etims_sequence) return std::unexpected(core::storage_error());
    working["seq"] = TAVORO_TRY(services.next_etims_sequence(ctx));
  } else if (name == "stock_moves") {
    TAVORO_TRY(apply_stock_move_insert(working));
  } else if (name == "recon_events") {
    TAVORO_TRY(check_recon_event(working));
  } else if (name == "reconciliations") {
    TAVORO_TRY(check_new_reconciliation(working));
  } else if (name == "dimensions") {
    TAVORO_TRY(keep_one_default_dimension(working));
  }
  return {};
}

// Bills and purchase orders have lines derived from the document, so they are built again after
// each write to the row. For any other table this does nothing.
core::Status rebuild_lines_of(BooksContext& ctx, const SyncApplyServices& services,
                              std::string_view table, const std::string& id) {
  if (table != "bills" && table != "purchase_orders") return {};
  TAVORO_TRY(core::check_identifier(id));
  if (!services.rebuild_document_lines) return std::unexpected(core::storage_error());
  return services.rebuild_document_lines(ctx, table, id);
}

core::Result<bool> ChangeMerge::insert_row(WorkingMap working) {
  // Only a strictly later tombstone stops an insert. With a tombstone at 6, an insert stamped 6
  // goes through, while merge_sync_change drops an update stamped 6.
  if (stamp_of(stamps, "_del") > change.hlc) return false;
  if (table.name == "doc_claims") TAVORO_TRY(check_claim_node());
  // The key columns were left out of working when the change was filtered, so they are put back
  // for the INSERT.
  for (std::size_t i = 0; i < table.key_columns.size() && i < key_values.size(); ++i)
    working[std::string(table.key_columns[i])] = key_values[i];
  TAVORO_TRY(insert_rules(working));
  std::string names;
  std::string marks;
  std::vector<SqlValue> params;
  for (const auto& [name, value] : working) {
    if (!names.empty()) {
      names += ",";
      marks += ",";
    }
    names += quote_identifier(name);
    marks += "?";
    params.push_back(value);
  }
  // An insert that fails is returned as an error: it is neither retried by column nor recorded as
  // superseded, unlike an update of an existing row.
  TAVORO_TRY(sql_execute(
      ctx.connection,
      "INSERT INTO " + quote_identifier(table.name) + "(" + names + ") VALUES(" + marks + ")",
      params));
  TAVORO_TRY(rebuild_lines_of(ctx, services, table.name, first_key));
  // One stamp under "*" covers every column of a new row. A column gets its own stamp only when a
  // later change writes it.
  TAVORO_TRY(upsert_sync_clock(ctx.connection, table.name, key_json, "*", change.hlc));
  return true;
}

// A checklist is first used once, however many devices used it apart: the
// earliest use stands on every device, whichever stamp came later.
core::Result<bool> ChangeMerge::first_use_is_earlier(const SqlValue& arriving) {
  const auto* when = std::get_if<std::string>(&arriving);
  if (when == nullptr) return false;
  const SqlValue local = TAVORO_TRY(query_scalar(
      ctx.connection, "SELECT first_used_at FROM hr_checklist_templates WHERE id=?", {first_key}));
  const auto* held = std::get_if<std::string>(&local);
  // A template with no first use here takes any arriving one. Otherwise the texts are compared, so
  // both must be in a format that sorts by time, and an equal value is not written again.
  return held == nullptr || *when < *held;
}

// Chooses column by column what the change may set, writes that, and then stamps only what the
// books took. It returns false when nothing was written.
core::Result<bool> ChangeMerge::merge_existing(WorkingMap working) {
  bool document_kept = false;
  const ClockedDocument* document = clocked_document_of(table.name);
  if (document != nullptr) document_kept = TAVORO_TRY(merge_clocked_document(working, *document));
  bool group_won = false;
  if (!table.group_columns.empty()) {
    for (std::string_view column : table.group_columns) {
      // A group wins or loses as one, so it has to arrive whole; taking part of it would mix two
      // devices' figures in one row.
      if (!working.contains(column)) return std::unexpected(synced_group_error(table.name));
    }
    group_won = TAVORO_TRY(group_wins(working));
  }
  const std::string row_stamp(stamp_of(stamps, "*"));
  WorkingMap kept;
  for (auto& [name, value] : working) {
    bool keep = false;
    // Document columns follow the merge by key and not the change's stamp, because the merged text
    // can hold keys from both devices. staff_number goes with them as a copy of one of those keys.
    if (document != nullptr && (name == document->data_column || name == document->clock_column ||
                                (document == &kEmployeeDocument && name == "staff_number"))) {
      keep = document_kept;
    } else if (table.is_group(name)) {
      keep = group_won;
    } else if (table.name == "hr_checklist_templates" && name == "first_used_at") {
      keep = TAVORO_TRY(first_use_is_earlier(value));
    } else {
      const std::string_view own = stamp_of(stamps, name);
      // A column is as new as the later of its own stamp and the row's. With the row at 4 and the
      // column at 6, a change at 5 loses; for a column without a stamp of its own the same change
      // wins.
      keep = change.hlc > std::max(std::string_view(row_stamp), own);
    }
    if (keep) kept.emplace(name, std::move(value));
  }
  if (kept.empty()) return false;
  if (table.name == "dimensions") TAVORO_TRY(keep_one_default_dimension(kept));
  // Stamps are written for the returned columns only. Stamping a refused column would make this
  // device treat the value it kept as the newer edit.
  const WorkingMap written = TAVORO_TRY(write_columns(kept));
  for (const auto& [name, value] : written)
    TAVORO_TRY(upsert_sync_clock(ctx.connection, table.name, key_json, name, change.hlc));
  // Here the stamp is set outright, without max, because a budget or reconciliation can win by
  // content with an older stamp. If 5 beats 9, the upsert above leaves 9, and this puts 5 there so
  // that the next tie is judged against the change that actually stands.
  if (!table.group_columns.empty() && group_won && written.contains(table.group_columns.front())) {
    TAVORO_TRY(sql_execute(
        ctx.connection,
        "INSERT INTO sync_clock(tbl,pk,col,hlc) VALUES(?,?,?,?) ON "
        "CONFLICT(tbl,pk,col) DO UPDATE SET hlc=excluded.hlc",
        {std::string(table.name), key_json, std::string(table.group_columns.front()), change.hlc}));
  }
  if (!written.empty()) TAVORO_TRY(rebuild_lines_of(ctx, services, table.name, first_key));
  return !written.empty();
}

core::Result<bool> merge_sync_change(BooksContext& ctx, const SyncApplyServices& services,
                                     const SyncTable& table, const SyncOp& change,
                                     ChangeTargets targets) {
  std::vector<SyncedColumn> local_columns;
  const std::vector<SyncedColumn>* columns = &local_columns;
  // The caller may pass a store of column lists to share between changes, so that each table's
  // layout is read once and not for every change. Without it the list is read for this change
  // alone.
  if (targets.columns != nullptr) {
    auto found = targets.columns->find(table.name);
    if (found == targets.columns->end()) {
      std::vector<SyncedColumn> read = TAVORO_TRY(read_table_columns(ctx.connection, table.name));
      found = targets.columns->emplace(std::string(table.name), std::move(read)).first;
    }
    columns = &found->second;
  } else {
    local_columns = TAVORO_TRY(read_table_columns(ctx.connection, table.name));
  }
  // A table this program does not hold yet: nothing here to change.
  if (columns->empty()) return false;

  ChangeMerge merge{ctx, services, table, change, targets, {}, {}, {}, {}, {}};
  auto key_json = change_key_json(change.pk);
  if (!key_json) return std::unexpected(core::storage_error());
  merge.key_json = std::move(*key_json);
  for (std::size_t i = 0; i < table.key_columns.size(); ++i) {
    if (i > 0) merge.key_clause += " AND ";
    merge.key_clause += quote_identifier(table.key_columns[i]) + "=?";
  }
  merge.key_values.assign(change.pk.begin(), change.pk.end());
  // Looked up before the stamps and the merge, since the presence of the row decides between
  // merging, inserting and dropping the change.
  const std::optional<RowMap> existing = TAVORO_TRY(query_first_row(
      ctx.connection,
      "SELECT 1 FROM " + quote_identifier(table.name) + " WHERE " + merge.key_clause,
      merge.key_values));
  const bool exists = existing.has_value();
  TAVORO_TRY(query_each_row(ctx.connection, "SELECT col,hlc FROM sync_clock WHERE tbl=? AND pk=?",
                            {std::string(table.name), merge.key_json},
                            [&](RowMap&& row) -> Result<RowFlow> {
                              const std::string_view col_text = TAVORO_TRY(row_str(row, "col"));
                              std::string col(col_text);
                              const std::string_view hlc_text = TAVORO_TRY(row_str(row, "hlc"));
                              std::string hlc(hlc_text);
                              merge.stamps.emplace(std::move(col), std::move(hlc));
                              return RowFlow::Continue;
                            }));
  // A one-row table (the HR settings) is keyed by the number 1, every other by text.
  if (const auto* number = std::get_if<std::int64_t>(&change.pk.front())) {
    merge.first_key = std::to_string(*number);
  } else if (const auto* first = std::get_if<std::string>(&change.pk.front())) {
    merge.first_key = *first;
  } else {
    return std::unexpected(core::storage_error());
  }
  // Has to come before the delete below, as it may need to read the row that is about to go.
  TAVORO_TRY(merge.fill_recompute_sets());

  if (change.op == 'd') return merge.apply_delete(exists);

  const std::string_view tombstone = stamp_of(merge.stamps, "_del");
  // An update no newer than the tombstone is an edit of a row already deleted, and it is dropped
  // before its columns are looked at.
  if (change.op == 'u' && !tombstone.empty() && change.hlc <= tombstone) return false;
  if (!change.cols) return std::unexpected(core::invalid_input("Invalid sync columns"));
  WorkingMap working;
  std::map<std::string_view, const SyncedColumn*, std::less<>> declared;
  for (const auto& [name, value] : *change.cols) {
    const auto known =
        std::find_if(columns->begin(), columns->end(),
                     [&](const SyncedColumn& column) { return column.name == name; });
    const bool key = std::find(table.key_columns.begin(), table.key_columns.end(), name) !=
                     table.key_columns.end();
    // Columns this device does not know, key columns and columns local to each device are left out
    // without an error, so a peer whose table has more columns can still send its changes.
    if (known == columns->end() || key || table.is_local(name)) continue;
    working.insert_or_assign(name, value);
    declared[known->name] = &*known;
  }
  // Every column is checked before the first write, so a bad value in the last one cannot leave
  // the row partly changed. The values are still those that arrived; the merge replaces some of
  // them later.
  for (const auto& [name, value] : working) {
    TAVORO_TRY(check_synced_column(table.name, name, value, services.read_payroll_record));
    TAVORO_TRY(check_synced_type(*declared.at(name), value));
    if (services.check_local_write)
      TAVORO_TRY(services.check_local_write(ctx, table.name, merge.first_key, name, value));
  }

  if (exists) {
    // In a table whose rows do not change, a row that is already here makes the arriving change a
    // repeat with nothing to do.
    if (!table.mutable_rows) return false;
    return merge.merge_existing(std::move(working));
  }
  // An update may carry only some of the columns, so it cannot create a row that is missing here.
  if (change.op == 'u') return false;
  return merge.insert_row(std::move(working));
}

}  // namespace

// Returns whether the change altered the row. Only then is an earlier refusal of the same change
// cleared; one that was held back, superseded or dropped leaves that record as it was.
core::Result<bool> apply_sync_change(BooksContext& ctx, const SyncApplyServices& services,
                                     const SyncTable& table, const SyncOp& change,
                                     ChangeTargets targets) {
  const bool applied = TAVORO_TRY(merge_sync_change(ctx, services, table, change, targets));
  if (!applied) return false;
  const std::string key_json = TAVORO_TRY(change_key_json(change.pk));
  TAVORO_TRY(clear_refused_change(ctx, change, key_json));
  return true;
}

}  // namespace tavoro::db
