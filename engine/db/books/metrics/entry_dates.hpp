// The dates of the entries a metric read names, of those in its period. Few
// beside the journal's entries are each looked up by id; more, from one walk
// of the period's entries in their date index (which holds each id beside its
// date), matched against the names: a look-up costs a search of the entries'
// id index and then of the table, tens of times a step of the walk, and on a
// large journal each misses the page cache.
#pragma once

#include <string>
#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/books/metrics/entry_places.hpp"
#include "db/books/metrics/read_period.hpp"

namespace tavoro::db {

// Each named entry's date by its place; the empty text for one outside the
// period (or not in the journal).
core::Result<std::vector<std::string>> entry_dates_in_period(BooksContext& books,
                                                             const ResolvedReadPeriod& period,
                                                             const EntryPlaces& entries);

}  // namespace tavoro::db
