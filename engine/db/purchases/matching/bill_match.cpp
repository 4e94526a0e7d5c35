// The match settings, the billed-quantity readers, the check of a bill against
// its orders and receipts, and the three methods over them.
#include "db/purchases/matching/bill_match.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "core/strict_json.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/purchases/bills/bill_record.hpp"
#include "db/purchases/orders/purchase_order_record.hpp"

namespace tavoro::db {

namespace {

constexpr double kMostQuantityTolerance = 1'000'000'000;
constexpr std::uint32_t kMostPriceToleranceBps = 10'000;
constexpr std::string_view kMatchToleranceRefusal =
    "Use a non-negative quantity tolerance and a price tolerance up to 100%";

// Any JSON number; the bounds are checked where the settings are saved.
core::Result<double> as_match_quantity(const core::Json& value) {
  if (!value.is_number()) return std::unexpected(core::fields_error());
  return value.get<double>();
}

}  // namespace

constexpr auto record_fields(core::RecordTag<PurchaseMatchSettings>) {
  using R = PurchaseMatchSettings;
  return core::fields(
      core::member<&R::quantity_tolerance, as_match_quantity>("quantityTolerance"),
      core::member<&R::price_tolerance_bps, core::as_int<std::uint32_t>>("priceToleranceBps"));
}

namespace {

bool match_settings_in_bounds(const PurchaseMatchSettings& settings) {
  return std::isfinite(settings.quantity_tolerance) && settings.quantity_tolerance >= 0 &&
         settings.quantity_tolerance <= kMostQuantityTolerance &&
         settings.price_tolerance_bps <= kMostPriceToleranceBps;
}

// A stored or summed REAL quantity; SQLite sums no rows as the integer 0.
core::Result<double> stored_match_quantity(const SqlValue& value) {
  if (const auto* whole = std::get_if<std::int64_t>(&value)) return static_cast<double>(*whole);
  if (const auto* real = std::get_if<double>(&value)) return *real;
  return std::unexpected(core::storage_error());
}

// One SQL for both readers: only the column naming the line differs.
core::Result<double> billed_quantity_of(BooksContext& books, std::string_view sql,
                                        std::string_view line_id,
                                        std::optional<std::string_view> leave_out,
                                        bool count_unposted) {
  const SqlValue left_out = leave_out ? SqlValue(std::string(*leave_out)) : SqlValue();
  const SqlValue found = TAVORO_TRY(
      query_scalar(books.connection, sql,
                   {std::string(line_id), left_out, std::int64_t{count_unposted ? 1 : 0}}));
  return stored_match_quantity(found);
}

// What the walk over one bill's lines carries from line to line.
struct BillMatchWalk {
  BooksContext& books;
  const Bill& bill;
  PurchaseMatchSettings settings;
  // Per order line, what this bill has put on it so far, in the order met.
  std::vector<std::pair<std::string, double>> running;
  // The orders read so far: the check writes nothing, so they stay true, and a
  // bill of many lines on one order reads it once.
  std::vector<PurchaseOrder> orders;
  std::vector<PurchaseWarning> warnings;
};

core::Status refuse_match(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

void warn(BillMatchWalk& walk, PurchaseWarningCode code, std::size_t position, double expected,
          double actual) {
  walk.warnings.push_back(PurchaseWarning{code, position, expected, actual});
}

double& running_quantity(BillMatchWalk& walk, std::string_view order_line_id) {
  for (auto& [id, quantity] : walk.running) {
    if (id == order_line_id) return quantity;
  }
  return walk.running.emplace_back(std::string(order_line_id), 0.0).second;
}

// The order line the bill line names, with the order's supplier.
struct MatchedOrderLine {
  std::string supplier_id;
  PurchaseOrderLine line;
};

core::Result<const PurchaseOrder*> order_of_walk(BillMatchWalk& walk, std::string_view order_id) {
  for (const PurchaseOrder& order : walk.orders) {
    if (order.id == order_id) return &order;
  }
  PurchaseOrder order = TAVORO_TRY(get_purchase_order(walk.books, order_id));
  return &walk.orders.emplace_back(std::move(order));
}

core::Result<MatchedOrderLine> matched_order_line(BillMatchWalk& walk,
                                                  std::string_view order_line_id) {
  const std::optional<RowMap> found = TAVORO_TRY(query_first_row(
      walk.books.connection, "SELECT po_id,line_no FROM purchase_order_lines WHERE id=?",
      {std::string(order_line_id)}));
  if (!found) return std::unexpected(core::invalid_input("Order line not found"));
  const std::string_view order_id = TAVORO_TRY(row_str(*found, "po_id"));
  const PurchaseOrder* order = TAVORO_TRY(order_of_walk(walk, order_id));
  for (const PurchaseOrderLine& line : order->lines) {
    if (line.id == order_line_id) return MatchedOrderLine{order->input.contact_id, line};
  }
  return std::unexpected(core::storage_error());
}

// The unit price after discount and before VAT, undivided by rounding.
core::Result<double> unit_net(const PurchaseLineInput& line) {
  const CheckedPurchaseLine checked = TAVORO_TRY(check_purchase_line(line));
  return static_cast<double>(checked.net) / line.quantity;
}

core::Status match_unit_price(BillMatchWalk& walk, std::size_t position,
                              const PurchaseLineInput& ordered, const PurchaseLineInput& billed) {
  const double expected = TAVORO_TRY(unit_net(ordered));
  const double actual = TAVORO_TRY(unit_net(billed));
  const double allowed = std::abs(expected) * walk.settings.price_tolerance_bps / 10'000.0;
  if (std::abs(expected - actual) > allowed + kMatchEpsilon) {
    warn(walk, PurchaseWarningCode::PoPrice, position, expected, actual);
  }
  return {};
}

core::Status match_order_quantities(BillMatchWalk& walk, std::size_t position,
                                    const PurchaseOrderLine& ordered, double quantity) {
  double& so_far = running_quantity(walk, ordered.id);
  so_far += quantity;
  const double elsewhere =
      TAVORO_TRY(billed_quantity_of_order_line(walk.books, ordered.id, walk.bill.id, false));
  const double tolerance = walk.settings.quantity_tolerance;
  const double unbilled_received = std::max(ordered.received_quantity - elsewhere, 0.0);
  if (so_far > unbilled_received + tolerance + kMatchEpsilon) {
    warn(walk, PurchaseWarningCode::ReceivedQuantity, position, unbilled_received, so_far);
  }
  const double ordered_quantity = ordered.input.quantity;
  if (elsewhere + so_far > ordered_quantity + tolerance + kMatchEpsilon) {
    warn(walk, PurchaseWarningCode::OrderedQuantity, position,
         std::max(ordered_quantity - elsewhere, 0.0), so_far);
  }
  return {};
}

core::Result<bool> receipt_entry_live(BooksContext& books, const RowMap& receipt) {
  const std::optional<std::string> entry_id = TAVORO_TRY(row_text(receipt, "entry_id"));
  if (!entry_id) return true;
  const SqlValue live = TAVORO_TRY(
      query_scalar(books.connection, "SELECT live FROM entry_state WHERE entry_id=?", {*entry_id}));
  const auto* flag = std::get_if<std::int64_t>(&live);
  return flag != nullptr && *flag == 1;
}

core::Status match_receipt_line(BillMatchWalk& walk, std::size_t position,
                                const PurchaseLineInput& billed) {
  const std::string& receipt_line_id = *billed.receipt_line_id;
  const std::optional<RowMap> found = TAVORO_TRY(query_first_row(
      walk.books.connection,
      "SELECT l.*,r.date,r.reversal_entry_id,r.entry_id FROM goods_receipt_lines l JOIN "
      "goods_receipts r ON r.id=l.receipt_id WHERE l.id=?",
      {receipt_line_id}));
  if (!found) return refuse_match("Receipt line not found");
  const std::string_view order_line_id = TAVORO_TRY(row_str(*found, "po_line_id"));
  const std::optional<std::string> reversal = TAVORO_TRY(row_text(*found, "reversal_entry_id"));
  const bool live = TAVORO_TRY(receipt_entry_live(walk.books, *found));
  if (order_line_id != *billed.po_line_id || reversal || !live) {
    return refuse_match("Choose a live receipt for this order line");
  }
  const std::string_view received_on = TAVORO_TRY(row_str(*found, "date"));
  if (walk.bill.input.issue_date < received_on) {
    return refuse_match("The bill cannot precede its goods receipt");
  }
  const auto column = found->find("quantity");
  if (column == found->end()) return std::unexpected(core::storage_error());
  const double received = TAVORO_TRY(stored_match_quantity(column->second));
  const double elsewhere =
      TAVORO_TRY(billed_quantity_of_receipt_line(walk.books, receipt_line_id, walk.bill.id, false));
  const double unbilled = received - elsewhere;
  if (billed.quantity > unbilled + walk.settings.quantity_tolerance + kMatchEpsilon) {
    warn(walk, PurchaseWarningCode::ReceiptQuantity, position, unbilled, billed.quantity);
  }
  return {};
}

core::Status match_bill_line(BillMatchWalk& walk, std::size_t position) {
  const PurchaseLineInput& billed = walk.bill.input.lines[position];
  if (!billed.po_line_id) {
    if (billed.receipt_line_id) {
      return refuse_match("A receipt line must name its purchase order line");
    }
    return {};
  }
  const MatchedOrderLine ordered = TAVORO_TRY(matched_order_line(walk, *billed.po_line_id));
  if (ordered.supplier_id != walk.bill.input.contact_id) {
    return refuse_match("The bill supplier differs from the purchase order supplier");
  }
  if (ordered.line.input.item_id != billed.item_id ||
      ordered.line.input.account_id != billed.account_id) {
    return refuse_match("The bill line must use the ordered item or account");
  }
  TAVORO_TRY(match_unit_price(walk, position, ordered.line.input, billed));
  TAVORO_TRY(match_order_quantities(walk, position, ordered.line, billed.quantity));
  if (billed.receipt_line_id) TAVORO_TRY(match_receipt_line(walk, position, billed));
  return {};
}

core::Result<core::Json> bill_match_warnings_body(BooksContext& books, std::string_view,
                                                  std::span<const core::Json> args) {
  const std::string bill_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::vector<PurchaseWarning> warnings = TAVORO_TRY(check_bill_match(books, bill_id));
  return purchase_warnings_json(warnings);
}

core::Result<core::Json> purchase_match_settings_body(BooksContext& books, std::string_view,
                                                      std::span<const core::Json>) {
  const PurchaseMatchSettings settings = TAVORO_TRY(purchase_match_settings(books));
  return purchase_match_settings_json(settings);
}

core::Result<core::Json> set_purchase_match_settings_body(BooksContext& books, std::string_view,
                                                          std::span<const core::Json> args) {
  const PurchaseMatchSettings settings =
      TAVORO_TRY(core::read_checked_record<PurchaseMatchSettings>(argument_at(args, 0)));
  if (!match_settings_in_bounds(settings)) {
    return std::unexpected(core::invalid_input(kMatchToleranceRefusal));
  }
  const std::string text = TAVORO_TRY(compact_json_text(purchase_match_settings_json(settings)));
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    return set_meta_value(inner, kPurchaseMatchKey, text);
  };
  TAVORO_TRY(write_transaction(books, body));
  return core::Json(nullptr);
}

}  // namespace

core::Result<PurchaseMatchSettings> purchase_match_settings(BooksContext& books) {
  const std::optional<std::string> stored = TAVORO_TRY(get_meta_value(books, kPurchaseMatchKey));
  if (!stored) return PurchaseMatchSettings{};
  const auto parsed = core::parse_json_refusing_duplicates(*stored);
  if (!parsed) return std::unexpected(core::storage_error());
  auto settings = core::read_record_detail<PurchaseMatchSettings>(*parsed);
  // Out of the saved bounds is as unreadable as a wrong type: no save wrote it.
  if (!settings || !match_settings_in_bounds(*settings)) {
    return std::unexpected(core::storage_error());
  }
  return *settings;
}

core::Json purchase_match_settings_json(const PurchaseMatchSettings& settings) {
  core::Json json = core::Json::object();
  json["quantityTolerance"] = settings.quantity_tolerance;
  json["priceToleranceBps"] = settings.price_tolerance_bps;
  return json;
}

std::string_view purchase_warning_code_word(PurchaseWarningCode code) {
  switch (code) {
    case PurchaseWarningCode::PoPrice:
      return "PO_PRICE";
    case PurchaseWarningCode::ReceivedQuantity:
      return "RECEIVED_QUANTITY";
    case PurchaseWarningCode::OrderedQuantity:
      return "ORDERED_QUANTITY";
    case PurchaseWarningCode::ReceiptQuantity:
      return "RECEIPT_QUANTITY";
  }
  return {};
}

std::string_view purchase_warning_message(PurchaseWarningCode code) {
  switch (code) {
    case PurchaseWarningCode::PoPrice:
      return "The bill price differs from the purchase order";
    case PurchaseWarningCode::ReceivedQuantity:
      return "The billed quantity exceeds the unbilled received quantity";
    case PurchaseWarningCode::OrderedQuantity:
      return "The billed quantity exceeds the ordered quantity";
    case PurchaseWarningCode::ReceiptQuantity:
      return "The billed quantity exceeds this receipt's unbilled quantity";
  }
  return {};
}

core::Json purchase_warning_json(const PurchaseWarning& warning) {
  core::Json json = core::Json::object();
  json["code"] = purchase_warning_code_word(warning.code);
  json["line"] = static_cast<std::uint64_t>(warning.line);
  json["message"] = purchase_warning_message(warning.code);
  json["expected"] = warning.expected;
  json["actual"] = warning.actual;
  return json;
}

core::Json purchase_warnings_json(std::span<const PurchaseWarning> warnings) {
  core::Json json = core::Json::array();
  for (const PurchaseWarning& warning : warnings) json.push_back(purchase_warning_json(warning));
  return json;
}

core::Result<double> billed_quantity_of_order_line(BooksContext& books,
                                                   std::string_view order_line_id,
                                                   std::optional<std::string_view> leave_out,
                                                   bool count_unposted) {
  return billed_quantity_of(
      books,
      "SELECT COALESCE(SUM(l.quantity),0) AS qty FROM bill_lines l JOIN bills b ON "
      "b.id=l.bill_id WHERE l.po_line_id=?1 AND (?2 IS NULL OR b.id<>?2) AND ((?3=1 AND "
      "b.entry_id IS NULL AND b.status<>'void') OR EXISTS(SELECT 1 FROM entry_state s WHERE "
      "s.entry_id=b.entry_id AND s.live=1))",
      order_line_id, leave_out, count_unposted);
}

core::Result<double> billed_quantity_of_receipt_line(BooksContext& books,
                                                     std::string_view receipt_line_id,
                                                     std::optional<std::string_view> leave_out,
                                                     bool count_unposted) {
  return billed_quantity_of(
      books,
      "SELECT COALESCE(SUM(l.quantity),0) AS qty FROM bill_lines l JOIN bills b ON "
      "b.id=l.bill_id WHERE l.receipt_line_id=?1 AND (?2 IS NULL OR b.id<>?2) AND ((?3=1 AND "
      "b.entry_id IS NULL AND b.status<>'void') OR EXISTS(SELECT 1 FROM entry_state s WHERE "
      "s.entry_id=b.entry_id AND s.live=1))",
      receipt_line_id, leave_out, count_unposted);
}

core::Result<std::vector<PurchaseWarning>> check_bill_match(BooksContext& books,
                                                            std::string_view bill_id) {
  const Bill bill = TAVORO_TRY(get_bill(books, bill_id));
  const PurchaseMatchSettings settings = TAVORO_TRY(purchase_match_settings(books));
  BillMatchWalk walk{books, bill, settings, {}, {}, {}};
  for (std::size_t position = 0; position < bill.input.lines.size(); ++position) {
    TAVORO_TRY(match_bill_line(walk, position));
  }
  return std::move(walk.warnings);
}

BindingTable purchase_match_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"billMatchWarnings", bill_match_warnings_body},
      {"purchaseMatchSettings", purchase_match_settings_body},
      {"setPurchaseMatchSettings", set_purchase_match_settings_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
