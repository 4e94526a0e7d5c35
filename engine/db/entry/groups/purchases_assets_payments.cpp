// Group 2: purchases, assets and payments, with company settings, period close,
// money history and search. Its 118 names in the order the group compares them;
// methods whose domains have not landed are listed without a body and answered
// "not mine" until then.
#include <array>
#include <nlohmann/json.hpp>

#include "db/entry/command_group.hpp"
#include "db/entry/groups/group_table.hpp"

namespace tavoro::db {
namespace {

// A call is matched on the whole name, case included, so an entry has to be spelled exactly as
// callers send it. Some names differ by one word, such as previewBillWithholding and
// previewDraftBillWithholding, and are separate methods. The array has static storage, so views of
// it stay valid for the whole run.
constexpr std::string_view kPurchasesAssetsPaymentsMethods[] = {
    "exportSupplierPaymentDetailsCsv",
    "importSupplierPaymentDetailsCsv",
    "supplierPaymentDetails",
    "saveSupplierPaymentDetails",
    "paymentRunDueBills",
    "previewPaymentRun",
    "createPaymentRun",
    "updatePaymentRun",
    "getPaymentRun",
    "listPaymentRuns",
    "submitPaymentRun",
    "producePaymentRunFile",
    "confirmPaymentRun",
    "cancelPaymentRun",
    "paymentRunBankLayouts",
    "withholdingCodes",
    "withholdingSettings",
    "saveWithholdingSettings",
    "billWithholding",
    "setBillWithholding",
    "previewBillWithholding",
    "withholdingCertificates",
    "fileWithholdingCertificate",
    "withholdingReport",
    "withholdingItaxCsv",
    "recordCustomerWithholding",
    "vatReturnWorksheet",
    "exportPurchaseLines",
    "importPurchaseLines",
    "createBill",
    "getBill",
    "listBills",
    "updateDraftBill",
    "issueBill",
    "voidBill",
    "replaceBill",
    "setSupplierTerms",
    "supplierTerms",
    "recordBillPayment",
    "getSupplierPayment",
    "listSupplierPayments",
    "applySupplierCredit",
    "undoBillPayment",
    "agedPayables",
    "billsDue",
    "supplierStatement",
    "billsExportCsv",
    "createPurchaseOrder",
    "getPurchaseOrder",
    "listPurchaseOrders",
    "updatePurchaseOrder",
    "approvePurchaseOrder",
    "sendPurchaseOrder",
    "closePurchaseOrder",
    "purchaseOrderPdf",
    "receivePurchaseOrder",
    "getGoodsReceipt",
    "listGoodsReceipts",
    "undoGoodsReceipt",
    "billFromPurchaseOrder",
    "billMatchWarnings",
    "purchaseMatchSettings",
    "setPurchaseMatchSettings",
    "assetHistory",
    "assetClasses",
    "saveAssetClass",
    "seedAssetClasses",
    "createAsset",
    "assetRegister",
    "previewDepreciation",
    "runDepreciation",
    "depreciationRuns",
    "catchUpDepreciation",
    "undoDepreciation",
    "disposeAsset",
    "transferAsset",
    "undoAssetEntry",
    "assetSchedule",
    "assetMovements",
    "assetExportCsv",
    "assetImportCsv",
    "budgets",
    "createBudget",
    "saveBudget",
    "copyBudgetVersion",
    "spreadBudget",
    "budgetVsActual",
    "previewBillBudget",
    "previewPurchaseOrderBudget",
    "budgetRemaining",
    "budgetExportCsv",
    "budgetImportCsv",
    "company",
    "updateCompany",
    "setLockDate",
    "lockHistory",
    "closeChecklist",
    "markTaxesReviewed",
    "statutoryToRemit",
    "getBusinessProfile",
    "setBusinessProfile",
    "monthlyTotals",
    "counts",
    "practiceSummary",
    "moneyHistory",
    "searchAll",
    "suggestInvoiceMatches",
    "matchStatementLine",
    "listRecurring",
    "saveRecurring",
    "setRecurringPaused",
    "deleteRecurring",
    "runRecurring",
    "statementActivity",
    "supplierBalances",
    "suggestBillMatches",
    "payBillFromLine",
    "previewDraftBillWithholding",
};

// The outer array holds one element, the whole name list. The order function and the index both
// read it, so a name added above reaches both without a second edit.
constexpr std::array kPurchasesAssetsPaymentsOrder{MethodNames{kPurchasesAssetsPaymentsMethods}};

}  // namespace

// Hands out a view, not a copy. The table behind it is a namespace constant, so a caller may keep
// the span.
std::span<const MethodNames> purchases_assets_payments_method_order() {
  return kPurchasesAssetsPaymentsOrder;
}

// Answers in three ways: an error when the method refuses, an empty success when the name is not
// this group's, or a success holding the reply. A caller has to test both layers before it reads
// the JSON.
GroupOutcome serve_purchases_assets_payments(BooksContext& books, std::string_view method,
                                             std::span<const core::Json> args) {
  // Built on the first call and reused by later ones. The language makes this initialisation
  // happen once even when several threads arrive together, and the index is const afterwards.
  static const MethodIndex index(kPurchasesAssetsPaymentsOrder);
  return serve_method_table(index, books, method, args);
}

}  // namespace tavoro::db
