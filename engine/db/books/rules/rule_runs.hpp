// Running the categorisation rules over the statement lines that wait for
// review: which lines a run takes (never a line the user categorised, never a
// posted or ignored one) and the one write that updates their suggestions.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

struct AllWaitingLines {};

// An empty list takes no line and opens no write.
struct WaitingLinesById {
  std::vector<std::string> ids;
};

// Lines whose description, a space and counterparty hold every white-space
// separated word of the text, ASCII letters in any case. A text with any
// character outside ASCII limits nothing, since SQL's LIKE folds ASCII only.
struct WaitingLinesWithWords {
  std::string text;
};

using WaitingLineFilter = std::variant<AllWaitingLines, WaitingLinesById, WaitingLinesWithWords>;

// Reads the rules, then in one write transaction applies them to the selected
// lines; the number of lines whose suggestion changed.
core::Result<std::int64_t> apply_bank_rules(BooksContext& books, const WaitingLineFilter& filter);

core::Result<std::int64_t> apply_bank_rules_all(BooksContext& books);

}  // namespace tavoro::db
