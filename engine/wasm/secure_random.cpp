#include "wasm/secure_random.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace tavoro::wasm {
namespace {

// getentropy gives at most 256 bytes a call.
constexpr std::size_t kEntropyChunk = 256;

}  // namespace

core::seal::RandomFill SecureRandom::fill() {
  return [this](std::span<std::uint8_t> out) {
    for (std::size_t at = 0; at < out.size(); at += kEntropyChunk) {
      const std::size_t n = std::min(kEntropyChunk, out.size() - at);
      if (getentropy(out.data() + at, n) != 0) {
        failed_ = true;
        // Nothing made from these may leave, but leave them zero rather than stale.
        std::memset(out.data() + at, 0, out.size() - at);
        return;
      }
    }
  };
}

core::EngineError random_failure() {
  return core::internal_error("the secure random source failed");
}

}  // namespace tavoro::wasm
