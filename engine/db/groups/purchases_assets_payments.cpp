// Group 2: purchases, assets and payments, with company settings, period close,
// money history and search. Its 117 names in the order the group compares them;
// methods whose domains have not landed are listed without a body and answered
// "not mine" until then.
#include <array>
#include <nlohmann/json.hpp>

#include "db/books/company/close_commands.hpp"
#include "db/books/company/company_commands.hpp"
#include "db/books/money/global_search.hpp"
#include "db/books/money/money_history.hpp"
#include "db/books/reports/report_commands.hpp"
#include "db/command_group.hpp"
#include "db/groups/group_table.hpp"

namespace tavoro::db {
namespace {

// The position of a row matters: the group table test pins the number of rows, the first and last
// names, that no name repeats, and that the registry knows each one, so adding or moving a row at
// either end means changing that test too. A row with a name alone keeps the null default body.
// For example, "getBill" is found in the index with a null body and gives an empty outcome, while
// "company" is found with company_command, which then runs.
constexpr GroupMethod kPurchasesAssetsPaymentsMethods[] = {
    {"exportSupplierPaymentDetailsCsv"},
    {"importSupplierPaymentDetailsCsv"},
    {"supplierPaymentDetails"},
    {"saveSupplierPaymentDetails"},
    {"paymentRunDueBills"},
    {"previewPaymentRun"},
    {"createPaymentRun"},
    {"updatePaymentRun"},
    {"getPaymentRun"},
    {"listPaymentRuns"},
    {"submitPaymentRun"},
    {"producePaymentRunFile"},
    {"confirmPaymentRun"},
    {"cancelPaymentRun"},
    {"paymentRunBankLayouts"},
    {"withholdingCodes"},
    {"withholdingSettings"},
    {"saveWithholdingSettings"},
    {"billWithholding"},
    {"setBillWithholding"},
    {"previewBillWithholding"},
    {"withholdingCertificates"},
    {"fileWithholdingCertificate"},
    {"withholdingReport"},
    {"withholdingItaxCsv"},
    {"recordCustomerWithholding"},
    {"vatReturnWorksheet"},
    {"exportPurchaseLines"},
    {"importPurchaseLines"},
    {"createBill"},
    {"getBill"},
    {"listBills"},
    {"updateDraftBill"},
    {"issueBill"},
    {"voidBill"},
    {"replaceBill"},
    {"setSupplierTerms"},
    {"supplierTerms"},
    {"recordBillPayment"},
    {"getSupplierPayment"},
    {"listSupplierPayments"},
    {"applySupplierCredit"},
    {"undoBillPayment"},
    {"agedPayables", aged_payables_command},
    {"billsDue"},
    {"supplierStatement"},
    {"billsExportCsv"},
    {"createPurchaseOrder"},
    {"getPurchaseOrder"},
    {"listPurchaseOrders"},
    {"updatePurchaseOrder"},
    {"approvePurchaseOrder"},
    {"sendPurchaseOrder"},
    {"closePurchaseOrder"},
    {"purchaseOrderPdf"},
    {"receivePurchaseOrder"},
    {"getGoodsReceipt"},
    {"listGoodsReceipts"},
    {"undoGoodsReceipt"},
    {"billFromPurchaseOrder"},
    {"billMatchWarnings"},
    {"purchaseMatchSettings"},
    {"setPurchaseMatchSettings"},
    {"assetHistory"},
    {"assetClasses"},
    {"saveAssetClass"},
    {"seedAssetClasses"},
    {"createAsset"},
    {"assetRegister"},
    {"previewDepreciation"},
    {"runDepreciation"},
    {"depreciationRuns"},
    {"catchUpDepreciation"},
    {"undoDepreciation"},
    {"disposeAsset"},
    {"transferAsset"},
    {"undoAssetEntry"},
    {"assetSchedule"},
    {"assetMovements"},
    {"assetExportCsv"},
    {"assetImportCsv"},
    {"budgets"},
    {"createBudget"},
    {"saveBudget"},
    {"copyBudgetVersion"},
    {"spreadBudget"},
    {"budgetVsActual"},
    {"previewBillBudget"},
    {"previewPurchaseOrderBudget"},
    {"budgetRemaining"},
    {"budgetExportCsv"},
    {"budgetImportCsv"},
    {"company", company_command},
    {"updateCompany", update_company_command},
    {"setLockDate", set_lock_date_command},
    {"lockHistory", lock_history_command},
    {"closeChecklist", close_checklist_command},
    {"markTaxesReviewed", mark_taxes_reviewed_command},
    {"statutoryToRemit"},
    {"getBusinessProfile", get_business_profile_command},
    {"setBusinessProfile", set_business_profile_command},
    {"monthlyTotals", monthly_totals_command},
    {"counts", counts_command},
    {"practiceSummary", practice_summary_command},
    {"moneyHistory", money_history_command},
    {"searchAll", search_all_command},
    {"suggestInvoiceMatches"},
    {"matchStatementLine"},
    {"listRecurring"},
    {"saveRecurring"},
    {"setRecurringPaused"},
    {"deleteRecurring"},
    {"runRecurring"},
    {"statementActivity"},
    {"supplierBalances"},
    {"suggestBillMatches"},
    {"payBillFromLine"},
};

// Class template argument deduction makes this an array of one MethodRun. The run holds a span
// over the table and not a copy, so the table has to keep its static storage.
constexpr std::array kPurchasesAssetsPaymentsOrder{own_rows(kPurchasesAssetsPaymentsMethods)};

}  // namespace

// The returned span views the namespace-scope array, so it stays valid for the whole program and
// callers may keep it.
std::span<const MethodRun> purchases_assets_payments_method_order() {
  return kPurchasesAssetsPaymentsOrder;
}

GroupOutcome serve_purchases_assets_payments(BooksContext& books, std::string_view method,
                                             std::span<const core::Json> args) {
  // Built on the first call and then reused; C++ makes the initialisation of a local static happen
  // once even when threads race to it. The index stores views of the row names, which is sound
  // because they are string literals.
  static const MethodIndex index(kPurchasesAssetsPaymentsOrder);
  // The caller can see three outcomes: an empty optional when the name is not served here, a
  // reply, or the error of the body that ran.
  return serve_method_table(index, books, method, args);
}

}  // namespace tavoro::db
