// The areas of the application's navigation: where a block's lists stand and
// where a view's navigation entry goes.
#pragma once

#include <cstdint>

#include "ext/manifest_kinds.hpp"

namespace tavoro::ext {

enum class Place : std::uint8_t { Home, Sales, Purchases, Money, Stock, People, Reports, Settings };

const WordList& word_list(WordTag<Place>);

}  // namespace tavoro::ext
