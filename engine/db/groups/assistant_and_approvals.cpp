// Group 1: assistant, approvals, requests, rewards and exports. The first group
// the head offers every request to: its 168 names in their fixed order, with
// the assistant's check, explanation and resolver catalogues compared at their
// places. Methods whose domains have not landed are listed without a body and
// answered "not mine", so they stay "Unknown database request" until then.
#include <array>
#include <nlohmann/json.hpp>

#include "db/books/metrics/metric_commands.hpp"
#include "db/books/reports/report_commands.hpp"
#include "db/command_group.hpp"
#include "db/groups/assistant_read_catalogue_methods.hpp"
#include "db/groups/audit_log_command.hpp"
#include "db/groups/group_table.hpp"
#include "db/groups/module_commands.hpp"

namespace tavoro::db {
namespace {

// Rewards and exports, then the first assistant reads.
constexpr GroupMethod kLeadingMethods[] = {
    {"rewardsActivity"}, {"recordExport"}, {"importRewardsBills"}, {"aiCheck"}, {"aiExplain"},
};

constexpr GroupMethod kResolveMethod[] = {
    {"aiResolve"},
};

constexpr GroupMethod kTrailingMethods[] = {
    // Assistant reads (continued)
    {"aiFind"},
    {"aiMetric"},
    {"taxWorking"},
    {"aiGet"},
    {"aiReport"},
    {"aiReceivables"},
    {"metricMoney", metric_command},
    {"metricLedger", metric_command},
    {"metricSales", metric_command},
    {"metricPurchases", metric_command},
    {"metricPayroll", metric_command},
    {"metricAssets", metric_command},
    {"metricStock", metric_command},
    {"metricTax", metric_command},
    // Assistant writes and bill capture
    {"aiExecute"},
    {"aiChangeApply"},
    {"aiChangeUndo"},
    {"aiTurnUndo"},
    {"aiThreadTaint"},
    {"aiUnreviewed"},
    {"aiChangeReviewed"},
    {"aiBookContext"},
    {"aiApprovalRule"},
    {"aiBillCaptureSave"},
    {"aiApprovalRuleSave"},
    {"aiBillCapture"},
    {"aiChangeFile"},
    {"aiPayrollFile"},
    {"aiTransferStock"},
    {"aiUndoStockTransferEvent"},
    {"aiPlan"},
    {"aiCategorise"},
    {"aiUpdateTransaction"},
    {"aiSplitTransaction"},
    {"aiCreateContact"},
    {"aiUpdateContact"},
    {"aiMode"},
    {"aiModeSave"},
    {"aiPolicy"},
    {"aiPolicySave"},
    {"aiActivity"},
    {"aiTeamActivity"},
    {"aiDailyDigest"},
    {"aiPrefs"},
    {"aiPrefsSave"},
    {"aiAliases"},
    {"aiAliasesSave"},
    {"aiEnabled"},
    {"aiEnabledSave"},
    {"aiChangeSave"},
    {"aiChangeGet"},
    {"aiChangeList"},
    {"aiChangeReject"},
    // Home summaries
    {"receivablesSummary", receivables_summary_command},
    {"salesSummary"},
    {"agedReceivables", aged_receivables_command},
    {"stockAlerts"},
    {"approvalInboxRows"},
    {"payrollNext"},
    {"auditLog", audit_log_command},
    // Modules and dimensions
    {"listModules", list_modules_command},
    {"branchScope"},
    {"previewModuleChange", preview_module_change_command},
    {"setModuleEnabled", set_module_enabled_command},
    {"listDimensions"},
    {"saveDimension"},
    {"importDimensionsCsv"},
    {"exportDimensionsCsv"},
    // Approvals
    {"listApprovalPolicies"},
    {"saveApprovalPolicy"},
    {"deleteApprovalPolicy"},
    {"renderApprovalPolicy"},
    {"approvalNeeded"},
    {"submitForApproval"},
    {"decideApproval"},
    {"approvalInbox"},
    {"approvalHistory"},
    {"approvalState"},
    {"approvalJournal"},
    {"listApprovalJournals"},
    {"discardApprovalJournal"},
    {"updateApprovalJournal"},
    // Credit-note and stock-adjustment requests
    {"issueCreditNote"},
    {"etimsRequestCreditNote"},
    {"creditNoteRequest"},
    {"listCreditNoteRequests"},
    {"discardCreditNoteRequest"},
    {"requestStockMove"},
    {"stockAdjustmentRequest"},
    {"listStockAdjustmentRequests"},
    {"discardStockAdjustmentRequest"},
    // Staff requests
    {"listRequests"},
    {"getRequest"},
    {"saveRequest"},
    {"submitRequest"},
    {"cancelRequest"},
    {"fulfilRequest"},
    {"undoRequestFulfilment"},
    {"returnRequestStock"},
    {"payRequestClaim"},
    {"undoRequestPayment"},
    {"requestSettings"},
    {"saveRequestSettings"},
    {"requestTodos"},
    {"setRequestRecovery"},
    {"setRequestReimbursement"},
    {"importRequestsCsv"},
    {"requestsCsv"},
    // Checkout and transfers
    {"salesCheckout"},
    {"invoiceFiscal"},
    {"transferStock"},
    {"transferMoney"},
};

// The checks share one body, the explanations one and the resolvers one; none
// has landed yet.
constexpr std::array kAssistantApprovalsOrder{
    own_rows(kLeadingMethods),
    shared_rows(kAssistantCheckMethods, nullptr),
    shared_rows(kAssistantExplanationMethods, nullptr),
    own_rows(kResolveMethod),
    shared_rows(kAssistantResolverMethods, nullptr),
    own_rows(kTrailingMethods),
};

}  // namespace

std::span<const MethodRun> assistant_and_approvals_method_order() {
  return kAssistantApprovalsOrder;
}

GroupOutcome serve_assistant_and_approvals(BooksContext& books, std::string_view method,
                                           std::span<const core::Json> args) {
  static const MethodIndex index(kAssistantApprovalsOrder);
  return serve_method_table(index, books, method, args);
}

}  // namespace tavoro::db
