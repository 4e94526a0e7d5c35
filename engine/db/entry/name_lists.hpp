// The entry's gates compare a method, grant or module against fixed lists of names.
#pragma once

#include <algorithm>
#include <iterator>
#include <string_view>

namespace tavoro::db {

template <class Range>
bool names_hold(const Range& names, std::string_view name) {
  return std::ranges::find(names, name) != std::ranges::end(names);
}

}  // namespace tavoro::db
