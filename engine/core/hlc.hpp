// Hybrid logical clock stamps: the 31-character text form (15-digit
// milliseconds, 6-digit counter, 8-character node) whose byte order is the
// clock's order, its parse, the tick, and moving a clock forward to a stamp seen
// elsewhere. The store's capture and the interface both tick with tick_hlc.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace tavoro::core {

inline constexpr std::uint64_t kMaxHlcMs = 999'999'999'999'999;
// How far ahead of the host time a stamp may lie and still move a clock.
inline constexpr std::uint64_t kObserveAheadMs = 86'400'000;
// 9999-12-31T23:59:59.999Z. No host clock gets past it, so another device's
// stamp beyond it was made by hand; refusing those leaves every stored stamp
// room for the stamps that must follow it, whatever the clock of the device
// that edits next.
inline constexpr std::uint64_t kLatestHonestHlcMs = 253'402'300'799'999;
inline constexpr std::uint32_t kMaxHlcCounter = 999'999;
inline constexpr std::size_t kHlcTextBytes = 31;
inline constexpr std::size_t kSyncNodeBytes = 8;
inline constexpr std::string_view kInitialSyncNode = "aaaaaaaa";
inline constexpr std::string_view kInvalidSyncClock = "Invalid sync clock";
inline constexpr std::string_view kInvalidSyncNode = "Invalid sync clock node";

struct SyncClock {
  std::string node;
  std::uint64_t ms = 0;
  std::uint32_t counter = 0;

  bool operator==(const SyncClock&) const = default;
};

// Exactly 8 bytes, each a-z or 0-9.
bool is_sync_node(std::string_view text);

// A clock at zero; a bad node is INVALID_INPUT kInvalidSyncNode.
Result<SyncClock> new_sync_clock(std::string_view node);

// INVALID_INPUT kInvalidSyncClock when a part does not fit its width or the
// node is not a sync node.
Result<std::string> format_hlc(const SyncClock& clock);

// The clock a stamp text stands for; nothing for any other text.
std::optional<SyncClock> parse_hlc(std::string_view text);

// Raises the clock's milliseconds and counter to a stamp seen elsewhere, unless
// the stamp is not a stamp or lies more than a day ahead of the host time. The
// stamp's node is never taken over.
void observe_hlc(SyncClock& clock, std::string_view stamp, std::uint64_t now_ms);

// The next stamp's position: the host time when it is ahead of the clock (counter
// 0), else one more on the counter, borrowing the next millisecond after 999,999.
void tick_hlc(SyncClock& clock, std::uint64_t now_ms);

// A node id from 8 random bytes, each byte taken modulo 36 into a-z0-9. Any other
// number of bytes is INVALID_INPUT kInvalidSyncNode.
Result<std::string> node_id_from_bytes(std::span<const std::uint8_t> random_bytes);

}  // namespace tavoro::core
