// The reversal of an entry reaches the stock ledger through the side it
// installs: the books sit below it and cannot record movements themselves.
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/stock_links/stock_links.hpp"

namespace tavoro::db {
namespace {

const StockReversalSide* g_reversal_side = nullptr;

}  // namespace

void install_stock_reversal_side(const StockReversalSide& side) {
  g_reversal_side = &side;
}

core::Status reverse_entry_stock_moves(BooksContext& books, const core::SealedEntry& reversed,
                                       const core::SealedEntry& reversal) {
  if (g_reversal_side) return g_reversal_side->reverse_entry_stock(books, reversed, reversal);
  // Without the ledger nothing can be undone: an entry that moved goods must
  // not be reversed as money alone.
  const bool moved = TAVORO_TRY(entry_of_stock_move(books, reversed.meta.id));
  if (moved) return std::unexpected(core::storage_error());
  return {};
}

}  // namespace tavoro::db
