// The hash of a text set or map looked up by a view of a row's text, so a
// walk over rows finds its keys without a string made for every row.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace tavoro::core {

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>{}(text);
  }
};

}  // namespace tavoro::core
