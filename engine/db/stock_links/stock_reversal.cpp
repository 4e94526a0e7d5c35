// Stand-in: An entry's stock moves are not undone with it until the stock reversal lands.
#include "db/stock_links/stock_links.hpp"

namespace tavoro::db {

core::Status reverse_entry_stock_moves(BooksContext&, const core::SealedEntry&,
                                       const core::SealedEntry&) {
  return {};
}

}  // namespace tavoro::db
