// The claims of every device travel, each under the node that made it; a
// peer's arrives only once the space took it. A claim made while sync was off
// has no node, and reaches a joining device with the seed's books, stamped by
// the seed: only a claim no other device stamped is this device's own. The last
// claim on the invoice that did not lose is the answer's teller: the device
// that gave the answer, or one that took it over from a device gone for good. With sync off there
// is no space to rule, and the answer is told at once, as a device alone always did.
#include "db/tax_links/purchase_answer_hold.hpp"

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/sync/sync_clock.hpp"
#include "db/base/sync/sync_state.hpp"
#include "db/tax_links/held_by_claim.hpp"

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
  const ClaimHold hold = TAVORO_TRY(claim_hold(books, key, state->node));
  switch (hold) {
    case ClaimHold::Own:
      return KraAnswerHold::None;
    case ClaimHold::Waiting:
      return KraAnswerHold::Waiting;
    case ClaimHold::Reclaim:
      return KraAnswerHold::Reclaim;
    case ClaimHold::Stranded:
      return KraAnswerHold::Stranded;
    case ClaimHold::Elsewhere:
    case ClaimHold::None:
      break;
  }
  return KraAnswerHold::Elsewhere;
}

std::string_view kra_answer_hold_word(KraAnswerHold hold) {
  switch (hold) {
    case KraAnswerHold::Waiting:
      return "waiting";
    case KraAnswerHold::Elsewhere:
      return "elsewhere";
    case KraAnswerHold::Stranded:
      return "stranded";
    case KraAnswerHold::Reclaim:
      return "reclaim";
    case KraAnswerHold::None:
      break;
  }
  return {};
}

}  // namespace tavoro::db
