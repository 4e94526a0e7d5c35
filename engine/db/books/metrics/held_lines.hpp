// Lines of a metric read held in memory, each with its entry and account by
// their places, until every line is read; then each entry is given a place
// once and its day, and the day's month, from one walk of the period's
// entries in their date index (entry_days_in_period). Looked up for every
// line, an entry's date cost two searches of the entries, which made a read
// of an index of the lines slower than the walk of the whole journal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/books/metrics/entry_days.hpp"
#include "db/books/metrics/entry_places.hpp"
#include "db/books/metrics/read_period.hpp"
#include "db/books/metrics/text_places.hpp"

namespace tavoro::db {

// The most lines a read holds: 16 bytes each, their entries' ids and a table
// of their entries, some 300 MB at the most. A read that would hold more
// walks the journal's lines instead.
inline constexpr std::size_t kMostHeldLines = 4'000'000;

struct HeldLine {
  std::uint32_t entry = 0;  // its entry's place, once `date` has placed them
  std::uint32_t account = 0;
  core::Amount amount = 0;
};

class HeldLines {
 public:
  // The account's place, given it when new.
  std::uint32_t account_place(std::string_view id) { return accounts_.place_of(id); }
  std::string_view account(std::uint32_t place) const { return accounts_.text(place); }

  // False, and nothing held, once kMostHeldLines are.
  bool add(std::string_view entry_id, std::uint32_t account, core::Amount amount);
  bool full() const { return lines_.size() == kMostHeldLines; }
  const std::vector<HeldLine>& lines() const { return lines_; }

  // Gives each line's entry its place and day in the period, and lets the
  // lines' ids go.
  core::Status date(BooksContext& books, const ResolvedReadPeriod& period);

  // After `date`: a line's day, EntryDays::kOutside outside the period; a
  // day's month; and their texts.
  std::uint32_t day_of(const HeldLine& line) const { return days_.day_of[line.entry]; }
  std::uint32_t month_of(std::uint32_t day) const { return months_.month_of[day]; }
  std::string_view day(std::uint32_t place) const { return days_.days[place]; }
  std::string_view month(std::uint32_t place) const { return months_.months[place]; }

 private:
  void place_entries(std::size_t most_entries);

  TextPlaces accounts_;
  std::vector<HeldLine> lines_;
  // Each line's entry id, end to end, until the lines are all read and their
  // entries are given places.
  std::string entry_ids_;
  std::vector<std::uint32_t> entry_id_ends_;
  EntryPlaces entries_;
  EntryDays days_;
  DayMonths months_;
};

}  // namespace tavoro::db
