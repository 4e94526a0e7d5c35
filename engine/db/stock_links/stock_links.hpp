// What the books and the entry ask of the stock ledger's tables: the month-end
// count of tracked items, whether an entry carries a stock move, the search over
// items and an item made from outside. The ledger itself (items, moves and the
// one recorder of movements) sits above the books in db/stock, since it posts
// through the journal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/journal.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// The counts of the month-end close over items that track quantity and are
// not archived: how many there are, how many were counted within the period,
// the newest count on or before its end, and how many stand below zero.
struct StockCountStatus {
  std::int64_t tracked_items = 0;
  std::int64_t counted_items = 0;
  std::optional<std::string> last_count;
  std::int64_t oversold_items = 0;
};

// None when no item tracks quantity.
core::Result<std::optional<StockCountStatus>> stock_count_status(BooksContext& books,
                                                                 std::string_view period_start,
                                                                 std::string_view period_end);

// Whether a stock move records its value through the entry.
core::Result<bool> entry_of_stock_move(BooksContext& books, std::string_view entry_id);

// Records, inside the caller's write, the stock moves that undo those the
// reversed entry carried, at the items' cost now, and posts what that
// valuation differs from the plain reversal by; refuses a stock entry that
// carries no moves.
core::Status reverse_entry_stock_moves(BooksContext& books, const core::SealedEntry& reversed,
                                       const core::SealedEntry& reversal);

// Recording movements is the stock ledger's, which sits above the books. It
// installs its side once per process when its methods are gathered
// (stock_bindings), before any call is served.
class StockReversalSide {
 public:
  virtual core::Status reverse_entry_stock(BooksContext& books, const core::SealedEntry& reversed,
                                           const core::SealedEntry& reversal) const = 0;

 protected:
  StockReversalSide() = default;
  StockReversalSide(const StockReversalSide&) = default;
  StockReversalSide& operator=(const StockReversalSide&) = default;
  ~StockReversalSide() = default;
};

// Kept for the life of the process; a later install replaces it.
void install_stock_reversal_side(const StockReversalSide& side);

// The global search's hits among items ({id, name, sku, archived}, archived
// last, then by name): `pattern` is the LIKE pattern of the text (escaped
// with '\'), at most `limit` hits.
core::Result<core::Json> search_stock_items(BooksContext& books, std::string_view pattern,
                                            std::string_view text, std::int64_t limit);

// The id of the item made from outside with `reference` (its externalRef), or
// none.
core::Result<std::optional<std::string>> stock_item_id_by_external_ref(BooksContext& books,
                                                                       std::string_view reference);

}  // namespace tavoro::db
