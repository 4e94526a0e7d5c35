// What a recorded movement does to its item's batches: the pending choice for
// the item, else goods put back where an invoice took them or picked first
// expiry first, written as batch movements; what no batch covers is reported.
#pragma once

#include <string>
#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/stock/stock.hpp"

namespace tavoro::db {

// A batch choice or batch number refused: an input error with the sentence.
core::Status refuse_batch(std::string message);

// Inside the caller's write, after the movement's row is in.
core::Status apply_move_batches(BooksContext& books, const StockItem& item,
                                const NewStockMove& move, std::string_view move_id);

}  // namespace tavoro::db
