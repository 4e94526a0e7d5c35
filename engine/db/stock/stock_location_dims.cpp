// Where received goods are held: a location is a branch dimension, so the
// branch of a purchase's dims is its stock location, checked and defaulted as
// every document's branch is.
#include "core/result.hpp"
#include "db/approvals/document_dims.hpp"
#include "db/base/store.hpp"
#include "db/stock/stock.hpp"

namespace tavoro::db {

core::Result<core::Dims> stock_location_dims(BooksContext& books, core::Dims dims) {
  if (dims.branch == kStockInTransitId) {
    return std::unexpected(core::invalid_input(kUseTransferForTransit));
  }
  dims = TAVORO_TRY(resolve_document_dimensions(books, std::move(dims)));
  if (dims.branch) return dims;
  const SqlValue found = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT id FROM dimensions WHERE kind='branch' AND is_default=1 AND archived=0"));
  if (const auto* id = std::get_if<std::string>(&found)) {
    dims.branch = *id;
    return dims;
  }
  if (!std::holds_alternative<std::monostate>(found)) return std::unexpected(core::storage_error());
  const std::string location(kDefaultStockLocationId);
  TAVORO_TRY(sql_execute(books.connection,
                         "INSERT OR IGNORE INTO dimensions(id,kind,code,name,archived,is_default) "
                         "VALUES(?,'branch','STOCK-DEFAULT','Default location',0,1)",
                         {location}));
  dims.branch = location;
  return dims;
}

}  // namespace tavoro::db
