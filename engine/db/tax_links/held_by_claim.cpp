/*
 * Answers which device holds a record from the claims on it and the sync stamps. claim_hold takes
 * the newest claim that did not lose and settles this device's own by standing and age. For
 * another device's claim it asks inserting_node who stamped the claim row, then node_unseen
 * whether that node has been silent. Nothing is written here, so acting on the result is left to
 * the caller.
 */
#include "db/tax_links/held_by_claim.hpp"

#include <algorithm>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/sync_clock.hpp"

namespace tavoro::db {
namespace {

constexpr std::size_t kStampTimeDigits = 15;

}  // namespace

core::Result<std::optional<std::string>> inserting_node(BooksContext& books, std::string_view table,
                                                        std::string_view id) {
  return query_optional_text(
      books.connection,
      "SELECT substr(hlc,24) FROM sync_clock WHERE tbl=? AND pk=json_array(?) AND col='*'",
      {std::string(table), std::string(id)});
}

// A device that is opened and writes keeps stamping its changes. A stamp
// begins with its time in fifteen digits, so the window is a range of the stamp
// index, however long the book's history.
core::Result<bool> node_unseen(BooksContext& books, const std::string& node) {
  const std::int64_t now = TAVORO_TRY(clock_now_ms(books));
  const std::int64_t since = std::max<std::int64_t>(now - kEtimsStrandedAfterMs, 0);
  std::string floor = std::to_string(since);
  // Stamps compare as text, so the bound needs their width: 1700000000000 less fourteen days is
  // 1698790400000, padded to 001698790400000. Unpadded, it would sort after stamps that are newer.
  if (floor.size() < kStampTimeDigits) floor.insert(0, kStampTimeDigits - floor.size(), '0');
  const SqlValue seen = TAVORO_TRY(query_scalar(
      books.connection, "SELECT 1 FROM sync_clock WHERE hlc>=? AND substr(hlc,24)=? LIMIT 1",
      {floor, node}));
  return std::holds_alternative<std::monostate>(seen);
}

core::Result<ClaimHold> claim_hold(BooksContext& books, std::string_view key,
                                   const std::string& node) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT c.id AS id,c.standing AS standing,c.created_at AS created_at,(c.node IN (?2,'') "
      "AND NOT " +
          inserted_by_other_node_sql("doc_claims", "c.id", "?2") +
          ") AS own FROM claim_docs d JOIN doc_claims c ON c.id=d.claim_id WHERE d.doc=?1 AND "
          "c.standing<>'lost' ORDER BY c.rowid DESC LIMIT 1",
      {std::string(key), node}));
  if (!row) return ClaimHold::None;
  const std::int64_t own = TAVORO_TRY(row_int(*row, "own"));
  if (own != 0) {
    const std::string_view standing = TAVORO_TRY(row_str(*row, "standing"));
    if (standing == "pending") return ClaimHold::Waiting;
    // A pending claim has returned above whatever its age; only one past that standing is dated.
    const std::int64_t now = TAVORO_TRY(clock_now_ms(books));
    const std::string_view created_at = TAVORO_TRY(row_str(*row, "created_at"));
    const std::optional<std::int64_t> made = rfc3339_ms(created_at);
    if (!made) return std::unexpected(core::storage_error());
    // The bound is inclusive: a claim exactly seven days old, 604800000 ms, is Reclaim, and one
    // dated in the future stays Own.
    return now - *made >= kEtimsReclaimAfterMs ? ClaimHold::Reclaim : ClaimHold::Own;
  }
  const std::string_view id_text = TAVORO_TRY(row_str(*row, "id"));
  const std::string id(id_text);
  const std::optional<std::string> holder = TAVORO_TRY(inserting_node(books, "doc_claims", id));
  // Silence can be measured only for a named node, so a claim without one is never Stranded.
  if (!holder || holder->empty()) return ClaimHold::Elsewhere;
  const bool unseen = TAVORO_TRY(node_unseen(books, *holder));
  return unseen ? ClaimHold::Stranded : ClaimHold::Elsewhere;
}

}  // namespace tavoro::db
