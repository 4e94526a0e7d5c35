#include "core/entry_source.hpp"

#include <array>
#include <cstddef>

namespace tavoro::core {
namespace {

// Indexed by the enumerator's value.
constexpr std::array<std::string_view, 12> kEntrySourceWords{
    "manual",  "invoice", "bill",  "import",   "opening", "reversal",
    "payment", "quick",   "stock", "transfer", "payroll", "conflict",
};

}  // namespace

std::string_view entry_source_word(EntrySource source) {
  const auto index = static_cast<std::size_t>(source);
  // Only a value cast from outside the enumeration lands past the table.
  return index < kEntrySourceWords.size() ? kEntrySourceWords[index] : std::string_view{};
}

std::optional<EntrySource> parse_entry_source(std::string_view word) {
  for (std::size_t i = 0; i < kEntrySourceWords.size(); ++i) {
    if (kEntrySourceWords[i] == word) return static_cast<EntrySource>(i);
  }
  return std::nullopt;
}

}  // namespace tavoro::core
