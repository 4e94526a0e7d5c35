#include "core/entry_source.hpp"

#include <array>
#include <cstddef>

namespace tavoro::core {
namespace {

// Indexed by the enumerator's value.
constexpr std::array<std::string_view, 12> kWords{
    "manual",  "invoice", "bill",  "import",   "opening", "reversal",
    "payment", "quick",   "stock", "transfer", "payroll", "conflict",
};

static_assert(kWords.size() == static_cast<std::size_t>(EntrySource::Conflict) + 1);

}  // namespace

std::string_view entry_source_word(EntrySource source) {
  const auto index = static_cast<std::size_t>(source);
  // Only a value cast from outside the enumeration misses the table.
  return index < kWords.size() ? kWords[index] : std::string_view{};
}

Result<EntrySource> parse_entry_source(std::string_view word) {
  for (std::size_t i = 0; i < kWords.size(); ++i) {
    if (kWords[i] == word) return static_cast<EntrySource>(i);
  }
  return std::unexpected(invalid_input(
      "Entry source must be one of manual, invoice, bill, import, opening, reversal, payment, "
      "quick, stock, transfer, payroll or conflict"));
}

}  // namespace tavoro::core
