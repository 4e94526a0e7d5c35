// The layouts a bank profile names as custom: recognised by their records rather
// than by a header row (see custom_layouts.cpp).
#pragma once

#include <string_view>

#include "importers/importers.hpp"

namespace tavoro::importers {

// True when the profile's custom layout reads this input.
bool custom_reads(std::string_view profile_id, const ReaderInput& input);

}  // namespace tavoro::importers
