// The days of the entries a metric read names, of those in its period. Few
// beside the journal's entries are each looked up by id; more, from one walk
// of the period's entries in their date index (which holds each id beside its
// date), matched against the names: a look-up costs a search of the entries'
// id index and then of the table, tens of times a step of the walk, and on a
// large journal each misses the page cache.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/books/metrics/entry_places.hpp"
#include "db/books/metrics/read_period.hpp"

namespace tavoro::db {

// Each named entry's day as a place among the days, each day's text held
// once: a read names hundreds of thousands of entries over a thousand days or
// so, and a text an entry was a write into a table the cache no longer holds.
struct EntryDays {
  static constexpr std::uint32_t kOutside = UINT32_MAX;
  std::vector<std::uint32_t> day_of;  // by entry place; kOutside outside the period
  std::vector<std::string> days;

  // The entry's day; the empty text outside the period (or not in the journal).
  std::string_view day(std::uint32_t entry) const {
    const std::uint32_t place = day_of[entry];
    return place == kOutside ? std::string_view() : std::string_view(days[place]);
  }
};

// About how many entries the journal holds; none for an empty one.
core::Result<std::optional<std::int64_t>> journal_entries(BooksContext& books);

// Each day's month as a place among the months, each month's text held once,
// so a read split by month tells a line's month by its day's place.
struct DayMonths {
  std::vector<std::uint32_t> month_of;  // by the day's place in EntryDays::days
  std::vector<std::string> months;
};

DayMonths months_of_days(const EntryDays& days);

// `journal` is about how many entries the journal holds (journal_entries),
// which a caller that sized its places by it has read already.
core::Result<EntryDays> entry_days_in_period(BooksContext& books, const ResolvedReadPeriod& period,
                                             const EntryPlaces& entries,
                                             std::optional<std::int64_t> journal);

}  // namespace tavoro::db
