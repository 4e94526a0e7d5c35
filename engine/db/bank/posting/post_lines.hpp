// Posting waiting statement lines to a category: each line becomes an entry
// between its money account and the category (with the VAT it includes split
// out), leaves the inbox, and is matched with its entry. A list is posted in
// one write, all of it or none.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "core/dims.hpp"
#include "core/error.hpp"
#include "core/vat_amount.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

struct PostStatementLine {
  std::optional<core::Dims> dims;
  std::string line_id;
  std::string account_id;  // the category
  std::optional<core::VatIncluded> vat;

  bool operator==(const PostStatementLine&) const = default;
};

// Inside the caller's write, in list order: lines that are missing or no longer
// waiting are passed over; the number posted.
core::Result<std::int64_t> post_statement_line_to_category(BooksContext& books,
                                                           std::span<const PostStatementLine> list);

// postStatementLines.
BindingTable posting_bindings();

}  // namespace tavoro::db
