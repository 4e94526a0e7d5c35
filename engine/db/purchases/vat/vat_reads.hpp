// The VAT figures a return is made from: each entry's VAT analysis for a
// period (with the earlier entries a reversal in the period takes back), the
// income booked without any VAT, and the return's four totals from the VAT
// accounts. They live beside withholding because the return nets off the VAT
// customers withheld; all of them only read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "core/vat_amount.hpp"
#include "db/base/books_context.hpp"
#include "db/base/input_records.hpp"
#include "db/base/method_binding.hpp"
#include "db/books/money/vat_lines.hpp"

namespace tavoro::db {

struct EntryVat {
  std::string entry_id;
  VatKind kind = VatKind::Sale;
  core::CheckedVat vat;
  // The invoice a credit note credits, with its issue date.
  std::optional<std::string> credits_invoice;
  std::optional<std::string> credits_invoice_date;
  // The control unit's invoice number of a sale KRA signed.
  std::optional<std::string> etr_serial;

  bool operator==(const EntryVat&) const = default;
};

struct VatReturnWorksheet {
  core::Amount output_vat = 0;
  core::Amount input_vat = 0;
  core::Amount customer_withheld_vat = 0;
  // May be negative: a refund due.
  core::Amount net_payable = 0;

  bool operator==(const VatReturnWorksheet&) const = default;
};

// The rows of the entries dated in the range, then those of entries dated
// outside it whose live reversal is dated inside it (a reader tells them by
// their date). A stored row that does not read fails the whole list.
core::Result<std::vector<EntryVat>> list_entry_vat(BooksContext& books, const EntryRange& range);

// Income on sales or turnover accounts of live, unreversing entries without
// output VAT or any sale VAT analysis; never below 0.
core::Result<core::Amount> sales_without_vat(BooksContext& books, const EntryRange& range);

// The signed sum of every line, reversals included, on the accounts of the role
// within the optional inclusive bounds.
core::Result<core::Amount> sum_role_lines(BooksContext& books, core::AccountRole role,
                                          const EntryRange& range);

// "Check the VAT period" when from is after to.
core::Result<VatReturnWorksheet> vat_return_worksheet(BooksContext& books, const EntryRange& range);

// Optional creditsInvoice and creditsInvoiceDate are left out when absent.
core::Json serialize_entry_vat(const EntryVat& row);
core::Json serialize_vat_return_worksheet(const VatReturnWorksheet& worksheet);

// entryVat, salesWithoutVat and vatReturnWorksheet.
BindingTable vat_read_bindings();

}  // namespace tavoro::db
