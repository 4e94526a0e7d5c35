// The search box: from one text, a short list each of journal entries,
// invoices, contacts, bills, purchase orders and stock items. Each list is read
// only when the caller may view that kind, and payroll entries stay hidden from
// callers who may not see payroll.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/books_context.hpp"

namespace tavoro::db {

inline constexpr std::uint64_t kDefaultSearchHits = 20;
inline constexpr std::uint64_t kMaxSearchHits = 100;

// The six lists {entries, invoices, contacts, bills, purchaseOrders, items} for
// an untrimmed text of at most 4,096 bytes ("This text is too long. Shorten it
// and try again." otherwise) and a number of hits per list (0 counts as 1,
// anything above 100 as 100). A blank text reads nothing.
core::Result<core::Json> search_all(BooksContext& books, std::string_view text, std::uint64_t hits);

// searchAll. Argument 0: the text; argument 1: the hits per list, a whole
// number, 20 when absent or null.
core::Result<core::Json> search_all_command(BooksContext& books, std::string_view method,
                                            std::span<const core::Json> args);

}  // namespace tavoro::db
