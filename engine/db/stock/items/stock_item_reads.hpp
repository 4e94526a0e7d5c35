// Reading stock items: one row as the StockItem record, the list with its
// search, and the default tax class of a new item's name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/compact_json.hpp"
#include "core/error.hpp"
#include "core/vat_amount.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"
#include "db/stock/stock.hpp"

namespace tavoro::db {

inline constexpr std::size_t kStockSearchBytes = 200;

struct StockItemOptions {
  std::optional<bool> archived;  // include archived items
  std::optional<std::string> search;
  // The items of these ids alone, each found by its key: what a change names.
  std::optional<std::vector<std::string>> ids;
};

// A row of the item select (its columns in their places, with last_move_date)
// read in place as the record, `foreign` against the acting id; reserved 0 and
// available the quantity.
core::Result<StockItem> read_stock_item_row(const BooksContext& books, const ColumnRow& row);

// Live items first, each group by name without regard to case; a search
// matches a name or SKU containing it or a PLU equal to it.
core::Result<std::vector<StockItem>> list_stock_items(BooksContext& books,
                                                      const StockItemOptions& options);

// The item as serialize_stock_item's object, written as text: its bytes are
// compact_json of that object (the same members in the same order).
void write_stock_item(core::CompactJsonWriter& out, const StockItem& item);

// The class of the eTIMS catalogue row of the key, else standard in a
// VAT-registered business and non_vat otherwise.
core::Result<core::TaxClass> etims_tax_class_for_key(BooksContext& books, std::string_view key);

}  // namespace tavoro::db
