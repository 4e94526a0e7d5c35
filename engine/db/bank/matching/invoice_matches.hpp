// Money-in lines against open sales invoices: which invoices each waiting line
// may pay, best first, and settling a line against one invoice in a single
// write (the payment, the line posted, and the line matched to the payment).
#pragma once

#include <string>
#include <vector>

#include "core/error.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/sales/invoices/invoice_record.hpp"

namespace tavoro::db {

struct InvoiceMatch {
  std::string line_id;
  std::string invoice_id;
  std::string invoice_number;
  std::string customer_name;
  core::Amount outstanding = 0;
  bool exact = false;
  bool partial = false;
  double score = 0;
  std::vector<std::string> reasons;
};

// Every new money-in line in date and import order, each with the open
// invoices it may pay: best score first, then the invoice due first. A
// customer that cannot be found fails the whole list ("Contact not found").
core::Result<std::vector<InvoiceMatch>> suggest_invoice_matches(BooksContext& books);

struct MatchStatementLineInput {
  std::string line_id;
  std::string invoice_id;
  std::optional<bool> settle_shortfall_as_fee;
};

// Pays the invoice with the line's money (and, when asked, a shortfall of at
// most 1% booked as a bank fee), posts the line and matches it to the payment,
// all in one write; the invoice as the payment left it.
core::Result<Invoice> match_statement_line(BooksContext& books,
                                           const MatchStatementLineInput& input);

// suggestInvoiceMatches and matchStatementLine.
BindingTable invoice_match_bindings();

}  // namespace tavoro::db
