/*
 * Works out which quantities of a purchase order are still unbilled and drafts a bill for them.
 * bill_from_purchase_order does everything inside one write transaction: it loads the order,
 * checks its status, has unbilled_order_lines build the lines and passes them to create_bill. The
 * lines come from two passes, first over the receipts and then over what never arrived, and the
 * second pass subtracts what the first has just put on the bill. The JSON method is a thin wrapper
 * that reads the request and serialises the result.
 */
#include "db/purchases/orders/bill_from_order.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "core/sale_line.hpp"
#include "db/base/write_transaction.hpp"
#include "db/purchases/bills/create_bill.hpp"
#include "db/purchases/matching/bill_match.hpp"
#include "db/purchases/orders/purchase_order_record.hpp"
#include "db/purchases/receipts/goods_receipt_record.hpp"

namespace tavoro::db {

// Ties the JSON keys of a request to the struct's members, with a reader for each kind of value.
// receiptId and supplierNumber may be left out, as their members are optional.
constexpr auto record_fields(core::RecordTag<BillFromPurchaseOrder>) {
  using R = BillFromPurchaseOrder;
  return core::fields(core::member<&R::po_id, core::as_identifier>("poId"),
                      core::member<&R::receipt_id, core::as_identifier>("receiptId"),
                      core::member<&R::issue_date, core::as_date>("issueDate"),
                      core::member<&R::supplier_number, core::as_text>("supplierNumber"));
}

namespace {

core::Status refuse_bill_from_order(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// Differences of REAL quantities carry binary noise (0.3 - 0.1); a bill line
// takes at most three decimals, so what is left to bill is kept to thousandths.
double bill_from_order_thousandths(double quantity) {
  // 0.3 - 0.1 gives 0.19999999999999998, which is about 199.99999999999997 thousandths, rounds to
  // 200 and comes back as 0.2.
  return std::round(quantity * 1'000) / 1'000;
}

// An amount of the order line (its discount, its VAT override) for `quantity`
// of its ordered quantity, half away from zero, worked in thousandths of the
// quantities, so that the bills of an order add up to its line.
core::Result<core::Amount> order_prorated_amount(const PurchaseLineInput& line, core::Amount amount,
                                                 double quantity) {
  // A zero amount returns before the quantities are converted, so a line without a discount cannot
  // fail here.
  if (amount == 0) return core::Amount{0};
  const std::int64_t ordered = TAVORO_TRY(core::quantity_milli(line.quantity));
  const std::int64_t part = TAVORO_TRY(core::quantity_milli(quantity));
  // Guards the division below. The ordered quantity comes from a stored order, so zero or less is
  // reported as a storage error and not as bad input.
  if (ordered <= 0) return std::unexpected(core::storage_error());
  // The product is formed in the wider type because an amount times thousandths may not fit in 64
  // bits; safe_amount checks the range on the way back.
  const core::Wide numerator = core::Wide{amount} * part;
  const core::Wide magnitude = numerator < 0 ? -numerator : numerator;
  // Adding half the divisor to the magnitude rounds halves up, and the sign is put back afterwards
  // so that negatives mirror positives. For 5 shared over 1 of 2: (5 * 1,000 + 1,000) / 2,000 = 3,
  // and -5 gives -3.
  core::Wide share = (magnitude + ordered / 2) / ordered;
  if (numerator < 0) share = -share;
  return core::safe_amount(share);
}

// Starts from a copy of the order line, so whatever is not overwritten here carries over to the
// bill. An empty receipt_line_id marks goods billed without a receipt.
core::Result<PurchaseLineInput> order_bill_line(const PurchaseOrderLine& ordered, double quantity,
                                                const std::optional<std::string>& receipt_line_id) {
  PurchaseLineInput line = ordered.input;
  line.quantity = quantity;
  // The share is worked out from ordered.input, because line.quantity already holds the part being
  // billed and would make every share the whole amount.
  line.discount =
      TAVORO_TRY(order_prorated_amount(ordered.input, ordered.input.discount, quantity));
  if (ordered.input.vat_override) {
    line.vat_override =
        TAVORO_TRY(order_prorated_amount(ordered.input, *ordered.input.vat_override, quantity));
  }
  line.po_line_id = ordered.id;
  line.receipt_line_id = receipt_line_id;
  return line;
}

// Billed and Closed pass on purpose: a closed order may still have received goods to bill, and a
// fully billed one is refused later for having no lines left.
core::Status check_order_billable(const PurchaseOrder& order) {
  switch (order.status) {
    case PurchaseOrderStatus::Sent:
    case PurchaseOrderStatus::PartiallyReceived:
    case PurchaseOrderStatus::Received:
    case PurchaseOrderStatus::Billed:
    case PurchaseOrderStatus::Closed:
      return {};
    default:
      return refuse_bill_from_order("Mark the order sent before creating its bill");
  }
}

// Without an id this gives the order's receipts, with one just that receipt. Whether a receipt is
// still live is not tested here; unbilled_order_lines does that.
core::Result<std::vector<GoodsReceipt>> receipts_to_bill(BooksContext& books,
                                                         const PurchaseOrder& order,
                                                         const std::optional<std::string>& id) {
  if (!id) return list_goods_receipts(books, order.id);
  GoodsReceipt receipt = TAVORO_TRY(get_goods_receipt(books, *id));
  if (receipt.po_id != order.id) {
    TAVORO_TRY(refuse_bill_from_order("This receipt belongs to another order"));
  }
  std::vector<GoodsReceipt> receipts;
  receipts.push_back(std::move(receipt));
  return receipts;
}

// The bill lines of what the request leaves unbilled: each live receipt's
// unbilled quantities, then (for the whole order, unless closed) what was
// ordered and neither received nor billed.
core::Result<std::vector<PurchaseLineInput>> unbilled_order_lines(
    BooksContext& books, const PurchaseOrder& order, const BillFromPurchaseOrder& request) {
  const std::vector<GoodsReceipt> receipts =
      TAVORO_TRY(receipts_to_bill(books, order, request.receipt_id));
  std::vector<PurchaseLineInput> lines;
  // Quantity put on this bill so far, by order line id. It is summed, since several receipts can
  // deliver the same order line.
  std::map<std::string, double, std::less<>> on_this_bill;
  for (const GoodsReceipt& receipt : receipts) {
    const bool live = TAVORO_TRY(goods_receipt_is_live(books, receipt));
    if (!live) continue;
    for (const GoodsReceiptLine& received : receipt.lines) {
      const double billed =
          TAVORO_TRY(billed_quantity_of_receipt_line(books, received.id, std::nullopt, true));
      const double unbilled = bill_from_order_thousandths(received.quantity - billed);
      // Also skips a receipt line billed for more than it received, whose remainder is negative.
      if (unbilled <= kOrderQuantityTolerance) continue;
      const auto ordered =
          std::ranges::find(order.lines, received.po_line_id, &PurchaseOrderLine::id);
      // A receipt line naming an order line the order does not have means the stored records
      // disagree, hence a storage error.
      if (ordered == order.lines.end()) return std::unexpected(core::storage_error());
      PurchaseLineInput line = TAVORO_TRY(order_bill_line(*ordered, unbilled, received.id));
      lines.push_back(std::move(line));
      on_this_bill[ordered->id] += unbilled;
    }
  }
  if (!request.receipt_id && order.status != PurchaseOrderStatus::Closed) {
    for (const PurchaseOrderLine& ordered : order.lines) {
      const double billed =
          TAVORO_TRY(billed_quantity_of_order_line(books, ordered.id, std::nullopt, true));
      // More received than ordered would make this negative, so it stops at zero.
      const double not_received = std::max(ordered.input.quantity - ordered.received_quantity, 0.0);
      const double already = on_this_bill.contains(ordered.id) ? on_this_bill[ordered.id] : 0.0;
      // With 10 ordered, 6 received and nothing billed before, the first pass has put 6 on this
      // bill, so 10 - 0 - 6 = 4 is left, the same as the 4 not received. Had a draft already
      // billed those 4 without a receipt, this would be 10 - 4 - 6 = 0 and the smaller figure
      // would drop the line.
      const double not_billed =
          std::max(std::max(ordered.input.quantity - billed, 0.0) - already, 0.0);
      const double quantity = bill_from_order_thousandths(std::min(not_received, not_billed));
      if (quantity <= kOrderQuantityTolerance) continue;
      PurchaseLineInput line = TAVORO_TRY(order_bill_line(ordered, quantity, std::nullopt));
      lines.push_back(std::move(line));
    }
  }
  return lines;
}

core::Result<core::Json> bill_from_purchase_order_body(BooksContext& books, std::string_view,
                                                       std::span<const core::Json> args) {
  const BillFromPurchaseOrder request =
      TAVORO_TRY(core::read_checked_record<BillFromPurchaseOrder>(argument_at(args, 0)));
  const Bill bill = TAVORO_TRY(bill_from_purchase_order(books, request));
  return serialize_bill(bill);
}

}  // namespace

core::Result<Bill> bill_from_purchase_order(BooksContext& books,
                                            const BillFromPurchaseOrder& request) {
  std::optional<Bill> drafted;
  // What is left to bill is read with the write lock held: another writer's
  // bill or receipt between a read before the write and the write would be
  // billed twice or missed.
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    const PurchaseOrder order = TAVORO_TRY(get_purchase_order(inner, request.po_id));
    TAVORO_TRY(check_order_billable(order));
    std::vector<PurchaseLineInput> lines = TAVORO_TRY(unbilled_order_lines(inner, order, request));
    // Refused here, so create_bill is not asked for a bill without lines.
    if (lines.empty()) {
      TAVORO_TRY(
          refuse_bill_from_order("There are no unbilled quantities on this order or receipt"));
    }
    // Supplier, notes and dims come from the order; the supplier's number and the issue date come
    // from the request.
    BillInput input;
    input.contact_id = order.input.contact_id;
    input.supplier_number = request.supplier_number;
    input.issue_date = request.issue_date;
    input.lines = std::move(lines);
    input.notes = order.input.notes;
    input.dims = order.input.dims;
    drafted = TAVORO_TRY(create_bill(inner, input));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return std::move(*drafted);
}

BindingTable bill_from_order_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"billFromPurchaseOrder", bill_from_purchase_order_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
