/*
 * Computes the capped, doubling wait before a retry and adds jitter from two random bytes.
 */
#include "etims-agent/station/retry_schedule.hpp"

#include <algorithm>
#include <array>
#include <limits>

namespace tavoro::etims {

std::int64_t retry_delay_ms(std::int64_t attempts, SecureRandom& random) {
  std::int64_t base = kRetryBaseMs;
  if (attempts >= 0 && attempts <= std::numeric_limits<std::int32_t>::max()) {
    // Five earlier failures give 1,920,000 ms, cut to 1,800,000. Stopping the shift at 10 keeps a
    // huge count from overflowing it.
    base = std::min(kRetryBaseMs << std::min<std::int64_t>(attempts, 10), kRetryCeilingMs);
  }
  std::array<std::uint8_t, 2> bytes{};
  std::int64_t jitter = 0;
  if (random.fill(bytes)) {
    const auto sixteen = static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
    jitter = sixteen % kRetryJitterMs;
  }
  return base + jitter;
}

}  // namespace tavoro::etims
