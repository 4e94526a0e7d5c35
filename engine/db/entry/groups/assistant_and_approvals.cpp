// Group 1: assistant, approvals, requests, rewards and exports. The first group
// the head offers every request to: its 168 names in their fixed order, with
// the assistant's check, explanation and resolver catalogues compared at their
// places. Methods whose domains have not landed are listed without a body and
// answered "not mine", so they stay "Unknown database request" until then.
#include <array>
#include <nlohmann/json.hpp>

#include "db/entry/command_group.hpp"
#include "db/entry/groups/assistant_read_catalogue_methods.hpp"
#include "db/entry/groups/group_table.hpp"

namespace tavoro::db {
namespace {

// Rewards and exports, then the first assistant reads.
constexpr std::string_view kLeadingMethods[] = {
    "rewardsActivity", "recordExport", "importRewardsBills", "aiCheck", "aiExplain",
};

constexpr std::string_view kResolveMethod[] = {
    "aiResolve",
};

constexpr std::string_view kTrailingMethods[] = {
    // Assistant reads (continued)
    "aiFind",
    "aiMetric",
    "taxWorking",
    "aiGet",
    "aiReport",
    "aiReceivables",
    "metricMoney",
    "metricLedger",
    "metricSales",
    "metricPurchases",
    "metricPayroll",
    "metricAssets",
    "metricStock",
    "metricTax",
    // Assistant writes and bill capture
    "aiExecute",
    "aiChangeApply",
    "aiChangeUndo",
    "aiTurnUndo",
    "aiThreadTaint",
    "aiUnreviewed",
    "aiChangeReviewed",
    "aiBookContext",
    "aiApprovalRule",
    "aiBillCaptureSave",
    "aiApprovalRuleSave",
    "aiBillCapture",
    "aiChangeFile",
    "aiPayrollFile",
    "aiTransferStock",
    "aiUndoStockTransferEvent",
    "aiPlan",
    "aiCategorise",
    "aiUpdateTransaction",
    "aiSplitTransaction",
    "aiCreateContact",
    "aiUpdateContact",
    "aiMode",
    "aiModeSave",
    "aiPolicy",
    "aiPolicySave",
    "aiActivity",
    "aiTeamActivity",
    "aiDailyDigest",
    "aiPrefs",
    "aiPrefsSave",
    "aiAliases",
    "aiAliasesSave",
    "aiEnabled",
    "aiEnabledSave",
    "aiChangeSave",
    "aiChangeGet",
    "aiChangeList",
    "aiChangeReject",
    // Home summaries
    "receivablesSummary",
    "salesSummary",
    "agedReceivables",
    "stockAlerts",
    "approvalInboxRows",
    "payrollNext",
    "auditLog",
    // Modules and dimensions
    "listModules",
    "branchScope",
    "previewModuleChange",
    "setModuleEnabled",
    "listDimensions",
    "saveDimension",
    "importDimensionsCsv",
    "exportDimensionsCsv",
    // Approvals
    "listApprovalPolicies",
    "saveApprovalPolicy",
    "deleteApprovalPolicy",
    "renderApprovalPolicy",
    "approvalNeeded",
    "submitForApproval",
    "decideApproval",
    "approvalInbox",
    "approvalHistory",
    "approvalState",
    "approvalJournal",
    "listApprovalJournals",
    "discardApprovalJournal",
    "updateApprovalJournal",
    // Credit-note and stock-adjustment requests
    "issueCreditNote",
    "etimsRequestCreditNote",
    "creditNoteRequest",
    "listCreditNoteRequests",
    "discardCreditNoteRequest",
    "requestStockMove",
    "stockAdjustmentRequest",
    "listStockAdjustmentRequests",
    "discardStockAdjustmentRequest",
    // Staff requests
    "listRequests",
    "getRequest",
    "saveRequest",
    "submitRequest",
    "cancelRequest",
    "fulfilRequest",
    "undoRequestFulfilment",
    "returnRequestStock",
    "payRequestClaim",
    "undoRequestPayment",
    "requestSettings",
    "saveRequestSettings",
    "requestTodos",
    "setRequestRecovery",
    "setRequestReimbursement",
    "importRequestsCsv",
    "requestsCsv",
    // Checkout and transfers
    "salesCheckout",
    "invoiceFiscal",
    "transferStock",
    "transferMoney",
};

// The checks share one body, the explanations one and the resolvers one; none
// has landed yet.
constexpr std::array kAssistantApprovalsOrder{
    MethodNames{kLeadingMethods},
    MethodNames{kAssistantCheckMethods},
    MethodNames{kAssistantExplanationMethods},
    MethodNames{kResolveMethod},
    MethodNames{kAssistantResolverMethods},
    MethodNames{kTrailingMethods},
};

}  // namespace

std::span<const MethodNames> assistant_and_approvals_method_order() {
  return kAssistantApprovalsOrder;
}

GroupOutcome serve_assistant_and_approvals(BooksContext& books, std::string_view method,
                                           std::span<const core::Json> args) {
  static const MethodIndex index(kAssistantApprovalsOrder);
  return serve_method_table(index, books, method, args);
}

}  // namespace tavoro::db
