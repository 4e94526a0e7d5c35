// The operating system's secure random source.
#pragma once

#include <cstdint>
#include <span>

namespace tavoro::desktop::platform {

// Fills `out` entirely; false when the source fails (nothing usable is left in `out`).
[[nodiscard]] bool fill_secure_random(std::span<std::uint8_t> out);

}  // namespace tavoro::desktop::platform
