// Group 3: books, tax, sales and payroll. Its 113 names in the order the group
// compares them; a name no domain binds yet is answered "not mine" until its domain lands.
#include <array>
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/entry/command_group.hpp"
#include "db/entry/groups/group_table.hpp"

namespace tavoro::db {
namespace {

// Matching is byte for byte, so a changed letter case or a trailing space makes a name unknown to
// this group. A listed name with no bound body can stay: it holds its place and is served once a
// domain binds it, with no edit here. The group table test pins the count of 113, the first and
// last names, that none repeats and that the registry knows each one, so adding or removing a name
// means updating that count too.
constexpr std::string_view kBooksTaxSalesPayrollMethods[] = {
    "etimsStationStatus",
    "etimsStationLink",
    "etimsStationUnlink",
    "etimsStationConfigure",
    "etimsStationHeartbeat",
    "etimsStationClaim",
    "etimsStationReserve",
    "etimsDocs",
    "etimsEnqueue",
    "etimsUpdateDoc",
    "etimsCompleteDoc",
    "etimsPostCreditNote",
    "etimsDiscardDoc",
    "etimsTakeOverDoc",
    "etimsItems",
    "etimsSaveItems",
    "etimsPurchases",
    "etimsSavePurchases",
    "etimsSetMatches",
    "etimsDecidePurchase",
    "etimsPurchaseLines",
    "etimsAcceptPurchase",
    "etimsPurchaseSent",
    "etimsTakeOverPurchase",
    "entryVat",
    "salesWithoutVat",
    "etimsSetItemCode",
    "batch",
    "listEntries",
    "reverseEntry",
    "verifyChain",
    "recordMoney",
    "recategorize",
    "suggestAccount",
    "postStatementLines",
    "getReconSettings",
    "defaultReconSettings",
    "listStatements",
    "setStatementBalances",
    "setReconSettings",
    "saveReconciliation",
    "getReconciliation",
    "listReconciliations",
    "clearReconItem",
    "clearReconItems",
    "bookReconDifference",
    "returnReconciliation",
    "reconciliationSummaries",
    "statementBalanceAt",
    "signReconciliation",
    "unreconcilePreview",
    "unreconcile",
    "createMatchGroup",
    "unmatchStatementLine",
    "unmatchBookLine",
    "reconEvents",
    "verifyReconChain",
    "acknowledgeReconEvidence",
    "dismissedSuggestions",
    "dismissSuggestion",
    "postTransfer",
    "suggestTransfers",
    "suggestEntryMatches",
    "linkStatementLine",
    "addRule",
    "deleteRule",
    "restoreRules",
    "learnRule",
    "applyRules",
    "listContacts",
    "upsertContact",
    "contactBalances",
    "listInvoices",
    "getInvoice",
    "createInvoice",
    "updateDraftInvoice",
    "issueInvoice",
    "recordInvoicePayment",
    "listInvoicePayments",
    "undoInvoicePayment",
    "voidInvoice",
    "listQuotes",
    "getQuote",
    "createQuote",
    "updateQuote",
    "setQuoteStatus",
    "deleteQuote",
    "convertQuote",
    "stockSalePreview",
    "stockExportCsv",
    "employees",
    "payrollPayItems",
    "savePayrollPayItem",
    "payrollSettings",
    "savePayrollSettings",
    "payrollRuns",
    "payrollPeriodTotals",
    "payrollRun",
    "createPayrollRun",
    "updatePayrollDate",
    "previewPayrollLine",
    "updatePayrollLine",
    "approvePayrollRun",
    "recordPayrollPayment",
    "payrollBalances",
    "payrollPayments",
    "undoPayrollPayment",
    "reversePayrollRun",
    "payrollPayslip",
    "exportEmployeesCsv",
    "exportPayrollCsv",
    "payrollRunPayslips",
    "inputVatLeftOut",
};

// The whole order is one stretch, as no catalogue is compared in between. The array holds a view,
// not copies, of the names above.
constexpr std::array kBooksTaxSalesPayrollOrder{MethodNames{kBooksTaxSalesPayrollMethods}};

}  // namespace

// The returned span points into an array with static storage, so callers may keep it; a local
// array would leave it dangling.
std::span<const MethodNames> books_tax_sales_payroll_method_order() {
  return kBooksTaxSalesPayrollOrder;
}

GroupOutcome serve_books_tax_sales_payroll(BooksContext& books, std::string_view method,
                                           std::span<const core::Json> args) {
  // Built on the first call and kept for later ones, so bodies are looked up once for each name.
  // The index keys are views of the literals above, which live as long as the program.
  static const MethodIndex index(kBooksTaxSalesPayrollOrder);
  // Three results are possible: the body's reply, the body's error, or an empty optional when the
  // name is unlisted or has no body.
  return serve_method_table(index, books, method, args);
}

}  // namespace tavoro::db
