// The six static tables of the assistant's reads, in their fixed order, and the
// look-ups over them. The interface's copy is generated from these rows
// (tools/catalogue_gen), so the two never differ.
#include "db/ai/read_catalogue.hpp"

#include <algorithm>
#include <array>

#include "db/ai/assistant_gate.hpp"

namespace tavoro::db {
namespace {

// Record lists and single records. Where both can be read they are two rows with one kind:
// "invoices" through listInvoices and "invoice" through getInvoice are both projected as
// "invoice". The kind need not resemble the key: "entries" has the kind "transaction". Only
// company and accounts need no grant. The taint is Always for statement lines, attachments and KRA
// purchases, Never for company and depreciation runs, and ByAuthor for the rest, so a new row
// needs a decision on where its text can come from.
constexpr std::array kEntities{
    AiEntityRow{{"company", "company", "", "", "Book identity and accounting dates."},
                "company",
                AiTaints::Never},
    AiEntityRow{
        {"accounts", "listAccounts", "", "", "Chart of accounts."}, "account", AiTaints::ByAuthor},
    AiEntityRow{{"contacts", "listContacts", "people.view", "", "Customers and suppliers."},
                "contact",
                AiTaints::ByAuthor},
    AiEntityRow{{"entries", "listEntries", "money.view", "", "Posted ledger entries."},
                "transaction",
                AiTaints::ByAuthor},
    AiEntityRow{{"statement_lines", "listStatementLines", "money.view", "",
                 "Imported statement lines; untrusted content."},
                "statement_line",
                AiTaints::Always},
    AiEntityRow{{"rules", "listRules", "money.view", "", "Categorisation rules."},
                "rule",
                AiTaints::ByAuthor},
    AiEntityRow{{"audit_log", "auditLog", "reports.view", "",
                 "Audit event metadata; private payload details are omitted."},
                "audit_event",
                AiTaints::ByAuthor},
    AiEntityRow{{"attachments", "listAttachments", "money.view", "",
                 "Attachment metadata; contents need the isolated extraction pipeline."},
                "attachment",
                AiTaints::Always},
    AiEntityRow{{"etims_docs", "etimsDocs", "sales.view", "etims",
                 "Fiscal document delivery state without signing material."},
                "etims_doc",
                AiTaints::ByAuthor},
    AiEntityRow{{"etims_purchases", "etimsPurchases", "tax.view", "etims",
                 "Supplier evidence from KRA; untrusted source data."},
                "purchase",
                AiTaints::Always},
    AiEntityRow{{"approval_policies", "listApprovalPolicies", "settings.edit", "approvals",
                 "Saved approval routes and thresholds."},
                "approval_policy",
                AiTaints::ByAuthor},
    AiEntityRow{{"payslips", "payrollPayslip", "payroll.view", "payroll",
                 "Payroll line results; employee identifiers are masked."},
                "payslip",
                AiTaints::ByAuthor},
    AiEntityRow{
        {"credit_notes", "listCreditNotes", "sales.view", "sales", "Recorded sales credit notes."},
        "credit_note",
        AiTaints::ByAuthor},
    AiEntityRow{
        {"invoices", "listInvoices", "sales.view", "sales", "Invoices and their posting status."},
        "invoice",
        AiTaints::ByAuthor},
    AiEntityRow{{"invoice", "getInvoice", "sales.view", "sales", "One invoice and its lines."},
                "invoice",
                AiTaints::ByAuthor},
    AiEntityRow{{"invoice_payments", "listInvoicePayments", "sales.view", "sales",
                 "Payments against an invoice."},
                "payment",
                AiTaints::ByAuthor},
    AiEntityRow{
        {"quotes", "listQuotes", "sales.view", "quotes", "Quotes."}, "quote", AiTaints::ByAuthor},
    AiEntityRow{
        {"quote", "getQuote", "sales.view", "quotes", "One quote."}, "quote", AiTaints::ByAuthor},
    AiEntityRow{
        {"recurring", "listRecurring", "sales.view", "recurring", "Recurring invoice schedules."},
        "recurring",
        AiTaints::ByAuthor},
    AiEntityRow{{"bills", "listBills", "purchases.view", "purchases", "Supplier bills."},
                "bill",
                AiTaints::ByAuthor},
    AiEntityRow{
        {"bill", "getBill", "purchases.view", "purchases", "One supplier bill and its lines."},
        "bill",
        AiTaints::ByAuthor},
    AiEntityRow{{"supplier_payments", "listSupplierPayments", "purchases.view", "purchases",
                 "Supplier payments."},
                "supplier_payment",
                AiTaints::ByAuthor},
    AiEntityRow{{"supplier_payment", "getSupplierPayment", "purchases.view", "purchases",
                 "One supplier payment."},
                "supplier_payment",
                AiTaints::ByAuthor},
    AiEntityRow{{"purchase_orders", "listPurchaseOrders", "purchases.view", "purchase_orders",
                 "Purchase orders."},
                "purchase_order",
                AiTaints::ByAuthor},
    AiEntityRow{{"purchase_order", "getPurchaseOrder", "purchases.view", "purchase_orders",
                 "One purchase order."},
                "purchase_order",
                AiTaints::ByAuthor},
    AiEntityRow{{"goods_receipts", "listGoodsReceipts", "purchases.view", "purchase_orders",
                 "Goods received against orders."},
                "goods_receipt",
                AiTaints::ByAuthor},
    AiEntityRow{{"goods_receipt", "getGoodsReceipt", "purchases.view", "purchase_orders",
                 "One goods receipt."},
                "goods_receipt",
                AiTaints::ByAuthor},
    AiEntityRow{{"requests", "listRequests", "requests.create", "requests",
                 "Requests visible to this member."},
                "request",
                AiTaints::ByAuthor},
    AiEntityRow{{"request", "getRequest", "requests.create", "requests", "One visible request."},
                "request",
                AiTaints::ByAuthor},
    AiEntityRow{{"approvals", "approvalInbox", "approvals.approve", "approvals",
                 "Pending approvals; decisions require the approvals inbox."},
                "approval",
                AiTaints::ByAuthor},
    AiEntityRow{{"approval_journals", "listApprovalJournals", "money.view", "approvals",
                 "Journals awaiting approval."},
                "journal",
                AiTaints::ByAuthor},
    AiEntityRow{
        {"approval_journal", "approvalJournal", "money.view", "approvals", "One approval journal."},
        "journal",
        AiTaints::ByAuthor},
    AiEntityRow{{"payment_runs", "listPaymentRuns", "money.view", "payment_runs", "Payment runs."},
                "payment_run",
                AiTaints::ByAuthor},
    AiEntityRow{{"payment_run", "getPaymentRun", "money.view", "payment_runs", "One payment run."},
                "payment_run",
                AiTaints::ByAuthor},
    AiEntityRow{{"assets", "assetRegister", "assets.view", "assets", "Fixed asset register."},
                "asset",
                AiTaints::ByAuthor},
    AiEntityRow{
        {"asset_classes", "assetClasses", "assets.view", "assets", "Asset depreciation classes."},
        "asset_class",
        AiTaints::ByAuthor},
    AiEntityRow{{"depreciation_runs", "depreciationRuns", "assets.view", "assets",
                 "Posted depreciation runs."},
                "depreciation_run",
                AiTaints::Never},
    AiEntityRow{{"budgets", "budgets", "budgets.view", "budgets", "Budget versions."},
                "budget",
                AiTaints::ByAuthor},
    AiEntityRow{{"employees", "employees", "payroll.view", "payroll",
                 "Employee records with private identifiers masked."},
                "employee",
                AiTaints::ByAuthor},
    AiEntityRow{{"payroll_runs", "payrollRuns", "payroll.view", "payroll", "Payroll runs."},
                "payroll_run",
                AiTaints::ByAuthor},
    AiEntityRow{{"payroll_run", "payrollRun", "payroll.view", "payroll", "One payroll run."},
                "payroll_run",
                AiTaints::ByAuthor},
    AiEntityRow{
        {"items", "stockItems", "stock.view", "stock", "Stock items."}, "item", AiTaints::ByAuthor},
    AiEntityRow{{"stock_moves", "stockMoves", "stock.view", "stock", "Stock movements."},
                "stock_move",
                AiTaints::ByAuthor},
    AiEntityRow{{"stock_transfers", "stockTransfers", "stock.view", "locations",
                 "Transfers between stock locations."},
                "stock_transfer",
                AiTaints::ByAuthor},
    AiEntityRow{
        {"stock_transfer", "getStockTransfer", "stock.view", "locations", "One stock transfer."},
        "stock_transfer",
        AiTaints::ByAuthor},
    AiEntityRow{{"dimensions", "listDimensions", "reports.view", "dimensions",
                 "Branches, departments and projects."},
                "dimension",
                AiTaints::ByAuthor},
    AiEntityRow{{"withholding_certificates", "withholdingCertificates", "tax.view", "withholding",
                 "Withholding certificates."},
                "withholding_certificate",
                AiTaints::ByAuthor},
};
// std::array takes its length from the rows above, so a row lost or added in an edit would change
// the size silently; this stops the build until the number is changed on purpose. The catalogue
// test expects the same 47 and must change with it.
static_assert(kEntities.size() == 47);

// Metrics are plain read rows, with no kind or taint. Their subjects overlap, and the doc text is
// what tells them apart: "ledger" reports spend from posted ledger lines, while "purchases" counts
// bills only. Keep that limit in the wording when a metric's source changes, since this text is
// what the assistant is shown. Money, ledger and tax belong to no module; the other five name one.
constexpr std::array kMetrics{
    AiReadRow{"money", "metricMoney", "money.view", "",
              "Cash in, cash out and money-account balances from posted lines."},
    AiReadRow{
        "ledger", "metricLedger", "reports.view", "",
        "Income, spend, profit and balances from posted ledger lines, by accounting dimension."},
    AiReadRow{"sales", "metricSales", "sales.view", "sales",
              "Sales-document postings, net or gross of VAT."},
    AiReadRow{"purchases", "metricPurchases", "purchases.view", "purchases",
              "Spend and balances from bills only; explicitly restricted visibility."},
    AiReadRow{"payroll", "metricPayroll", "payroll.view", "payroll",
              "Payroll postings for authorised payroll members."},
    AiReadRow{"assets", "metricAssets", "assets.view", "assets", "Fixed-asset ledger movements."},
    AiReadRow{"stock", "metricStock", "stock.view", "stock", "Posted inventory value movements."},
    AiReadRow{"tax", "metricTax", "tax.view", "", "VAT and withholding account balances."},
};

// The key is the assistant's name for a report and can differ from the method's: "who_you_owe"
// runs agedPayables and "who_owes_you" runs aiReceivables. Keys are unique only within a table:
// "close_checklist" is also a check, served by checkCloseChecklist, so a look-up by key must start
// from the right table. The grant does not settle the module either: customer_balances and
// who_owes_you both need sales.view, but only the second names a module.
constexpr std::array kReports{
    AiReadRow{"lock_history", "lockHistory", "reports.view", "", "Recorded lock-date changes."},
    AiReadRow{"close_checklist", "closeChecklist", "reports.view", "",
              "Checks for the selected closing date."},
    AiReadRow{"payroll_summary", "payrollPeriodTotals", "payroll.view", "payroll",
              "Payroll totals for one payroll period."},
    AiReadRow{"statutory_due", "payrollDue", "payroll.view", "payroll",
              "Current payroll amounts due."},
    AiReadRow{"tax_working", "taxWorking", "tax.view", "",
              "Tax working calculated by the book's country pack from posted ledger lines."},
    AiReadRow{"who_owes_you", "aiReceivables", "sales.view", "sales",
              "Customer receivable balances as at the period end, including dated payments, "
              "credits and reversals."},
    AiReadRow{"profit_and_loss", "profitAndLoss", "reports.view", "",
              "Income and expenses from posted ledger lines."},
    AiReadRow{"balance_sheet", "balanceSheet", "reports.view", "",
              "Assets, liabilities and equity as at a date."},
    AiReadRow{"trial_balance", "trialBalance", "reports.view", "",
              "Debit and credit totals by account."},
    AiReadRow{"customer_balances", "contactBalances", "sales.view", "", "Customer balances."},
    AiReadRow{"supplier_balances", "supplierBalances", "purchases.view", "", "Supplier balances."},
    AiReadRow{"who_you_owe", "agedPayables", "purchases.view", "purchases",
              "Bills outstanding as at the period end."},
    AiReadRow{"supplier_statement", "supplierStatement", "purchases.view", "purchases",
              "Supplier account activity."},
    AiReadRow{"budget", "budgetVsActual", "budgets.view", "budgets",
              "Budget against actual ledger amounts."},
    AiReadRow{"asset_schedule", "assetSchedule", "assets.view", "assets",
              "Asset cost, depreciation and carrying value."},
    AiReadRow{"stock_by_location", "stockByLocation", "stock.view", "locations",
              "Stock quantities by location."},
    AiReadRow{"withholding", "withholdingReport", "tax.view", "withholding",
              "Withholding bases and tax."},
    AiReadRow{"vat_worksheet", "vatReturnWorksheet", "tax.view", "withholding",
              "VAT worksheet for a period."},
};
// A new report changes this number and the 18 in the catalogue test together.
static_assert(kReports.size() == 18);

// Grant and module are set independently: explainBlocked has an empty grant yet names the "ai"
// module. For it find_ai_read gives "", which means a known read that needs no grant, not an
// unknown method. The other two compare stored or posted figures and carry the grant of the area
// those figures come from, reports.view and payroll.view.
constexpr std::array kExplains{
    AiReadRow{"variance", "explainVariance", "reports.view", "",
              "Compare engine metric groups against a named period or approved budget."},
    AiReadRow{
        "blocked", "explainBlocked", "", "ai",
        "Explain the signed-in person's authoritative ChangeSet status and approval requirements."},
    AiReadRow{"payslip_change", "explainPayslipChange", "payroll.view", "payroll",
              "Compare two stored payslip results for the same employee."},
};

// The doc of a check doubles as the summary on its findings, so it has to make sense beside a
// single record. It asks for a look and does not pass judgement, because a hit can be correct:
// zero VAT may be right and dimensions are optional. Limits named in the text, such as seven days
// or twenty percent, are words only; nothing here computes with them, so a check whose limit
// changes needs its text changed too. Each row takes kAiCheckSeverity, and the test expects
// "review".
constexpr std::array kChecks{
    AiCheckRow{{"uncategorised", "checkUncategorised", "money.view", "",
                "Uncategorised statement lines need review."},
               kAiCheckSeverity},
    AiCheckRow{{"duplicate_payment", "checkDuplicatePayment", "money.view", "",
                "Payments share supplier, date, amount and reference. Review before reversing."},
               kAiCheckSeverity},
    AiCheckRow{{"round_amounts", "checkRoundAmounts", "money.view", "",
                "Round cash amounts may need supporting evidence."},
               kAiCheckSeverity},
    AiCheckRow{{"weekend_postings", "checkWeekendPostings", "money.view", "",
                "Weekend posting; check the date and supporting evidence."},
               kAiCheckSeverity},
    AiCheckRow{{"overdue_invoices", "checkOverdueInvoices", "sales.view", "sales",
                "Invoice is currently outstanding and was due before the selected end date."},
               kAiCheckSeverity},
    AiCheckRow{{"sales_without_vat", "checkSalesWithoutVat", "sales.view", "sales",
                "Posted sale has no VAT. Check its tax classification; zero VAT can be correct."},
               kAiCheckSeverity},
    AiCheckRow{{"duplicate_bill", "checkDuplicateBill", "purchases.view", "purchases",
                "Bills share supplier and supplier invoice number. Check for a duplicate."},
               kAiCheckSeverity},
    AiCheckRow{{"vat_class_unusual", "checkVatClassUnusual", "purchases.view", "purchases",
                "Bill uses a tax class not used on earlier live bills from this supplier."},
               kAiCheckSeverity},
    AiCheckRow{
        {"received_not_billed", "checkReceivedNotBilled", "purchases.view", "purchase_orders",
         "Live receipt has quantity not covered by a live supplier bill."},
        kAiCheckSeverity},
    AiCheckRow{{"self_approved", "checkSelfApproved", "approvals.approve", "approvals",
                "Requester approved their own submission. Check the saved self-approval policy."},
               kAiCheckSeverity},
    AiCheckRow{
        {"created_and_approved_by_same_person", "checkCreatedApprovedSamePerson",
         "approvals.approve", "approvals", "Submission creator and approving person are the same."},
        kAiCheckSeverity},
    AiCheckRow{{"missing_dimension", "checkMissingDimension", "reports.view", "dimensions",
                "Posted line has no branch, department or project. Dimensions are optional."},
               kAiCheckSeverity},
    AiCheckRow{{"asset_without_class", "checkAssetWithoutClass", "assets.view", "assets",
                "Asset references an unavailable depreciation class."},
               kAiCheckSeverity},
    AiCheckRow{
        {"employee_paid_twice", "checkEmployeePaidTwice", "payroll.view", "payroll",
         "Employee has equal live payments in the same run. Review instalments before reversing."},
        kAiCheckSeverity},
    AiCheckRow{{"run_unapproved", "checkRunUnapproved", "payroll.view", "payroll",
                "Payroll run has a posting or payment without a recorded approval."},
               kAiCheckSeverity},
    AiCheckRow{{"bill_in_two_runs", "checkBillInTwoRuns", "money.view", "payment_runs",
                "Bill occurs in two active payment runs."},
               kAiCheckSeverity},
    AiCheckRow{{"etims_unsigned", "checkEtimsUnsigned", "sales.view", "etims",
                "Fiscal document has no completed signed response."},
               kAiCheckSeverity},
    AiCheckRow{{"purchase_not_accepted", "checkPurchaseNotAccepted", "tax.view", "etims",
                "KRA purchase evidence has not been accepted."},
               kAiCheckSeverity},
    AiCheckRow{{"bank_detail_changed_before_run", "checkBankDetailChangedBeforeRun", "money.view",
                "payment_runs",
                "Supplier payment instructions were saved within seven days before this run. "
                "Confirm them independently."},
               kAiCheckSeverity},
    AiCheckRow{{"approval_overdue", "checkApprovalOverdue", "approvals.approve", "approvals",
                "Submission has waited at least seven calendar days and still needs approval."},
               kAiCheckSeverity},
    AiCheckRow{{"after_lock_edit", "checkAfterLockEdit", "money.view", "",
                "Posting was created after a recorded lock covering its date. Check any later "
                "reopen or sync ruling."},
               kAiCheckSeverity},
    AiCheckRow{{"due_unpaid", "checkDueUnpaid", "purchases.view", "purchases",
                "Bill is currently outstanding and due before the selected end date."},
               kAiCheckSeverity},
    AiCheckRow{{"lock_date_status", "checkLockDateStatus", "reports.view", "",
                "The selected closing date is not covered by the current book lock."},
               kAiCheckSeverity},
    AiCheckRow{{"depreciation_not_run", "checkDepreciationNotRun", "assets.view", "assets",
                "Completed month has calculated depreciation without a live run."},
               kAiCheckSeverity},
    AiCheckRow{{"budget_overrun", "checkBudgetOverrun", "budgets.view", "budgets",
                "Actual expense exceeds the latest approved budget for this period."},
               kAiCheckSeverity},
    AiCheckRow{{"po_over_remaining_budget", "checkPoOverRemainingBudget", "budgets.view", "budgets",
                "Purchase order exceeds a remaining monthly budget."},
               kAiCheckSeverity},
    AiCheckRow{
        {"net_pay_change_unusual", "checkNetPayChangeUnusual", "payroll.view", "payroll",
         "Net pay changed by more than twenty percent from the previous comparable live run."},
        kAiCheckSeverity},
    AiCheckRow{{"wht_missing", "checkWhtMissing", "tax.view", "withholding",
                "Withholding election has a live payment without a corresponding certificate."},
               kAiCheckSeverity},
    AiCheckRow{{"negative_at_location", "checkNegativeAtLocation", "stock.view", "locations",
                "Stock quantity is negative at this location as at the selected end date."},
               kAiCheckSeverity},
    AiCheckRow{{"margin_drop", "checkMarginDrop", "stock.view", "stock",
                "Current selling price is below the current known unit cost. Review the margin."},
               kAiCheckSeverity},
    AiCheckRow{{"close_checklist", "checkCloseChecklist", "reports.view", "",
                "Month-end checklist has an unfinished step."},
               kAiCheckSeverity},
    AiCheckRow{{"three_way_mismatch", "checkThreeWayMismatch", "purchases.view", "purchase_orders",
                "Bill line differs from its order price or exceeds ordered or received quantity."},
               kAiCheckSeverity},
};
// As with the entities, the build and the test both hold the count, so a check cannot drop out of
// the table unnoticed.
static_assert(kChecks.size() == 32);

// The key is a record kind, and the last field must be the key of an entity row of that same kind:
// "transaction" searches "entries", whose kind is "transaction". Each row repeats the grant and
// module of the list it searches; a weaker grant here would let a member find by search what the
// list itself withholds. The doc stays empty, and the test requires that of resolvers and of no
// other table.
constexpr std::array kResolvers{
    AiResolverRow{{"contact", "resolveContacts", "people.view", "", ""}, "contacts"},
    AiResolverRow{{"account", "resolveAccounts", "", "", ""}, "accounts"},
    AiResolverRow{{"transaction", "resolveEntries", "money.view", "", ""}, "entries"},
    AiResolverRow{{"statement_line", "resolveStatementLines", "money.view", "", ""},
                  "statement_lines"},
    AiResolverRow{{"invoice", "resolveInvoices", "sales.view", "sales", ""}, "invoices"},
    AiResolverRow{{"quote", "resolveQuotes", "sales.view", "quotes", ""}, "quotes"},
    AiResolverRow{{"bill", "resolveBills", "purchases.view", "purchases", ""}, "bills"},
    AiResolverRow{
        {"purchase_order", "resolvePurchaseOrders", "purchases.view", "purchase_orders", ""},
        "purchase_orders"},
    AiResolverRow{{"request", "resolveRequests", "requests.create", "requests", ""}, "requests"},
    AiResolverRow{{"employee", "resolveEmployees", "payroll.view", "payroll", ""}, "employees"},
    AiResolverRow{{"item", "resolveItems", "stock.view", "stock", ""}, "items"},
    AiResolverRow{{"dimension", "resolveDimensions", "reports.view", "dimensions", ""},
                  "dimensions"},
    AiResolverRow{{"asset", "resolveAssets", "assets.view", "assets", ""}, "assets"},
    AiResolverRow{{"budget", "resolveBudgets", "budgets.view", "budgets", ""}, "budgets"},
    AiResolverRow{{"payment_run", "resolvePaymentRuns", "money.view", "payment_runs", ""},
                  "payment_runs"},
};
// Fewer than the record kinds above, since not every kind can be searched: "journal" and
// "goods_receipt" have no resolver.
static_assert(kResolvers.size() == 15);

// Reads that are no catalogue row but that the assistant may make all the same.
struct SupportingRead {
  // Matched exactly, case included, like the methods of the catalogue rows.
  std::string_view method;
  // Empty means no grant is needed, the same convention as AiReadRow::permission.
  std::string_view permission;
};
// These have no key, module or doc, so they are found by method alone and do not show up in the
// spans handed out below. Their grants are this table's own and are not compared with the
// registry: the test expects money.view for "balances" and notes that this is not the registry
// grant. Do not align them with the registry as one would a catalogue row.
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

// One search for all row types: the read_of overloads give the AiReadRow inside an entity, check
// or resolver row, or the row itself. Row is deduced from a span, which a std::array argument
// would not allow, so callers pass ai_checks() and the like instead of kChecks. A new row type
// needs its own read_of overload before it can be searched.
template <class Row>
const Row* row_of_method(std::span<const Row> rows, std::string_view method) {
  // A linear scan that stops at the first match; the longest table has 47 rows.
  const auto found = std::ranges::find_if(
      rows, [method](const Row& row) { return read_of(row).method == method; });
  // A span's iterator need not be a pointer, so the address is taken through it. It points into
  // the table and not into the span, so it stays valid after the caller's temporary span is gone.
  return found == rows.end() ? nullptr : &*found;
}

}  // namespace

// The array converts to a span without copying rows. The tables are constexpr at namespace scope
// and live as long as the program, so a span, a pointer to a row or a string_view inside one can
// be kept without an owner. Rows come in table order, which the test pins by the first and last
// key.
std::span<const AiEntityRow> ai_entities() {
  return kEntities;
}
// Metrics, reports and explanations share the type AiReadRow, so the compiler does not notice if
// two of these accessors are swapped; the test does, by size and by first and last key.
std::span<const AiReadRow> ai_metrics() {
  return kMetrics;
}
std::span<const AiReadRow> ai_reports() {
  return kReports;
}
std::span<const AiCheckRow> ai_checks() {
  return kChecks;
}
std::span<const AiReadRow> ai_explains() {
  return kExplains;
}
// A row's `entity` is a key into ai_entities(), to be followed with find_ai_row.
std::span<const AiResolverRow> ai_resolvers() {
  return kResolvers;
}

// Tries the six tables, then the supporting reads, and gives the grant of the first row that
// serves the method. No method stands in two of them, so the order of the look-ups does not affect
// the answer; if one were listed twice with different grants, the earlier table here would decide.
// The view returned points at a literal in the tables and does not depend on the argument's
// lifetime. The result is the grant alone, so a caller that needs the module has to read the row's
// block.
std::optional<std::string_view> find_ai_read(std::string_view method) {
  // Check, resolver and entity rows hold their AiReadRow in `read`, while metric, explanation and
  // report rows are one themselves, hence the two forms of access below.
  if (const auto* row = row_of_method(ai_checks(), method)) return row->read.permission;
  if (const auto* row = row_of_method(ai_explains(), method)) return row->permission;
  if (const auto* row = row_of_method(ai_resolvers(), method)) return row->read.permission;
  if (const auto* row = row_of_method(ai_metrics(), method)) return row->permission;
  if (const auto* row = row_of_method(ai_entities(), method)) return row->read.permission;
  if (const auto* row = row_of_method(ai_reports(), method)) return row->permission;
  // A SupportingRead has no read_of, so the search projects on its method member. "balances"
  // matches nothing in the six tables and is found here with "money.view".
  const auto supporting = std::ranges::find(kSupportingReads, method, &SupportingRead::method);
  if (supporting != kSupportingReads.end()) return supporting->permission;
  // No value is not the same as an empty grant: "postEntry" ends here, while "aiBookContext" has
  // already returned "".
  return std::nullopt;
}

// Membership is settled first and the grant second, so a method outside the catalogue is turned
// away whatever grants the member holds. The grant is looked up by method on each call, and
// callers do not pass one in that could disagree with the table.
core::Status ai_require_read_permission(const BooksContext& books, std::string_view method) {
  const std::optional<std::string_view> grant = find_ai_read(method);
  // Tests for a missing value, not an empty one. Testing for an empty grant would also refuse
  // "company" and "listAccounts", which need none.
  if (!grant) {
    return std::unexpected(core::out_of_coverage("This read is not in the assistant catalogue."));
  }
  // An empty grant is passed on as well, so ai_require_permission decides for each read in the
  // catalogue, including those that need no grant. The dereference relies on the return above.
  return ai_require_permission(books, *grant);
}

// Looks in the check table alone and ignores the method's prefix: "checkCloseChecklist" is a
// check, while "closeChecklist", a report, is not.
bool is_ai_check_method(std::string_view method) {
  return row_of_method(ai_checks(), method) != nullptr;
}

// Several methods can give one kind: listInvoices and getInvoice both give "invoice", and
// listEntries gives "transaction". The kind comes from the row, so it must not be derived from the
// method's name.
std::optional<std::string_view> ai_entity_kind_of_method(std::string_view method) {
  const AiEntityRow* entity = row_of_method(ai_entities(), method);
  // Report, metric, check and resolver methods end here too, although they are assistant reads. No
  // kind therefore does not mean an unknown method; find_ai_read answers that question.
  if (entity == nullptr) return std::nullopt;
  return entity->kind;
}

// Covers the report table only: "metricMoney" and "explainVariance" give false although they also
// return figures.
bool is_ai_report_method(std::string_view method) {
  return row_of_method(ai_reports(), method) != nullptr;
}

}  // namespace tavoro::db
