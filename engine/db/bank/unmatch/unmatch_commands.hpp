// Unlinking a statement line or a journal line from its matches. The entries
// stay in the books; only each released group's own difference entry is
// reversed (unless the caller keeps it), and the statement lines go back to
// the inbox.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

// Releases every confirmed group holding the line, in one write; "Statement
// line not found"; a line in no group is left as it is.
core::Status unmatch_statement_line(BooksContext& books, std::string_view line_id,
                                    const std::optional<std::string>& reason, bool keep_difference);

// Releases every confirmed group holding the journal line, in one write;
// "This journal line is not matched" when none does.
core::Status unmatch_book_line(BooksContext& books, std::string_view entry_id,
                               std::uint32_t line_no, const std::optional<std::string>& reason,
                               bool keep_difference);

// unmatchStatementLine, unmatchBookLine and recategorize (whose rewrite
// releases the entry's matches and matches them again on the replacement; an
// entry a purchase document owns is rewritten through its bill instead).
BindingTable unmatch_bindings();

}  // namespace tavoro::db
