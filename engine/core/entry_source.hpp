// Where a journal entry came from, stored and read as one lower-case word.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/error.hpp"

namespace tavoro::core {

// The order is the stored order; append new sources at the end.
enum class EntrySource : std::uint8_t {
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

// The source a stored word names (exact, lower case), else INVALID_INPUT.
Result<EntrySource> parse_entry_source(std::string_view word);

}  // namespace tavoro::core
