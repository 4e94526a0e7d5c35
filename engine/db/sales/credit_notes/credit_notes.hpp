// Credit notes made in the books: checking and pricing one against its invoice,
// numbering, posting and storing it with the invoice's credited amount, the
// goods it takes back, and the methods createCreditNote and listCreditNotes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dims.hpp"
#include "core/error.hpp"
#include "core/sale_line.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/sales/credit_notes/credit_note_record.hpp"
#include "db/sales/invoices/invoice_record.hpp"

namespace tavoro::db {

// The sale line a credited line is priced as: its own description, item,
// quantity, price and rate; the sold line's class (no VAT at a rate of 0 and
// standard otherwise when it has none) and price basis; no discount.
core::Result<InvoiceLineInput> map_credited_line(const CreditNoteLine& line,
                                                 const std::vector<InvoiceLineInput>& sold);

// The sold line's discount over `quantity_milli` of its quantity, half up and
// never more than the whole discount.
core::Amount credited_discount_share(const InvoiceLineInput& sold, std::int64_t quantity_milli);

// Net and VAT of `quantity_milli` thousandths of the sold line at the sold
// price, with its share of the discount; nothing for no quantity.
core::Result<core::SaleLineAmounts> price_credited_quantity(const InvoiceLineInput& sold,
                                                            const InvoiceLineInput& sale_line,
                                                            std::int64_t quantity_milli);

// A credit note checked and priced, ready to be written.
struct PreparedCreditNote {
  Invoice invoice;
  core::Dims dims;
  std::string date;
  std::string reason;  // trimmed
  std::vector<CreditNoteLine> lines;
  std::vector<core::SaleLineAmounts> line_amounts;  // one per line
  std::vector<core::CheckedVat> analysis;           // by class
  core::Amount subtotal = 0;
  core::Amount tax = 0;
  core::Amount total = 0;
  std::optional<std::string> external_ref;
};

// Every check and the pricing, writing nothing.
core::Result<PreparedCreditNote> prepare_credit_note(BooksContext& books,
                                                     const CreditNoteInput& input);

// Numbers, posts, returns the goods, stores the note and credits the invoice,
// inside the caller's write; answers the note as stored.
core::Result<CreditNote> insert_credit_note(BooksContext& books, const PreparedCreditNote& note);

// prepare_credit_note, then insert_credit_note in a write of its own (nested
// under the caller's).
core::Result<CreditNote> create_credit_note(BooksContext& books, const CreditNoteInput& input);

// The credit note that already holds the input's externalRef (made from the
// same input as read, else refused), or a new one, refused with
// APPROVAL_REQUIRED when an approval policy covers it so that nothing of it
// stays.
core::Result<CreditNote> find_credit_note_by_ref(BooksContext& books, CreditNoteInput input);

// An open invoice's status once `credited` is taken off it: paid when the
// payments and credits reach its total; any other status stays.
InvoiceStatus status_after_credit(const Invoice& invoice, core::Amount credited);

// Goes back to stock for every restocked (item, branch) group that the invoice
// took from stock, inside the caller's write.
struct RestockLine {
  std::string item_id;
  double quantity = 0;
  std::optional<std::string> branch;
};
core::Status restock_credited_lines(BooksContext& books, const Invoice& invoice,
                                    std::string_view date, std::string_view memo,
                                    const std::vector<RestockLine>& lines, bool etims);

// createCreditNote and listCreditNotes.
BindingTable credit_note_bindings();

}  // namespace tavoro::db
