// What a claim the space accepted does on this device: the heads and the lock
// in force follow the space, so later claims here are based on what won there.
#include "core/result.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"
#include "db/sync/sync.hpp"

namespace tavoro::db {

core::Status take_accepted_claim(BooksContext& ctx, const SyncClaim& claim) {
  TAVORO_TRY(check_sync_claim(claim));
  if (claim.key) {
    TAVORO_TRY(sql_execute(ctx.connection,
                           "INSERT INTO sync_heads(key,head) VALUES(?,?) ON CONFLICT(key) DO "
                           "UPDATE SET head=excluded.head",
                           {*claim.key, claim.claim_id}));
  }
  // Only a lock this book holds the record of moves the lock in force: a bare
  // claim saying so would lock the books with nothing behind it.
  if (claim.lock) {
    const std::optional<RowMap> recorded = TAVORO_TRY(query_first_row(
        ctx.connection, "SELECT 1 FROM doc_claims WHERE id=? AND action='lock'", {claim.claim_id}));
    if (recorded)
      TAVORO_TRY(set_meta_value(ctx, kSyncLockedKey, std::to_string(claim.earliest.value_or(0))));
  }
  TAVORO_TRY(sql_execute(
      ctx.connection,
      "UPDATE doc_claims SET standing='won', txn=NULL WHERE id=? AND standing='pending'",
      {claim.claim_id}));
  return {};
}

}  // namespace tavoro::db
