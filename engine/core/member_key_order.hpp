// The order argument checks walk an object's members in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/json.hpp"

namespace tavoro::core {

// Objects this small are ordered without allocating (the request size guard
// refuses larger ones before any other check walks them).
inline constexpr std::size_t kMemberOrderInlineCount = 256;

// The positions of an object's members in ascending byte order of their
// names: the order both argument checks walk members in, so the refusal a
// request meets never hangs on the order its writer happened to put them in.
class MemberKeyOrder {
 public:
  explicit MemberKeyOrder(const Json& object);
  std::size_t size() const { return size_; }
  std::size_t operator[](std::size_t index) const {
    return large_.empty() ? small_[index] : large_[index];
  }

 private:
  std::array<std::uint8_t, kMemberOrderInlineCount> small_{};
  std::vector<std::size_t> large_;
  std::size_t size_ = 0;
};

}  // namespace tavoro::core
