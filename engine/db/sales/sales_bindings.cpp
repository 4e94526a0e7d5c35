#include "db/sales/contacts/contacts.hpp"
#include "db/sales/credit_notes/credit_notes.hpp"
#include "db/sales/exports/record_export.hpp"
#include "db/sales/fiscal/invoice_fiscal.hpp"
#include "db/sales/invoices/create_invoice.hpp"
#include "db/sales/invoices/invoice_reads.hpp"
#include "db/sales/invoices/issue_invoice.hpp"
#include "db/sales/invoices/sales_summary.hpp"
#include "db/sales/invoices/stock_sale_preview.hpp"
#include "db/sales/invoices/update_draft_invoice.hpp"
#include "db/sales/invoices/void_invoice.hpp"
#include "db/sales/payments/customer_credit.hpp"
#include "db/sales/payments/invoice_payments.hpp"
#include "db/sales/payments/undo_invoice_payment.hpp"
#include "db/sales/quotes/quotes.hpp"
#include "db/sales/recurring/recurring_invoices.hpp"
#include "db/sales/sales.hpp"
#include "db/sales/statements/customer_statement.hpp"

namespace tavoro::db {

std::span<const BindingTable> sales_bindings() {
  static const BindingTable kTables[] = {
      // Contacts.
      contact_bindings(),
      // Invoices: reading them and their payments, creating them.
      invoice_read_bindings(),
      create_invoice_bindings(),
      // Editing and issuing drafts.
      update_draft_invoice_bindings(),
      issue_invoice_bindings(),
      // Voiding invoices.
      void_invoice_bindings(),
      // What was invoiced, collected and quoted over a period.
      sales_summary_bindings(),
      // What selling stock lines would post, before they are sold.
      stock_sale_preview_bindings(),
      // Payments of invoices, and the customer credit they may leave.
      invoice_payment_bindings(),
      undo_invoice_payment_bindings(),
      customer_credit_bindings(),
      // Credit notes.
      credit_note_bindings(),
      // What KRA holds of an invoice.
      invoice_fiscal_bindings(),
      // Quotes, and turning one into a draft invoice.
      quote_bindings(),
      // Repeating invoices and their runs.
      recurring_bindings(),
      // The activity behind customer statements.
      customer_statement_bindings(),
      // The daily allowance of export files.
      export_bindings(),
  };
  return kTables;
}

}  // namespace tavoro::db
