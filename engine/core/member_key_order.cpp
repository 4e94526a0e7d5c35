/*
 * Sorts the positions of an object's members by name and leaves the object itself untouched. The
 * constructor numbers the members, then sorts those numbers in a byte buffer or, for larger
 * objects, in a vector.
 */
#include "core/member_key_order.hpp"

#include <algorithm>
#include <limits>
#include <numeric>
#include <span>

#include <nlohmann/json.hpp>

namespace tavoro::core {

namespace {

// The positions fit the small buffer's bytes.
static_assert(kMemberOrderInlineCount <= std::size_t{std::numeric_limits<std::uint8_t>::max()} + 1);

template <class Positions>
void sort_by_member_name(Positions& positions, const Json::object_t& members) {
  // Positions are offsets from begin(), so they hold only while the object's members stay where
  // they are.
  std::ranges::sort(positions, [&members](std::size_t a, std::size_t b) {
    return (members.begin() + static_cast<std::ptrdiff_t>(a))->first <
           (members.begin() + static_cast<std::ptrdiff_t>(b))->first;
  });
}

}  // namespace

MemberKeyOrder::MemberKeyOrder(const Json& object) {
  const auto& members = object.get_ref<const Json::object_t&>();
  size_ = members.size();
  if (size_ <= kMemberOrderInlineCount) {
    const std::span<std::uint8_t> positions(small_.data(), size_);
    std::iota(positions.begin(), positions.end(), std::uint8_t{0});
    sort_by_member_name(positions, members);
  } else {
    // Only this branch fills large_; operator[] takes an empty large_ to mean the positions are in
    // small_.
    large_.resize(size_);
    std::iota(large_.begin(), large_.end(), std::size_t{0});
    sort_by_member_name(large_, members);
  }
}

}  // namespace tavoro::core
