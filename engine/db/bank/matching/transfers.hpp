// Posting a transfer between two of the business's own money accounts from a
// money-out line and a money-in line: one entry with a fee line for what did
// not arrive, both lines matched with it.
#pragma once

#include <optional>
#include <string>

#include "core/dims.hpp"
#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/books/books.hpp"

namespace tavoro::db {

struct TransferInput {
  std::string out_line_id;
  std::string in_line_id;
  std::optional<core::Dims> dims;
  std::optional<std::string> fee_account_id;
  std::optional<std::string> note;
  std::optional<std::string> override_reason;

  bool operator==(const TransferInput&) const = default;
};

// Checks the pair and its warnings, then posts and matches in one write.
core::Result<JournalEntry> post_statement_transfer(BooksContext& books, const TransferInput& input);

// postTransfer.
BindingTable transfer_bindings();

}  // namespace tavoro::db
