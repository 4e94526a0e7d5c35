// A stock movement that may wait for approval: counts, revaluations and
// discards that no paying account stands behind are valued as they would be
// recorded and, when an approval policy holds that value, stored as a request
// instead of recorded. Every other movement is recorded at once.
#pragma once

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/stock/adjust/stock_adjustment.hpp"

namespace tavoro::db {

BindingTable stock_move_request_bindings();

// Registers the stock_adjustment kind's approval hook: the request describes
// itself; its final approval records the stored movement.
void register_stock_adjustment_approval_hook();

// Whether an approval policy can hold the movement: a count, a revaluation or
// a discard without a paying account.
bool may_wait_for_approval(const StockMoveInput& input);

// The movement input as its record reads, every key in its written order, so
// a stored request replays as asked.
core::Json stock_move_input_json(const StockMoveInput& input);

// Records the movement, answering the StockMove (null when nothing was
// recorded), or stores it for approval when a stock_adjustment policy holds
// its value, answering the held-for-approval reply.
core::Result<core::Json> request_stock_move(BooksContext& books, const StockMoveInput& input);

}  // namespace tavoro::db
