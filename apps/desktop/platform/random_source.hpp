// Random bytes from the operating system's secure source, behind an interface so
// tests can script them (name collisions, repeated tokens), and random text drawn
// from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <system_error>

namespace tavoro::desktop::platform {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // Fills all of `out`, or answers why it could not.
  virtual std::error_code fill(std::span<std::uint8_t> out) = 0;
};

// getrandom(2): blocks only until the kernel's pool is first seeded.
RandomSource& secure_random();

// `count` characters drawn evenly from A–Z, a–z and 0–9.
std::optional<std::string> random_alphanumeric(RandomSource& random, std::size_t count);

}  // namespace tavoro::desktop::platform
