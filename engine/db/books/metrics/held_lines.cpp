#include "db/books/metrics/held_lines.hpp"

#include <algorithm>
#include <array>
#include <optional>

namespace tavoro::db {

bool HeldLines::add(std::string_view entry_id, std::uint32_t account, core::Amount amount) {
  if (full()) return false;
  entry_ids_.append(entry_id);
  entry_id_ends_.push_back(static_cast<std::uint32_t>(entry_ids_.size()));
  lines_.push_back(HeldLine{0, account, amount});
  return true;
}

// The table is sized for every line's entry at once and each slot asked of
// memory a few lines ahead of its add, where one add at a time waited for its
// slot and a growing table was built again and again.
void HeldLines::place_entries(std::size_t most_entries) {
  constexpr std::size_t kAhead = 16;
  const auto entry_id = [&](std::size_t line) {
    const std::uint32_t begin = line == 0 ? 0 : entry_id_ends_[line - 1];
    return std::string_view(entry_ids_).substr(begin, entry_id_ends_[line] - begin);
  };
  const std::size_t count = lines_.size();
  entries_.reserve(std::min(count, most_entries));
  std::array<std::uint64_t, kAhead> hashes{};
  for (std::size_t line = 0; line < std::min(kAhead, count); ++line) {
    hashes[line] = EntryPlaces::hash_of(entry_id(line));
    entries_.prefetch(hashes[line]);
  }
  for (std::size_t line = 0; line < count; ++line) {
    const std::uint64_t hash = hashes[line % kAhead];
    if (line + kAhead < count) {
      hashes[line % kAhead] = EntryPlaces::hash_of(entry_id(line + kAhead));
      entries_.prefetch(hashes[line % kAhead]);
    }
    lines_[line].entry = entries_.add(entry_id(line), hash);
  }
  entry_ids_ = std::string();
  entry_id_ends_ = std::vector<std::uint32_t>();
}

core::Status HeldLines::date(BooksContext& books, const ResolvedReadPeriod& period) {
  // Lines of one entry often come apart (an index of the lines by account
  // and amount gives each account's together), so there may be far fewer
  // entries than lines: sizing the table for the lines would double it.
  const std::optional<std::int64_t> journal = TAVORO_TRY(journal_entries(books));
  place_entries(journal ? static_cast<std::size_t>(*journal) : lines_.size());
  days_ = TAVORO_TRY(entry_days_in_period(books, period, entries_, journal));
  months_ = months_of_days(days_);
  return {};
}

}  // namespace tavoro::db
