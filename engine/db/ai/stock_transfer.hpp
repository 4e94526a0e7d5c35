// The assistant's stock transfer between two locations: the transfer saved,
// then its dispatch and its receipt recorded as two events of their own, all in
// one write, so that either both legs stand or none does.
#pragma once

#include <span>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/ai/plan/change_planner.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// The body of aiTransferStock: argument 1 {fromLocationId, toLocationId, date,
// lines [{itemId, quantity}], note}. Needs "stock.edit" and the locations
// module; answers the receipt leg's result.
core::Result<core::Json> ai_transfer_stock(BooksContext& books, const PlannerCalls& calls,
                                           std::span<const core::Json> args);

// The body of aiUndoStockTransferEvent: argument 1 the event id, argument 2
// the date. The event stays as it was: a new reversing event of the same
// transfer undoes it. NOT_FOUND "Transfer event not found." before anything is
// called for an event the book does not hold.
core::Result<core::Json> ai_undo_stock_transfer_event(BooksContext& books,
                                                      const PlannerCalls& calls,
                                                      std::span<const core::Json> args);

}  // namespace tavoro::db
