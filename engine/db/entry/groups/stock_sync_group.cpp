// Group 4: stock, sync, group and import, with the meta methods. Its 88 names in
// the order the group compares them; methods whose domains have not landed are
// listed without a body and answered "not mine" until then.
#include <array>
#include <nlohmann/json.hpp>

#include "db/entry/command_group.hpp"
#include "db/entry/groups/group_table.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kStockSyncGroupMethods[] = {
    // Group consolidation
    "groupSetup",
    "saveGroupSetup",
    "saveGroupRates",
    "consolidateGroup",
    "lockGroupPeriod",
    "unlockGroupPeriod",
    // Payroll files, pay-run edits and salary advances
    {"payrollP9"},
    "payrollStatutoryFile",
    "payrollBankFile",
    "payrollMpesaFile",
    "updatePayrollLines",
    "addPayrollEmployees",
    "removePayrollLine",
    "discardPayrollRun",
    "submitPayrollRun",
    "settlePayroll",
    "payrollDue",
    "recordSalaryAdvance",
    "undoSalaryAdvance",
    "salaryAdvanceBalances",
    // Stock locations, transfers and items
    "stockLocations",
    "stockByLocation",
    "stockLocationsCsv",
    "stockQuantityAtLocation",
    "saveStockTransfer",
    "getStockTransfer",
    "stockTransfers",
    "sendStockTransfer",
    "receiveStockTransfer",
    "reverseStockTransferEvent",
    "reverseStockTransfer",
    "cancelStockTransfer",
    "recordLocationDocument",
    "getLocationDocument",
    "stockItems",
    "saveStockItem",
    "stockMoves",
    "recordStockMove",
    "stockSetEtims",
    "stockTracked",
    "stockQuantityAt",
    "importStockItems",
    // Credit notes
    "listCreditNotes",
    "createCreditNote",
    "applyCustomerCredit",
    "refundCustomerCredit",
    // Purchase evidence and attachments
    "setPurchaseEvidence",
    "patchPurchaseEvidence",
    "listPurchaseEvidence",
    "addAttachment",
    "getAttachment",
    "listAttachments",
    "linkAttachment",
    "deleteAttachment",
    // Sync, company set-up, accounts, journal, ledger reports and bank statements
    "syncTurnOn",
    "syncTurnOff",
    "syncKey",
    "setupCompany",
    "listAccounts",
    "createAccount",
    "postEntry",
    "balances",
    "accountActivity",
    "profitAndLoss",
    "trialBalance",
    "balanceSheet",
    "importStatement",
    "listStatementLines",
    "ignoreStatementLines",
    "restoreStatementLines",
    "listRules",
    "syncInfo",
    "syncRead",
    "syncApply",
    "wfDrain",
    "syncRule",
    "syncClaimPlan",
    "syncConflicts",
    "syncConflictDismiss",
    "syncAck",
    "syncRejects",
    // Switching
    "switchStatus",
    "importSwitch",
    "switchDocument",
    "switchReconciliation",
    "switchReconciliationPdf",
    // Meta settings
    "getMeta",
    "setMeta",
};

constexpr std::array kStockSyncGroupOrder{MethodNames{kStockSyncGroupMethods}};

}  // namespace

std::span<const MethodNames> stock_sync_group_method_order() {
  return kStockSyncGroupOrder;
}

GroupOutcome stock_sync_group_commands(BooksContext& books, std::string_view method,
                                       std::span<const core::Json> args) {
  static const MethodIndex index(kStockSyncGroupOrder);
  return serve_method_table(index, books, method, args);
}

}  // namespace tavoro::db
