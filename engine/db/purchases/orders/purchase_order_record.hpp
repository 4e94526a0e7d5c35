// The purchase order as the engine keeps and answers it: the order's input, the
// order read back with each line's received and billed quantities, and its
// status derived from them once the order is sent. An order never posts: its
// goods receipts and bills do, and the reader sees them through the journal's
// live entries, so voiding a bill or undoing a receipt moves the status back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dims.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"
#include "db/purchases/bills/bill_record.hpp"

namespace tavoro::db {

inline constexpr std::string_view kPurchaseOrderNotFound = "Purchase order not found";
// Two quantities closer than this are equal: quantities are REAL.
inline constexpr double kOrderQuantityTolerance = 0.000001;

enum class PurchaseOrderStatus : std::uint8_t {
  Draft,
  PendingApproval,
  Approved,
  Sent,
  PartiallyReceived,
  Received,
  Billed,
  Closed,
  Cancelled,
};
inline constexpr std::array<std::string_view, 9> kPurchaseOrderStatusWords{
    "draft",    "pending_approval", "approved", "sent",     "partially_received",
    "received", "billed",           "closed",   "cancelled"};

std::string_view purchase_order_status_word(PurchaseOrderStatus status);
std::optional<PurchaseOrderStatus> parse_purchase_order_status(std::string_view word);

struct PurchaseOrderInput {
  std::string contact_id;
  std::string date;
  std::optional<std::string> expected_date;
  std::vector<PurchaseLineInput> lines;
  std::optional<std::string> notes;
  PurchaseDims dims;

  bool operator==(const PurchaseOrderInput&) const = default;
};

// The argument of createPurchaseOrder and updatePurchaseOrder after the shared
// input check; any failure is INVALID_INPUT with the standard fields sentence.
core::Result<PurchaseOrderInput> parse_purchase_order_input(const core::Json& argument);
// contactId, date, expectedDate, lines, notes, dims: every key, absent as null.
core::Json purchase_order_input_json(const PurchaseOrderInput& input);

struct PurchaseOrderLine {
  std::string id;
  PurchaseLineInput input;  // the stored input's line at this position
  double received_quantity = 0;
  double billed_quantity = 0;

  bool operator==(const PurchaseOrderLine&) const = default;
};

struct PurchaseOrder {
  std::string id;
  std::string number;
  PurchaseOrderStatus status = PurchaseOrderStatus::Draft;  // derived once sent
  PurchaseOrderInput input;
  std::vector<PurchaseOrderLine> lines;  // by line_no
  core::Amount subtotal = 0;
  core::Amount tax = 0;
  core::Amount total = 0;
  std::optional<std::string> note;
  // Columns the reply does not carry but the purchases code reads.
  std::string requester_id;

  bool operator==(const PurchaseOrder&) const = default;
};

// id, number, status, input, lines (id, every line field, receivedQuantity,
// billedQuantity), subtotal, tax, total, note.
core::Json serialize_purchase_order(const PurchaseOrder& order);

// "po-line|<order>|<position>": bills and receipts name a line by it, so a line
// keeps its id for as long as it keeps its position.
std::string purchase_order_line_id(std::string_view order_id, std::size_t position);

// The order with its quantities and derived status; INVALID_INPUT
// kPurchaseOrderNotFound when there is none, STORAGE_ERROR for a stored input
// or line that does not read. Writes nothing.
core::Result<PurchaseOrder> get_purchase_order(BooksContext& books, std::string_view id);

// Every order by date, then number, each read in full; the first failure fails
// the list.
// With `ids`, the orders of those ids alone, each found by its key.
core::Result<std::vector<PurchaseOrder>> list_purchase_orders(
    BooksContext& books, const std::optional<std::vector<std::string>>& ids = std::nullopt);

// What has arrived of the order line: its lines on live receipts, plus what
// live bills billed of it without naming a receipt line.
core::Result<double> order_line_received_quantity(BooksContext& books,
                                                  std::string_view order_line_id);

// `have` reaches `want` within kOrderQuantityTolerance.
constexpr bool quantity_reaches(double have, double want) {
  return have + kOrderQuantityTolerance >= want;
}

// A stored or summed REAL quantity (SQLite answers a sum over no rows as the
// integer 0); any other value is STORAGE_ERROR.
core::Result<double> purchase_quantity_value(const SqlValue& value);

// A quantity in replies: a whole number as an integer, else its decimal.
core::Json quantity_json(double quantity);

// The order's dims as the journal and the dimensions check take them.
core::Dims purchase_order_dims(const PurchaseDims& dims);

}  // namespace tavoro::db
