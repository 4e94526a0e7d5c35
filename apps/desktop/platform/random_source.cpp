// The kernel's random source and random text.
#include "desktop/platform/random_source.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <string_view>

namespace tavoro::desktop::platform {
namespace {

class KernelRandom final : public RandomSource {
 public:
  std::error_code fill(std::span<std::uint8_t> out) override {
    std::size_t done = 0;
    while (done < out.size()) {
      // The kernel may hand over fewer bytes than asked, so each call continues at `done` until
      // the span is full.
      const ssize_t got = getrandom(out.data() + done, out.size() - done, 0);
      if (got < 0) {
        if (errno == EINTR) continue;
        return {errno, std::generic_category()};
      }
      done += static_cast<std::size_t>(got);
    }
    return {};
  }
};

constexpr std::string_view kAlphanumerics =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

}  // namespace

// Built on the first call and shared from then on; it holds no state of its own.
RandomSource& secure_random() {
  static KernelRandom random;
  return random;
}

std::optional<std::string> random_alphanumeric(RandomSource& random, std::size_t count) {
  // Bytes at or above 248 (4 × 62) are drawn again so every character is as likely.
  constexpr std::uint8_t kUnbiasedLimit = 248;
  std::string text;
  text.reserve(count);
  std::array<std::uint8_t, 32> pool{};
  while (text.size() < count) {
    // A failed refill discards the characters gathered so far, so no caller gets a text shorter
    // than `count`.
    if (random.fill(pool)) return std::nullopt;
    for (const std::uint8_t byte : pool) {
      // Once the text is full, the rest of the pool is skipped; the outer loop then ends.
      if (byte >= kUnbiasedLimit || text.size() == count) continue;
      // Byte 61 and byte 247 (3 × 62 + 61) both give '9'; byte 62 starts again at 'A'.
      text.push_back(kAlphanumerics[byte % kAlphanumerics.size()]);
    }
  }
  return text;
}

}  // namespace tavoro::desktop::platform
