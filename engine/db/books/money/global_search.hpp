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
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

inline constexpr std::uint64_t kDefaultSearchHits = 20;
inline constexpr std::uint64_t kMaxSearchHits = 100;

// The six lists {entries, invoices, contacts, bills, purchaseOrders, items} for
// an untrimmed text of at most 4,096 bytes ("This text is too long. Shorten it
// and try again." otherwise) and a number of hits per list (0 counts as 1,
// anything above 100 as 100). A blank text reads nothing.
core::Result<core::Json> search_all(BooksContext& books, std::string_view text, std::uint64_t hits);

// The methods of this file and their bodies.
BindingTable global_search_bindings();

}  // namespace tavoro::db
