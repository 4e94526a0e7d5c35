/*
 * Receives goods against a purchase order and undoes such a receipt. A request is parsed into a
 * record, checked against its order, and then checked again inside the write transaction on a
 * fresh read, because the first check holds no claim on the order. The write claims the order and
 * the receipt, posts the entry, and stores the receipt with the entry's id and the request's text;
 * that text lets a repeated request key be answered with the first receipt. An undo deletes
 * nothing: it posts a reversing entry and records it on the receipt. The bindings at the end offer
 * both, and the two readers, by method name.
 */
#include "db/purchases/receipts/goods_receipts.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

#include "core/arg_record.hpp"
#include "core/dates.hpp"
#include "core/line_amount.hpp"
#include "core/result.hpp"
#include "core/sale_line.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/company.hpp"
#include "db/books/company/lock_in_force.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/books/journal/journal_entry.hpp"
#include "db/purchases/bills/post_bill.hpp"
#include "db/purchases/orders/purchase_order_record.hpp"
#include "db/stock/stock.hpp"

namespace tavoro::db {

namespace {

// Takes any number; sign and size are left to check_receive_request, which refuses them with a
// message about quantities instead of a general field error.
core::Result<double> as_received_quantity(const core::Json& value) {
  if (!value.is_number()) return std::unexpected(core::fields_error());
  return value.get<double>();
}

}  // namespace

// Stands in tavoro::db and not in the unnamed namespace, where argument-dependent lookup on the
// tag would not find it.
constexpr auto record_fields(core::RecordTag<ReceivePoLine>) {
  using R = ReceivePoLine;
  return core::fields(core::member<&R::po_line_id, core::as_identifier>("poLineId"),
                      core::member<&R::quantity, as_received_quantity>("quantity"),
                      core::member<&R::batch_no, core::as_text>("batchNo"),
                      core::member<&R::expiry_date, core::as_date>("expiryDate"));
}

// A field added here needs its counterpart in receive_purchase_order_json. Without it, two
// requests that differ in that field alone would give the same text, and the second would be
// answered as a repeat of the first.
constexpr auto record_fields(core::RecordTag<ReceivePurchaseOrder>) {
  using R = ReceivePurchaseOrder;
  return core::fields(
      core::member<&R::po_id, core::as_identifier>("poId"),
      core::member<&R::date, core::as_date>("date"),
      core::member<&R::lines, core::as_list<core::as_record<ReceivePoLine>>>("lines"),
      core::member<&R::note, core::as_text>("note"),
      core::member<&R::request_key, core::as_text>("requestKey"));
}

namespace {

// Counted in bytes, so text outside ASCII reaches it with fewer characters.
constexpr std::size_t kMostReceiptTextBytes = 4'096;

// The result is always an error; wrapped in TAVORO_TRY it also leaves functions that return some
// other Result type.
core::Status refuse_receipt(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// A text that must say something: at most `most` bytes, not blank.
core::Status require_receipt_text(const std::optional<std::string>& text, std::size_t most,
                                  std::string_view blank_message) {
  // Length is tested before blankness, so an overlong run of spaces is refused as too long.
  if (text && text->size() > most) return refuse_receipt(core::kTextTooLong);
  if (!text || trim_white_space(*text).empty()) return refuse_receipt(blank_message);
  return {};
}

// The receipt made earlier with the request's key: the same request answers
// it, another is refused. None without a key or when the key is free.
core::Result<std::optional<std::string>> receipt_made_with_key(BooksContext& books,
                                                               const ReceivePurchaseOrder& request,
                                                               std::string_view request_text) {
  if (!request.request_key) return std::optional<std::string>();
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT id,input_json FROM goods_receipts WHERE request_key=?",
      {*request.request_key}));
  if (!row) return std::optional<std::string>();
  const std::string_view stored = TAVORO_TRY(row_str(*row, "input_json"));
  // The comparison is of whole texts: the same key with another note, date or line order is
  // refused and not taken for a repeat.
  if (stored != request_text) TAVORO_TRY(refuse_receipt(kRequestKeyTaken));
  const std::string_view id = TAVORO_TRY(row_str(*row, "id"));
  return std::optional<std::string>(id);
}

// A receipt line's order line, found in the order.
const PurchaseOrderLine* receipt_order_line(const PurchaseOrder& order, std::string_view line_id) {
  // The pointer leads into the order's own lines and lasts as long as they do. Null means the
  // order has no such line; the posting code dereferences without asking, relying on
  // check_receive_request having run on the same order.
  const auto found = std::ranges::find(order.lines, line_id, &PurchaseOrderLine::id);
  return found == order.lines.end() ? nullptr : &*found;
}

// The checks of a receive request against its order, in their order.
core::Status check_receive_request(const ReceivePurchaseOrder& request,
                                   const PurchaseOrder& order) {
  // Received and billed orders still pass, since more may arrive than was ordered; the note
  // demanded below covers that case.
  switch (order.status) {
    case PurchaseOrderStatus::Sent:
    case PurchaseOrderStatus::PartiallyReceived:
    case PurchaseOrderStatus::Received:
    case PurchaseOrderStatus::Billed:
      break;
    default:
      return refuse_receipt("Mark the approved order sent before receiving goods");
  }
  // ISO dates sort as text in calendar order; a receipt on the order's own day passes.
  if (request.date < order.input.date) {
    return refuse_receipt("The receipt cannot precede the order");
  }
  if (request.lines.empty() || request.lines.size() > kMostReceiptLines) {
    return refuse_receipt("Receive between 1 and 400 lines at once");
  }
  std::set<std::string_view> seen;
  for (const ReceivePoLine& line : request.lines) {
    // A repeated line must be refused because the excess test below looks at each line alone: two
    // entries of 6 against an order of 10 would each pass although 12 arrived.
    if (!seen.insert(line.po_line_id).second) return refuse_receipt(kPositiveQuantityOnce);
    // The parsed value serves this test alone; the sums below and the stored row use the quantity
    // as given.
    const double rounded = TAVORO_TRY(core::parse_quantity(line.quantity));
    if (rounded <= 0) return refuse_receipt(kPositiveQuantityOnce);
    const PurchaseOrderLine* ordered = receipt_order_line(order, line.po_line_id);
    if (ordered == nullptr) return refuse_receipt("This line belongs to another order");
    // With 10 ordered and 8 already received, 2 more need no note, while 3 more make 11 and do.
    // The tolerance keeps a small floating-point remainder in the sum from counting as excess.
    if (ordered->received_quantity + line.quantity >
        ordered->input.quantity + kOrderQuantityTolerance) {
      TAVORO_TRY(require_receipt_text(request.note, kMostReceiptTextBytes,
                                      "Explain receiving more than ordered"));
    }
  }
  return {};
}

// round(net / ordered quantity), half away from zero, worked in thousandths of
// the quantity so that no floating point enters the money.
core::Result<core::Amount> order_line_unit_cost(const PurchaseLineInput& line) {
  // The price comes from the line's net, so whatever check_purchase_line takes off or adds to
  // reach the net is spread over the units. A net of 5,000 for 10 gives 5,000,000 / 10,000 = 500.
  const CheckedPurchaseLine checked = TAVORO_TRY(check_purchase_line(line));
  const std::int64_t milli = TAVORO_TRY(core::quantity_milli(line.quantity));
  // Guards the division below. The quantity comes from a stored order line, so a zero here is a
  // storage error and not bad input.
  if (milli <= 0) return std::unexpected(core::storage_error());
  // Widened before the multiplication, as a large net times 1,000 could overflow an Amount.
  const core::Wide numerator = core::Wide{checked.net} * 1'000;
  const core::Wide magnitude = (numerator < 0 ? -numerator : numerator);
  // Integer division cuts toward zero, so half the divisor is added first, and to the magnitude,
  // to round both signs alike. A net of 5 for 2 gives (5,000 + 1,000) / 2,000 = 3 from 2.5, and a
  // net of -5 gives -3.
  core::Wide cost = (magnitude + milli / 2) / milli;
  if (numerator < 0) cost = -cost;
  return core::safe_amount(cost);
}

// Pairs a request line with its cost without copying the line, so the request must outlive it.
struct ReceiptLineCost {
  const ReceivePoLine* request = nullptr;
  core::Amount unit_cost = 0;
};

// Sorts the lines into stock lines, for items whose quantity is tracked, and journal lines for the
// rest, then hands both to the posting that bills use. The test's 10 reams at 500 debit 6200 with
// 5,000 and credit 2095 with the same.
core::Result<std::string> post_goods_receipt(BooksContext& books,
                                             const ReceivePurchaseOrder& request,
                                             const PurchaseOrder& order,
                                             std::span<const ReceiptLineCost> costs) {
  const std::string account = TAVORO_TRY(received_not_billed_account(books));
  std::vector<StockLine> stock;
  std::vector<JournalLineDraft> journal;
  std::vector<PendingBatchChoice> batches;
  bool priced = false;
  for (const ReceiptLineCost& cost : costs) {
    const PurchaseOrderLine& line = *receipt_order_line(order, cost.request->po_line_id);
    // The value follows the rounded unit cost and not the order's net: 3 units with a net of 1,000
    // cost 333 each and are posted at 999.
    const core::Amount value =
        TAVORO_TRY(core::line_amount(cost.request->quantity, cost.unit_cost));
    const PurchaseDims& own = line.input.dims;
    const PurchaseDims& doc = order.input.dims;
    // Each dimension falls back by itself: a line with its own branch but no project keeps that
    // branch and takes the order's project.
    core::Dims dims{own.branch_id ? own.branch_id : doc.branch_id,
                    own.department_id ? own.department_id : doc.department_id,
                    own.project_id ? own.project_id : doc.project_id};
    std::optional<StockItem> item;
    if (line.input.item_id) item = TAVORO_TRY(get_stock_item(books, *line.input.item_id));
    // An item whose quantity is not tracked falls through and is posted to its line's account like
    // a service.
    if (item && item->track_quantity) {
      stock.push_back(
          StockLine{item->id, cost.request->quantity, cost.unit_cost, value, std::move(dims)});
      const std::optional<PendingBatchChoice> batch =
          TAVORO_TRY(batch_choice_for_line(*item, StockMoveKind::Purchase, cost.request->batch_no,
                                           cost.request->expiry_date, std::nullopt, std::nullopt));
      if (batch) batches.push_back(*batch);
      // A stock line counts as priced even at zero value, so free goods can be taken into stock;
      // the other lines need a value above zero.
      priced = true;
      // Skips the journal line, which would hand the posting the same value a second time, and
      // with it the need for an account on the order line.
      continue;
    }
    if (!line.input.account_id) TAVORO_TRY(refuse_receipt("Choose an account"));
    journal.push_back(
        JournalLineDraft{*line.input.account_id, line.input.description, value, std::move(dims)});
    priced = priced || value > 0;
  }
  if (!priced) TAVORO_TRY(refuse_receipt("Enter a receipt price above zero"));
  PurchasePosting posting;
  posting.date = request.date;
  posting.memo = "Goods received for " + order.number;
  // The received-not-billed account stands where a bill has its payables account, so the credit
  // waits there until a bill clears it and the supplier is not yet owed.
  posting.payables_account_id = account;
  posting.note = request.note;
  posting.detail =
      PostingDetail{order.number, purchase_order_dims(order.input.dims), core::EntrySource::Stock};
  // Holds the batch choices while the posting runs. It needs its name: an unnamed temporary would
  // be gone before the next statement.
  const PendingBatchScope scope(books, std::move(batches));
  return post_bill_lines(books, posting, stock, journal, {});
}

// The write of a receipt: claim, lock, posting, rows.
core::Result<std::string> insert_goods_receipt(BooksContext& books,
                                               const ReceivePurchaseOrder& request,
                                               std::string_view request_text,
                                               const PurchaseOrder& order) {
  // The id is made first because the claim and its effect name the receipt before its row exists.
  const std::string id = TAVORO_TRY(new_id(books));
  const std::string order_key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::PurchaseOrder, order.id));
  const std::string receipt_key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::Receipt, id));
  core::Json effect = core::Json::object();
  effect["receiptId"] = id;
  TAVORO_TRY(claim_documents(books, {order_key, receipt_key}, "receive", effect));
  // A date the lock refuses stops the receipt here, before anything is posted.
  TAVORO_TRY(check_lock_date(books, request.date));
  TAVORO_TRY(set_sync_claim_doc(books, request.date));
  std::vector<ReceiptLineCost> costs;
  costs.reserve(request.lines.size());
  // Taken by reference because each cost keeps the line's address; a copy would leave it dangling.
  for (const ReceivePoLine& line : request.lines) {
    const PurchaseOrderLine& ordered = *receipt_order_line(order, line.po_line_id);
    // The request carries no price, so goods are always received at the order's cost.
    const core::Amount unit_cost = TAVORO_TRY(order_line_unit_cost(ordered.input));
    costs.push_back(ReceiptLineCost{&line, unit_cost});
  }
  // Posted before the row is inserted, which stores the entry's id.
  const std::string entry_id = TAVORO_TRY(post_goods_receipt(books, request, order, costs));
  // The request's text is kept for receipt_made_with_key, which compares a later request with it.
  TAVORO_TRY(sql_execute(books.connection,
                         "INSERT INTO goods_receipts(id,po_id,date,entry_id,note,request_key,"
                         "input_json) VALUES(?,?,?,?,?,?,?)",
                         {id, order.id, request.date, entry_id, sql_optional_text(request.note),
                          sql_optional_text(request.request_key), std::string(request_text)}));
  // The unit cost is stored on the line, so reading the receipt later does not work it out from
  // the order again.
  for (const ReceiptLineCost& cost : costs) {
    const std::string line_id = TAVORO_TRY(new_id(books));
    TAVORO_TRY(sql_execute(
        books.connection,
        "INSERT INTO goods_receipt_lines(id,receipt_id,po_line_id,quantity,"
        "unit_cost) VALUES(?,?,?,?,?)",
        {line_id, id, cost.request->po_line_id, cost.request->quantity, cost.unit_cost}));
  }
  return id;
}

// The write of an undo: the reversal of the receipt's entry, its stock moves
// undone with it, and the reversal kept on the receipt.
core::Status reverse_goods_receipt(BooksContext& books, const GoodsReceipt& receipt,
                                   std::string_view date, std::string_view reason) {
  const std::string receipt_key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::Receipt, receipt.id));
  const std::string order_key =
      TAVORO_TRY(claim_doc_by_kind(ClaimKind::PurchaseOrder, receipt.po_id));
  core::Json effect = core::Json::object();
  effect["receiptId"] = receipt.id;
  TAVORO_TRY(claim_documents(books, {receipt_key, order_key}, "undo", effect));
  // Each receipt written above has an entry, so one without it cannot be undone by a reversal and
  // is reported as a storage error.
  if (!receipt.entry_id) return std::unexpected(core::storage_error());
  const JournalEntry entry = TAVORO_TRY(get_entry(books, *receipt.entry_id));
  EntryDraft draft =
      TAVORO_TRY(core::reversal_entry(entry, std::string(date), std::string(reason)));
  const JournalEntry reversal = TAVORO_TRY(post_entry_with_approval(books, std::move(draft)));
  // The stock domain undoes whatever moves the receipt's entry carried; a
  // receipt of services alone carries none and has nothing to undo there.
  const bool moved = TAVORO_TRY(entry_of_stock_move(books, entry.meta.id));
  // Comes after the reversal is posted, since undoing the moves takes that entry as well.
  if (moved) TAVORO_TRY(reverse_entry_stock_moves(books, entry, reversal));
  // From here on goods_receipt_is_live answers false, and another undo finds the reversal and
  // posts nothing.
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE goods_receipts SET reversal_entry_id=? WHERE id=?",
                         {reversal.meta.id, receipt.id}));
  return {};
}

// Run before and inside the write transaction, as a bill may be issued between the two.
core::Status check_receipt_undo(const GoodsReceipt& receipt, std::string_view date) {
  if (date < receipt.date) return refuse_receipt("The reversal cannot precede the receipt");
  for (const GoodsReceiptLine& line : receipt.lines) {
    // A bill has already cleared what the receipt credited. Reversing a receipt of 5,000 after its
    // bill would debit 2095 a second time and leave 5,000 standing there.
    if (line.billed_quantity > 0) {
      return refuse_receipt("Void the linked bills before undoing this receipt");
    }
  }
  return {};
}

core::Result<core::Json> receive_purchase_order_body(BooksContext& books, std::string_view,
                                                     std::span<const core::Json> args) {
  const ReceivePurchaseOrder request =
      TAVORO_TRY(parse_receive_purchase_order(argument_at(args, 0)));
  const GoodsReceipt receipt = TAVORO_TRY(receive_purchase_order(books, request));
  return serialize_goods_receipt(receipt);
}

core::Result<core::Json> get_goods_receipt_body(BooksContext& books, std::string_view,
                                                std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const GoodsReceipt receipt = TAVORO_TRY(get_goods_receipt(books, id));
  return serialize_goods_receipt(receipt);
}

// An order without receipts gives an empty array.
core::Result<core::Json> list_goods_receipts_body(BooksContext& books, std::string_view,
                                                  std::span<const core::Json> args) {
  const std::string order_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::vector<GoodsReceipt> receipts = TAVORO_TRY(list_goods_receipts(books, order_id));
  core::Json list = core::Json::array();
  for (const GoodsReceipt& receipt : receipts) list.push_back(serialize_goods_receipt(receipt));
  return list;
}

// Takes id, date and reason by position. The date passes as plain text here; undo_goods_receipt
// checks that it is one.
core::Result<core::Json> undo_goods_receipt_body(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::string date = TAVORO_TRY(parse_text_arg(argument_at(args, 1)));
  const std::string reason = TAVORO_TRY(parse_text_arg(argument_at(args, 2)));
  const GoodsReceipt receipt = TAVORO_TRY(undo_goods_receipt(books, id, date, reason));
  return serialize_goods_receipt(receipt);
}

}  // namespace

// Settles the shape and the field types; whether the request suits its order is for
// check_receive_request.
core::Result<ReceivePurchaseOrder> parse_receive_purchase_order(const core::Json& argument) {
  return core::read_checked_record<ReceivePurchaseOrder>(argument);
}

// Gives a request one fixed form, with each key present even when its value is absent, so that
// equal requests give equal text. Changing a key or a format here would make a repeat of an
// already stored request look like a different one.
core::Json receive_purchase_order_json(const ReceivePurchaseOrder& request) {
  core::Json lines = core::Json::array();
  for (const ReceivePoLine& line : request.lines) {
    core::Json json = core::Json::object();
    json["poLineId"] = line.po_line_id;
    json["quantity"] = quantity_json(line.quantity);
    json["batchNo"] = optional_text_json(line.batch_no);
    json["expiryDate"] = optional_text_json(line.expiry_date);
    lines.push_back(std::move(json));
  }
  core::Json json = core::Json::object();
  json["poId"] = request.po_id;
  json["date"] = request.date;
  json["lines"] = std::move(lines);
  json["note"] = optional_text_json(request.note);
  json["requestKey"] = optional_text_json(request.request_key);
  return json;
}

core::Result<GoodsReceipt> receive_purchase_order(BooksContext& books,
                                                  const ReceivePurchaseOrder& request) {
  const std::string request_text =
      TAVORO_TRY(compact_json_text(receive_purchase_order_json(request)));
  if (request.request_key) {
    if (request.request_key->size() > kMostRequestKeyBytes) {
      TAVORO_TRY(refuse_receipt(core::kTextTooLong));
    }
    // A blank key is refused and not treated as absent: stored as a key, it would make unrelated
    // requests collide.
    if (trim_white_space(*request.request_key).empty()) {
      TAVORO_TRY(refuse_receipt("Enter a receipt request key"));
    }
  }
  // Looked up before the order is checked, because the first receipt changes the order. Once 10 of
  // 10 have been received, a repeat of that request would be refused as 10 too many without a
  // note, though it should be given the receipt it made.
  const std::optional<std::string> replayed =
      TAVORO_TRY(receipt_made_with_key(books, request, request_text));
  if (replayed) return get_goods_receipt(books, *replayed);
  // This first check refuses a bad request without opening a write transaction.
  const PurchaseOrder before = TAVORO_TRY(get_purchase_order(books, request.po_id));
  TAVORO_TRY(check_receive_request(request, before));
  // Set inside the transaction by either path and read after it.
  std::string receipt_id;
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    // Another writer may have used the key or received the order since.
    const std::optional<std::string> first =
        TAVORO_TRY(receipt_made_with_key(inner, request, request_text));
    if (first) {
      receipt_id = *first;
      return {};
    }
    // Read again because received quantities may have moved: two requests for 6 of 10 can both
    // pass the check outside, and the second must see the first one's 6 here.
    const PurchaseOrder order = TAVORO_TRY(get_purchase_order(inner, request.po_id));
    TAVORO_TRY(check_receive_request(request, order));
    receipt_id = TAVORO_TRY(insert_goods_receipt(inner, request, request_text, order));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  // Read back from the store, so a new receipt and a repeated one are answered in the same way.
  return get_goods_receipt(books, receipt_id);
}

core::Result<GoodsReceipt> undo_goods_receipt(BooksContext& books, std::string_view receipt_id,
                                              std::string_view date, std::string_view reason) {
  // Must come before the date checks below, which compare text.
  TAVORO_TRY(core::parse_iso_date(date));
  const GoodsReceipt before = TAVORO_TRY(get_goods_receipt(books, receipt_id));
  // Undoing twice is no error: the receipt is answered as it stands, and the new date and reason
  // are not used.
  if (before.reversal_entry_id) return before;
  const std::optional<std::string> given_reason{std::string(reason)};
  TAVORO_TRY(
      require_receipt_text(given_reason, kMostReceiptTextBytes, "Explain the receipt reversal"));
  TAVORO_TRY(check_receipt_undo(before, date));
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    const GoodsReceipt receipt = TAVORO_TRY(get_goods_receipt(inner, receipt_id));
    // Another writer reversed it in the meantime; succeeding without a write avoids a second
    // reversal of the same entry.
    if (receipt.reversal_entry_id) return {};
    TAVORO_TRY(check_receipt_undo(receipt, date));
    return reverse_goods_receipt(inner, receipt, date, reason);
  };
  TAVORO_TRY(write_transaction(books, body));
  return get_goods_receipt(books, receipt_id);
}

// The names are what callers of the engine entry pass, so renaming one breaks them. The array is
// static and so outlives the call that returns it.
BindingTable goods_receipt_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"receivePurchaseOrder", receive_purchase_order_body},
      {"getGoodsReceipt", get_goods_receipt_body},
      {"listGoodsReceipts", list_goods_receipts_body},
      {"undoGoodsReceipt", undo_goods_receipt_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
