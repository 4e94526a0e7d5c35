/*
 * Turns stored purchase orders into PurchaseOrder values and those into JSON. An order is put
 * together from three sources: its input JSON, its rows in purchase_order_lines, and sums over
 * receipts and bills taken in the same query as those rows. From the sums get_purchase_order
 * derives the status shown, so the stored status only tells whether the order is in its sent stage
 * or in some other fixed state. list_purchase_orders loads each order through get_purchase_order,
 * so both give the same figures.
 */
#include "db/purchases/orders/purchase_order_record.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/enum_words.hpp"
#include "core/identifier.hpp"
#include "core/result.hpp"
#include "core/strict_json.hpp"
#include "db/base/named_rows.hpp"
#include "db/base/store.hpp"
#include "db/books/company/company.hpp"
#include "db/purchases/matching/bill_match.hpp"

namespace tavoro::db {

// Used both for incoming arguments and for the input JSON kept in the database. A key made
// compulsory here would turn stored orders without it into storage errors.
constexpr auto record_fields(core::RecordTag<PurchaseOrderInput>) {
  using R = PurchaseOrderInput;
  return core::fields(core::member<&R::contact_id, core::as_identifier>("contactId"),
                      core::member<&R::date, core::as_date>("date"),
                      core::member<&R::expected_date, core::as_date>("expectedDate"),
                      core::member<&R::lines, core::as_list<read_purchase_line>>("lines"),
                      core::member<&R::notes, core::as_text>("notes"),
                      core::member<&R::dims, read_purchase_dims>("dims", core::Presence::Optional));
}

namespace {

// What an order line `o` has received: its live receipts' quantities, and
// those of posted bills naming the line but no receipt line, which count as
// delivered. What it has billed: its posted bills' quantities, as
// billed_quantity_of_order_line counts them for posted bills only.
constexpr std::string_view kReceivedOfOrderLine =
    "(SELECT COALESCE(SUM(l.quantity),0) FROM goods_receipt_lines l JOIN goods_receipts r ON "
    "r.id=l.receipt_id WHERE l.po_line_id=o.id AND r.reversal_entry_id IS NULL AND (r.entry_id "
    "IS NULL OR EXISTS(SELECT 1 FROM entry_state s WHERE s.entry_id=r.entry_id AND s.live=1)))";
// Leaves out bill lines that name a receipt line, whose goods the receipt sum already holds. With
// 6 on a receipt and a bill for those 6 plus 4 without a receipt, received is 6 + 4 = 10; counting
// every bill line would give 16. Like its neighbours, it needs the order line's row under the
// alias o.
constexpr std::string_view kBilledDirectOfOrderLine =
    "(SELECT COALESCE(SUM(l.quantity),0) FROM bill_lines l JOIN bills b ON b.id=l.bill_id JOIN "
    "entry_state s ON s.entry_id=b.entry_id AND s.live=1 WHERE l.po_line_id=o.id AND "
    "l.receipt_line_id IS NULL)";
// A bill without a live entry adds nothing, so drafts and voided bills do not count here.
constexpr std::string_view kBilledOfOrderLine =
    "(SELECT COALESCE(SUM(l.quantity),0) FROM bill_lines l JOIN bills b ON b.id=l.bill_id WHERE "
    "l.po_line_id=o.id AND EXISTS(SELECT 1 FROM entry_state s WHERE s.entry_id=b.entry_id AND "
    "s.live=1))";

// Whole quantities below this are written as integers, exactly.
constexpr double kWholeOrderQuantity = 9'007'199'254'740'992.0;

// Runs one of the sums above for a single order line, whose id fills the statement's one
// placeholder.
core::Result<double> sum_order_quantity(BooksContext& books, std::string_view sql,
                                        std::string_view line_id) {
  const SqlValue value = TAVORO_TRY(query_scalar(books.connection, sql, {std::string(line_id)}));
  return purchase_quantity_value(value);
}

// Each failure becomes a storage error, as the text comes from the database and the caller cannot
// correct it. Text with a repeated key is refused and not settled by picking one of the values.
core::Result<PurchaseOrderInput> read_stored_order_input(std::string_view text) {
  const auto parsed = core::parse_json_refusing_duplicates(text);
  if (!parsed) return std::unexpected(core::storage_error());
  auto input = core::read_record<PurchaseOrderInput>(*parsed);
  if (!input) return std::unexpected(core::storage_error());
  return std::move(*input);
}

// Once sent, the status follows what has arrived and what is billed.
PurchaseOrderStatus derived_order_status(PurchaseOrderStatus stored,
                                         const std::vector<PurchaseOrderLine>& lines) {
  // Any other stored status, such as Closed, stands whatever the quantities say. The four listed
  // are worked out afresh on each read, so voiding a bill takes an order back from Billed without
  // its row being rewritten.
  switch (stored) {
    case PurchaseOrderStatus::Sent:
    case PurchaseOrderStatus::PartiallyReceived:
    case PurchaseOrderStatus::Received:
    case PurchaseOrderStatus::Billed:
      break;
    default:
      return stored;
  }
  bool all_billed = true;
  bool all_received = true;
  bool some_received = false;
  for (const PurchaseOrderLine& line : lines) {
    all_billed = all_billed && quantity_reaches(line.billed_quantity, line.input.quantity);
    all_received = all_received && quantity_reaches(line.received_quantity, line.input.quantity);
    some_received = some_received || line.received_quantity > 0;
  }
  // The furthest stage is tested first, because an order can meet several at once. With 10
  // ordered, 10 received and 10 billed the answer is Billed; with 6 received and 6 billed it is
  // PartiallyReceived.
  if (all_billed) return PurchaseOrderStatus::Billed;
  if (all_received) return PurchaseOrderStatus::Received;
  if (some_received) return PurchaseOrderStatus::PartiallyReceived;
  return PurchaseOrderStatus::Sent;
}

// A missing column is a storage error, which catches a query whose column names no longer match
// the ones asked for here.
core::Result<double> order_line_quantity_column(const RowMap& row, std::string_view column) {
  const auto found = row.find(column);
  if (found == row.end()) return std::unexpected(core::storage_error());
  return purchase_quantity_value(found->second);
}

// The row supplies the id, the position and the sums; what was ordered comes from the order's
// input, which therefore has to be read first.
core::Result<PurchaseOrderLine> read_order_line_row(const RowMap& row,
                                                    const PurchaseOrderInput& input) {
  PurchaseOrderLine line;
  const std::string_view id = TAVORO_TRY(row_str(row, "id"));
  line.id = std::string(id);
  if (!core::check_identifier(line.id)) return std::unexpected(core::storage_error());
  const std::int64_t position = TAVORO_TRY(row_int(row, "line_no"));
  if (position < 0 || static_cast<std::uint64_t>(position) >= input.lines.size()) {
    return std::unexpected(core::storage_error());
  }
  line.input = input.lines[static_cast<std::size_t>(position)];
  const double received = TAVORO_TRY(order_line_quantity_column(row, "received"));
  const double billed_direct = TAVORO_TRY(order_line_quantity_column(row, "billed_direct"));
  // Goods billed without a receipt count as delivered, so received_quantity can grow when a bill
  // is posted.
  line.received_quantity = received + billed_direct;
  line.billed_quantity = TAVORO_TRY(order_line_quantity_column(row, "billed"));
  return line;
}

}  // namespace

// The status value is the index into the word table, so the words must stay in the order of the
// enum.
std::string_view purchase_order_status_word(PurchaseOrderStatus status) {
  return kPurchaseOrderStatusWords[static_cast<std::size_t>(status)];
}

// Gives nothing for an unknown word, which get_purchase_order reports as a storage error when it
// meets one in a row.
std::optional<PurchaseOrderStatus> parse_purchase_order_status(std::string_view word) {
  return core::parse_enum_word<PurchaseOrderStatus>(kPurchaseOrderStatusWords, word);
}

// For input from outside: the reader's own error goes back to the caller, unlike in
// read_stored_order_input.
core::Result<PurchaseOrderInput> parse_purchase_order_input(const core::Json& argument) {
  return core::read_checked_record<PurchaseOrderInput>(argument);
}

// Writes the same keys that record_fields reads, so a field added to one has to be added to the
// other.
core::Json purchase_order_input_json(const PurchaseOrderInput& input) {
  core::Json json = core::Json::object();
  json["contactId"] = input.contact_id;
  json["date"] = input.date;
  json["expectedDate"] = optional_text_json(input.expected_date);
  json["lines"] = purchase_lines_json(input.lines);
  json["notes"] = optional_text_json(input.notes);
  json["dims"] = purchase_dims_json(input.dims);
  return json;
}

// Accepts both number types because a quantity or sum can come back as either; the sums above, for
// instance, fall back to an integer 0 when no row matches. Null and text are storage errors.
core::Result<double> purchase_quantity_value(const SqlValue& value) {
  if (const auto* real = std::get_if<double>(&value)) return *real;
  if (const auto* whole = std::get_if<std::int64_t>(&value)) return static_cast<double>(*whole);
  return std::unexpected(core::storage_error());
}

core::Json quantity_json(double quantity) {
  // 6.0 is written as 6 and 2.5 stays 2.5. The limit is 2 to the power of 53, below which a double
  // holds every whole number exactly; it also keeps the value within range of the cast, and
  // infinities and NaN are left out.
  if (std::isfinite(quantity) && std::trunc(quantity) == quantity &&
      std::fabs(quantity) < kWholeOrderQuantity) {
    return static_cast<std::int64_t>(quantity);
  }
  return quantity;
}

core::Json serialize_purchase_order(const PurchaseOrder& order) {
  core::Json lines = core::Json::array();
  for (const PurchaseOrderLine& line : order.lines) {
    core::Json json = core::Json::object();
    json["id"] = line.id;
    // Kept in a named variable because items() refers to the object while the loop runs.
    const core::Json fields = purchase_line_json(line.input);
    for (const auto& [key, value] : fields.items()) json[key] = value;
    json["receivedQuantity"] = quantity_json(line.received_quantity);
    json["billedQuantity"] = quantity_json(line.billed_quantity);
    lines.push_back(std::move(json));
  }
  core::Json json = core::Json::object();
  json["id"] = order.id;
  json["number"] = order.number;
  json["status"] = purchase_order_status_word(order.status);
  json["input"] = purchase_order_input_json(order.input);
  // The order's lines appear twice: as entered under "input", and here with their ids and their
  // received and billed quantities.
  json["lines"] = std::move(lines);
  json["subtotal"] = order.subtotal;
  json["tax"] = order.tax;
  json["total"] = order.total;
  json["note"] = optional_text_json(order.note);
  return json;
}

// The id follows from the order and the position alone: order A at position 0 gives "po-line|A|0",
// and the same pair gives the same id again.
std::string purchase_order_line_id(std::string_view order_id, std::size_t position) {
  std::string id = "po-line|";
  id.append(order_id).append("|").append(std::to_string(position));
  return id;
}

// Gives the received_quantity that get_purchase_order would, without loading the order, because
// both use the same SQL fragments. An id with no receipts or bills gives 0 and not an error. The
// statements are built once and kept.
core::Result<double> order_line_received_quantity(BooksContext& books,
                                                  std::string_view order_line_id) {
  // The line's own sums, asked of a one-row stand-in for its row.
  static const std::string received_sql =
      std::string("SELECT ").append(kReceivedOfOrderLine).append(" FROM (SELECT ? AS id) o");
  static const std::string billed_direct_sql =
      std::string("SELECT ").append(kBilledDirectOfOrderLine).append(" FROM (SELECT ? AS id) o");
  const double received = TAVORO_TRY(sum_order_quantity(books, received_sql, order_line_id));
  const double billed_direct =
      TAVORO_TRY(sum_order_quantity(books, billed_direct_sql, order_line_id));
  return received + billed_direct;
}

// The ids are passed by position, so their order has to match the members of core::Dims.
core::Dims purchase_order_dims(const PurchaseDims& dims) {
  return core::Dims{dims.branch_id, dims.department_id, dims.project_id};
}

core::Result<PurchaseOrder> get_purchase_order(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT * FROM purchase_orders WHERE id=?", {std::string(id)}));
  if (!row) return std::unexpected(core::invalid_input(kPurchaseOrderNotFound));
  PurchaseOrder order;
  const std::string_view input_text = TAVORO_TRY(row_str(*row, "input_json"));
  // Has to come before the lines are queried, as each row picks its content out of this input by
  // position.
  order.input = TAVORO_TRY(read_stored_order_input(input_text));
  const std::string_view stored_id = TAVORO_TRY(row_str(*row, "id"));
  const std::string_view number = TAVORO_TRY(row_str(*row, "number"));
  const std::string_view requester = TAVORO_TRY(row_str(*row, "requester_id"));
  const std::string_view status_word = TAVORO_TRY(row_str(*row, "status"));
  order.id = std::string(stored_id);
  order.number = std::string(number);
  order.requester_id = std::string(requester);
  const std::optional<PurchaseOrderStatus> stored = parse_purchase_order_status(status_word);
  if (!stored) return std::unexpected(core::storage_error());
  const auto add = [&](RowMap&& line_row) -> core::Result<RowFlow> {
    PurchaseOrderLine line = TAVORO_TRY(read_order_line_row(line_row, order.input));
    order.lines.push_back(std::move(line));
    return RowFlow::Continue;
  };
  // The lines with what they received and billed in one statement: a list of
  // thousands of orders would otherwise ask three more per line.
  static const std::string lines_sql = std::string("SELECT o.*,")
                                           .append(kReceivedOfOrderLine)
                                           .append(" AS received,")
                                           .append(kBilledDirectOfOrderLine)
                                           .append(" AS billed_direct,")
                                           .append(kBilledOfOrderLine)
                                           .append(
                                               " AS billed FROM purchase_order_lines o WHERE "
                                               "o.po_id=? ORDER BY o.line_no");
  TAVORO_TRY(query_each_row(books.connection, lines_sql, {order.id}, add));
  // Can only be worked out once the lines carry their received and billed quantities.
  order.status = derived_order_status(*stored, order.lines);
  // Subtotal and tax are computed again from the lines on each read, while the total below is
  // taken from the stored row.
  const PurchaseLinesTotals totals = TAVORO_TRY(check_purchase_lines(order.input.lines));
  order.subtotal = totals.subtotal;
  order.tax = totals.tax;
  const std::int64_t total = TAVORO_TRY(row_int(*row, "total"));
  order.total = TAVORO_TRY(core::safe_amount(total));
  order.note = TAVORO_TRY(row_text(*row, "note"));
  return order;
}

// Without ids the list covers all orders. The first query fetches ids only and each order is then
// loaded in full, so one order that cannot be read fails the whole list.
core::Result<std::vector<PurchaseOrder>> list_purchase_orders(
    BooksContext& books, const std::optional<std::vector<std::string>>& ids) {
  std::string sql = "SELECT id FROM purchase_orders";
  std::vector<SqlValue> params;
  if (ids) TAVORO_TRY(where_id_in(sql, params, "id", *ids));
  // The number settles the order of purchase orders with the same date.
  sql += " ORDER BY date,number";
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(books.connection, sql, params));
  std::vector<PurchaseOrder> orders;
  orders.reserve(rows.size());
  for (const RowMap& row : rows) {
    const std::string_view id = TAVORO_TRY(row_str(row, "id"));
    PurchaseOrder order = TAVORO_TRY(get_purchase_order(books, id));
    orders.push_back(std::move(order));
  }
  return orders;
}

}  // namespace tavoro::db
