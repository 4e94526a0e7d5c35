// The shape a claim of another device must have before it is taken in: the
// claim's id, its opaque document key, the base it built on and its earliest
// date. check_sync_claim (declared with SyncClaim in sync.hpp) is defined here.
#pragma once

#include <cstdint>
#include <string_view>

#include "db/sync/sync.hpp"

namespace tavoro::db {

inline constexpr std::size_t kMaxSyncClaimIdBytes = 64;
inline constexpr std::size_t kSyncClaimKeyBytes = 64;
// 9999-12-31 counted with 0001-01-01 as day 1.
inline constexpr std::int64_t kLastClaimDay = 3'652'059;

// min_bytes to 64 ASCII letters, digits, "_" or "-".
bool is_sync_claim_id(std::string_view text, std::size_t min_bytes);

// Exactly 64 characters of 0-9 and a-f.
bool is_sync_claim_key(std::string_view text);

}  // namespace tavoro::db
