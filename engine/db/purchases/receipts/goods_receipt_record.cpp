/*
 * Loads goods receipts from the store, turns them into the JSON the engine answers, and decides
 * whether a receipt still counts. One reader builds a receipt from its row and then its line rows,
 * checking ids, dates and amounts on the way; the listing collects ids first and passes each to
 * that reader, so both answer by the same rules. What has been billed of a line is no column of
 * the receipt: it is worked out from the bills on each read, so a loaded receipt is a snapshot.
 */
#include "db/purchases/receipts/goods_receipt_record.hpp"

#include <nlohmann/json.hpp>

#include "core/dates.hpp"
#include "core/identifier.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/books/company/company.hpp"
#include "db/purchases/matching/bill_match.hpp"
#include "db/purchases/orders/purchase_order_record.hpp"

namespace tavoro::db {
namespace {

// An id that does not read as an identifier is the store's fault and not the caller's, hence a
// storage error. The text is copied because the view belongs to the row.
core::Result<std::string> receipt_id_column(const RowMap& row, std::string_view column) {
  const std::string_view text = TAVORO_TRY(row_str(row, column));
  if (!core::check_identifier(text)) return std::unexpected(core::storage_error());
  return std::string(text);
}

// A null column stays none; a value that is present must pass the same check as a required id.
core::Result<std::optional<std::string>> receipt_optional_id_column(const RowMap& row,
                                                                    std::string_view column) {
  std::optional<std::string> text = TAVORO_TRY(row_text(row, column));
  if (text && !core::check_identifier(*text)) return std::unexpected(core::storage_error());
  return text;
}

core::Result<GoodsReceiptLine> read_receipt_line_row(BooksContext& books, const RowMap& row) {
  GoodsReceiptLine line;
  line.id = TAVORO_TRY(receipt_id_column(row, "id"));
  line.po_line_id = TAVORO_TRY(receipt_id_column(row, "po_line_id"));
  line.quantity = TAVORO_TRY(purchase_quantity_value(row.at("quantity")));
  const std::int64_t unit_cost = TAVORO_TRY(row_int(row, "unit_cost"));
  line.unit_cost = TAVORO_TRY(core::safe_amount(unit_cost));
  // Asked for line by line, so loading a receipt of 40 lines makes 40 of these calls.
  line.billed_quantity =
      TAVORO_TRY(billed_quantity_of_receipt_line(books, line.id, std::nullopt, false));
  return line;
}

}  // namespace

// Each key is written on every receipt, with or without an entry, reversal or note, so readers can
// count on the shape.
core::Json serialize_goods_receipt(const GoodsReceipt& receipt) {
  core::Json lines = core::Json::array();
  for (const GoodsReceiptLine& line : receipt.lines) {
    core::Json json = core::Json::object();
    json["id"] = line.id;
    json["poLineId"] = line.po_line_id;
    json["quantity"] = quantity_json(line.quantity);
    json["unitCost"] = line.unit_cost;
    json["billedQuantity"] = quantity_json(line.billed_quantity);
    lines.push_back(std::move(json));
  }
  core::Json json = core::Json::object();
  json["id"] = receipt.id;
  json["poId"] = receipt.po_id;
  json["date"] = receipt.date;
  json["lines"] = std::move(lines);
  json["entryId"] = optional_text_json(receipt.entry_id);
  json["reversalEntryId"] = optional_text_json(receipt.reversal_entry_id);
  json["note"] = optional_text_json(receipt.note);
  return json;
}

core::Result<GoodsReceipt> get_goods_receipt(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT * FROM goods_receipts WHERE id=?", {std::string(id)}));
  // The one failure here that is the caller's: from this point on, a value that does not read
  // means a damaged row.
  if (!row) return std::unexpected(core::invalid_input(kGoodsReceiptNotFound));
  GoodsReceipt receipt;
  receipt.id = TAVORO_TRY(receipt_id_column(*row, "id"));
  receipt.po_id = TAVORO_TRY(receipt_id_column(*row, "po_id"));
  const std::string_view date = TAVORO_TRY(row_str(*row, "date"));
  // The undo compares this date with another as text, which gives calendar order only when both
  // are well-formed ISO dates.
  if (!core::parse_iso_date(date)) return std::unexpected(core::storage_error());
  receipt.date = std::string(date);
  receipt.entry_id = TAVORO_TRY(receipt_optional_id_column(*row, "entry_id"));
  receipt.reversal_entry_id = TAVORO_TRY(receipt_optional_id_column(*row, "reversal_entry_id"));
  receipt.note = TAVORO_TRY(row_text(*row, "note"));
  // A line that does not read returns its error instead of being skipped, since a receipt short of
  // a line would understate what arrived.
  const auto add = [&](RowMap&& line_row) -> core::Result<RowFlow> {
    GoodsReceiptLine line = TAVORO_TRY(read_receipt_line_row(books, line_row));
    receipt.lines.push_back(std::move(line));
    return RowFlow::Continue;
  };
  // Lines are inserted in the request's order, so rowid gives that order back.
  TAVORO_TRY(query_each_row(books.connection,
                            "SELECT * FROM goods_receipt_lines WHERE receipt_id=? ORDER BY rowid",
                            {receipt.id}, add));
  return receipt;
}

core::Result<std::vector<GoodsReceipt>> list_goods_receipts(BooksContext& books,
                                                            std::string_view order_id) {
  // Of receipts written for 5 February, 3 February and 5 February again, the second comes first
  // and the other two keep their written order.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection, "SELECT id FROM goods_receipts WHERE po_id=? ORDER BY date,rowid",
      {std::string(order_id)}));
  std::vector<GoodsReceipt> receipts;
  receipts.reserve(rows.size());
  for (const RowMap& row : rows) {
    const std::string_view id = TAVORO_TRY(row_str(row, "id"));
    GoodsReceipt receipt = TAVORO_TRY(get_goods_receipt(books, id));
    receipts.push_back(std::move(receipt));
  }
  return receipts;
}

core::Result<bool> goods_receipt_is_live(BooksContext& books, const GoodsReceipt& receipt) {
  // A reversal settles the question without looking at the journal.
  if (receipt.reversal_entry_id) return false;
  // With no entry there is nothing that could have stopped being live, so the receipt counts.
  if (!receipt.entry_id) return true;
  const std::optional<RowMap> live = TAVORO_TRY(
      query_first_row(books.connection, "SELECT 1 FROM entry_state WHERE entry_id=? AND live=1",
                      {*receipt.entry_id}));
  return live.has_value();
}

}  // namespace tavoro::db
