// The device sync state kept in meta key sync.state: reading it back, its checks,
// and whether sync is on for a book (the state is absent while sync is off).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/books_layout.hpp"
#include "core/error.hpp"
#include "core/json.hpp"

namespace tavoro::db {

struct BooksContext;
using core::Result;
using core::Status;

struct SyncState {
  std::uint8_t v = 1;
  std::string space_id;
  std::string business_id;
  std::string node;
  std::string series;
  std::uint64_t cursor = 0;

  bool operator==(const SyncState&) const = default;
};

inline constexpr std::string_view kSyncStateKey = "sync.state";
// The space's members as the interface last read them for the team screens
// ([{"id", "role", "grants"}]), kept on this device: who may have decided a
// step another device sends.
inline constexpr std::string_view kSyncMembersKey = "sync.members";
// Why a peer's entry that an automatic task posted waits aside: the run's OK
// and outcome of the same write have not gone in here. The outcome is taken
// with the entry so kept, which then goes in after it.
inline constexpr std::string_view kTaskPostingWaits =
    "Its automatic task's OK and outcome are not on this device";
// How a damaged state is named to the user.
inline constexpr std::string_view kSyncStateRecordName = "device sync settings";

// Business ids are the core's (core/books_layout.hpp).
using core::is_business_id;
using core::kInvalidBusinessId;
using core::kMaxBusinessIdChars;
using core::kMinBusinessIdChars;

// INVALID_INPUT kInvalidBusinessId for any other text.
Status check_business_id(std::string_view text);

// Reads the six members spaceId, businessId, node, series, cursor and v, every
// one required and of its type, no other member; a businessId of anything but
// 8 to 32 characters a-z and 0-9 is refused. Failures are INVALID_INPUT with the
// argument-record sentence.
Result<SyncState> sync_state_from_json(const core::Json& value);

// The stored text as a state; anything unreadable is INVALID_DATABASE naming the
// device sync settings (core::damaged_record).
Result<SyncState> parse_sync_state(std::string_view text);

// v 1, spaceId 1 to 256 bytes, cursor below 2^53, series up to 3 letters A-Z
// ("Invalid device sync settings"); then the node ("Invalid sync clock node").
Status validate_sync_state(const SyncState& state);

// Nothing while sync is off (no stored state).
Result<std::optional<SyncState>> read_sync_state(BooksContext& ctx);

}  // namespace tavoro::db
