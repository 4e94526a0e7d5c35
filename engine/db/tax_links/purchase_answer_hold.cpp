// The claims of every device travel, each under the node that made it; a
// peer's arrives only once the space took it. A claim made while sync was off
// has no node, and reaches a joining device with the seed's books, stamped by
// the seed: only a claim no other device stamped is this device's own. So an
// answer with no claim of this device that stands or waits came from another
// device. With sync off there is no space to rule, and the answer is told at
// once, as a device alone always did.
#include "db/tax_links/purchase_answer_hold.hpp"

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/sync/sync_clock.hpp"
#include "db/base/sync/sync_state.hpp"

namespace tavoro::db {

core::Result<KraAnswerHold> kra_answer_hold(BooksContext& books, std::string_view id) {
  const std::optional<SyncState> state = TAVORO_TRY(read_sync_state(books));
  if (!state) return KraAnswerHold::None;
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT 1 FROM etims_purchases WHERE id=? AND decision IS NOT NULL AND kra_state='pending'",
      {std::string(id)}));
  if (!row) return KraAnswerHold::None;
  const std::string key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::EtimsPurchase, id));
  const std::optional<RowMap> own = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT coalesce(max(c.standing='pending'),0) AS pending,coalesce(max(c.standing='won'),0) "
      "AS won FROM claim_docs d JOIN doc_claims c ON c.id=d.claim_id WHERE d.doc=?1 AND c.node IN "
      "(?2,'') AND NOT " +
          inserted_by_other_node_sql("doc_claims", "c.id", "?2"),
      {key, state->node}));
  if (!own) return std::unexpected(core::storage_error());
  const std::int64_t pending = TAVORO_TRY(row_int(*own, "pending"));
  const std::int64_t won = TAVORO_TRY(row_int(*own, "won"));
  if (pending != 0) return KraAnswerHold::Waiting;
  return won != 0 ? KraAnswerHold::None : KraAnswerHold::Elsewhere;
}

std::string_view kra_answer_hold_word(KraAnswerHold hold) {
  switch (hold) {
    case KraAnswerHold::Waiting:
      return "waiting";
    case KraAnswerHold::Elsewhere:
      return "elsewhere";
    case KraAnswerHold::None:
      break;
  }
  return {};
}

}  // namespace tavoro::db
