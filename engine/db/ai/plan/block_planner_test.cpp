// Planning the block operations against a small book: assets, budgets,
// payment runs and their files, the withholding return, stock transfers and
// manual journals; each operation's reads, steps, arguments, undo and preview
// lines, a payment run's payee lines, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>

#include "db/ai/testing/planner_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Gives every test the same small book and keeps the id of each record under a mark in braces,
// such as {laptop} or {run}. Operations and expected texts are written with these marks because
// the ids exist only once SetUp has run. The book is built anew for each TEST_F, not for each row
// of a table, so rows within one test share it.
class BlockPlannerTest : public test_support::PlannerTest {
 public:
  void SetUp() override {
    PlannerTest::SetUp();
    // These names are the module column of the asset, budget, payment run, withholding and stock
    // transfer rows in the operation catalogue. stock.transfer is listed there under locations,
    // not stock, which is why stock is absent here.
    for (const std::string_view module :
         {"assets", "budgets", "payment_runs", "withholding", "locations"}) {
      set_module(module, true);
    }
    // Only the accounts the asset class needs are added. Accounts 1020 and 6200, which the cases
    // also use, must already be in the base book.
    for (const auto& [code, name, type] : {std::tuple{"1500", "Equipment", "asset"},
                                           std::tuple{"1510", "Equipment depreciation", "asset"},
                                           std::tuple{"6500", "Depreciation", "expense"},
                                           std::tuple{"4900", "Disposal results", "income"}}) {
      ok("createAccount", {Json{{"code", code}, {"name", name}, {"type", type}}});
    }
    // The class must exist before the laptop, which refers to it by the id returned here. Its four
    // accounts are the ones created just above. With no residual, the laptop's 100,000 over 36
    // months is about 2,777.78 minor units a month before rounding.
    const std::string kind = keep("{class}", "saveAssetClass",
                                  {Json{{"name", "Computers"},
                                        {"method", "straight_line"},
                                        {"lifeMonths", 36},
                                        {"annualRateBps", 0},
                                        {"residualBps", 0},
                                        {"costAccount", account("1500")},
                                        {"accumulatedAccount", account("1510")},
                                        {"expenseAccount", account("6500")},
                                        {"gainLossAccount", account("4900")}}});
    // Engine calls take whole minor units, so 100'000 is 1,000.00, while operations carry decimal
    // text. The purchase date lies before the February 2024 dates on which the cases depreciate,
    // dispose of and transfer this asset.
    keep("{laptop}", "createAsset",
         {Json{{"name", "Laptop"},
               {"classId", kind},
               {"acquisitionDate", "2024-01-10"},
               {"cost", 100'000},
               {"fundingAccount", account("1020")}}});
    // The year matters: the refusal test asks for 2025 on this budget and must be turned down,
    // while the cases that save over it keep 2024.
    keep("{budget}", "createBudget", {Json{{"name", "Plan 2024"}, {"year", 2024}}});
    payment_run();
  }

  // Four suppliers paid by bank account, till, cash and no instructions at all,
  // one open bill each, and a run paying them.
  void payment_run() {
    // Each row leads to a different destination text in the payee test: the end of the account,
    // the end of the till when the account is empty, the word Cash even though an account is
    // given, and a warning when nothing is saved. All names end in lower-case "supplier", which
    // that test searches for to prove that names stay out of the labels.
    const std::pair<std::string_view, Json> kSuppliers[] = {
        {"Bank supplier", Json{{"method", "bank_transfer"}, {"account", "1234567890"}}},
        {"Till supplier", Json{{"method", "mpesa_till"}, {"account", ""}, {"till", "123456"}}},
        {"Cash supplier", Json{{"method", "cash"}, {"account", "999"}}},
        {"Plain supplier", Json()},
    };
    Json allocations = Json::array();
    for (const auto& [name, details] : kSuppliers) {
      const std::string supplier =
          ok("upsertContact", {Json{{"kind", "supplier"}, {"name", name}}})["id"];
      // A default Json is null, not an object, so the plain supplier skips this block and stays
      // without payment instructions.
      if (details.is_object()) {
        // The table is const, so the contact id is added to a copy.
        Json saved = details;
        saved["contactId"] = supplier;
        ok("saveSupplierPaymentDetails", {saved});
      }
      // One unit at 10,000 with exempt tax makes a bill of exactly 10,000, or KES 100.00. The
      // allocation further down uses the same figure, so each bill is paid in full and the run
      // comes to 40,000.
      const Json line = {{"description", "Paper"},
                         {"quantity", 1},
                         {"unitPrice", 10'000},
                         {"accountId", account("6200")},
                         {"taxClass", "exempt"}};
      const std::string bill = ok("createBill", {Json{{"contactId", supplier},
                                                      {"issueDate", "2024-02-01"},
                                                      {"dueDate", "2024-02-20"},
                                                      {"lines", Json::array({line})}}})["id"];
      // The bill is issued before the run is created, so that the run pays an open bill and not a
      // draft.
      ok("issueBill", {Json(bill), Json::object()});
      // The supplier's name becomes part of the mark, giving for example {bill Bank supplier}.
      // Renaming a supplier means changing the cases that quote its mark.
      marks["{bill " + std::string(name) + "}"] = bill;
      allocations.push_back(Json{{"billId", bill}, {"amount", 10'000}});
    }
    keep("{run}", "createPaymentRun",
         {Json{{"moneyAccountId", account("1020")},
               {"paymentDate", "2024-02-20"},
               {"lines", allocations}}});
    // Submitting keeps the run's preview of whom it pays.
    ok("submitPaymentRun", {Json(marks["{run}"])});
  }
};

// One row of the table test, held as views onto literals. Arguments and undo pass through with_ids
// before they are compared, so they may contain marks; reads, steps and the preview line are
// compared as written and may not.
struct BlockCase {
  std::string_view name;
  std::string_view operation;
  // Method names joined by commas without spaces, in the order the plan holds them. The steps
  // below use the same form.
  std::string_view reads;
  std::string_view steps;
  std::string_view args;  // every step's arguments, "" to skip
  // Takes one of three forms: Created with the step's index, a table and the reversal method;
  // Restore with the method that writes the old state back, the read that captures it and that
  // read's arguments; or NotUndone. Several entries are joined by commas.
  std::string_view undo;
  std::string_view line;  // the last preview line
};

// Expected arguments show what planning does to the input: "450.00" becomes 45000, "-1.50" becomes
// -150, and left-out optional fields appear as null. Object keys stand in alphabetical order, and
// the arguments of separate steps are parted by a space. In the new budget,
// {"$result":0,"path":["id"]} stands for the id returned by step 0, since the budget does not
// exist yet. The journal has two undo entries for its single step, because posting may leave
// either an entry or a journal awaiting approval.
const BlockCase kBlockCases[] = {
    {"asset bought", R"({"op":"asset.create","draft":{"name":"Printer","classId":"{class}",
       "acquisitionDate":"2024-02-01","cost":"450.00","fundingAccount":"{1020}"}})",
     "assetClasses,listAccounts", "createAsset",
     R"([{"acquisitionDate":"2024-02-01","branch":null,"classId":"{class}","cost":45000,"fundingAccount":"{1020}","name":"Printer","notes":null,"opening":false,"residual":null}])",
     "Created:0:entries:undoAssetEntry", "Acquire asset|-|Printer"},
    {"depreciation with an override", R"({"op":"asset.depreciate_period","period":"2024-02",
       "overrides":[{"assetId":"{laptop}","amount":"-1.50","note":"Fix"}]})",
     "assetRegister,depreciationRuns", "runDepreciation",
     R"([{"overrides":[{"amount":-150,"assetId":"{laptop}","note":"Fix"}],"period":"2024-02"}])",
     "Created:0:asset_runs:undoDepreciation", "Post depreciation|-|2024-02"},
    {"disposal", R"({"op":"asset.dispose","id":"{laptop}","date":"2024-02-15","proceeds":"0",
       "proceedsAccount":"{1020}","writeOff":true,"note":"Sold"})",
     "assetRegister,assetHistory", "disposeAsset",
     R"([{"assetId":"{laptop}","date":"2024-02-15","note":"Sold","proceeds":0,"proceedsAccount":"{1020}","writeOff":true}])",
     "Created:0:entries:undoAssetEntry", "Dispose asset|-|Recorded asset movement"},
    {"transfer", R"({"op":"asset.transfer","id":"{laptop}","date":"2024-02-15","branch":"b-1",
       "note":"Moved"})",
     "assetRegister,assetHistory", "transferAsset",
     R"([{"assetId":"{laptop}","branch":"b-1","date":"2024-02-15","note":"Moved"}])",
     "Created:0:entries:undoAssetEntry", "Transfer asset|-|Recorded asset movement"},
    {"new budget", R"({"op":"budget.save","draft":{"name":"Plan 2025","year":2025,"lines":[
       {"accountId":"{6200}","month":"2025-01","amount":"1200.00"}]}})",
     "budgets", "createBudget,saveBudget",
     R"([{"name":"Plan 2025","year":2025}] [{"id":{"$result":0,"path":["id"]},"lines":[{"accountId":"{6200}","amount":120000,"branch":null,"month":"2025-01"}],"name":"Plan 2025","note":null,"status":"draft"}])",
     R"(Restore:saveBudget/budgets [{"ids":[{"$result":0,"path":["id"]}]}])",
     "Save budget draft|-|Plan 2025"},
    {"existing budget", R"({"op":"budget.save","draft":{"id":"{budget}","name":"Plan 2024",
       "year":2024,"lines":[]}})",
     "budgets", "saveBudget",
     R"([{"id":"{budget}","lines":[],"name":"Plan 2024","note":null,"status":"draft"}])",
     R"(Restore:saveBudget/budgets [{"ids":["{budget}"]}])", "Save budget draft|-|Plan 2024"},
    {"run drafted over one bill twice", R"({"op":"payment_run.create","draft":{
       "moneyAccountId":"{1020}","paymentDate":"2024-02-20","lines":[
       {"billId":"{bill Bank supplier}","amount":"40.00"},
       {"billId":"{bill Bank supplier}","amount":"60.00"}]}})",
     "getBill", "createPaymentRun",
     R"([{"branchId":null,"lines":[{"amount":4000,"billId":"{bill Bank supplier}"},{"amount":6000,"billId":"{bill Bank supplier}"}],"moneyAccountId":"{1020}","note":null,"paymentDate":"2024-02-20"}])",
     "Created:0:payment_runs:cancelPaymentRun", "Create payment run|-|Draft for review"},
    {"run submitted", R"({"op":"payment_run.submit","id":"{run}"})", "getPaymentRun",
     "submitPaymentRun", R"(["{run}"])", R"(Restore:cancelPaymentRun/getPaymentRun ["{run}"])",
     "Submit payment run|-|Follows the saved approval route"},
    {"run file", R"({"op":"payment_run.file","id":"{run}","layout":"kcb"})", "getPaymentRun",
     "producePaymentRunFile", R"(["{run}","kcb"])", "NotUndone",
     "Produce payment file|-|Review each supplier and outcome"},
    {"run paid", R"({"op":"payment_run.mark_paid","id":"{run}","confirmationReference":"BANK-1",
       "failed":[]})",
     "getPaymentRun", "confirmPaymentRun",
     R"([{"confirmationReference":"BANK-1","failed":[],"runId":"{run}"}])",
     R"(Restore:cancelPaymentRun/getPaymentRun ["{run}"])",
     "Record confirmed payments|-|Review each supplier and outcome"},
    {"withholding return", R"({"op":"wht.itax_csv","from":"2024-01-01","to":"2024-01-31",
       "kind":"income"})",
     "withholdingCertificates", "withholdingItaxCsv",
     R"([{"from":"2024-01-01","kind":"income","to":"2024-01-31"}])", "NotUndone",
     "Prepare withholding return|-|Review the exact file and layout warnings before filing"},
    {"stock transfer", R"({"op":"stock.transfer","fromLocationId":"a","toLocationId":"b",
       "date":"2024-02-10","lines":[{"itemId":"i-1","quantity":"0"}],"note":"Restock"})",
     "stockByLocation", "aiTransferStock",
     R"([{"date":"2024-02-10","fromLocationId":"a","lines":[{"itemId":"i-1","quantity":0.0}],"note":"Restock","toLocationId":"b"}])",
     "Created:0:stock_transfer_events:aiUndoStockTransferEvent",
     "Transfer stock|-|Record dispatch and receipt between the selected locations"},
    {"journal", R"({"op":"journal.create","date":"2024-02-10","memo":"Accrual","lines":[
       {"accountId":"{6200}","amount":"15.00"},{"accountId":"{1020}","amount":"-15.00"}]})",
     "listAccounts", "postEntry",
     R"([{"date":"2024-02-10","lines":[{"accountId":"{6200}","amount":1500,"contactId":null,"dims":{"branch":null,"department":null,"project":null},"memo":null},{"accountId":"{1020}","amount":-1500,"contactId":null,"dims":{"branch":null,"department":null,"project":null},"memo":null}],"memo":"Accrual","source":"manual"},{"branch":null,"department":null,"project":null}])",
     "Created:0:entries:reverseEntry,Created:0:approval_journals:discardApprovalJournal",
     "Record manual journal|-|Balanced by the engine; follows the saved approval route"},
};

// Drafts each row as a plan of its own and compares its parts as text. The stock transfer row
// names locations and an item that this fixture does not create, so the row also shows that
// drafting accepts ids it has not found in the book.
TEST_F(BlockPlannerTest, EachOperationLeavesItsReadsStepsArgumentsUndoAndLine) {
  for (const BlockCase& c : kBlockCases) {
    SCOPED_TRACE(c.name);
    const changes::Plan plan = drafted("[" + std::string(c.operation) + "]");
    EXPECT_EQ(test_support::read_methods(plan), c.reads);
    EXPECT_EQ(test_support::step_methods(plan), c.steps);
    if (!c.args.empty()) {
      EXPECT_EQ(test_support::step_args_text(plan), with_ids(std::string(c.args)));
    }
    EXPECT_EQ(test_support::undo_entries_text(plan), with_ids(std::string(c.undo)));
    // This has to be an ASSERT, because calling back() on an empty vector is undefined. A failure
    // here ends the whole test, including the rows still to come.
    ASSERT_FALSE(plan.preview.lines.empty());
    // The formatter takes a plan, so the last line is wrapped in an otherwise empty one. Earlier
    // lines are left out because some operations, such as payment runs, put payee and count lines
    // before it.
    changes::Plan last;
    last.preview.lines = {plan.preview.lines.back()};
    EXPECT_EQ(test_support::preview_lines_text(last), c.line);
  }
}

// Checks that the preview shows how each payee is paid without naming anyone. Payees appear as
// "Payee Contact" and an alias, and account and till numbers are cut to their last three digits:
// 1234567890 becomes 890 and 123456 becomes 456.
TEST_F(BlockPlannerTest, APaymentRunShowsEachPayeeByAliasWithWhereTheMoneyGoes) {
  const changes::Plan plan = drafted(R"([{"op":"payment_run.submit","id":"{run}"}])");
  std::vector<std::string> afters;
  for (const auto& line : plan.preview.lines) {
    // The search is case-sensitive, so the label "Supplier count" passes while a leaked name such
    // as "Cash supplier" fails.
    EXPECT_EQ(line.label.find("supplier"), std::string::npos) << line.label;
    // A payee line drops its label, so the test does not depend on which alias each supplier
    // received. Other lines keep the label to tell them apart.
    afters.push_back(line.label.starts_with("Payee Contact ") ? line.after
                                                              : line.label + " " + line.after);
  }
  // Sorting makes the comparison independent of payee order. The expected list must therefore be
  // in byte order too, with "Submit" before "Supplier".
  std::ranges::sort(afters);
  EXPECT_EQ(afters,
            (std::vector<std::string>{
                "Bill count 4", "KES 100.00; Cash", "KES 100.00; Destination ending 456",
                "KES 100.00; Destination ending 890",
                "KES 100.00; Destination missing; check the payment instructions",
                "Submit payment run Follows the saved approval route", "Supplier count 4"}));
  // Undo cancels the run with an id, a date and a reason. The date comes from neither the
  // operation nor the run, whose payment date is 2024-02-20.
  EXPECT_EQ(test_support::restore_args_text(plan),
            with_ids(R"(["{run}","2024-03-01","Undo assistant payment run"])"));
}

TEST_F(BlockPlannerTest, FilesCannotBeUndone) {
  const changes::Plan plan = drafted(R"([{"op":"payment_run.file","id":"{run}","layout":"kcb"}])");
  EXPECT_FALSE(plan.preview.reversible);
  // The whole list is compared, so an additional warning would fail as well. The adjacent literals
  // join into a single entry.
  EXPECT_EQ(plan.preview.irreversible,
            std::vector<std::string>{"Not undone: a produced file may have been downloaded. "
                                     "Cancel the run in Payments if it will not be used."});
  EXPECT_EQ(plan.preview.interpretation,
            std::vector<std::string>{"Open and review the exact file before approving. Producing "
                                     "it does not send funds."});
}

TEST_F(BlockPlannerTest, SavingOverABudgetRestoresItAsItWas) {
  // Gives the budget a line and a note first, so that the restore has contents to bring back which
  // the drafted save would remove.
  ok("saveBudget",
     {Json{{"id", marks["{budget}"]},
           {"name", "Plan 2024"},
           {"status", "draft"},
           {"lines",
            Json::array(
                {Json{{"accountId", account("6200")}, {"month", "2024-03"}, {"amount", 5'000}}})},
           {"note", "First cut"}}});
  const changes::Plan plan = drafted(R"([{"op":"budget.save","draft":{"id":"{budget}",
    "name":"Plan 2024 b","year":2024,"lines":[]}}])");
  // The text is the argument list of the undo call, so element 0 is the object handed to
  // saveBudget. It has to hold the values from before the drafted change: the old name, the note
  // and the one line.
  const Json restored = Json::parse(test_support::restore_args_text(plan))[0];
  EXPECT_EQ(restored["name"], "Plan 2024");
  EXPECT_EQ(restored["note"], "First cut");
  EXPECT_EQ(restored["lines"].size(), 1U);
  EXPECT_EQ(
      plan.preview.interpretation,
      std::vector<std::string>{"Saved as a draft. Review and approve the budget in Budgets."});
}

TEST_F(BlockPlannerTest, AiPlanPreviewsAnAssetPurchase) {
  // Goes through the engine method and not the fixture's drafting helper, so the marks are
  // replaced here. The outer brackets are the argument list and the inner ones the list of
  // operations.
  const auto reply = call("aiPlan", with_ids(R"([[{"op":"asset.create","draft":{"name":"Printer",
    "classId":"{class}","acquisitionDate":"2024-02-01","cost":"450.00",
    "fundingAccount":"{1020}"}}]])"));
  ASSERT_TRUE(reply) << reply.error().message;
  EXPECT_EQ((*reply)["title"], "Acquire asset");
  // The same class as the asset.create row in the operation catalogue.
  EXPECT_EQ((*reply)["class"], "Post");
}

TEST_F(BlockPlannerTest, AiPlanPreviewsAStockTransferThroughBothLegsAndKeepsNeither) {
  // The locations are inserted directly to give them the fixed ids a and b, which the operation
  // can then name without marks.
  exec(
      "INSERT INTO dimensions(id,kind,code,name,archived,is_default) VALUES "
      "('a','branch','A','Shop',0,1),('b','branch','B','Store',0,0)");
  // Ten units are put at location a nine days before the transfer date, so moving four is covered
  // by stock on hand.
  keep("{salt}", "saveStockItem",
       {Json{{"name", "Salt"},
             {"openingQuantity", 10},
             {"cost", 50},
             {"locationId", "a"},
             {"date", "2024-02-01"}}});
  const auto reply = call("aiPlan", with_ids(R"([[{"op":"stock.transfer","fromLocationId":"a",
    "toLocationId":"b","date":"2024-02-10","lines":[{"itemId":"{salt}","quantity":"4"}],
    "note":"Restock"}]])"));
  ASSERT_TRUE(reply) << reply.error().message;
  EXPECT_EQ((*reply)["title"], "Transfer stock");
  // A count of zero shows that building the preview left no transfer behind in the book.
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS a FROM stock_transfers"), "0");
}

TEST_F(BlockPlannerTest, Refusals) {
  // Builds a depreciation operation with the given number of overrides. They all name the same
  // laptop, so the count is the only thing that differs between the accepted and the refused list.
  const auto overrides = [](int count) {
    std::string list = "[";
    for (int i = 0; i < count; ++i) {
      list += std::string(i > 0 ? "," : "") + R"({"assetId":"{laptop}","amount":"1","note":"Fix"})";
    }
    return R"({"op":"asset.depreciate_period","period":"2024-02","overrides":)" + list + "]}";
  };
  // Fifty is the last accepted size; the first case below has fifty-one and is refused.
  EXPECT_TRUE(draft("[" + overrides(50) + "]"));
  // Pairs an operation with its refusal, written as code, colon and message. The zero amounts are
  // refused for an asset's cost and a payment line, whereas the table above accepts zero proceeds
  // on a disposal and a zero quantity in a stock transfer.
  const std::pair<std::string, std::string_view> kCases[] = {
      {overrides(51), "TOO_LARGE: Use at most fifty lines."},
      {R"({"op":"asset.create","draft":{"name":"Printer","classId":"{class}",
         "acquisitionDate":"2024-02-01","cost":"0","fundingAccount":"{1020}"}})",
       "INVALID_AMOUNT: The amount must be greater than zero."},
      {R"({"op":"budget.save","draft":{"id":"nope","name":"X","year":2024,"lines":[]}})",
       "NOT_FOUND: Choose an existing budget."},
      {R"({"op":"budget.save","draft":{"id":"{budget}","name":"X","year":2025,"lines":[]}})",
       "INVALID_INPUT: Keep the existing budget year."},
      {R"({"op":"payment_run.create","draft":{"moneyAccountId":"{1020}","paymentDate":"2024-02-20",
         "lines":[{"billId":"{bill Cash supplier}","amount":"0"}]}})",
       "INVALID_AMOUNT: The amount must be greater than zero."},
      // The run's own read refuses an unknown id.
      {R"({"op":"payroll.file","runId":"none","file":"p10","bank":"kcb"})",
       "INVALID_INPUT: Payroll run not found"},
      {R"({"op":"stock.transfer","fromLocationId":"a","toLocationId":"b","date":"2024-02-10",
         "lines":[{"itemId":"i-1","quantity":"1.2345"}],"note":"Restock"})",
       "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
       "greater than zero where required."},
  };
  for (const auto& [operation, expected] : kCases) {
    // Only the first 90 characters are printed on failure, which keeps the operation with
    // fifty-one overrides readable. substr accepts shorter texts too.
    EXPECT_EQ(plan_refusal("[" + operation + "]"), expected) << operation.substr(0, 90);
  }
}

}  // namespace
}  // namespace tavoro::db
