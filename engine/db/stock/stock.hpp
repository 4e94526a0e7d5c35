// Stock as other parts of the engine see it: the month-end count of tracked
// items, the stock moves a journal entry carries, and the search over items.
// Until the stock ledger lands no item is tracked and no entry moves stock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dims.hpp"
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
// reversed entry carried.
core::Status reverse_entry_stock_moves(BooksContext& books, const core::SealedEntry& reversed,
                                       const core::SealedEntry& reversal);

// Takes back, inside the caller's write, what the invoice's sale moves took
// from stock: return moves dated `date` with `note`, and the average of each
// item corrected for the return. Answers the journal lines of their value
// without posting them, so the caller can net them with the cost of sales it
// takes back.
core::Result<std::vector<core::JournalLine>> return_invoice_sale_stock(BooksContext& books,
                                                                       std::string_view invoice_id,
                                                                       std::string_view date,
                                                                       std::string_view note);

// Marks, inside the caller's write, the invoice's sale moves that carry no
// eTIMS state yet as due for reporting to KRA, once KRA signed the sale;
// moves already marked keep their mark.
core::Status mark_invoice_sale_moves_for_etims(BooksContext& books, std::string_view invoice_id);

// The global search's hits among items ({id, name, sku, archived}, archived
// last, then by name): `pattern` is the LIKE pattern of the text (escaped
// with '\'), at most `limit` hits.
core::Result<core::Json> search_stock_items(BooksContext& books, std::string_view pattern,
                                            std::string_view text, std::int64_t limit);

// The id of the item made from outside with `reference` (its externalRef), or
// none.
core::Result<std::optional<std::string>> stock_item_id_by_external_ref(BooksContext& books,
                                                                       std::string_view reference);

inline constexpr std::string_view kStockItemNotFound = "Stock item not found";

// What a purchase needs to know of a stock item.
struct StockItem {
  std::string id;
  std::string name;
  bool track_quantity = false;
  bool track_batches = false;
  bool archived = false;
  std::optional<std::string> stock_account_id;
  std::optional<std::string> cost_of_sales_account_id;

  bool operator==(const StockItem&) const = default;
};

// The item; INVALID_INPUT kStockItemNotFound when the book has none of that id.
core::Result<StockItem> get_stock_item(BooksContext& books, std::string_view id);

// Whether the invoice took the item from stock: it has sale moves of the item.
core::Result<bool> invoice_has_sale_moves(BooksContext& books, std::string_view invoice_id,
                                          std::string_view item_id);

// The unarchived item whose lookup key (its name's words joined by single
// spaces, lower-cased) is `key`; none.
core::Result<std::optional<std::string>> stock_item_id_by_key(BooksContext& books,
                                                              std::string_view key);

// Whether the item exists and is not archived.
core::Result<bool> stock_item_unarchived(BooksContext& books, std::string_view id);

// The location that only transfers move goods into and out of.
inline constexpr std::string_view kStockInTransitId = "stock-in-transit";
// The location a book without a default branch gets the first time goods need one.
inline constexpr std::string_view kDefaultStockLocationId = "stock-default-location";
inline constexpr std::string_view kUseTransferForTransit =
    "Use a transfer to move goods in transit";

// The dims with their branch as the stock location goods are received at:
// the in-transit branch refused (kUseTransferForTransit), each id checked
// against its kind and the branch held to the acting member's scope as every
// document's are (resolve_document_dimensions), else the book's default
// branch, else the default location, made inside the caller's write.
core::Result<core::Dims> stock_location_dims(BooksContext& books, core::Dims dims);

}  // namespace tavoro::db
