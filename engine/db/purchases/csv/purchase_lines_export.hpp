// Purchases out as CSV text: every line of every bill (or purchase order) in the
// purchase-lines layout that the import reads back, and one summary row per
// bill. The interface saves the text; the engine never touches a file.
#pragma once

#include <string>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

// The purchase-lines file of every bill in the actor's branch scope, by due
// date and number, whatever its status.
core::Result<std::string> export_bill_lines_csv(BooksContext& books);

// The same file of every purchase order, by date and number.
core::Result<std::string> export_order_lines_csv(BooksContext& books);

// The bills summary: number, supplier, supplier reference, dates, derived
// status and the three amounts, one row per bill in the same order.
core::Result<std::string> export_bills_summary_csv(BooksContext& books);

// exportPurchaseLines and billsExportCsv.
BindingTable purchase_lines_export_bindings();

}  // namespace tavoro::db
