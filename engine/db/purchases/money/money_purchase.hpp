// Purchases paid from money accounts: money out recorded through recordMoney
// that is a purchase (it carries the supplier's evidence, or is paid from the
// payables account) is held as a real one-line bill of source money, issued
// against the supplier and paid at once from the money account, so that VAT
// input, supplier statements and evidence behave as for any other bill. The
// books' record_money keeps its own checks and hands the purchase here; that is
// why purchases serve recordMoney.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/journal.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/books/money/record_money.hpp"

namespace tavoro::db {

inline constexpr std::string_view kMoneyBillNeedsApproval =
    "This bill needs approval before it can be paid";

// The body of the purchase path, inside record_money's write: the supplier
// found or made, the bill created, marked as from money and issued, its
// evidence and files, then (unless the money account is payables) the supplier
// payment of the whole amount. The payment's entry, or the bill's own when the
// purchase is owed on payables.
core::Result<core::SealedEntry> record_money_purchase(BooksContext& books,
                                                      const RecordMoneyInput& input,
                                                      const Account& money_account,
                                                      const Account& category_account);

// The recorder record_money is handed: record_money_purchase.
const MoneyPurchaseRecorder& money_purchase_recorder();

// A supplier's tax id as evidence keeps it: white space removed, letters in
// upper case; none when nothing is left.
std::optional<std::string> normalized_supplier_tax_id(std::string_view tax_id);

// recordMoney.
BindingTable money_purchase_bindings();

}  // namespace tavoro::db
