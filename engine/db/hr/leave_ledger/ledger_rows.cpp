// Writing, reading and showing leave ledger rows.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

#include "core/enum_words.hpp"
#include "core/optional_json.hpp"
#include "core/result.hpp"
#include "core/stable_id.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/sync/claims.hpp"
#include "db/hr/changes/settled_final_pay.hpp"
#include "db/hr/leave_ledger/leave_ledger.hpp"
#include "db/hr/leave_ledger/ledger_listing.hpp"
#include "db/hr/leave_types/leave_types.hpp"
#include "db/hr/views/field_classes.hpp"
#include "db/hr_links/hr_access.hpp"

namespace tavoro::db {
namespace {

// The insert in this file calls this with the id it has just written, so a missing row means the
// store itself is at fault and is reported as a storage error, not as bad input.
core::Result<LeaveLedgerEntry> load_ledger_row(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT * FROM leave_ledger WHERE id=?", {SqlValue(std::string(id))}));
  if (!row) return std::unexpected(core::storage_error());
  return read_leave_ledger_row(*row);
}

// Without hr.sensitive no note shows, nor which health-class leave a row is of,
// nor its figure: a health row's days are in its type's unit (maternity counts
// months) and its pool's size is kept back with the balances, so it reads as
// no figure at all.
void mask_entry(LeaveLedgerEntry& entry, const LeaveTypeInput& type) {
  // The note goes for health and ordinary types alike, which is why it is cleared before the
  // health test; an ordinary row keeps its type and figure.
  entry.note.clear();
  if (!type.health_class) return;
  entry.type_id.clear();
  // A bare zero would read as a real movement of nothing, so the flag goes with it and makes
  // leave_ledger_entry_json print null for the figure.
  entry.days_milli = 0;
  entry.figure_withheld = true;
}

// One reversal row for each row the query finds by its owner (?1) and the
// claim (?2).
core::Result<std::uint32_t> undo_claim_rows(BooksContext& books, std::string_view select,
                                            std::string_view owner, std::string_view claim_id) {
  // The select must return an id column. Its rows are all read before the first insert, so the
  // reversals written below cannot turn up in the same pass.
  const std::vector<RowMap> undone = TAVORO_TRY(query_all_rows(
      books.connection, select, {SqlValue(std::string(owner)), SqlValue(std::string(claim_id))}));
  // Counts reversals really added. A row whose reversal is already stored is skipped by INSERT OR
  // IGNORE and adds 0, so a second run over the same rows returns 0 and leaves the ledger as it
  // was. A row of -2000 gets a reversal of 2000 in the same leave year, and the two sum to 0.
  std::uint32_t written = 0;
  for (const RowMap& row : undone) {
    const std::string_view id = TAVORO_TRY(row_str(row, "id"));
    // The id is made from the undone row's and everything but the claim comes
    // from that row, so every device that rules the claim lost writes the same
    // row, as the undone journal entries are.
    const std::int64_t done = TAVORO_TRY(sql_execute(
        books.connection,
        "INSERT OR IGNORE INTO leave_ledger(id,employee_id,type_id,kind,days_milli,"
        "effective_date,leave_year,source_id,reverses_id,note,actor_id,created_at,claim_id) "
        "SELECT ?1,employee_id,type_id,'reversal',-days_milli,effective_date,leave_year,"
        "source_id,id,'Sync conflict: undone',actor_id,created_at,?2 FROM leave_ledger WHERE id=?3",
        {SqlValue(core::stable_id("undo|" + std::string(id))), SqlValue(std::string(claim_id)),
         SqlValue(std::string(id))}));
    written += static_cast<std::uint32_t>(done);
  }
  return written;
}

}  // namespace

// Writing and reading share the one word table, so a kind stored through this word is read back by
// read_leave_ledger_row as the same kind.
std::string_view leave_ledger_kind_word(LeaveLedgerKind kind) {
  return core::enum_word(kLeaveLedgerKindWords, kind);
}

// Needs a row with all the ledger columns named here, as SELECT * gives; the first column that
// cannot be read ends the read with its error. Text is copied into the entry, so the entry can
// outlive the row. Nothing is masked here: callers that show the entry pass it through one of the
// view functions first.
core::Result<LeaveLedgerEntry> read_leave_ledger_row(const RowMap& row) {
  LeaveLedgerEntry entry;
  const std::string_view id = TAVORO_TRY(row_str(row, "id"));
  entry.id = std::string(id);
  const std::string_view employee = TAVORO_TRY(row_str(row, "employee_id"));
  entry.employee_id = std::string(employee);
  const std::string_view type = TAVORO_TRY(row_str(row, "type_id"));
  entry.type_id = std::string(type);
  entry.kind = TAVORO_TRY(row_word<LeaveLedgerKind>(row, "kind", kLeaveLedgerKindWords));
  entry.days_milli = TAVORO_TRY(row_int(row, "days_milli"));
  const std::string_view effective = TAVORO_TRY(row_str(row, "effective_date"));
  entry.effective_date = std::string(effective);
  const std::string_view year = TAVORO_TRY(row_str(row, "leave_year"));
  entry.leave_year = std::string(year);
  // A row may have no source and may reverse nothing, so these two stay optional, as does the
  // expiry date below.
  entry.source_id = TAVORO_TRY(row_text(row, "source_id"));
  entry.reverses_id = TAVORO_TRY(row_text(row, "reverses_id"));
  const std::string_view note = TAVORO_TRY(row_str(row, "note"));
  entry.note = std::string(note);
  const std::string_view actor = TAVORO_TRY(row_str(row, "actor_id"));
  entry.actor_id = std::string(actor);
  const std::string_view created = TAVORO_TRY(row_str(row, "created_at"));
  entry.created_at = std::string(created);
  entry.expires_on = TAVORO_TRY(row_optional_date(row, "expires_on"));
  return entry;
}

core::Json leave_ledger_entry_json(const LeaveLedgerEntry& entry) {
  core::Json out = core::Json::object();
  out["id"] = entry.id;
  out["employeeId"] = entry.employee_id;
  out["typeId"] = entry.type_id;
  out["kind"] = leave_ledger_kind_word(entry.kind);
  // A withheld figure becomes null, so that a reader can tell it from a true 0.
  out["daysMilli"] = entry.figure_withheld ? core::Json() : core::Json(entry.days_milli);
  out["effectiveDate"] = entry.effective_date;
  out["leaveYear"] = entry.leave_year;
  out["sourceId"] = core::optional_json(entry.source_id);
  out["reversesId"] = core::optional_json(entry.reverses_id);
  out["note"] = entry.note;
  out["actorId"] = entry.actor_id;
  out["createdAt"] = entry.created_at;
  out["expiresOn"] = core::optional_json(entry.expires_on);
  return out;
}

core::Json leave_ledger_entries_json(const std::vector<LeaveLedgerEntry>& entries) {
  core::Json out = core::Json::array();
  for (const LeaveLedgerEntry& entry : entries) out.push_back(leave_ledger_entry_json(entry));
  return out;
}

// Writes a movement as a new row and returns it as stored, unmasked. The final pay check comes
// before anything is written, so a refused movement leaves no row behind. The current claim id, if
// there is one, is kept on the row, and the undo functions later find the row by it.
core::Result<LeaveLedgerEntry> insert_leave_ledger_row(BooksContext& books,
                                                       const LeaveMovement& movement) {
  TAVORO_TRY(
      check_leave_before_settled_final_pay(books, movement.employee_id, movement.effective_date));
  const std::string id = TAVORO_TRY(new_id(books));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO leave_ledger(id,employee_id,type_id,kind,days_milli,effective_date,leave_year,"
      "source_id,reverses_id,note,actor_id,created_at,claim_id,expires_on) "
      "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
      {SqlValue(id), SqlValue(movement.employee_id), SqlValue(movement.type_id),
       SqlValue(std::string(leave_ledger_kind_word(movement.kind))), SqlValue(movement.days_milli),
       SqlValue(movement.effective_date), SqlValue(movement.leave_year),
       sql_optional_text(movement.source_id), sql_optional_text(movement.reverses_id),
       SqlValue(movement.note), SqlValue(current_actor(books).id), SqlValue(now),
       sql_optional_text(current_claim_id(books)), sql_optional_text(movement.expires_on)}));
  return load_ledger_row(books, id);
}

// Adds a row worked out from the rows a source already has. Devices holding the same rows must
// arrive at the same row, so the id, date, actor and time all come from those rows and none from
// the clock or the current user. Returns 1 if the row was added and 0 if its id was already there.
core::Result<std::uint32_t> insert_derived_leave_row(BooksContext& books,
                                                     const LeaveMovement& movement) {
  if (!movement.source_id) return std::unexpected(core::storage_error());
  // The order is fixed by created_at and then id, because both the key and the choice of the last
  // row below depend on it.
  const std::vector<RowMap> held = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT id,effective_date,actor_id,created_at FROM leave_ledger WHERE source_id=? "
      "ORDER BY created_at,id",
      {SqlValue(*movement.source_id)}));
  // With no rows there is no date, actor or time to take over, and held.back() below needs at
  // least one.
  if (held.empty()) return std::unexpected(core::storage_error());
  // The key takes in the source, the leave year and the ids of all rows held. A row added here
  // joins the held rows of its source, so the next call for that source makes a different key;
  // devices that write several years must take them in the same order to get the same ids.
  std::string key = "derived|" + *movement.source_id + "|" + movement.leave_year;
  std::string_view effective;
  for (const RowMap& row : held) {
    const std::string_view id = TAVORO_TRY(row_str(row, "id"));
    key += "|" + std::string(id);
    const std::string_view date = TAVORO_TRY(row_str(row, "effective_date"));
    // Dates are compared as text, and the empty start value sorts before any date. Rows of
    // 2025-03-04 and 2025-03-01 give 2025-03-04. The view points into held, which must stay alive
    // until the insert.
    effective = std::max(effective, date);
  }
  // The last row in the order above is the newest, and its actor and time stand for the derived
  // row too.
  const std::string_view actor = TAVORO_TRY(row_str(held.back(), "actor_id"));
  const std::string_view created = TAVORO_TRY(row_str(held.back(), "created_at"));
  const std::int64_t done = TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT OR IGNORE INTO leave_ledger(id,employee_id,type_id,kind,days_milli,effective_date,"
      "leave_year,source_id,note,actor_id,created_at) VALUES(?,?,?,?,?,?,?,?,?,?,?)",
      {SqlValue(core::stable_id(key)), SqlValue(movement.employee_id), SqlValue(movement.type_id),
       SqlValue(std::string(leave_ledger_kind_word(movement.kind))), SqlValue(movement.days_milli),
       SqlValue(std::string(effective)), SqlValue(movement.leave_year),
       SqlValue(*movement.source_id), SqlValue(movement.note), SqlValue(std::string(actor)),
       SqlValue(std::string(created))}));
  return static_cast<std::uint32_t>(done);
}

// Days a source has used, by leave year, as positive numbers. All kinds are summed, so reversals
// net off: -3000 taken and 1000 given back yield 2000. A year undone in full stays in the map with
// 0, while a source without rows gives an empty map.
core::Result<std::map<std::string, std::int64_t>> request_days_by_leave_year(
    BooksContext& books, std::string_view source_id) {
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT leave_year,-SUM(days_milli) AS days FROM leave_ledger WHERE source_id=? "
      "GROUP BY leave_year",
      {SqlValue(std::string(source_id))}));
  std::map<std::string, std::int64_t> days;
  for (const RowMap& row : rows) {
    const std::string_view year = TAVORO_TRY(row_str(row, "leave_year"));
    days[std::string(year)] = TAVORO_TRY(row_int(row, "days"));
  }
  return days;
}

// Finds the last written 'taken' row of a source in one leave year, with the id settling equal
// times. Only the kind is tested, so a row that a reversal already points to can still be
// returned. No match is an empty optional, not an error.
core::Result<std::optional<std::string>> newest_taken_row(BooksContext& books,
                                                          std::string_view source_id,
                                                          std::string_view leave_year) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT id FROM leave_ledger WHERE source_id=? AND leave_year=? AND kind='taken' "
      "ORDER BY created_at DESC,id DESC LIMIT 1",
      {SqlValue(std::string(source_id)), SqlValue(std::string(leave_year))}));
  if (!row) return std::optional<std::string>{};
  const std::string_view id = TAVORO_TRY(row_str(*row, "id"));
  return std::optional<std::string>(std::string(id));
}

core::Result<std::uint32_t> undo_leave_claim_rows(BooksContext& books, std::string_view request_id,
                                                  std::string_view claim_id) {
  // A reversal copies the source id and carries the claim id, so it would match this query on a
  // later run and be reversed in turn. The test on the first 14 characters of the note, the length
  // of 'Sync conflict:', keeps such rows out, so the note text written in undo_claim_rows and this
  // test must change together.
  return undo_claim_rows(books,
                         "SELECT id FROM leave_ledger WHERE source_id=?1 AND claim_id=?2 AND "
                         "substr(note,1,14)<>'Sync conflict:' ORDER BY id",
                         request_id, claim_id);
}

core::Result<std::uint32_t> undo_encashment_claim_rows(BooksContext& books,
                                                       std::string_view employee_id,
                                                       std::string_view claim_id) {
  // These rows are found by employee, not by source. The kind test leaves out the reversals
  // themselves, as they are stored as 'reversal'.
  return undo_claim_rows(books,
                         "SELECT id FROM leave_ledger WHERE employee_id=?1 AND claim_id=?2 AND "
                         "kind='encashment' ORDER BY id",
                         employee_id, claim_id);
}

// Takes entries as read from the ledger. Masking clears the type id of a health row, so an entry
// already masked cannot be looked up by its type again.
core::Result<std::vector<LeaveLedgerEntry>> ledger_entries_view(
    BooksContext& books, std::vector<LeaveLedgerEntry> entries) {
  if (hr_permission_held(books, kHrSensitiveGrant)) return entries;
  // The types are loaded once for the whole list, where ledger_entry_view loads just the one it
  // needs.
  const std::vector<LeaveTypeInput> types = TAVORO_TRY(list_leave_types(books));
  for (LeaveLedgerEntry& entry : entries) {
    const auto type =
        std::ranges::find(types, std::optional<std::string>(entry.type_id), &LeaveTypeInput::id);
    // Without its type a row cannot be judged health-class or not, so the whole list fails sooner
    // than show that row unmasked.
    if (type == types.end()) return std::unexpected(core::invalid_input("Leave type not found"));
    mask_entry(entry, *type);
  }
  return entries;
}

core::Result<LeaveLedgerEntry> ledger_entry_view(BooksContext& books, LeaveLedgerEntry entry) {
  if (hr_permission_held(books, kHrSensitiveGrant)) return entry;
  const LeaveTypeInput type = TAVORO_TRY(load_leave_type(books, entry.type_id));
  mask_entry(entry, type);
  return entry;
}

// A filter left out is bound as NULL and lets all rows through; both date bounds are inclusive. At
// most 10000 rows come back, the earliest by effective date, so later ones in a larger ledger are
// reached by narrowing the dates.
core::Result<std::vector<LeaveLedgerEntry>> leave_ledger_listing(BooksContext& books,
                                                                 const HrQuery& query) {
  std::vector<LeaveLedgerEntry> entries;
  TAVORO_TRY(
      query_each_row(books.connection,
                     "SELECT * FROM leave_ledger WHERE (?1 IS NULL OR employee_id=?1) AND "
                     "(?2 IS NULL OR effective_date>=?2) AND (?3 IS NULL OR effective_date<=?3) "
                     "ORDER BY effective_date,created_at,id LIMIT 10000",
                     {sql_optional_text(query.employee_id), sql_optional_text(query.start_date),
                      sql_optional_text(query.end_date)},
                     [&](RowMap&& row) -> core::Result<RowFlow> {
                       LeaveLedgerEntry entry = TAVORO_TRY(read_leave_ledger_row(row));
                       entries.push_back(std::move(entry));
                       return RowFlow::Continue;
                     }));
  // Masking waits until the rows are read, since it needs the type id that it may then clear.
  return ledger_entries_view(books, std::move(entries));
}

}  // namespace tavoro::db
