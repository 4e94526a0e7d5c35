// The claim plan: the claim a write is about to record, worked out before the
// write so the interface can have the space hold its documents first.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/books_context.hpp"
#include "db/base/sync/claims.hpp"
#include "db/sync/sync.hpp"

namespace tavoro::db {
namespace {

constexpr std::size_t kMaxActionBytes = 64;

// Lowercase ASCII letters, dots and underscores are allowed, so "Post" is refused, as are digits
// and the empty text.
bool valid_action(std::string_view action) {
  return !action.empty() && action.size() <= kMaxActionBytes &&
         std::ranges::all_of(action,
                             [](char c) { return (c >= 'a' && c <= 'z') || c == '.' || c == '_'; });
}

// A document can have a base without being held, when its last claim is already confirmed. This
// looks for a claim still pending on it; no row comes back as monostate.
core::Result<bool> held_by_pending_claim(BooksContext& ctx, std::string_view key) {
  const SqlValue found = TAVORO_TRY(query_scalar(
      ctx.connection,
      "SELECT 1 FROM claim_docs d JOIN doc_claims c ON c.id=d.claim_id WHERE d.doc=? AND "
      "c.standing='pending' LIMIT 1",
      {std::string(key)}));
  return !std::holds_alternative<std::monostate>(found);
}

}  // namespace

core::Json claim_plan_json(const ClaimPlan& plan) {
  core::Json claims = core::Json::array();
  for (const SyncClaim& claim : plan.claims) claims.push_back(sync_claim_json(claim));
  core::Json reply = core::Json::object();
  reply["claimId"] = plan.claim_id;
  reply["claims"] = std::move(claims);
  reply["pending"] = plan.pending;
  return reply;
}

// Nothing is written to the book. The result is the plan for the caller and a reservation in the
// context, which lets the next matching write use the same claim id. The limit on documents is
// checked before repeats are removed, so repeats count towards it.
core::Result<ClaimPlan> plan_claim(BooksContext& ctx, std::vector<std::string> keys,
                                   std::string_view action) {
  if (keys.empty() || keys.size() > kMaxClaimDocs || !valid_action(action)) {
    return std::unexpected(core::invalid_sync_claim());
  }
  const std::optional<std::string> sync_key = TAVORO_TRY(read_sync_key(ctx));
  if (!sync_key) return std::unexpected(core::invalid_input("Sharing is off"));
  for (const std::string& key : keys) TAVORO_TRY(check_claim_doc_key(key));
  // std::unique drops equal neighbours only, so the keys must be sorted first: b, a, b becomes a,
  // b, b and then a, b.
  std::ranges::sort(keys);
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());

  ClaimPlan plan;
  ClaimReservation reservation;
  reservation.action = std::string(action);
  for (const std::string& key : keys) {
    std::string base = TAVORO_TRY(pending_claim_of_document(ctx, key));
    if (!base.empty()) {
      const bool held = TAVORO_TRY(held_by_pending_claim(ctx, key));
      if (held) plan.pending = true;
    }
    reservation.documents.push_back(ClaimDoc{key, std::move(base)});
  }
  plan.claim_id = TAVORO_TRY(new_id(ctx));
  reservation.id = plan.claim_id;
  for (const ClaimDoc& doc : reservation.documents) {
    SyncClaim claim;
    claim.claim_id = plan.claim_id;
    claim.key = sync_head_key(*sync_key, doc.doc);
    claim.base = doc.base;
    claim.lock = action == kLockDocument;
    // The bases come from the database, so the finished claim is held to the same shape as one
    // from another device.
    TAVORO_TRY(check_sync_claim(claim));
    plan.claims.push_back(std::move(claim));
  }
  // Set last, so a plan refused above does not replace an earlier reservation with a half-built
  // one. The reservation keeps the plain document keys, while the plan carries the derived ones.
  ctx.claim_reservation = std::move(reservation);
  return plan;
}

}  // namespace tavoro::db
