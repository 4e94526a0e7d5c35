// Purchase VAT the VAT return cannot claim yet: a purchase whose eTIMS evidence
// (an invoice number and a supplier KRA PIN that read, or an informal seller's
// buyer-initiated invoice) is missing stays out of the purchases file, and so
// out of the input VAT of the working. SQL over the purchases tables, since the
// books' tax working reads it from below the purchases domain.
#pragma once

#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/tax_working.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// Up to the day `to`, in date order: each purchase analysis row of standard or
// reduced VAT the purchases file leaves out, on the day its month's return
// counts it (its entry's), and once more with its VAT taken back on the day of
// a reversal standing in another month (one reversed within its own month
// counts nowhere). Named by the evidence's supplier, else the contact its lines
// name first, else the entry's memo.
core::Result<std::vector<core::VatLeftOut>> input_vat_left_out(BooksContext& books,
                                                               std::string_view to);

}  // namespace tavoro::db
