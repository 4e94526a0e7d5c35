// Stand-in: Bank matching, waiting for match groups: no line is matched, so nothing to release.
#include "db/bank_links/bank_links.hpp"

namespace tavoro::db {

core::Result<std::optional<std::string>> matched_statement_line(BooksContext&, std::string_view,
                                                                std::int64_t, std::string_view) {
  return std::nullopt;
}

std::string_view matched_book_lines_sql() {
  return {};
}

core::Status unmatch_reversed_entry(BooksContext&, const core::SealedEntry&) {
  return {};
}

}  // namespace tavoro::db
