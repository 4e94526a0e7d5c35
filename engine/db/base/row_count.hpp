// A count read with one query, as the counters of reports and checklists ask
// for them.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/error.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

struct BooksContext;

// The first column of the first row of a COUNT(*) query; anything but a whole
// number from 0 to 4,294,967,295 there is the book's fault (STORAGE_ERROR).
core::Result<std::uint32_t> count_rows(BooksContext& books, std::string_view query,
                                       SqlParams params = {});

}  // namespace tavoro::db
