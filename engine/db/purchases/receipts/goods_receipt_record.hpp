// Goods receipts as the engine keeps and answers them: what arrived against a
// sent purchase order, at the order's unit cost, with what live bills have
// billed of each line so far. A receipt is never edited; it is live until its
// reversal is posted (or its entry stops being live).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

inline constexpr std::string_view kGoodsReceiptNotFound = "Goods receipt not found";

struct GoodsReceiptLine {
  std::string id;
  std::string po_line_id;
  double quantity = 0;
  core::Amount unit_cost = 0;
  double billed_quantity = 0;  // on bills whose entry is live

  bool operator==(const GoodsReceiptLine&) const = default;
};

struct GoodsReceipt {
  std::string id;
  std::string po_id;
  std::string date;
  std::vector<GoodsReceiptLine> lines;  // in the order they were written
  std::optional<std::string> entry_id;
  std::optional<std::string> reversal_entry_id;
  std::optional<std::string> note;

  bool operator==(const GoodsReceipt&) const = default;
};

// id, poId, date, lines (id, poLineId, quantity, unitCost, billedQuantity),
// entryId, reversalEntryId, note.
core::Json serialize_goods_receipt(const GoodsReceipt& receipt);

// INVALID_INPUT kGoodsReceiptNotFound when there is none; a stored id or date
// that does not read is STORAGE_ERROR. Writes nothing.
core::Result<GoodsReceipt> get_goods_receipt(BooksContext& books, std::string_view id);

// The order's receipts by date, then as written; none for an unknown order.
core::Result<std::vector<GoodsReceipt>> list_goods_receipts(BooksContext& books,
                                                            std::string_view order_id);

// Not reversed, and its entry, when it has one, live: only then do its lines
// count as received and can they be billed.
core::Result<bool> goods_receipt_is_live(BooksContext& books, const GoodsReceipt& receipt);

}  // namespace tavoro::db
