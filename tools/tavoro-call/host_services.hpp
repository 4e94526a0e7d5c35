// The host services a books context needs on this machine: the wall clock as
// UTC RFC 3339 text with milliseconds, and random version-4 UUIDs.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tavoro::tools {

// "2024-03-01T09:30:00.123Z". With TAVORO_CALL_CLOCK naming a file (browser tests
// fix the clock so), the instant in that file, moving on from when it was read.
std::string utc_now_rfc3339();

// Fills the bytes from the kernel's random source (getrandom, which blocks only
// until the kernel's pool is first seeded).
void fill_random(std::span<std::uint8_t> bytes);

// Lower-case hyphenated, from the kernel's random source.
std::string random_uuid_v4();

}  // namespace tavoro::tools
