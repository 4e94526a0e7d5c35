// Stand-in: The stock ledger, waiting for items and moves: nothing tracked, moved or found.
#include "db/stock/stock.hpp"

#include <nlohmann/json.hpp>

namespace tavoro::db {

core::Result<std::optional<StockCountStatus>> stock_count_status(BooksContext&, std::string_view,
                                                                 std::string_view) {
  // Success with an empty optional, so a caller can tell "no count status" from a failed read.
  return std::nullopt;
}

core::Result<bool> entry_of_stock_move(BooksContext&, std::string_view) {
  // The Result holds a value here, so testing the Result itself gives true; the answer is the
  // false inside it.
  return false;
}

core::Status reverse_entry_stock_moves(BooksContext&, const core::SealedEntry&,
                                       const core::SealedEntry&) {
  // An empty Status is success, and neither entry is read.
  return {};
}

core::Result<std::vector<core::JournalLine>> return_invoice_sale_stock(BooksContext&,
                                                                       std::string_view,
                                                                       std::string_view,
                                                                       std::string_view) {
  // No lines is a success too: the caller has nothing to net against the cost of sales it takes
  // back.
  return std::vector<core::JournalLine>();
}

core::Status mark_invoice_sale_moves_for_etims(BooksContext&, std::string_view) {
  return {};
}

core::Result<core::Json> search_stock_items(BooksContext&, std::string_view, std::string_view,
                                            std::int64_t) {
  // Built as an array because a default Json is null; this serializes as [].
  return core::Json::array();
}

core::Result<std::optional<std::string>> stock_item_id_by_external_ref(BooksContext&,
                                                                       std::string_view) {
  return std::nullopt;
}

core::Result<bool> invoice_has_sale_moves(BooksContext&, std::string_view, std::string_view) {
  return false;
}

core::Result<StockItem> get_stock_item(BooksContext&, std::string_view) {
  // An absent item is an error here, whereas the lookups by key and by external ref answer an
  // empty optional, so callers must handle the failure before reading the item.
  return std::unexpected(core::invalid_input(kStockItemNotFound));
}

core::Result<std::optional<std::string>> stock_item_id_by_key(BooksContext&, std::string_view) {
  return std::nullopt;
}

core::Result<bool> stock_item_unarchived(BooksContext&, std::string_view) {
  return false;
}

}  // namespace tavoro::db
