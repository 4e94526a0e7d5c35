// Till sales as the till's other operations read them: the sale with its
// invoice, tenders, fiscal document and what was refunded, and the method
// tables of checkout and of the sales list.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/pos_ops/pos_ops.hpp"
#include "db/sales/invoices/invoice_record.hpp"

namespace tavoro::db {

inline constexpr std::string_view kTillSaleNotFound = "Till sale not found";

// Returns of a fiscal sale whose credit note KRA refused (or that was removed
// after the refusal) and whose refund still stands.
struct FailedFiscalReturns {
  std::uint32_t count = 0;
  core::Amount amount = 0;
};

// One till sale with what it is read with.
struct TillSale {
  std::string id;
  std::string session_id;
  std::string till;
  Invoice invoice;
  std::vector<PosTender> tenders;
  core::Amount change_due = 0;
  core::Amount discount = 0;
  std::string cashier;
  std::string created_at;
  core::Json batches;
  core::Amount returned = 0;  // refunds still standing
  std::optional<std::string> etims_state;
  std::optional<std::string> etims_ref;
  FailedFiscalReturns failed_returns;
};

// The sale by id; INVALID_INPUT "Till sale not found" when there is none.
core::Result<TillSale> read_till_sale(BooksContext& books, std::string_view id);

// The PosSale record, with the fiscal returns still waiting on KRA.
core::Json serialize_till_sale(const TillSale& sale);

// The condition, on a pos_returns row aliased r, of a fiscal return whose
// credit note KRA refused and whose refund was not reversed.
std::string_view failed_fiscal_return_sql();

// The PosReturn record of a return by id, with the state of its fiscal
// credit note and the reversal of its refund; INVALID_INPUT "Till return not
// found" when there is none.
core::Result<core::Json> get_till_return(BooksContext& books, std::string_view id);

// posCheckout, posGetSale and posSales.
BindingTable till_checkout_bindings();

// posHold, posHeld and posDropHeld.
BindingTable held_sale_bindings();

// posReturnPreview, posReturn, posReturns and posSettleReturn.
BindingTable till_return_bindings();

// salesCheckout.
BindingTable sales_checkout_bindings();

}  // namespace tavoro::db
