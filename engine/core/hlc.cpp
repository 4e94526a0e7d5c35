// The stamp text of the hybrid logical clock and the clock's tick and observe steps.
#include "core/hlc.hpp"

#include <charconv>
#include <limits>

namespace tavoro::core {
namespace {

// The offsets follow from the widths: milliseconds at 0-14, a dot at 15, the counter at 16-21, a
// dot at 22 and the node from 23. With 8 node bytes that makes 31, which has to stay equal to
// kHlcTextBytes.
constexpr std::size_t kMsDigits = 15;
constexpr std::size_t kCounterDigits = 6;
constexpr std::size_t kCounterStart = kMsDigits + 1;
constexpr std::size_t kNodeStart = kCounterStart + kCounterDigits + 1;

// No overflow check is made: parse_hlc passes 15 or 6 digits, far below the 64-bit limit. A sign
// or a blank is refused, and an empty text would give 0.
std::optional<std::uint64_t> digits_value(std::string_view text) {
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

// A value wider than the field is written whole, not cut, so format_hlc has to check the ranges
// first or the fixed width is lost. With width 6, 42 becomes "000042".
void append_hlc_field(std::string& out, std::uint64_t value, std::size_t width) {
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  const auto length = static_cast<std::size_t>(end - digits);
  if (length < width) out.append(width - length, '0');
  out.append(digits, length);
}

}  // namespace

bool is_sync_node(std::string_view text) {
  if (text.size() != kSyncNodeBytes) return false;
  for (char c : text) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

Result<SyncClock> new_sync_clock(std::string_view node) {
  if (!is_sync_node(node)) return std::unexpected(invalid_input(kInvalidSyncNode));
  return SyncClock{std::string(node), 0, 0};
}

Result<std::string> format_hlc(const SyncClock& clock) {
  if (!is_sync_node(clock.node) || clock.ms > kMaxHlcMs || clock.counter > kMaxHlcCounter) {
    return std::unexpected(invalid_input(kInvalidSyncClock));
  }
  std::string text;
  text.reserve(kHlcTextBytes);
  append_hlc_field(text, clock.ms, kMsDigits);
  text.push_back('.');
  append_hlc_field(text, clock.counter, kCounterDigits);
  text.push_back('.');
  text.append(clock.node);
  return text;
}

std::optional<SyncClock> parse_hlc(std::string_view text) {
  // The length is tested first, which keeps the two index reads inside the text.
  if (text.size() != kHlcTextBytes || text[kMsDigits] != '.' || text[kNodeStart - 1] != '.') {
    return std::nullopt;
  }
  const auto ms = digits_value(text.substr(0, kMsDigits));
  const auto counter = digits_value(text.substr(kCounterStart, kCounterDigits));
  const std::string_view node = text.substr(kNodeStart);
  if (!ms || !counter || !is_sync_node(node)) return std::nullopt;
  return SyncClock{std::string(node), *ms, static_cast<std::uint32_t>(*counter)};
}

void observe_hlc(SyncClock& clock, std::string_view stamp, std::uint64_t now_ms) {
  const auto seen = parse_hlc(stamp);
  if (!seen) return;
  // The sum is capped at the largest 64-bit value; wrapping would give a tiny horizon and refuse
  // ordinary stamps.
  const std::uint64_t horizon = now_ms > std::numeric_limits<std::uint64_t>::max() - kObserveAheadMs
                                    ? std::numeric_limits<std::uint64_t>::max()
                                    : now_ms + kObserveAheadMs;
  if (seen->ms > horizon) return;
  // The counter counts only between equal milliseconds. From 500 with counter 4, a stamp 500/9
  // raises the counter to 9, while 499/9 changes nothing.
  if (seen->ms > clock.ms || (seen->ms == clock.ms && seen->counter > clock.counter)) {
    clock.ms = seen->ms;
    clock.counter = seen->counter;
  }
}

// The position rises on every call, even when the host time stands still or goes back: 1000/3 at
// host time 900 becomes 1000/4. The milliseconds are not held to kMaxHlcMs here; format_hlc
// refuses a clock beyond it.
void tick_hlc(SyncClock& clock, std::uint64_t now_ms) {
  if (now_ms > clock.ms) {
    clock.ms = now_ms;
    clock.counter = 0;
  } else if (clock.counter >= kMaxHlcCounter) {
    ++clock.ms;
    clock.counter = 0;
  } else {
    ++clock.counter;
  }
}

Result<std::string> node_id_from_bytes(std::span<const std::uint8_t> random_bytes) {
  if (random_bytes.size() != kSyncNodeBytes) {
    return std::unexpected(invalid_input(kInvalidSyncNode));
  }
  constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string node;
  for (std::uint8_t byte : random_bytes) node.push_back(alphabet[byte % alphabet.size()]);
  return node;
}

}  // namespace tavoro::core
