// Transactions from the lines of a statement's text (see statement_text.cpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/pattern.hpp"
#include "importers/importers.hpp"
#include "importers/reading.hpp"

namespace tavoro::importers {

struct TextLayout {
  std::string source;
  DateOrder order = DateOrder::DayMonthYear;
  // When two amounts precede the balance: true when money out is printed first.
  bool money_out_first = true;
  // Lines may start with a transaction id before the date; it becomes the reference.
  bool id_first = false;
  // A status printed before the amounts; transactions that did not go through are
  // left out with a "Skipped" issue.
  bool statuses = false;
  // Repeated column headings (one per page) are not transactions.
  const core::CompiledPattern* header = nullptr;
};

ReaderResult read_statement_text(const std::vector<std::string_view>& lines, std::size_t from,
                                 const TextLayout& layout, const Currency& currency);

}  // namespace tavoro::importers
