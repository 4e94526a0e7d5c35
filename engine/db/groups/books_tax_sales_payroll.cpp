// Group 3: books, tax, sales and payroll. Its 109 names in the order the group
// compares them; methods whose domains have not landed are listed without a body
// and answered "not mine" until then.
#include <array>
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/batch.hpp"
#include "db/books/journal/journal_commands.hpp"
#include "db/books/money/money_commands.hpp"
#include "db/books/rules/rule_commands.hpp"
#include "db/command_group.hpp"
#include "db/groups/group_table.hpp"

namespace tavoro::db {
namespace {

// Answers one group of named requests from a fixed table that pairs each name with the function
// that runs it, or with none. A request comes in through serve_books_tax_sales_payroll, is looked
// up in an index built from the table, and goes with its arguments to the function found there.
// The same table is also handed out as the group's method order, so listing and serving can't
// drift apart. The function here drops the method name, which batch_command does not take, so that
// it fits the shape the table expects.
core::Result<core::Json> batch_body(BooksContext& books, std::string_view,
                                    std::span<const core::Json> args) {
  return batch_command(books, args);
}

// A row with only a name leaves its function null: listContacts has none, while listEntries runs
// list_entries_command. To bring a method in, put its function beside the name already listed and
// leave the row where it is, since the position is part of the group's order. Each function must
// accept the same three parameters as batch_body.
constexpr GroupMethod kBooksTaxSalesPayrollMethods[] = {
    {"etimsStationStatus"},
    {"etimsStationLink"},
    {"etimsStationUnlink"},
    {"etimsStationConfigure"},
    {"etimsStationHeartbeat"},
    {"etimsStationClaim"},
    {"etimsStationReserve"},
    {"etimsDocs"},
    {"etimsEnqueue"},
    {"etimsUpdateDoc"},
    {"etimsCompleteDoc"},
    {"etimsPostCreditNote"},
    {"etimsDiscardDoc"},
    {"etimsItems"},
    {"etimsSaveItems"},
    {"etimsPurchases"},
    {"etimsSavePurchases"},
    {"etimsSetMatches"},
    {"etimsDecidePurchase"},
    {"etimsPurchaseLines"},
    {"etimsAcceptPurchase"},
    {"etimsPurchaseSent"},
    {"entryVat"},
    {"salesWithoutVat"},
    {"etimsSetItemCode"},
    {"batch", batch_body},
    {"listEntries", list_entries_command},
    {"reverseEntry", reverse_entry_command},
    {"verifyChain", verify_chain_command},
    {"recordMoney", record_money_command},
    {"recategorize", recategorize_command},
    {"suggestAccount", suggest_account_command},
    {"postStatementLines"},
    {"getReconSettings"},
    {"defaultReconSettings"},
    {"listStatements"},
    {"setStatementBalances"},
    {"setReconSettings"},
    {"saveReconciliation"},
    {"getReconciliation"},
    {"listReconciliations"},
    {"clearReconItem"},
    {"clearReconItems"},
    {"bookReconDifference"},
    {"returnReconciliation"},
    {"reconciliationSummaries"},
    {"statementBalanceAt"},
    {"signReconciliation"},
    {"unreconcilePreview"},
    {"unreconcile"},
    {"createMatchGroup"},
    {"unmatchStatementLine"},
    {"unmatchBookLine"},
    {"reconEvents"},
    {"verifyReconChain"},
    {"acknowledgeReconEvidence"},
    {"dismissedSuggestions"},
    {"dismissSuggestion"},
    {"postTransfer"},
    {"suggestTransfers"},
    {"suggestEntryMatches"},
    {"linkStatementLine"},
    {"addRule", add_rule_command},
    {"deleteRule", delete_rule_command},
    {"restoreRules", restore_rules_command},
    {"learnRule", learn_rule_command},
    {"applyRules", apply_rules_command},
    {"listContacts"},
    {"upsertContact"},
    {"contactBalances"},
    {"listInvoices"},
    {"getInvoice"},
    {"createInvoice"},
    {"updateDraftInvoice"},
    {"issueInvoice"},
    {"recordInvoicePayment"},
    {"listInvoicePayments"},
    {"undoInvoicePayment"},
    {"voidInvoice"},
    {"listQuotes"},
    {"getQuote"},
    {"createQuote"},
    {"updateQuote"},
    {"setQuoteStatus"},
    {"deleteQuote"},
    {"convertQuote"},
    {"stockSalePreview"},
    {"stockExportCsv"},
    {"employees"},
    {"payrollPayItems"},
    {"savePayrollPayItem"},
    {"payrollSettings"},
    {"savePayrollSettings"},
    {"payrollRuns"},
    {"payrollPeriodTotals"},
    {"payrollRun"},
    {"createPayrollRun"},
    {"updatePayrollDate"},
    {"previewPayrollLine"},
    {"updatePayrollLine"},
    {"approvePayrollRun"},
    {"recordPayrollPayment"},
    {"payrollBalances"},
    {"payrollPayments"},
    {"undoPayrollPayment"},
    {"reversePayrollRun"},
    {"payrollPayslip"},
    {"exportEmployeesCsv"},
    {"exportPayrollCsv"},
};

// A single run is enough, because each row carries its own function and no block of names shares
// one.
constexpr std::array kBooksTaxSalesPayrollOrder{own_rows(kBooksTaxSalesPayrollMethods)};

}  // namespace

// The span points at a constant with static lifetime, so callers may keep it.
std::span<const MethodRun> books_tax_sales_payroll_method_order() {
  return kBooksTaxSalesPayrollOrder;
}

// The index is built on the first call and reused by later ones; the language makes that first
// build happen once even when threads arrive together. As it is never rebuilt, the table has to
// stay constant.
GroupOutcome serve_books_tax_sales_payroll(BooksContext& books, std::string_view method,
                                           std::span<const core::Json> args) {
  static const MethodIndex index(kBooksTaxSalesPayrollOrder);
  return serve_method_table(index, books, method, args);
}

}  // namespace tavoro::db
