// The byte limits of a stock item's texts, one set for saving an item and for
// importing items, so a row the import takes saves as the same item would.
#pragma once

#include <cstddef>

namespace tavoro::db {

inline constexpr std::size_t kItemNameBytes = 200;
inline constexpr std::size_t kSkuBytes = 64;
inline constexpr std::size_t kUnitBytes = 5;

}  // namespace tavoro::db
