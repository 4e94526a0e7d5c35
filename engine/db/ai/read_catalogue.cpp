// The six static tables of the assistant's reads, in their fixed order, and the
// look-ups over them. The rows' one-line descriptions live with the assistant's
// catalogue reads, which show them; the gate needs only these columns.
#include "db/ai/read_catalogue.hpp"

#include <algorithm>
#include <array>

#include "db/ai/assistant_gate.hpp"

namespace tavoro::db {
namespace {

constexpr std::array kEntities{
    AiEntityRow{{"company", "company", "", ""}, "company"},
    AiEntityRow{{"accounts", "listAccounts", "", ""}, "account"},
    AiEntityRow{{"contacts", "listContacts", "people.view", ""}, "contact"},
    AiEntityRow{{"entries", "listEntries", "money.view", ""}, "transaction"},
    AiEntityRow{{"statement_lines", "listStatementLines", "money.view", ""}, "statement_line"},
    AiEntityRow{{"rules", "listRules", "money.view", ""}, "rule"},
    AiEntityRow{{"audit_log", "auditLog", "reports.view", ""}, "audit_event"},
    AiEntityRow{{"attachments", "listAttachments", "money.view", ""}, "attachment"},
    AiEntityRow{{"etims_docs", "etimsDocs", "sales.view", "etims"}, "etims_doc"},
    AiEntityRow{{"etims_purchases", "etimsPurchases", "tax.view", "etims"}, "purchase"},
    AiEntityRow{{"approval_policies", "listApprovalPolicies", "settings.edit", "approvals"},
                "approval_policy"},
    AiEntityRow{{"payslips", "payrollPayslip", "payroll.view", "payroll"}, "payslip"},
    AiEntityRow{{"credit_notes", "listCreditNotes", "sales.view", "sales"}, "credit_note"},
    AiEntityRow{{"invoices", "listInvoices", "sales.view", "sales"}, "invoice"},
    AiEntityRow{{"invoice", "getInvoice", "sales.view", "sales"}, "invoice"},
    AiEntityRow{{"invoice_payments", "listInvoicePayments", "sales.view", "sales"}, "payment"},
    AiEntityRow{{"quotes", "listQuotes", "sales.view", "quotes"}, "quote"},
    AiEntityRow{{"quote", "getQuote", "sales.view", "quotes"}, "quote"},
    AiEntityRow{{"recurring", "listRecurring", "sales.view", "recurring"}, "recurring"},
    AiEntityRow{{"bills", "listBills", "purchases.view", "purchases"}, "bill"},
    AiEntityRow{{"bill", "getBill", "purchases.view", "purchases"}, "bill"},
    AiEntityRow{{"supplier_payments", "listSupplierPayments", "purchases.view", "purchases"},
                "supplier_payment"},
    AiEntityRow{{"supplier_payment", "getSupplierPayment", "purchases.view", "purchases"},
                "supplier_payment"},
    AiEntityRow{{"purchase_orders", "listPurchaseOrders", "purchases.view", "purchase_orders"},
                "purchase_order"},
    AiEntityRow{{"purchase_order", "getPurchaseOrder", "purchases.view", "purchase_orders"},
                "purchase_order"},
    AiEntityRow{{"goods_receipts", "listGoodsReceipts", "purchases.view", "purchase_orders"},
                "goods_receipt"},
    AiEntityRow{{"goods_receipt", "getGoodsReceipt", "purchases.view", "purchase_orders"},
                "goods_receipt"},
    AiEntityRow{{"requests", "listRequests", "requests.create", "requests"}, "request"},
    AiEntityRow{{"request", "getRequest", "requests.create", "requests"}, "request"},
    AiEntityRow{{"approvals", "approvalInbox", "approvals.approve", "approvals"}, "approval"},
    AiEntityRow{{"approval_journals", "listApprovalJournals", "money.view", "approvals"},
                "journal"},
    AiEntityRow{{"approval_journal", "approvalJournal", "money.view", "approvals"}, "journal"},
    AiEntityRow{{"payment_runs", "listPaymentRuns", "money.view", "payment_runs"}, "payment_run"},
    AiEntityRow{{"payment_run", "getPaymentRun", "money.view", "payment_runs"}, "payment_run"},
    AiEntityRow{{"assets", "assetRegister", "assets.view", "assets"}, "asset"},
    AiEntityRow{{"asset_classes", "assetClasses", "assets.view", "assets"}, "asset_class"},
    AiEntityRow{{"depreciation_runs", "depreciationRuns", "assets.view", "assets"},
                "depreciation_run"},
    AiEntityRow{{"budgets", "budgets", "budgets.view", "budgets"}, "budget"},
    AiEntityRow{{"employees", "employees", "payroll.view", "payroll"}, "employee"},
    AiEntityRow{{"payroll_runs", "payrollRuns", "payroll.view", "payroll"}, "payroll_run"},
    AiEntityRow{{"payroll_run", "payrollRun", "payroll.view", "payroll"}, "payroll_run"},
    AiEntityRow{{"items", "stockItems", "stock.view", "stock"}, "item"},
    AiEntityRow{{"stock_moves", "stockMoves", "stock.view", "stock"}, "stock_move"},
    AiEntityRow{{"stock_transfers", "stockTransfers", "stock.view", "locations"}, "stock_transfer"},
    AiEntityRow{{"stock_transfer", "getStockTransfer", "stock.view", "locations"},
                "stock_transfer"},
    AiEntityRow{{"dimensions", "listDimensions", "reports.view", "dimensions"}, "dimension"},
    AiEntityRow{{"withholding_certificates", "withholdingCertificates", "tax.view", "withholding"},
                "withholding_certificate"},
};
static_assert(kEntities.size() == 47);

constexpr std::array kMetrics{
    AiReadRow{"money", "metricMoney", "money.view", ""},
    AiReadRow{"ledger", "metricLedger", "reports.view", ""},
    AiReadRow{"sales", "metricSales", "sales.view", "sales"},
    AiReadRow{"purchases", "metricPurchases", "purchases.view", "purchases"},
    AiReadRow{"payroll", "metricPayroll", "payroll.view", "payroll"},
    AiReadRow{"assets", "metricAssets", "assets.view", "assets"},
    AiReadRow{"stock", "metricStock", "stock.view", "stock"},
    AiReadRow{"tax", "metricTax", "tax.view", ""},
};

constexpr std::array kReports{
    AiReadRow{"lock_history", "lockHistory", "reports.view", ""},
    AiReadRow{"close_checklist", "closeChecklist", "reports.view", ""},
    AiReadRow{"payroll_summary", "payrollPeriodTotals", "payroll.view", "payroll"},
    AiReadRow{"statutory_due", "payrollDue", "payroll.view", "payroll"},
    AiReadRow{"tax_working", "taxWorking", "tax.view", ""},
    AiReadRow{"who_owes_you", "aiReceivables", "sales.view", "sales"},
    AiReadRow{"profit_and_loss", "profitAndLoss", "reports.view", ""},
    AiReadRow{"balance_sheet", "balanceSheet", "reports.view", ""},
    AiReadRow{"trial_balance", "trialBalance", "reports.view", ""},
    AiReadRow{"customer_balances", "contactBalances", "sales.view", ""},
    AiReadRow{"supplier_balances", "supplierBalances", "purchases.view", ""},
    AiReadRow{"who_you_owe", "agedPayables", "purchases.view", "purchases"},
    AiReadRow{"supplier_statement", "supplierStatement", "purchases.view", "purchases"},
    AiReadRow{"budget", "budgetVsActual", "budgets.view", "budgets"},
    AiReadRow{"asset_schedule", "assetSchedule", "assets.view", "assets"},
    AiReadRow{"stock_by_location", "stockByLocation", "stock.view", "locations"},
    AiReadRow{"withholding", "withholdingReport", "tax.view", "withholding"},
    AiReadRow{"vat_worksheet", "vatReturnWorksheet", "tax.view", "withholding"},
};
static_assert(kReports.size() == 18);

constexpr std::array kExplains{
    AiReadRow{"variance", "explainVariance", "reports.view", ""},
    AiReadRow{"blocked", "explainBlocked", "", "ai"},
    AiReadRow{"payslip_change", "explainPayslipChange", "payroll.view", "payroll"},
};

constexpr std::array kChecks{
    AiReadRow{"uncategorised", "checkUncategorised", "money.view", ""},
    AiReadRow{"duplicate_payment", "checkDuplicatePayment", "money.view", ""},
    AiReadRow{"round_amounts", "checkRoundAmounts", "money.view", ""},
    AiReadRow{"weekend_postings", "checkWeekendPostings", "money.view", ""},
    AiReadRow{"overdue_invoices", "checkOverdueInvoices", "sales.view", "sales"},
    AiReadRow{"sales_without_vat", "checkSalesWithoutVat", "sales.view", "sales"},
    AiReadRow{"duplicate_bill", "checkDuplicateBill", "purchases.view", "purchases"},
    AiReadRow{"vat_class_unusual", "checkVatClassUnusual", "purchases.view", "purchases"},
    AiReadRow{"received_not_billed", "checkReceivedNotBilled", "purchases.view", "purchase_orders"},
    AiReadRow{"self_approved", "checkSelfApproved", "approvals.approve", "approvals"},
    AiReadRow{"created_and_approved_by_same_person", "checkCreatedApprovedSamePerson",
              "approvals.approve", "approvals"},
    AiReadRow{"missing_dimension", "checkMissingDimension", "reports.view", "dimensions"},
    AiReadRow{"asset_without_class", "checkAssetWithoutClass", "assets.view", "assets"},
    AiReadRow{"employee_paid_twice", "checkEmployeePaidTwice", "payroll.view", "payroll"},
    AiReadRow{"run_unapproved", "checkRunUnapproved", "payroll.view", "payroll"},
    AiReadRow{"bill_in_two_runs", "checkBillInTwoRuns", "money.view", "payment_runs"},
    AiReadRow{"etims_unsigned", "checkEtimsUnsigned", "sales.view", "etims"},
    AiReadRow{"purchase_not_accepted", "checkPurchaseNotAccepted", "tax.view", "etims"},
    AiReadRow{"bank_detail_changed_before_run", "checkBankDetailChangedBeforeRun", "money.view",
              "payment_runs"},
    AiReadRow{"approval_overdue", "checkApprovalOverdue", "approvals.approve", "approvals"},
    AiReadRow{"after_lock_edit", "checkAfterLockEdit", "money.view", ""},
    AiReadRow{"due_unpaid", "checkDueUnpaid", "purchases.view", "purchases"},
    AiReadRow{"lock_date_status", "checkLockDateStatus", "reports.view", ""},
    AiReadRow{"depreciation_not_run", "checkDepreciationNotRun", "assets.view", "assets"},
    AiReadRow{"budget_overrun", "checkBudgetOverrun", "budgets.view", "budgets"},
    AiReadRow{"po_over_remaining_budget", "checkPoOverRemainingBudget", "budgets.view", "budgets"},
    AiReadRow{"net_pay_change_unusual", "checkNetPayChangeUnusual", "payroll.view", "payroll"},
    AiReadRow{"wht_missing", "checkWhtMissing", "tax.view", "withholding"},
    AiReadRow{"negative_at_location", "checkNegativeAtLocation", "stock.view", "locations"},
    AiReadRow{"margin_drop", "checkMarginDrop", "stock.view", "stock"},
    AiReadRow{"close_checklist", "checkCloseChecklist", "reports.view", ""},
    AiReadRow{"three_way_mismatch", "checkThreeWayMismatch", "purchases.view", "purchase_orders"},
};
static_assert(kChecks.size() == 32);

constexpr std::array kResolvers{
    AiReadRow{"contact", "resolveContacts", "people.view", ""},
    AiReadRow{"account", "resolveAccounts", "", ""},
    AiReadRow{"transaction", "resolveEntries", "money.view", ""},
    AiReadRow{"statement_line", "resolveStatementLines", "money.view", ""},
    AiReadRow{"invoice", "resolveInvoices", "sales.view", "sales"},
    AiReadRow{"quote", "resolveQuotes", "sales.view", "quotes"},
    AiReadRow{"bill", "resolveBills", "purchases.view", "purchases"},
    AiReadRow{"purchase_order", "resolvePurchaseOrders", "purchases.view", "purchase_orders"},
    AiReadRow{"request", "resolveRequests", "requests.create", "requests"},
    AiReadRow{"employee", "resolveEmployees", "payroll.view", "payroll"},
    AiReadRow{"item", "resolveItems", "stock.view", "stock"},
    AiReadRow{"dimension", "resolveDimensions", "reports.view", "dimensions"},
    AiReadRow{"asset", "resolveAssets", "assets.view", "assets"},
    AiReadRow{"budget", "resolveBudgets", "budgets.view", "budgets"},
    AiReadRow{"payment_run", "resolvePaymentRuns", "money.view", "payment_runs"},
};
static_assert(kResolvers.size() == 15);

// Reads that are no catalogue row but that the assistant may make all the same.
struct SupportingRead {
  std::string_view method;
  std::string_view permission;
};
constexpr std::array kSupportingReads{
    SupportingRead{"assetHistory", "assets.view"},
    SupportingRead{"getBusinessProfile", ""},
    SupportingRead{"monthlyTotals", "reports.view"},
    SupportingRead{"counts", "reports.view"},
    SupportingRead{"stockSalePreview", "stock.view"},
    SupportingRead{"listPurchaseEvidence", "purchases.view"},
    SupportingRead{"aiBookContext", ""},
    SupportingRead{"balances", "money.view"},
};

const AiReadRow* row_of_method(std::span<const AiReadRow> rows, std::string_view method) {
  const auto found = std::ranges::find(rows, method, &AiReadRow::method);
  return found == rows.end() ? nullptr : &*found;
}

const AiEntityRow* entity_of_method(std::string_view method) {
  const auto found = std::ranges::find_if(
      kEntities, [method](const AiEntityRow& row) { return row.read.method == method; });
  return found == kEntities.end() ? nullptr : &*found;
}

}  // namespace

std::span<const AiEntityRow> ai_entities() {
  return kEntities;
}
std::span<const AiReadRow> ai_metrics() {
  return kMetrics;
}
std::span<const AiReadRow> ai_reports() {
  return kReports;
}
std::span<const AiReadRow> ai_checks() {
  return kChecks;
}
std::span<const AiReadRow> ai_explains() {
  return kExplains;
}
std::span<const AiReadRow> ai_resolvers() {
  return kResolvers;
}

std::optional<std::string_view> find_ai_read(std::string_view method) {
  for (std::span<const AiReadRow> rows :
       {ai_checks(), ai_explains(), ai_resolvers(), ai_metrics()}) {
    if (const AiReadRow* row = row_of_method(rows, method)) return row->permission;
  }
  if (const AiEntityRow* entity = entity_of_method(method)) return entity->read.permission;
  if (const AiReadRow* report = row_of_method(kReports, method)) return report->permission;
  const auto supporting = std::ranges::find(kSupportingReads, method, &SupportingRead::method);
  if (supporting != kSupportingReads.end()) return supporting->permission;
  return std::nullopt;
}

core::Status ai_require_read_permission(const BooksContext& books, std::string_view method) {
  const std::optional<std::string_view> grant = find_ai_read(method);
  if (!grant) {
    return std::unexpected(core::out_of_coverage("This read is not in the assistant catalogue."));
  }
  return ai_require_permission(books, *grant);
}

bool is_ai_check_method(std::string_view method) {
  return row_of_method(kChecks, method) != nullptr;
}

std::optional<std::string_view> ai_entity_kind_of_method(std::string_view method) {
  const AiEntityRow* entity = entity_of_method(method);
  if (entity == nullptr) return std::nullopt;
  return entity->kind;
}

bool is_ai_report_method(std::string_view method) {
  return row_of_method(kReports, method) != nullptr;
}

}  // namespace tavoro::db
