// Matching a supplier's bill against the purchase orders and goods receipts its
// lines name. Broken links (another supplier, another item or account, a
// reversed receipt, a bill dated before its receipt) are errors that refuse the
// bill; differences of price and quantity beyond the book's tolerances are
// warnings the user confirms with an override note when issuing. The
// tolerances live in the meta key "purchases.match"; the two billed-quantity
// readers are shared with orders, receipts and bill issue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

inline constexpr std::string_view kPurchaseMatchKey = "purchases.match";

// Compared quantities and unit prices are REAL: within this much they agree.
inline constexpr double kMatchEpsilon = 0.000001;

struct PurchaseMatchSettings {
  // How far a bill may exceed what is received or ordered before a warning.
  double quantity_tolerance = 0;
  // Allowed difference of the bill's unit price, in basis points of the order's.
  std::uint32_t price_tolerance_bps = 100;

  bool operator==(const PurchaseMatchSettings&) const = default;
};

// The stored settings, or the defaults while none are stored; a stored value
// that does not read as the record (a key missing, unknown or repeated, a
// wrong type) is STORAGE_ERROR.
core::Result<PurchaseMatchSettings> purchase_match_settings(BooksContext& books);

core::Json purchase_match_settings_json(const PurchaseMatchSettings& settings);

enum class PurchaseWarningCode : std::uint8_t {
  PoPrice,
  ReceivedQuantity,
  OrderedQuantity,
  ReceiptQuantity,
};

std::string_view purchase_warning_code_word(PurchaseWarningCode code);
std::string_view purchase_warning_message(PurchaseWarningCode code);

struct PurchaseWarning {
  PurchaseWarningCode code = PurchaseWarningCode::PoPrice;
  std::size_t line = 0;  // position among the bill's input lines, from 0
  double expected = 0;   // what the order or receipt allows
  double actual = 0;     // what the bill has

  bool operator==(const PurchaseWarning&) const = default;
};

// {code, line, message, expected, actual}, in that order.
core::Json purchase_warning_json(const PurchaseWarning& warning);
core::Json purchase_warnings_json(std::span<const PurchaseWarning> warnings);

// Which bills count as having billed a line already: with `count_unposted`
// off only bills whose journal entry is live; with it on, also bills without
// an entry that are not void (drafts and bills awaiting approval).
// `leave_out` names a bill whose own lines are not counted.
core::Result<double> billed_quantity_of_order_line(BooksContext& books,
                                                   std::string_view order_line_id,
                                                   std::optional<std::string_view> leave_out,
                                                   bool count_unposted);
core::Result<double> billed_quantity_of_receipt_line(BooksContext& books,
                                                     std::string_view receipt_line_id,
                                                     std::optional<std::string_view> leave_out,
                                                     bool count_unposted);

// The warnings of the stored bill, in the order they were raised (empty when it
// matches, and always for a bill whose lines name no order line), or
// INVALID_INPUT for the first broken link. Writes nothing: bill issue runs it
// inside its own write.
core::Result<std::vector<PurchaseWarning>> check_bill_match(BooksContext& books,
                                                            std::string_view bill_id);

// billMatchWarnings, purchaseMatchSettings, setPurchaseMatchSettings.
BindingTable purchase_match_bindings();

}  // namespace tavoro::db
