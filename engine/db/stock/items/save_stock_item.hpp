// Creating or changing a stock item: every check first, reading only, then one
// write that inserts or updates the row, records a new item's opening stock,
// zeroes every location when quantity tracking is switched off and moves the
// stock value when the inventory account changes.
#pragma once

#include <optional>
#include <string>

#include "core/error.hpp"
#include "core/money.hpp"
#include "core/vat_amount.hpp"
#include "db/base/books_context.hpp"
#include "db/stock/stock.hpp"

namespace tavoro::db {

// A field that can be cleared: absent keeps the stored value, an empty inner
// value clears it, a value sets it.
template <class T>
using StockChange = std::optional<std::optional<T>>;

struct StockItemInput {
  std::optional<std::string> location_id;
  std::optional<std::string> id;
  std::optional<bool> track_quantity;
  std::optional<bool> archived;
  std::optional<core::TaxClass> tax_class;
  StockChange<std::string> stock_account_id;
  StockChange<std::string> cogs_account_id;
  std::string name;
  std::optional<std::string> unit;
  std::optional<core::Amount> cost;
  StockChange<core::Amount> price;
  StockChange<double> reorder_level;
  StockChange<std::string> sku;
  std::optional<double> opening_quantity;
  std::optional<bool> etims;
  std::optional<std::string> date;
  std::optional<bool> track_batches;
  StockChange<std::string> plu;
  std::optional<std::string> external_ref;
};

core::Result<StockItemInput> read_stock_item_input(const core::Json& argument);

// The checks, then the write in one write transaction; answers the saved item.
core::Result<StockItem> save_stock_item(BooksContext& books, const StockItemInput& input);

}  // namespace tavoro::db
