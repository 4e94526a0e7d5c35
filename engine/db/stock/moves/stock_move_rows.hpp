// The movement table's own pieces: the next movement number, one result row as
// the StockMove record, and the eTIMS state a reporting runner records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"
#include "db/stock/stock.hpp"

namespace tavoro::db {

// The sum of the movements' signed quantities (+ in, - out, 0 for a
// revaluation) over the alias `m`, the one sum every quantity query uses.
extern const std::string_view kSignedMoveQuantity;

// The signed sum of the item's effective movements dated on or before `date`,
// at one location or (none) over all of them, rounded to three decimals.
core::Result<double> item_quantity_on(BooksContext& books, std::string_view item_id,
                                      const std::optional<std::string>& location_id,
                                      std::string_view date);

// The movement query's head: every column and the effective flag.
std::string stock_move_select();

// The next book-wide movement number; STORAGE_ERROR when the counter's row is
// missing or exhausted.
core::Result<std::int64_t> next_stock_move_seq(BooksContext& books);

// A `SELECT m.*` row, with or without the computed `effective` column.
core::Result<StockMove> read_stock_move_row(const RowMap& row);

struct StockEtimsPatch {
  std::optional<StockEtimsState> state;
  std::optional<std::string> error;
};

// Inside the caller's write: both columns written, the error trimmed (blank
// is none); answers the movement read back, or kStockMoveNotFound.
core::Result<StockMove> set_stock_move_etims(BooksContext& books, std::string_view id,
                                             const StockEtimsPatch& patch);

}  // namespace tavoro::db
