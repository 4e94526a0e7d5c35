/*
 * Ties each change operation to the engine method behind it, its module, the grants it lists, the
 * methods its plan may use and its action class, all in one constant table. A lookup by name first
 * asks the changes library for the operation's position and then uses that position as the row
 * index, so the rows must stand in the same order as that library's list. A second, small table
 * leads from certain engine method names back to operation names, which can then be looked up in
 * the first. Everything is constexpr with static storage, so the views and pointers handed out
 * stay valid for the life of the program and need no locking.
 */
#include "db/ai/plan/change_op_catalogue.hpp"

#include <array>

#include "changes/change_operation.hpp"
#include "changes/preview_record.hpp"

namespace tavoro::db {
namespace {

// The grants of the rows.
constexpr std::array<std::string_view, 1> kAssetsEditGrants{"assets.edit"};
// Like the other arrays here, this stands at namespace scope so that rows can refer to it for as
// long as the program runs. Rows sharing a grant share the array, so editing one changes every row
// that names it.
constexpr std::array<std::string_view, 1> kBudgetsEditGrants{"budgets.edit"};
// Reaches well beyond payment runs: journals, transactions, categorising and rules use it too.
// bill.pay also takes this grant, while the other bill operations take purchases.edit.
constexpr std::array<std::string_view, 1> kMoneyEditGrants{"money.edit"};
// Preparing a payroll file is listed under a view grant, not an edit one, and the withholding
// return below follows the same pattern.
constexpr std::array<std::string_view, 1> kPayrollViewGrants{"payroll.view"};
constexpr std::array<std::string_view, 1> kTaxViewGrants{"tax.view"};
constexpr std::array<std::string_view, 1> kStockEditGrants{"stock.edit"};
constexpr std::array<std::string_view, 1> kPurchasesEditGrants{"purchases.edit"};
// Covers cancelling a request as well as creating one.
constexpr std::array<std::string_view, 1> kRequestsCreateGrants{"requests.create"};
constexpr std::array<std::string_view, 1> kApprovalsManageGrants{"approvals.manage"};
constexpr std::array<std::string_view, 1> kSettingsEditGrants{"settings.edit"};
// Besides invoices, this is the grant for quotes and for recurring.create, which schedules
// invoices.
constexpr std::array<std::string_view, 1> kSalesEditGrants{"sales.edit"};
// Used by invoice.record_payment, which touches both an invoice and money. It is the only grant
// list here with two names.
constexpr std::array<std::string_view, 2> kSalesEditMoneyEditGrants{"sales.edit", "money.edit"};
constexpr std::array<std::string_view, 1> kPeopleEditGrants{"people.edit"};

// The engine methods each operation's plan is built from.
constexpr std::array<std::string_view, 1> kCreateAssetSteps{"createAsset"};
constexpr std::array<std::string_view, 1> kRunDepreciationSteps{"runDepreciation"};
constexpr std::array<std::string_view, 1> kDisposeAssetSteps{"disposeAsset"};
constexpr std::array<std::string_view, 1> kTransferAssetSteps{"transferAsset"};
// A step list names the methods an operation can draw on, not a fixed sequence. A new budget is
// planned as createBudget followed by saveBudget, which takes the new id from the first result;
// saving over an existing budget needs saveBudget alone.
constexpr std::array<std::string_view, 2> kBudgetSaveSteps{"createBudget", "saveBudget"};
constexpr std::array<std::string_view, 1> kCreatePaymentRunSteps{"createPaymentRun"};
constexpr std::array<std::string_view, 1> kSubmitPaymentRunSteps{"submitPaymentRun"};
constexpr std::array<std::string_view, 1> kProducePaymentRunFileSteps{"producePaymentRunFile"};
constexpr std::array<std::string_view, 1> kConfirmPaymentRunSteps{"confirmPaymentRun"};
// The row's own method comes first, followed by the methods for particular kinds of payroll file.
constexpr std::array<std::string_view, 4> kPayrollFileSteps{"aiPayrollFile", "payrollStatutoryFile",
                                                            "payrollBankFile", "payrollMpesaFile"};
constexpr std::array<std::string_view, 1> kWithholdingItaxCsvSteps{"withholdingItaxCsv"};
// A planned transfer has aiTransferStock as its single step. The other three names cover saving
// the transfer and its two legs, dispatch and receipt, so this list is wider than the steps seen
// in a plan.
constexpr std::array<std::string_view, 4> kStockTransferSteps{
    "aiTransferStock", "saveStockTransfer", "sendStockTransfer", "receiveStockTransfer"};
// Serves journal.create. The same method also appears in the split list below, where it follows a
// reversal.
constexpr std::array<std::string_view, 1> kPostEntrySteps{"postEntry"};
constexpr std::array<std::string_view, 1> kCreateBillSteps{"createBill"};
constexpr std::array<std::string_view, 1> kUpdateDraftBillSteps{"updateDraftBill"};
constexpr std::array<std::string_view, 1> kIssueBillSteps{"issueBill"};
constexpr std::array<std::string_view, 1> kRecordBillPaymentSteps{"recordBillPayment"};
constexpr std::array<std::string_view, 1> kVoidBillSteps{"voidBill"};
constexpr std::array<std::string_view, 1> kCreatePurchaseOrderSteps{"createPurchaseOrder"};
constexpr std::array<std::string_view, 1> kApprovePurchaseOrderSteps{"approvePurchaseOrder"};
constexpr std::array<std::string_view, 1> kSendPurchaseOrderSteps{"sendPurchaseOrder"};
constexpr std::array<std::string_view, 1> kReceivePurchaseOrderSteps{"receivePurchaseOrder"};
constexpr std::array<std::string_view, 1> kBillFromPurchaseOrderSteps{"billFromPurchaseOrder"};
constexpr std::array<std::string_view, 1> kSaveRequestSteps{"saveRequest"};
constexpr std::array<std::string_view, 1> kCancelRequestSteps{"cancelRequest"};
constexpr std::array<std::string_view, 1> kSaveApprovalPolicySteps{"saveApprovalPolicy"};
constexpr std::array<std::string_view, 1> kSaveDimensionSteps{"saveDimension"};
// The row for this list names aiCategorise as its method, yet that name is not among the steps.
// The same holds for the other methods in kLegacyMethods: their plans are built from the
// underlying engine methods instead.
constexpr std::array<std::string_view, 3> kCategoriseSteps{"recategorize", "postStatementLines",
                                                           "addRule"};
constexpr std::array<std::string_view, 1> kRecordMoneySteps{"recordMoney"};
// A correction can change the category or reverse the entry and record the money again, so both
// routes are listed.
constexpr std::array<std::string_view, 3> kTransactionUpdateSteps{"recategorize", "reverseEntry",
                                                                  "recordMoney"};
constexpr std::array<std::string_view, 1> kReverseEntrySteps{"reverseEntry"};
// A split replaces one entry by another with several lines, hence a reversal and a new posting.
// linkStatementLine is listed for entries that are tied to a statement line.
constexpr std::array<std::string_view, 3> kTransactionSplitSteps{"reverseEntry", "postEntry",
                                                                 "linkStatementLine"};
constexpr std::array<std::string_view, 1> kPostTransferSteps{"postTransfer"};
constexpr std::array<std::string_view, 1> kCreateInvoiceSteps{"createInvoice"};
constexpr std::array<std::string_view, 1> kUpdateDraftInvoiceSteps{"updateDraftInvoice"};
constexpr std::array<std::string_view, 1> kIssueInvoiceSteps{"issueInvoice"};
// The two names are alternatives that follow the row's description: record a payment, or match one
// from a statement line.
constexpr std::array<std::string_view, 2> kInvoicePaymentSteps{"recordInvoicePayment",
                                                               "matchStatementLine"};
constexpr std::array<std::string_view, 1> kVoidInvoiceSteps{"voidInvoice"};
constexpr std::array<std::string_view, 1> kCreateQuoteSteps{"createQuote"};
constexpr std::array<std::string_view, 1> kConvertQuoteSteps{"convertQuote"};
// Shared by contact.create and contact.update, because one engine method serves both.
constexpr std::array<std::string_view, 1> kUpsertContactSteps{"upsertContact"};
// addRule is the row's own method; applyRules is listed beside it so that a plan may also run
// rules, not just store one.
constexpr std::array<std::string_view, 2> kRuleCreateSteps{"addRule", "applyRules"};
constexpr std::array<std::string_view, 1> kSaveRecurringSteps{"saveRecurring"};
constexpr std::array<std::string_view, 1> kRecordStockMoveSteps{"recordStockMove"};

// Columns run: operation, engine method, module, kind, grants, steps, class, description. An empty
// module means the row is tied to none, as with journals, transactions and contacts. Row order
// must follow the changes library's list, because find_change_op indexes by position; two swapped
// rows would still compile but answer for each other. A new operation needs its row at the
// matching place. Too many rows fail to compile, while too few leave blank ones at the end.
// invoice.create and invoice.issue use kClassByEffect because their class depends on what the
// operation does, for instance drafting or issuing.
constexpr std::array<ChangeOpEntry, changes::kChangeOperationCount> kChangeOps{{
    {"asset.create", "createAsset", "assets", "asset", kAssetsEditGrants, kCreateAssetSteps,
     AiActionClass::Post, "Record a funded asset acquisition."},
    {"asset.depreciate_period", "runDepreciation", "assets", "asset", kAssetsEditGrants,
     kRunDepreciationSteps, AiActionClass::Post, "Post engine-calculated monthly depreciation."},
    {"asset.dispose", "disposeAsset", "assets", "asset", kAssetsEditGrants, kDisposeAssetSteps,
     AiActionClass::Post, "Dispose of an asset with recorded proceeds."},
    {"asset.transfer", "transferAsset", "assets", "asset", kAssetsEditGrants, kTransferAssetSteps,
     AiActionClass::Post, "Move an asset to another branch."},
    {"budget.save", "saveBudget", "budgets", "budget", kBudgetsEditGrants, kBudgetSaveSteps,
     AiActionClass::Setup, "Save a draft budget with decimal amounts."},
    {"payment_run.create", "createPaymentRun", "payment_runs", "payment_run", kMoneyEditGrants,
     kCreatePaymentRunSteps, AiActionClass::Draft, "Draft a bill payment run."},
    {"payment_run.submit", "submitPaymentRun", "payment_runs", "payment_run", kMoneyEditGrants,
     kSubmitPaymentRunSteps, AiActionClass::Post, "Submit a payment run to its approval route."},
    {"payment_run.file", "producePaymentRunFile", "payment_runs", "payment_run", kMoneyEditGrants,
     kProducePaymentRunFileSteps, AiActionClass::Send,
     "Produce a reviewed payment file; does not send funds."},
    {"payment_run.mark_paid", "confirmPaymentRun", "payment_runs", "payment_run", kMoneyEditGrants,
     kConfirmPaymentRunSteps, AiActionClass::MoneyOut, "Record confirmed payment outcomes."},
    {"payroll.file", "aiPayrollFile", "payroll", "payroll_file", kPayrollViewGrants,
     kPayrollFileSteps, AiActionClass::Send,
     "Prepare an exact payroll file for review and download."},
    {"wht.itax_csv", "withholdingItaxCsv", "withholding", "withholding", kTaxViewGrants,
     kWithholdingItaxCsvSteps, AiActionClass::Send,
     "Prepare a withholding return file for review."},
    {"stock.transfer", "aiTransferStock", "locations", "stock", kStockEditGrants,
     kStockTransferSteps, AiActionClass::Post,
     "Move stock between two locations with two recorded legs."},
    {"journal.create", "postEntry", "", "journal", kMoneyEditGrants, kPostEntrySteps,
     AiActionClass::Post, "Post a balanced manual journal or submit it for approval."},
    {"bill.create", "createBill", "purchases", "bill", kPurchasesEditGrants, kCreateBillSteps,
     AiActionClass::Draft, "bill create through a verified engine plan."},
    {"bill.update_draft", "updateDraftBill", "purchases", "bill", kPurchasesEditGrants,
     kUpdateDraftBillSteps, AiActionClass::Draft,
     "bill update_draft through a verified engine plan."},
    {"bill.submit", "issueBill", "purchases", "bill", kPurchasesEditGrants, kIssueBillSteps,
     AiActionClass::Post, "bill submit through a verified engine plan."},
    {"bill.pay", "recordBillPayment", "purchases", "payment", kMoneyEditGrants,
     kRecordBillPaymentSteps, AiActionClass::MoneyOut, "bill pay through a verified engine plan."},
    {"bill.void", "voidBill", "purchases", "bill", kPurchasesEditGrants, kVoidBillSteps,
     AiActionClass::Post, "bill void through a verified engine plan."},
    {"po.create", "createPurchaseOrder", "purchase_orders", "purchase_order", kPurchasesEditGrants,
     kCreatePurchaseOrderSteps, AiActionClass::Draft, "po create through a verified engine plan."},
    {"po.submit", "approvePurchaseOrder", "purchase_orders", "purchase_order", kPurchasesEditGrants,
     kApprovePurchaseOrderSteps, AiActionClass::Post, "po submit through a verified engine plan."},
    {"po.send", "sendPurchaseOrder", "purchase_orders", "purchase_order", kPurchasesEditGrants,
     kSendPurchaseOrderSteps, AiActionClass::Send, "po send through a verified engine plan."},
    {"po.receive", "receivePurchaseOrder", "purchase_orders", "purchase_order",
     kPurchasesEditGrants, kReceivePurchaseOrderSteps, AiActionClass::Post,
     "po receive through a verified engine plan."},
    {"po.to_bill", "billFromPurchaseOrder", "purchase_orders", "bill", kPurchasesEditGrants,
     kBillFromPurchaseOrderSteps, AiActionClass::Draft,
     "po to_bill through a verified engine plan."},
    {"request.create", "saveRequest", "requests", "request", kRequestsCreateGrants,
     kSaveRequestSteps, AiActionClass::Draft, "request create through a verified engine plan."},
    {"request.cancel", "cancelRequest", "requests", "request", kRequestsCreateGrants,
     kCancelRequestSteps, AiActionClass::Post, "request cancel through a verified engine plan."},
    {"approval_policy.save", "saveApprovalPolicy", "approvals", "approval_policy",
     kApprovalsManageGrants, kSaveApprovalPolicySteps, AiActionClass::Setup,
     "approval_policy save through a verified engine plan."},
    {"dimension.create", "saveDimension", "dimensions", "dimension", kSettingsEditGrants,
     kSaveDimensionSteps, AiActionClass::Setup, "dimension create through a verified engine plan."},
    {"categorise", "aiCategorise", "reconciliation", "categorise", kMoneyEditGrants,
     kCategoriseSteps, AiActionClass::Post, "Categorise selected entries or statement lines."},
    {"transaction.create", "recordMoney", "", "transaction", kMoneyEditGrants, kRecordMoneySteps,
     AiActionClass::Post, "Record money received or spent."},
    {"transaction.update", "aiUpdateTransaction", "", "transaction", kMoneyEditGrants,
     kTransactionUpdateSteps, AiActionClass::Post, "Correct a transaction by recorded reversal."},
    {"transaction.void", "reverseEntry", "", "transaction", kMoneyEditGrants, kReverseEntrySteps,
     AiActionClass::Post, "Reverse one transaction."},
    {"transaction.split", "aiSplitTransaction", "", "transaction", kMoneyEditGrants,
     kTransactionSplitSteps, AiActionClass::Post, "Split a transaction into categories."},
    {"transfer.pair", "postTransfer", "", "transaction", kMoneyEditGrants, kPostTransferSteps,
     AiActionClass::Post, "Pair two matching statement lines as a transfer."},
    {"invoice.create", "createInvoice", "sales", "invoice", kSalesEditGrants, kCreateInvoiceSteps,
     kClassByEffect, "Create a draft invoice or issue it."},
    {"invoice.update_draft", "updateDraftInvoice", "sales", "invoice", kSalesEditGrants,
     kUpdateDraftInvoiceSteps, AiActionClass::Draft, "Edit an invoice draft."},
    {"invoice.issue", "issueInvoice", "sales", "invoice", kSalesEditGrants, kIssueInvoiceSteps,
     kClassByEffect, "Issue a draft invoice; eTIMS is Send."},
    {"invoice.record_payment", "recordInvoicePayment", "sales", "payment",
     kSalesEditMoneyEditGrants, kInvoicePaymentSteps, AiActionClass::Post,
     "Record or match a payment to an invoice."},
    {"invoice.cancel", "voidInvoice", "sales", "invoice", kSalesEditGrants, kVoidInvoiceSteps,
     AiActionClass::Post, "Cancel an unsigned invoice with a reason."},
    {"quote.create", "createQuote", "quotes", "quote", kSalesEditGrants, kCreateQuoteSteps,
     AiActionClass::Draft, "Create a quote."},
    {"quote.convert", "convertQuote", "quotes", "quote", kSalesEditGrants, kConvertQuoteSteps,
     AiActionClass::Draft, "Convert a quote to a draft invoice."},
    {"contact.create", "aiCreateContact", "", "contact", kPeopleEditGrants, kUpsertContactSteps,
     AiActionClass::Draft, "Create a customer or supplier."},
    {"contact.update", "aiUpdateContact", "", "contact", kPeopleEditGrants, kUpsertContactSteps,
     AiActionClass::Draft, "Edit a contact's name, phone or tax identifier."},
    {"rule.create", "addRule", "reconciliation", "rule", kMoneyEditGrants, kRuleCreateSteps,
     AiActionClass::Setup, "Create a categorisation rule."},
    {"recurring.create", "saveRecurring", "recurring", "recurring", kSalesEditGrants,
     kSaveRecurringSteps, AiActionClass::Setup, "Schedule repeating invoices."},
    {"stock.adjust", "recordStockMove", "stock", "stock", kStockEditGrants, kRecordStockMoveSteps,
     AiActionClass::Post, "Record a stock count or movement."},
}};

// Links an engine method to the operation that covers the same work.
struct LegacyMethod {
  std::string_view method;
  // Must be spelled exactly as in the first column of kChangeOps, or a lookup with the result
  // finds nothing.
  std::string_view op;
};

// Each method here is also the engine method of its operation's row above. Not every method
// starting with "ai" is included: aiPayrollFile and aiTransferStock are absent, so they yield no
// operation.
constexpr std::array<LegacyMethod, 5> kLegacyMethods{{
    {"aiCategorise", "categorise"},
    {"aiUpdateTransaction", "transaction.update"},
    {"aiSplitTransaction", "transaction.split"},
    {"aiCreateContact", "contact.create"},
    {"aiUpdateContact", "contact.update"},
}};

}  // namespace

// Returns a view of the table itself, not a copy. An element's index is the operation's position
// in the changes library, so callers may pair the two but must not expect alphabetical order.
std::span<const ChangeOpEntry> change_op_table() {
  return kChangeOps;
}

// Returns the row for an operation name, or null for a name the changes library does not know, so
// callers must check before use. The pointer refers to the static table and must not be freed.
const ChangeOpEntry* find_change_op(std::string_view op) {
  // Despite its name, change_op_name yields a position here, and an empty optional for an unknown
  // name.
  const std::optional<std::size_t> position = changes::change_op_name(op);
  // The index is not range-checked. It stays within the table because the array is sized by the
  // same library's kChangeOperationCount. Position 0, for example, gives the asset.create row.
  return position ? &kChangeOps[*position] : nullptr;
}

// Finds the operation for a method by exact, case-sensitive comparison, so "aiSplitTransaction"
// gives "transaction.split". A linear scan is enough for so short a list. The returned view points
// at a literal and outlives the call.
std::optional<std::string_view> legacy_ai_method_op(std::string_view method) {
  for (const LegacyMethod& row : kLegacyMethods) {
    if (row.method == method) return row.op;
  }
  // Also reached for methods that do have a row in the main table, such as createAsset. An empty
  // result therefore means only that the method is not in the short list, not that no operation
  // uses it.
  return std::nullopt;
}

}  // namespace tavoro::db
