// A claim of another device is taken in only whole: an id, key or base of the
// wrong shape, an earliest date outside the calendar, or a lock or base without
// the key the space referees them under means the set cannot be trusted.
#include "db/sync/claims/check_claim.hpp"

namespace tavoro::db {

bool is_sync_claim_id(std::string_view text, std::size_t min_bytes) {
  if (text.size() < min_bytes || text.size() > kMaxSyncClaimIdBytes) return false;
  for (char c : text) {
    const bool fits = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-';
    if (!fits) return false;
  }
  return true;
}

bool is_sync_claim_key(std::string_view text) {
  if (text.size() != kSyncClaimKeyBytes) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

core::Status check_sync_claim(const SyncClaim& claim) {
  const bool earliest_fits =
      !claim.earliest || (*claim.earliest >= 1 && *claim.earliest <= kLastClaimDay);
  const bool sound = is_sync_claim_id(claim.claim_id, 1) &&
                     (!claim.key || is_sync_claim_key(*claim.key)) &&
                     is_sync_claim_id(claim.base, 0) && earliest_fits &&
                     (claim.key || (claim.base.empty() && !claim.lock));
  if (!sound) return std::unexpected(core::sync_invalid());
  return {};
}

}  // namespace tavoro::db
