// What the review screen offers for waiting lines: pairs of lines that look
// like money moved between two of the business's own accounts, and journal
// lines already in the books that record a line. Both are reads; the screen
// hides the suggestions the user dismissed (kept in dismissed_suggestions).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

struct TransferSuggestion {
  core::Amount fee = 0;  // money that left but did not arrive, never below 0
  std::string out_line_id;
  std::string in_line_id;
  core::Amount amount = 0;           // the money-in line's amount
  std::vector<std::string> reasons;  // "wording", "knownPair", "exactAmount", in that order
};

struct EntryMatch {
  std::string line_id;
  std::string entry_id;
  std::string date;  // the entry's
  std::optional<std::string> memo;
  std::string source;
  core::Amount amount = 0;
  std::uint32_t gap_days = 0;
};

core::Result<std::vector<TransferSuggestion>> find_transfer_pairs(BooksContext& books);
// For each waiting line, the entry of the books that already records it: the
// lines taken in order, an entry offered to one line of a money account. With
// `line_ids`, of those lines only, each given what the whole inbox gives it.
core::Result<std::vector<EntryMatch>> statement_line_candidates(
    BooksContext& books, std::optional<std::span<const std::string>> line_ids = std::nullopt);

// Whether the text names a transfer phrase or a distinctive word of the account's
// name. INVALID_INPUT for a name over 65,536 bytes.
core::Result<bool> text_mentions_account(std::string_view text, std::string_view account_name);
core::Result<std::vector<std::string>> account_name_words(std::string_view name);
// The same words of a text of any length: a statement line's joined texts may
// pass the limit that each of them keeps.
std::vector<std::string> name_words(std::string_view name);

// suggestTransfers, suggestEntryMatches, dismissSuggestion and dismissedSuggestions.
BindingTable suggestion_bindings();

}  // namespace tavoro::db
