// The built-in catalogue: what the engine offers blocks (the ops they may read
// and call, the record kinds they may link to, the kinds a slot may hold, the
// tax classes, roles and blocks), carried in the program as one JSON text
// (builtin_catalogue.json beside this file) and read anew at every load.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/error.hpp"
#include "ext/operation_catalogue.hpp"

namespace tavoro::ext {

// The pin of this catalogue; a manifest's `catalogue` may not be above it.
inline constexpr std::uint32_t kCataloguePin = 44;

std::string_view builtin_catalogue_text();

// The catalogue with the engine's own tables in place of the text's roles and
// blocks: the built-in roles in table order and the engine's modules as the
// books list them (id and label, in table order; the module table is the
// books', which hand it in). A text that cannot be read is a damaged program:
// STORAGE_ERROR, the reader's own words dropped.
core::Result<Capabilities> load_catalogue(std::span<const BlockInfo> engine_modules);
core::Result<Capabilities> load_catalogue_text(std::string_view text,
                                               std::span<const BlockInfo> engine_modules);

}  // namespace tavoro::ext
