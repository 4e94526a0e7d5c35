// The dimensions file: six columns "id,kind,code,name,archived,isDefault",
// written with every cell guarded against spreadsheet formulas and read back
// with that guard undone, so an exported file imports unchanged.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/books/dimensions/dimension_store.hpp"

namespace tavoro::db {

inline constexpr std::string_view kDimensionsCsvHeader = "id,kind,code,name,archived,isDefault";
inline constexpr std::size_t kMaxDimensionsCsvBytes = 1'048'576;

using CsvRecord = std::vector<std::string>;

// The header line and one line per dimension, each ended by CR LF. A cell
// starting with an apostrophe gets another one; then one that a spreadsheet
// would run (starting with = + - @, a tab or CR, numbers included) gets a
// leading apostrophe, and one holding a quote, comma or line break, or with
// white space at an end, is quoted.
core::Result<std::string> write_dimensions_csv(std::span<const Dimension> dimensions);

// The file's records as the shared CSV reader reads them (its limits, the
// export's apostrophe guard undone, cells not trimmed), blank records dropped.
// Refuses a text over 1 MB, stray or unclosed quotes and too much, in this
// file's own words.
core::Result<std::vector<CsvRecord>> read_dimensions_csv(std::string_view text);

// INVALID_INPUT "Use the template headers" unless there is a first record and
// its cells joined by commas are exactly kDimensionsCsvHeader.
core::Status check_dimensions_csv_header(std::span<const CsvRecord> records);

// Saves each data record (the header left out) with save_dimension, in order,
// inside the caller's write transaction, and answers the saved dimensions. A
// record with an empty id updates the dimension of its kind and trimmed code,
// or creates one; a record whose id is not in the book creates it under that
// id. The first refused record ends the call with its error.
core::Result<std::vector<Dimension>> import_dimensions_csv(BooksContext& books,
                                                           std::span<const CsvRecord> records);

}  // namespace tavoro::db
