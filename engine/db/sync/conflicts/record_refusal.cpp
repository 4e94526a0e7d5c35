/*
 * Records what became of synced changes that did not simply go in: refused and unreadable ones,
 * edits that were superseded, renames, and changes held until they can be applied. Rejects and
 * conflicts each pass through one insert helper, while held changes wait in ext_quarantine, one
 * row for each table and key. Conflict ids are built from what happened, so recording the same
 * event again adds no second conflict, and the clearing functions can find their rows. Several
 * functions write to two tables and open no transaction themselves, so a caller that needs both
 * writes or neither has to provide one.
 */
#include "db/sync/conflicts/record_refusal.hpp"

#include <nlohmann/json.hpp>

#include "core/json.hpp"
#include "core/result.hpp"
#include "core/stable_id.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

constexpr std::size_t kCutChars = 64;
// More than wording: clear_held_change finds its notes by this prefix. If it changes, notes
// already stored under the old text are no longer matched.
constexpr std::string_view kHeldPrefix = "Kept aside: ";
// With OR IGNORE a conflict whose id is already stored is left alone, so it keeps its first time
// and stays dismissed if it was dismissed.
constexpr std::string_view kConflictInsert =
    "INSERT OR IGNORE INTO sync_conflicts(id,at,kind,doc,action,winner,detail_json) "
    "VALUES(?,?,?,?,'edit',NULL,?)";

// The first 64 characters, never splitting a UTF-8 sequence.
std::string first_characters(std::string_view text, std::size_t count) {
  // Each pass takes one byte and then the continuation bytes (10xxxxxx) that follow it. For "aé"
  // and a count of 2, `end` goes to 1, then to 2 and on to 3, so both bytes of the é are kept. The
  // limit counts characters, so the result can have more bytes than that.
  std::size_t end = 0;
  for (std::size_t chars = 0; end < text.size() && chars < count; ++chars) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) ++end;
  }
  return std::string(text.substr(0, end));
}

std::string op_letter(char op) {
  return std::string(1, op);
}

// A plain insert that looks for no earlier entry, unlike the conflicts, so a change refused twice
// is noted twice.
core::Status insert_reject(BooksContext& ctx, std::string hlc, std::string table,
                           std::string key_json, char op, std::string_view error) {
  const std::string at = TAVORO_TRY(clock_now_text(ctx));
  TAVORO_TRY(sql_execute(ctx.connection,
                         "INSERT INTO sync_rejects(at,hlc,tbl,pk,op,error) VALUES(?,?,?,?,?,?)",
                         {at, std::move(hlc), std::move(table), std::move(key_json), op_letter(op),
                          std::string(error)}));
  return {};
}

// The action is fixed as 'edit' and the winner as NULL, since these conflicts come from row
// changes and not from claims.
core::Status insert_conflict(BooksContext& ctx, std::string id, std::string_view kind,
                             std::string doc, const core::Json& detail) {
  const std::string at = TAVORO_TRY(clock_now_text(ctx));
  const std::string detail_text = TAVORO_TRY(compact_json_text(detail));
  TAVORO_TRY(sql_execute(ctx.connection, kConflictInsert,
                         {std::move(id), at, std::string(kind), std::move(doc), detail_text}));
  return {};
}

}  // namespace

// What the change carries may be of any length, so its stamp and table are cut, and the key is
// given as an empty list. No conflict is added, only the reject.
core::Status record_unreadable_change(BooksContext& ctx, const SyncOp& change) {
  return insert_reject(ctx, first_characters(change.hlc, kCutChars),
                       first_characters(change.tbl, kCutChars), "[]", change.op,
                       "Unreadable change");
}

core::Status record_refused_change(BooksContext& ctx, const SyncOp& change,
                                   std::string_view key_json, std::string_view words) {
  TAVORO_TRY(insert_reject(ctx, change.hlc, change.tbl, std::string(key_json), change.op, words));
  // For table contacts, key ["c-1"] and stamp h1 the text is reject|contacts|["c-1"]|h1.
  // clear_refused_change has to build exactly the same text, or the conflict would outlive the
  // refusal.
  const std::string id =
      core::stable_id("reject|" + change.tbl + "|" + std::string(key_json) + "|" + change.hlc);
  core::Json detail = core::Json::object();
  detail["table"] = change.tbl;
  detail["op"] = op_letter(change.op);
  return insert_conflict(ctx, id, "rejected", change.tbl + ":" + std::string(key_json), detail);
}

core::Status clear_refused_change(BooksContext& ctx, const SyncOp& change,
                                  std::string_view key_json) {
  // The stamp matches because record_refused_change stores it uncut. A held note of the same
  // change has the same three values and goes as well.
  TAVORO_TRY(sql_execute(ctx.connection, "DELETE FROM sync_rejects WHERE tbl=? AND pk=? AND hlc=?",
                         {change.tbl, std::string(key_json), change.hlc}));
  const std::string id =
      core::stable_id("reject|" + change.tbl + "|" + std::string(key_json) + "|" + change.hlc);
  TAVORO_TRY(sql_execute(ctx.connection,
                         "DELETE FROM sync_conflicts WHERE id=? AND kind='rejected'", {id}));
  return {};
}

core::Status record_held_change(BooksContext& ctx, const SyncOp& change, std::string_view key_json,
                                std::string_view reason, std::span<const SyncOp* const> with) {
  core::Json kept = sync_op_json(change);
  // A change that comes with others is stored as one array with itself first; a single change is
  // stored as a bare object.
  if (!with.empty()) {
    kept = core::Json::array({std::move(kept)});
    for (const SyncOp* other : with) kept.push_back(sync_op_json(*other));
  }
  const std::string body = TAVORO_TRY(compact_json_text(kept));
  // The table and key admit one waiting row. If one is there, nothing is inserted and the count of
  // 0 leads to the joining below.
  const std::int64_t inserted = TAVORO_TRY(sql_execute(
      ctx.connection,
      "INSERT INTO ext_quarantine(table_name,pk_json,reason,hlc,change_json) VALUES(?,?,?,?,?) "
      "ON CONFLICT(table_name,pk_json) DO NOTHING",
      {change.tbl, std::string(key_json), std::string(reason),
       first_characters(change.hlc, kCutChars), body}));
  if (inserted == 0) {
    // A later change of a row whose earlier one waits joins it, in order;
    // the same change sent again is kept once.
    const SqlValue stored = TAVORO_TRY(
        query_scalar(ctx.connection,
                     "SELECT change_json FROM ext_quarantine WHERE table_name=? AND pk_json=? AND "
                     "change_json IS NOT NULL",
                     {change.tbl, std::string(key_json)}));
    const auto* text = std::get_if<std::string>(&stored);
    // The stored row is left as it is when it holds no change text, or when this change came with
    // others.
    if (text == nullptr || !with.empty()) return {};
    core::Json ops = core::parse_json(*text);
    if (ops.is_discarded()) return std::unexpected(core::storage_error());
    // The first change was stored as a bare object, so it is wrapped before another can follow it.
    // With A stored, B makes [A,B], and B sent again is found equal and changes nothing.
    if (!ops.is_array()) ops = core::Json::array({std::move(ops)});
    for (const core::Json& op : ops) {
      if (op == kept) return {};
    }
    ops.push_back(std::move(kept));
    const std::string joined = TAVORO_TRY(compact_json_text(ops));
    TAVORO_TRY(sql_execute(
        ctx.connection, "UPDATE ext_quarantine SET change_json=? WHERE table_name=? AND pk_json=?",
        {joined, change.tbl, std::string(key_json)}));
    return {};
  }
  // Reached only when the row is first held, so changes that join later add no further note.
  return insert_reject(ctx, change.hlc, change.tbl, std::string(key_json), change.op,
                       std::string(kHeldPrefix) + std::string(reason) +
                           ". It goes in once what it records reaches this device.");
}

// Replaces the waiting changes with the given ones, in their order. An empty span leaves the row
// in place with an empty array; removing it is the work of clear_held_change.
core::Status keep_held_changes(BooksContext& ctx, std::string_view table, std::string_view key_json,
                               std::span<const SyncOp> waiting) {
  core::Json ops = core::Json::array();
  for (const SyncOp& op : waiting) ops.push_back(sync_op_json(op));
  const std::string body = TAVORO_TRY(compact_json_text(ops));
  TAVORO_TRY(sql_execute(ctx.connection,
                         "UPDATE ext_quarantine SET change_json=? WHERE table_name=? AND pk_json=?",
                         {body, std::string(table), std::string(key_json)}));
  return {};
}

core::Status clear_held_change(BooksContext& ctx, std::string_view table,
                               std::string_view key_json) {
  // Only rows that hold change text are removed. If there was none, the notes in sync_rejects stay
  // too.
  const std::int64_t cleared = TAVORO_TRY(
      sql_execute(ctx.connection,
                  "DELETE FROM ext_quarantine WHERE table_name=? AND pk_json=? AND change_json "
                  "IS NOT NULL",
                  {std::string(table), std::string(key_json)}));
  if (cleared == 0) return {};
  // Compares the first 12 characters with the prefix, so other rejects of the same row stay
  // listed. The size in bytes can serve as SQLite's count of characters because the prefix is
  // plain ASCII.
  TAVORO_TRY(sql_execute(
      ctx.connection, "DELETE FROM sync_rejects WHERE tbl=? AND pk=? AND substr(error,1,?)=?",
      {std::string(table), std::string(key_json), static_cast<std::int64_t>(kHeldPrefix.size()),
       std::string(kHeldPrefix)}));
  return {};
}

core::Status record_superseded_edit(BooksContext& ctx, std::string_view table,
                                    std::string_view key_json, std::string_view column,
                                    std::string_view stamp) {
  // Column and stamp are both part of the id, so edits of two columns, or of one column at two
  // times, are separate conflicts.
  std::string text = "edit|";
  text.append(table).append("|").append(key_json).append("|").append(column).append("|");
  text.append(stamp);
  core::Json detail = core::Json::object();
  detail["table"] = table;
  detail["column"] = column;
  return insert_conflict(ctx, core::stable_id(text), "superseded_edit",
                         std::string(table) + ":" + std::string(key_json), detail);
}

core::Status record_rename_conflict(BooksContext& ctx, std::string_view table,
                                    std::string_view row_id, std::string_view from,
                                    std::string_view to) {
  std::string text = "rename|";
  // The old name is not part of the id: the same row renamed to the same name again adds nothing,
  // and the detail keeps the `from` recorded first.
  text.append(table).append("|").append(row_id).append("|").append(to);
  core::Json detail = core::Json::object();
  detail["table"] = table;
  detail["from"] = from;
  detail["to"] = to;
  return insert_conflict(ctx, core::stable_id(text), "renamed",
                         std::string(table) + ":" + std::string(row_id), detail);
}

}  // namespace tavoro::db
