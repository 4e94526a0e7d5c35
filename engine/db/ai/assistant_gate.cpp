// The assistant's fixed method lists and its grant checks.
#include "db/ai/assistant_gate.hpp"

#include <algorithm>
#include <array>

#include "core/registry.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

// Each grant list is a named array because the table rows refer to it through spans, which own
// nothing; the arrays must live as long as the table.
constexpr std::string_view kAssetsEdit[] = {"assets.edit"};
constexpr std::string_view kBudgetsEdit[] = {"budgets.edit"};
constexpr std::string_view kMoneyEdit[] = {"money.edit"};
constexpr std::string_view kPayrollView[] = {"payroll.view"};
constexpr std::string_view kTaxView[] = {"tax.view"};
constexpr std::string_view kStockEdit[] = {"stock.edit"};
constexpr std::string_view kSalesEdit[] = {"sales.edit"};
// Both grants are required, not either one: ai_check_method goes through the whole list and stops
// at the first that is missing.
constexpr std::string_view kSalesAndMoneyEdit[] = {"sales.edit", "money.edit"};
constexpr std::string_view kPeopleEdit[] = {"people.edit"};
constexpr std::string_view kPurchasesEdit[] = {"purchases.edit"};
constexpr std::string_view kRequestsCreate[] = {"requests.create"};
constexpr std::string_view kNeedsApprovalsManage[] = {"approvals.manage"};
constexpr std::string_view kSettingsEdit[] = {"settings.edit"};

// A method without a row here is refused as outside the catalogue, so a new assistant method needs
// a row before it can be called. A row does not open a method that is also excluded, because
// exclusion is tested first.
constexpr AiMethodGrants kMethodTable[] = {
    {"createAsset", kAssetsEdit},
    {"runDepreciation", kAssetsEdit},
    {"undoDepreciation", kAssetsEdit},
    {"disposeAsset", kAssetsEdit},
    {"transferAsset", kAssetsEdit},
    {"undoAssetEntry", kAssetsEdit},
    {"createBudget", kBudgetsEdit},
    {"saveBudget", kBudgetsEdit},
    {"createPaymentRun", kMoneyEdit},
    {"submitPaymentRun", kMoneyEdit},
    {"producePaymentRunFile", kMoneyEdit},
    {"confirmPaymentRun", kMoneyEdit},
    {"cancelPaymentRun", kMoneyEdit},
    {"discardApprovalJournal", kMoneyEdit},
    {"recordMoney", kMoneyEdit},
    {"recategorize", kMoneyEdit},
    {"postEntry", kMoneyEdit},
    {"reverseEntry", kMoneyEdit},
    {"postStatementLines", kMoneyEdit},
    {"postTransfer", kMoneyEdit},
    {"linkStatementLine", kMoneyEdit},
    {"addRule", kMoneyEdit},
    {"deleteRule", kMoneyEdit},
    {"applyRules", kMoneyEdit},
    {"recordBillPayment", kMoneyEdit},
    {"undoBillPayment", kMoneyEdit},
    {"aiPayrollFile", kPayrollView},
    {"payrollStatutoryFile", kPayrollView},
    {"payrollBankFile", kPayrollView},
    {"payrollMpesaFile", kPayrollView},
    {"withholdingItaxCsv", kTaxView},
    {"aiTransferStock", kStockEdit},
    {"saveStockTransfer", kStockEdit},
    {"sendStockTransfer", kStockEdit},
    {"receiveStockTransfer", kStockEdit},
    {"reverseStockTransferEvent", kStockEdit},
    {"reverseStockTransfer", kStockEdit},
    {"cancelStockTransfer", kStockEdit},
    {"aiUndoStockTransferEvent", kStockEdit},
    {"recordStockMove", kStockEdit},
    {"createInvoice", kSalesEdit},
    {"updateDraftInvoice", kSalesEdit},
    {"issueInvoice", kSalesEdit},
    {"voidInvoice", kSalesEdit},
    {"createQuote", kSalesEdit},
    {"updateQuote", kSalesEdit},
    {"deleteQuote", kSalesEdit},
    {"convertQuote", kSalesEdit},
    {"setQuoteStatus", kSalesEdit},
    {"saveRecurring", kSalesEdit},
    {"deleteRecurring", kSalesEdit},
    {"recordInvoicePayment", kSalesAndMoneyEdit},
    {"undoInvoicePayment", kSalesAndMoneyEdit},
    {"matchStatementLine", kSalesAndMoneyEdit},
    {"upsertContact", kPeopleEdit},
    {"createBill", kPurchasesEdit},
    {"updateDraftBill", kPurchasesEdit},
    {"issueBill", kPurchasesEdit},
    {"voidBill", kPurchasesEdit},
    {"createPurchaseOrder", kPurchasesEdit},
    {"approvePurchaseOrder", kPurchasesEdit},
    {"sendPurchaseOrder", kPurchasesEdit},
    {"closePurchaseOrder", kPurchasesEdit},
    {"receivePurchaseOrder", kPurchasesEdit},
    {"undoGoodsReceipt", kPurchasesEdit},
    {"billFromPurchaseOrder", kPurchasesEdit},
    {"saveRequest", kRequestsCreate},
    {"cancelRequest", kRequestsCreate},
    {"saveApprovalPolicy", kNeedsApprovalsManage},
    {"deleteApprovalPolicy", kNeedsApprovalsManage},
    {"saveDimension", kSettingsEdit},
};
// The count has to change together with the rows, so that adding or losing one by accident stops
// the build.
static_assert(std::size(kMethodTable) == 71);

// Only a person may call these: exports, imports, settings, roles and members,
// approvals and extensions. Some are served by the host rather than the
// registry, so the list is by name and does not lean on the registry's rows.
constexpr std::string_view kExcludedMethods[] = {
    "aiChangeFile",
    "exportDatabase",
    "importDatabase",
    "exportEmployeesCsv",
    "exportPayrollCsv",
    "stockExportCsv",
    "restoreRules",
    "approvePayroll",
    "approvePayrollRun",
    "decideApproval",
    "decide_approval",
    "saveEmployee",
    "setBusinessProfile",
    "setMeta",
    "setModules",
    "setModuleEnabled",
    "aiEnabledSave",
    "aiPolicySave",
    "aiPrefsSave",
    "aiModeSave",
    "aiChangeReviewed",
    "deleteBook",
    "saveRole",
    "inviteMember",
    "removeMember",
    "grantSupportAccess",
    "supplierPaymentDetails",
    "saveSupplierPaymentDetails",
    "exportSupplierPaymentDetailsCsv",
    "exportDimensionsCsv",
    "requestsCsv",
    "billsExportCsv",
    "exportPurchaseLines",
    "assetExportCsv",
    "assetImportCsv",
    "budgetExportCsv",
    "budgetImportCsv",
    "stockLocationsCsv",
    "extInstall",
    "extUpgrade",
    "extSetEnabled",
    "extBind",
    "extUninstall",
};
static_assert(std::size(kExcludedMethods) == 43);

}  // namespace

// The span views a constant table with static storage, so callers may keep it.
std::span<const AiMethodGrants> ai_method_table() {
  return kMethodTable;
}

bool is_ai_excluded_method(std::string_view method) {
  // The two prefixes exclude whole families of names, listed or not. They are case-sensitive and
  // match only at the start: "assetImportCsv" does not begin with "import" and is excluded by its
  // own entry in the list.
  return method.starts_with("import") || method.starts_with("sync") ||
         std::ranges::find(kExcludedMethods, method) != std::end(kExcludedMethods);
}

// An empty optional means the method is not in the table, which ai_check_method treats as a
// refusal. It must not be confused with an empty grant list, which would ask for nothing. Names
// match exactly.
std::optional<std::span<const std::string_view>> ai_method_permissions(std::string_view method) {
  for (const AiMethodGrants& row : kMethodTable) {
    if (row.method == method) return row.grants;
  }
  return std::nullopt;
}

core::Status ai_require_permission(const BooksContext& books, std::string_view grant) {
  // A session without an actor passes every grant check, as does an empty grant. The limits on
  // what the assistant may call therefore rest on the method lists in that case.
  if (grant.empty() || !books.session_actor) return {};
  const auto& grants = books.session_actor->permissions;
  // Grants are compared as whole strings, so holding "money.view" does not satisfy "money.edit".
  if (std::ranges::find(grants, grant) != grants.end()) return {};
  // The refusal has the same text whichever grant is missing.
  return std::unexpected(core::no_permission(kAiRoleCannot));
}

core::Status ai_check_method(const BooksContext& books, std::string_view method) {
  // Exclusion comes before the table lookup so that a method reserved for people gets its own
  // error. "setMeta" is answered as not available to the assistant, while an unknown name is
  // answered as out of coverage.
  if (is_ai_excluded_method(method)) {
    return std::unexpected(core::ai_ceiling(kAiNotAvailable));
  }
  const auto grants = ai_method_permissions(method);
  if (!grants) {
    return std::unexpected(core::out_of_coverage("This action is not in the assistant catalogue."));
  }
  // With only "sales.edit", "recordInvoicePayment" passes the first grant and is refused at
  // "money.edit".
  for (std::string_view grant : *grants) TAVORO_TRY(ai_require_permission(books, grant));
  return {};
}

core::Result<bool> ai_enabled(BooksContext& books) {
  const std::optional<std::string> stored = TAVORO_TRY(get_meta_value(books, "ai.enabled"));
  // The assistant is on unless the stored text is exactly "false": no stored value, "0" and
  // "False" all leave it on. A failed read is returned as an error and is not taken as either
  // answer.
  return !(stored && *stored == "false");
}

}  // namespace tavoro::db
