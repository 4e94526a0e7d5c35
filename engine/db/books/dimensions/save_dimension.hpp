// Creating and changing one dimension: its texts, the one code per kind, the
// kind that never changes, and the default branch, which a branch save keeps
// pointing at an active branch whenever one exists.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/base/input_records.hpp"
#include "db/books/dimensions/dimension_store.hpp"

namespace tavoro::db {

inline constexpr std::size_t kMaxDimensionCodeBytes = 64;
inline constexpr std::size_t kMaxDimensionNameBytes = 256;

inline constexpr std::string_view kEnterDimensionCode = "Enter a dimension code";
inline constexpr std::string_view kEnterDimensionName = "Enter a dimension name";
inline constexpr std::string_view kOnlyBranchDefault = "Only a branch can be the default";
inline constexpr std::string_view kDimensionKindKept =
    "Branches, departments and projects can't change into each other. Add a new one instead";
inline constexpr std::string_view kDimensionCodeUsed = "This code is already used";

// Saves the dimension in its own write transaction (a level of the caller's
// when one is open) and answers the row as stored. A department or project
// needs the module `dimensions` on (MODULE_OFF); code and name are stored
// trimmed; an absent id makes a new dimension and an unknown one creates a row
// under that id; absent flags keep the stored ones, false for a new dimension.
// A default that is not archived takes the mark from every other row, an
// archived one is never the default, and after any branch save with no default
// left the active branch first by code, then id, becomes the default. Codes
// compare exactly: "HQ" and "hq" are two codes. Audit "dimension.save".
core::Result<Dimension> save_dimension(BooksContext& books, const SaveDimension& input);

}  // namespace tavoro::db
