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
inline constexpr std::size_t kMaxDimensionsCsvFieldBytes = 65'536;
inline constexpr std::size_t kMaxDimensionsCsvRowFields = 64;
inline constexpr std::size_t kMaxDimensionsCsvRows = 10'000;  // the header included

using CsvRecord = std::vector<std::string>;

// The header line and one line per dimension, each ended by CR LF. A cell
// starting with an apostrophe gets another one; then one that a spreadsheet
// would run (starting with = + - @, a tab or CR, numbers included) gets a
// leading apostrophe, and one holding a quote, comma or line break, or with
// white space at an end, is quoted.
core::Result<std::string> write_dimensions_csv(std::span<const Dimension> dimensions);

// The file's records after a leading byte-order mark, blank records dropped,
// cells as they stand (not trimmed). Refuses a text over 1 MB, stray or
// unclosed quotes, and more cells, bytes or records than the limits above.
core::Result<std::vector<CsvRecord>> read_dimensions_csv(std::string_view text);

// INVALID_INPUT "Use the template headers" unless there is a first record and
// its cells joined by commas are exactly kDimensionsCsvHeader.
core::Status check_dimensions_csv_header(std::span<const CsvRecord> records);

// The cell without the apostrophe the export put before a formula start or
// another apostrophe; any other cell as it is.
std::string_view unguard_csv_cell(std::string_view cell);

// Saves each data record (the header left out) with save_dimension, in order,
// inside the caller's write transaction, and answers the saved dimensions. A
// record with an empty id updates the dimension of its kind and trimmed code,
// or creates one; a record whose id is not in the book creates it under that
// id. The first refused record ends the call with its error.
core::Result<std::vector<Dimension>> import_dimensions_csv(BooksContext& books,
                                                           std::span<const CsvRecord> records);

}  // namespace tavoro::db
