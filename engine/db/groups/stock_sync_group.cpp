// Group 4: stock, sync, group and import, with the meta methods. Its 88 names in
// the order the group compares them; methods whose domains have not landed are
// listed without a body and answered "not mine" until then.
#include <array>
#include <nlohmann/json.hpp>

#include "db/books/attachments/attachment_commands.hpp"
#include "db/books/chart/account_commands.hpp"
#include "db/books/journal/journal_commands.hpp"
#include "db/books/reports/report_commands.hpp"
#include "db/books/rules/rule_commands.hpp"
#include "db/books/setup/company_setup.hpp"
#include "db/command_group.hpp"
#include "db/groups/group_table.hpp"
#include "db/groups/meta_commands.hpp"

namespace tavoro::db {
namespace {

constexpr GroupMethod kStockSyncMethods[] = {
    // Group consolidation
    {"groupSetup"},
    {"saveGroupSetup"},
    {"saveGroupRates"},
    {"consolidateGroup"},
    {"lockGroupPeriod"},
    {"unlockGroupPeriod"},
    // Payroll files, pay-run edits and salary advances
    {"payrollP9"},
    {"payrollStatutoryFile"},
    {"payrollBankFile"},
    {"payrollMpesaFile"},
    {"updatePayrollLines"},
    {"addPayrollEmployees"},
    {"removePayrollLine"},
    {"discardPayrollRun"},
    {"submitPayrollRun"},
    {"settlePayroll"},
    {"payrollDue"},
    {"recordSalaryAdvance"},
    {"undoSalaryAdvance"},
    {"salaryAdvanceBalances"},
    // Stock locations, transfers and items
    {"stockLocations"},
    {"stockByLocation"},
    {"stockLocationsCsv"},
    {"stockQuantityAtLocation"},
    {"saveStockTransfer"},
    {"getStockTransfer"},
    {"stockTransfers"},
    {"sendStockTransfer"},
    {"receiveStockTransfer"},
    {"reverseStockTransferEvent"},
    {"reverseStockTransfer"},
    {"cancelStockTransfer"},
    {"recordLocationDocument"},
    {"getLocationDocument"},
    {"stockItems"},
    {"saveStockItem"},
    {"stockMoves"},
    {"recordStockMove"},
    {"stockSetEtims"},
    {"stockTracked"},
    {"stockQuantityAt"},
    {"importStockItems"},
    // Credit notes
    {"listCreditNotes"},
    {"createCreditNote"},
    {"applyCustomerCredit"},
    {"refundCustomerCredit"},
    // Purchase evidence and attachments
    {"setPurchaseEvidence"},
    {"patchPurchaseEvidence"},
    {"listPurchaseEvidence"},
    {"addAttachment", add_attachment_command},
    {"getAttachment", get_attachment_command},
    {"listAttachments", list_attachments_command},
    {"linkAttachment", link_attachment_command},
    {"deleteAttachment", delete_attachment_command},
    // Sync, company set-up, accounts, journal, ledger reports and bank statements
    {"syncTurnOn"},
    {"syncTurnOff"},
    {"syncKey"},
    {"setupCompany", setup_company_command},
    {"listAccounts", list_accounts_command},
    {"createAccount", create_account_command},
    {"postEntry", post_entry_command},
    {"balances", balances_command},
    {"accountActivity", account_activity_command},
    {"profitAndLoss", ledger_statement_command},
    {"trialBalance", ledger_statement_command},
    {"balanceSheet", ledger_statement_command},
    {"importStatement"},
    {"listStatementLines"},
    {"ignoreStatementLines"},
    {"restoreStatementLines"},
    {"listRules", list_rules_command},
    {"syncInfo"},
    {"syncRead"},
    {"syncApply"},
    {"wfDrain"},
    {"syncRule"},
    {"syncClaimPlan"},
    {"syncConflicts"},
    {"syncConflictDismiss"},
    {"syncAck"},
    {"syncRejects"},
    // Switching
    {"switchStatus"},
    {"importSwitch"},
    {"switchDocument"},
    {"switchReconciliation"},
    {"switchReconciliationPdf"},
    // Meta settings
    {"getMeta", get_meta_command},
    {"setMeta", set_meta_command},
};

constexpr std::array kStockSyncOrder{own_rows(kStockSyncMethods)};

}  // namespace

std::span<const MethodRun> stock_sync_group_method_order() {
  return kStockSyncOrder;
}

GroupOutcome stock_sync_group_commands(BooksContext& books, std::string_view method,
                                       std::span<const core::Json> args) {
  static const MethodIndex index(kStockSyncOrder);
  return serve_method_table(index, books, method, args);
}

}  // namespace tavoro::db
