// Receiving goods against a sent purchase order and undoing a receipt. A
// receipt posts at once at the order's unit cost: each line's account debited,
// account 2095 "Goods received, not billed" credited, until the supplier's
// bill clears it. A request key makes a repeated request answer the first
// receipt. A line naming an item whose quantity is kept brings the goods into
// stock instead of debiting an account.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/purchases/receipts/goods_receipt_record.hpp"

namespace tavoro::db {

inline constexpr std::size_t kMostReceiptLines = 400;
inline constexpr std::size_t kMostRequestKeyBytes = 256;
inline constexpr std::string_view kRequestKeyTaken =
    "This request key belongs to a different receipt";
inline constexpr std::string_view kPositiveQuantityOnce =
    "Use a positive quantity once per order line";

struct ReceivePoLine {
  std::string po_line_id;
  double quantity = 0;  // as given; checked rounded to thousandths
  std::optional<std::string> batch_no;
  std::optional<std::string> expiry_date;

  bool operator==(const ReceivePoLine&) const = default;
};

struct ReceivePurchaseOrder {
  std::string po_id;
  std::string date;
  std::vector<ReceivePoLine> lines;
  std::optional<std::string> note;
  std::optional<std::string> request_key;

  bool operator==(const ReceivePurchaseOrder&) const = default;
};

// After the shared input check; any failure is INVALID_INPUT with the standard
// fields sentence.
core::Result<ReceivePurchaseOrder> parse_receive_purchase_order(const core::Json& argument);
// poId, date, lines (poLineId, quantity, batchNo, expiryDate), note,
// requestKey: every key, absent as null. A replayed request is compared by it.
core::Json receive_purchase_order_json(const ReceivePurchaseOrder& request);

// Checks the request and, in its own write, claims the order and the receipt,
// posts the receipt and stores it; the receipt already made with the request
// key when the request is the same.
core::Result<GoodsReceipt> receive_purchase_order(BooksContext& books,
                                                  const ReceivePurchaseOrder& request);

// Posts the reversal of the receipt's entry on `date` (an ISO date, checked
// here) with the reason as memo; a receipt already reversed is answered as it
// is.
core::Result<GoodsReceipt> undo_goods_receipt(BooksContext& books, std::string_view receipt_id,
                                              std::string_view date, std::string_view reason);

// receivePurchaseOrder, getGoodsReceipt, listGoodsReceipts, undoGoodsReceipt.
BindingTable goods_receipt_bindings();

}  // namespace tavoro::db
