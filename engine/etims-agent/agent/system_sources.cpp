#include <openssl/rand.h>

#include <chrono>
#include <climits>

#include "etims-agent/agent/transport.hpp"

namespace tavoro::etims {
namespace {

class SystemClock final : public AgentClock {
 public:
  std::int64_t now_ms() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
};

// OpenSSL's generator, seeded from the operating system; the agent's include
// rules keep the system's own calls in the platform layer.
class SystemRandom final : public SecureRandom {
 public:
  bool fill(std::span<std::uint8_t> out) override {
    while (!out.empty()) {
      const std::size_t chunk = std::min<std::size_t>(out.size(), INT_MAX);
      if (RAND_bytes(out.data(), static_cast<int>(chunk)) != 1) return false;
      out = out.subspan(chunk);
    }
    return true;
  }
};

}  // namespace

AgentClock& system_clock() {
  static SystemClock clock;
  return clock;
}

SecureRandom& system_random() {
  static SystemRandom random;
  return random;
}

}  // namespace tavoro::etims
