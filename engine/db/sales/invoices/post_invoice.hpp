// The journal entry of an issued invoice: receivables, revenue and VAT output by
// reporting dimensions and VAT class, with its VAT analysis.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/dims.hpp"
#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/books/journal/journal_entry.hpp"
#include "db/sales/invoices/invoice_record.hpp"
#include "db/stock/stock.hpp"

namespace tavoro::db {

// An invoice checked and completed, ready to be stored: every line's
// dimensions already take the invoice's where the line has none, resolved.
struct PreparedInvoice {
  core::Dims dims;
  std::vector<InvoiceLineInput> lines;
  DocumentTotals totals;
  std::string contact_id;
  std::string customer_name;
  std::string issue_date;
  std::string due_date;
  std::optional<std::string> notes;
  std::optional<std::string> sales_rep_id;
  std::optional<std::string> external_ref;
  // The repeating invoice that makes it and its schedule date: both or neither.
  std::optional<std::string> recurring_id;
  std::optional<std::string> recurring_date;
};

// Posts the invoice's entry and its entry_vat rows inside the caller's write.
// Lines are grouped by dimensions (ascending, absent first); each group gives a
// receivables debit carrying the contact, then revenue and VAT credits by class.
core::Result<JournalEntry> post_invoice(BooksContext& books, std::string_view number,
                                        const PreparedInvoice& invoice);

// What the stock ledger reads of each line.
std::vector<InvoiceStockLine> invoice_stock_lines(std::span<const InvoiceLineInput> lines);

// The stock effects of issuing the stored invoice, inside the caller's write:
// its lines' sale moves and its cost-of-sales entry.
core::Status post_invoice_stock(BooksContext& books, std::string_view invoice_id,
                                std::string_view number, std::string_view issue_date,
                                std::span<const InvoiceLineInput> lines);

}  // namespace tavoro::db
