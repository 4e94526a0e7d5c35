// Writing rule suggestions onto waiting statement lines: a matching rule sets
// its account with the source 'rule'; a line whose rule no longer matches loses
// that suggestion. Suggestions of the assistant are replaced only by a rule's.
#pragma once

#include <cstdint>
#include <span>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/books/rules/category_rule.hpp"
#include "db/books/rules/statement_line.hpp"

namespace tavoro::db {

// Runs inside the caller's write transaction over lines already selected for
// rules (new, suggestion empty, from a rule or from the assistant) and the
// rules in list order. The number of lines whose suggestion was set or cleared;
// a failure resolving any line's account ends the whole run.
core::Result<std::int64_t> apply_rules_to_lines(BooksContext& books,
                                                std::span<const StoredStatementLine> lines,
                                                std::span<const CategoryRule> rules);

}  // namespace tavoro::db
