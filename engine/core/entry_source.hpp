// Where a journal entry came from, and the lower-case word it is stored and read
// as. The declaration order is the stored order; never reorder.
#pragma once

#include <optional>
#include <string_view>

namespace tavoro::core {

enum class EntrySource {
  Manual,
  Invoice,
  Bill,
  Import,
  Opening,
  Reversal,
  Payment,
  Quick,
  Stock,
  Transfer,
  Payroll,
  Conflict,
};

std::string_view entry_source_word(EntrySource source);

// The source a stored word names; any other word gives nothing.
std::optional<EntrySource> parse_entry_source(std::string_view word);

}  // namespace tavoro::core
