// A read cash book by its sheet categories: the groups the categories step shows and
// plans, and the rows' keys the save books each row by.
#include <limits>
#include <unordered_map>

#include "importers/cash_book.hpp"

namespace tavoro::importers {

namespace {

// Sums a read book by category key in one pass over its rows. An index maps each key to its
// group's position in the vector, which keeps the groups in the order they were first met. A sum
// that overflows ends the pass with an error and no groups.
constexpr std::string_view kSumTooLarge =
    "The amounts in this file add up to more than the books can hold. Export a shorter period "
    "and try again.";

bool add_to(std::int64_t& sum, std::int64_t amount) {
  return !__builtin_add_overflow(sum, amount, &sum);
}

}  // namespace

const std::string& CategoryKeys::of(const CashBookRow& row) {
  static const std::string none;
  if (!row.category) return none;
  auto found = keys_.find(*row.category);
  if (found == keys_.end()) found = keys_.emplace(*row.category, category_key(*row.category)).first;
  return found->second;
}

Result<std::vector<CashBookGroup>> cash_book_groups(const CashBook& book) {
  std::vector<CashBookGroup> groups;
  std::unordered_map<std::string, std::size_t> index;
  CategoryKeys keys;
  for (const CashBookRow& row : book.rows) {
    const std::string& key = keys.of(row);
    auto found = index.find(key);
    if (found == index.end()) {
      found = index.emplace(key, groups.size()).first;
      // A category of punctuation alone also has the key "", so it joins the rows without a
      // category and its name stays empty.
      groups.push_back({.key = key, .name = key.empty() ? std::string() : *row.category});
    }
    CashBookGroup& group = groups[found->second];
    group.count += 1;
    // The smallest int64 has no positive counterpart, so negating it below would overflow.
    if (row.amount == std::numeric_limits<std::int64_t>::min()) {
      return std::unexpected(core::invalid_input(kSumTooLarge));
    }
    const std::int64_t size = row.amount < 0 ? -row.amount : row.amount;
    // A zero amount falls to money_out and adds nothing.
    const bool fits =
        (row.amount > 0 ? add_to(group.money_in, row.amount) : add_to(group.money_out, size)) &&
        add_to(group.total, size);
    if (!fits) return std::unexpected(core::invalid_input(kSumTooLarge));
  }
  return groups;
}

}  // namespace tavoro::importers
