// Raising and moving purchase orders: create and edit drafts, approve, mark
// sent, close short or cancel. Staff purchase requests and the purchases CSV
// import make and end orders through the same operations.
#pragma once

#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/purchases/orders/purchase_order_record.hpp"

namespace tavoro::db {

inline constexpr std::string_view kOrderLinesReferOut =
    "Order lines cannot refer to another order or receipt";
inline constexpr std::string_view kOrderNotDraftEdit = "Only draft purchase orders can be edited";

// Checks the input (supplier, dims resolved into it, lines) and stores a new
// draft in its own write (nested inside the caller's); answers it read back.
core::Result<PurchaseOrder> create_purchase_order(BooksContext& books,
                                                  const PurchaseOrderInput& input);

// The same checks, then rewrites a draft's supplier, date, input, total, dims
// and lines in place; id, number, requester and status stay.
core::Result<PurchaseOrder> update_purchase_order(BooksContext& books, std::string_view order_id,
                                                  const PurchaseOrderInput& input);

// The order's lines inside the caller's write: line n under its derived id, a
// row rewritten only when its quantity, price or dims changed, rows past the
// input's end deleted. `input` carries the order's resolved dims.
core::Status write_purchase_order_lines(BooksContext& books, std::string_view order_id,
                                        const PurchaseOrderInput& input);

// A draft approved (an approved one answered as it is).
core::Result<PurchaseOrder> approve_purchase_order(BooksContext& books, std::string_view order_id);

// An approved order marked sent (a sent one answered as it is).
core::Result<PurchaseOrder> send_purchase_order(BooksContext& books, std::string_view order_id);

// Closes the order short (`cancel` false) or cancels it, keeping the reason.
core::Result<PurchaseOrder> close_purchase_order(BooksContext& books, std::string_view order_id,
                                                 bool cancel, std::string_view reason);

// createPurchaseOrder, getPurchaseOrder, listPurchaseOrders, updatePurchaseOrder,
// approvePurchaseOrder, sendPurchaseOrder, closePurchaseOrder.
BindingTable purchase_order_bindings();

}  // namespace tavoro::db
