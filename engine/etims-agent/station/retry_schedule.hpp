// When a document or Z report that KRA did not take is tried again, and when
// it is given up: the wait doubles from one minute after each failure up to
// half an hour, with up to five seconds of jitter so that computers knocked
// off line together do not all come back in the same second.
#pragma once

#include <cstdint>

#include "etims-agent/agent/transport.hpp"

namespace tavoro::etims {

inline constexpr std::int64_t kRetryBaseMs = 60'000;
inline constexpr std::int64_t kRetryCeilingMs = 1'800'000;
inline constexpr std::int64_t kRetryJitterMs = 5'000;
// The failed send that gives a document or Z report up.
inline constexpr std::int64_t kMaxSendAttempts = 12;

// The wait after a failure, given the failures booked before it: 60 s × 2^n,
// at most 30 min (a negative count, or one beyond 32 bits, waits the first
// minute), plus 0 to 4,999 ms from the random source (none when it fails).
std::int64_t retry_delay_ms(std::int64_t attempts, SecureRandom& random);

}  // namespace tavoro::etims
