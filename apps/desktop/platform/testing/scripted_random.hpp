// Test double of the random source: plays back a script of byte blocks, one per
// call (the last block repeats), or fails when told to.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <system_error>
#include <vector>

#include "desktop/platform/random_source.hpp"

namespace tavoro::desktop::platform::testing {

class ScriptedRandom final : public RandomSource {
 public:
  ScriptedRandom(std::initializer_list<std::initializer_list<std::uint8_t>> blocks) {
    for (const auto& block : blocks) blocks_.emplace_back(block);
  }

  std::error_code fill(std::span<std::uint8_t> out) override {
    if (failing || blocks_.empty()) return std::make_error_code(std::errc::io_error);
    const std::vector<std::uint8_t>& block = blocks_[std::min(next_, blocks_.size() - 1)];
    ++next_;
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = block[i % block.size()];
    return {};
  }

  bool failing = false;

 private:
  std::vector<std::vector<std::uint8_t>> blocks_;
  std::size_t next_ = 0;
};

}  // namespace tavoro::desktop::platform::testing
