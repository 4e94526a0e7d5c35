// Stand-in: A voided invoice's sale moves are not returned to stock until the restock lands.
#include "db/stock/stock.hpp"

namespace tavoro::db {

core::Result<std::vector<core::JournalLine>> return_invoice_sale_stock(BooksContext&,
                                                                       std::string_view,
                                                                       std::string_view,
                                                                       std::string_view) {
  return std::vector<core::JournalLine>();
}

}  // namespace tavoro::db
