// Creating invoices: createInvoice reads and checks the input, numbers the
// invoice, stores it as a draft or posts it as issued, and keeps its
// externalRef so that a repeated call answers the first invoice.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dims.hpp"
#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/sales/invoices/invoice_record.hpp"
#include "db/sales/invoices/post_invoice.hpp"

namespace tavoro::db {

inline constexpr std::string_view kWalkInCustomer = "Walk-in customer";
inline constexpr std::string_view kInvoiceRefTaken =
    "This externalRef belongs to a different invoice";

// The money of an invoice paid in full on its issue date.
struct PaidNow {
  std::string money_account_id;
  std::optional<std::string> reference;

  bool operator==(const PaidNow&) const = default;
};

struct InvoiceInput {
  core::Dims dims;
  std::optional<std::string> customer_name;
  std::optional<std::string> contact_id;
  std::string issue_date;
  std::string due_date;
  std::vector<InvoiceLineInput> lines;
  std::optional<std::string> notes;
  std::optional<bool> draft;
  std::optional<PaidNow> paid_now;
  std::optional<std::string> external_ref;
  std::optional<std::string> sales_rep_id;
};

// The argument of createInvoice; INVALID_INPUT kCheckFields when it does not read.
core::Result<InvoiceInput> read_invoice_input(const core::Json& argument);

// A paid-now argument on its own: null or absent is none.
core::Result<std::optional<PaidNow>> read_paid_now(const core::Json& argument);

// A sale paid now with no contact is made out to the typed name, trimmed, or
// to kWalkInCustomer when none is left.
void name_paid_now_customer(InvoiceInput& input);

// Checks and completes the input inside the caller's write; writes nothing but
// the customer contact it may create or widen.
core::Result<PreparedInvoice> prepare_invoice(BooksContext& books, const InvoiceInput& input);

// Numbers, posts (unless a draft), stores and audits the invoice inside the
// caller's write, and answers it as stored.
core::Result<Invoice> insert_invoice(BooksContext& books, const PreparedInvoice& invoice,
                                     bool draft);

// How one kind of sales document is numbered: INV-0001, or INV-B-0001 on a
// device of series B, its counter under "<counter>" or "<counter>:<series>".
struct SalesNumbering {
  std::string_view prefix;
  std::string_view counter_key;
  std::string_view number_taken_sql;  // one parameter, the number
};

inline constexpr SalesNumbering kInvoiceNumbering{"INV", "invoice_seq",
                                                  "SELECT 1 FROM invoices WHERE number=?"};

// The next number no document of the kind holds; stores it as the counter
// inside the caller's write. An unreadable sync state or counter is
// INVALID_DATABASE.
core::Result<std::string> next_sales_number(BooksContext& books, const SalesNumbering& numbering);

// The payment of an invoice made with paid now, inside the invoice's write: the
// whole outstanding amount on its issue date into a cash, bank or mobile-money
// account; a refusal rolls the whole write back. With the payments.
core::Status record_paid_now(BooksContext& books, const Invoice& invoice, const PaidNow& paid_now);

// createInvoice.
BindingTable create_invoice_bindings();

}  // namespace tavoro::db
