#include "db/purchases/approval/purchase_approval_hooks.hpp"
#include "db/purchases/bills/asset_bill_side.hpp"
#include "db/purchases/bills/bill_commands.hpp"
#include "db/purchases/bills/issue_bill.hpp"
#include "db/purchases/bills/stock_supplier_side.hpp"
#include "db/purchases/budget/purchase_budget.hpp"
#include "db/purchases/csv/purchase_lines_export.hpp"
#include "db/purchases/csv/purchase_lines_import.hpp"
#include "db/purchases/details/supplier_payment_details.hpp"
#include "db/purchases/evidence/purchase_evidence.hpp"
#include "db/purchases/matching/bill_match.hpp"
#include "db/purchases/money/money_purchase.hpp"
#include "db/purchases/orders/bill_from_order.hpp"
#include "db/purchases/orders/purchase_orders.hpp"
#include "db/purchases/payables/payables_reports.hpp"
#include "db/purchases/payments/supplier_payments.hpp"
#include "db/purchases/purchases.hpp"
#include "db/purchases/receipts/goods_receipts.hpp"
#include "db/purchases/rewards/rewards_activity.hpp"
#include "db/purchases/rewards/rewards_bills.hpp"
#include "db/purchases/runs/confirm_payment_run.hpp"
#include "db/purchases/runs/payment_runs.hpp"
#include "db/purchases/runs/submit_payment_run.hpp"
#include "db/purchases/vat/vat_reads.hpp"
#include "db/purchases/withholding/bill_withholding.hpp"
#include "db/purchases/withholding/withholding_certificates.hpp"

namespace tavoro::db {

std::span<const BindingTable> purchases_bindings() {
  // Stock recorded by hand finds or makes its supplier as a bill does; the
  // stock ledger sits below purchases and is handed this side here, where
  // every call the engine serves is gathered.
  install_stock_supplier_side(purchases_stock_supplier_side());
  // An asset bought on a bill line is weighed against the bill, which the
  // register below cannot read itself.
  install_asset_bill_side(purchases_asset_bill_side());
  register_purchase_approval_hooks();
  static const BindingTable kTables[] = {
      // Drafting, reading and supplier terms of bills.
      bill_bindings(),
      // Issuing, voiding and replacing bills.
      bill_issue_bindings(),
      // Matching bills against orders and receipts.
      purchase_match_bindings(),
      // Withholding: the codes, the book's settings, bills' elections, previews.
      withholding_bindings(),
      // Withholding certificates: filed, totalled, exported, and a customer's
      // VAT withheld from an invoice's payment.
      withholding_certificate_bindings(),
      // The VAT return's reads, which net off what customers withheld.
      vat_read_bindings(),
      // The proof behind purchases: invoices and buyer-initiated invoices.
      purchase_evidence_bindings(),
      // Paying suppliers, spending their credit and undoing either.
      supplier_payment_bindings(),
      // Purchase orders, the goods received against them, and bills drafted
      // from them.
      purchase_order_bindings(),
      goods_receipt_bindings(),
      bill_from_order_bindings(),
      // Purchase lines in and out as CSV.
      purchase_lines_export_bindings(),
      purchase_lines_import_bindings(),
      // The rewards programme: the book's activity it hears of, and its
      // payouts kept as draft bills.
      rewards_activity_bindings(),
      rewards_bills_bindings(),
      // How each supplier is paid, one at a time and as CSV.
      supplier_payment_details_bindings(),
      // Payment runs: due bills, the preview, drafting and reading runs.
      payment_run_bindings(),
      // Payment runs submitted, turned into bank files, confirmed or cancelled.
      payment_run_submission_bindings(),
      payment_run_confirmation_bindings(),
      // What is owed to suppliers: bills due, statements, balances.
      payables_bindings(),
      // Money recorded in one step, whose purchases are bills paid at once.
      money_purchase_bindings(),
      // The budget warnings of an unsaved bill or purchase order.
      purchase_budget_bindings(),
  };
  return kTables;
}

}  // namespace tavoro::db
