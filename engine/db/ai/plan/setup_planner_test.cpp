// Planning contacts, rules, repeating invoices and stock movements against a
// small book: each operation's steps, arguments, undo and preview line, and the
// refusals of the whole change.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/ai/testing/planner_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Seeds the small book the tests below share. keep files each new record's id in marks under a
// braced name, and with_ids later puts the real ids into the expected texts. The levels, dates and
// names seeded here reappear as literals in the expectations, so changing one means changing those
// too.
class SetupPlannerTest : public test_support::PlannerTest {
 public:
  void SetUp() override {
    PlannerTest::SetUp();
    // Kept before the invoices, which read its id back from marks. Every field is filled so that
    // an edit can be seen to carry the untouched ones along.
    keep("{customer}", "upsertContact",
         {Json{{"kind", "customer"},
               {"name", "Wanjiru Stores"},
               {"phone", "0712000000"},
               {"taxId", "P051111111A"},
               {"email", "w@example.com"}}});
    const Json line = {
        {"description", "Maize flour"}, {"quantity", 1}, {"unitPrice", 10'000}, {"taxRateBps", 0}};
    // Counted from the issue date of 2024-02-01, 2024-03-02 is 30 days on, since February 2024 has
    // 29 days, and 2025-03-07 is 400 days on. The second lies beyond the 365 days a repeat may
    // keep.
    for (const auto& [mark, due] :
         {std::pair{"{due30}", "2024-03-02"}, std::pair{"{due400}", "2025-03-07"}}) {
      keep(mark, "createInvoice",
           {Json{{"contactId", marks["{customer}"]},
                 {"issueDate", "2024-02-01"},
                 {"dueDate", due},
                 {"lines", Json::array({line})},
                 {"draft", true}}});
    }
    const std::string maize =
        keep("{maize}", "saveStockItem", {Json{{"name", "Maize flour"}, {"taxClass", "standard"}}});
    // Puts 3 on hand, the level from which the movements of this item start: 5 damaged leaves -2,
    // 1 returned leaves 4.
    ok("recordStockMove",
       {Json{{"itemId", maize}, {"date", "2024-02-01"}, {"kind", "count"}, {"quantity", 3}}});
    keep("{untracked}", "saveStockItem", {Json{{"name", "Delivery"}, {"trackQuantity", false}}});
    // Refusals names this account as the payer of a purchase; archived, it gets the same refusal
    // as account 6200.
    exec("UPDATE accounts SET archived=1 WHERE code='1030'");
  }
};

// One operation and the plan expected from it, compared as text. Braced marks in args and undo
// become real ids before the comparison, while steps and line are compared as written. The views
// point at string literals, so nothing has to own the text.
struct SetupCase {
  std::string_view name;
  std::string_view operation;
  std::string_view steps;
  std::string_view args;  // every step's arguments, "" to skip
  std::string_view undo;
  // Title, before and after, parted by bars, with a dash where nothing is shown as before, as in
  // Create contact|-|Kamau Hardware.
  std::string_view line;
};

// The after figure depends on the reason: from 3 on hand, a count of 5 replaces the level with 5,
// while 2.5 bought adds up to 5.5. Decimal texts become numbers on the way, a quantity of "5"
// turning into 5.0 and a unit cost of "120.50" into 12050. The rule's label keeps the capitals as
// typed, but its match text is trimmed and lower-cased.
const SetupCase kSetupCases[] = {
    {"new contact, trimmed", R"({"op":"contact.create","name":"  Kamau Hardware ",
       "kind":"supplier","kraPin":"P052222222B","phone":"0722000000"})",
     "upsertContact",
     R"([{"kind":"supplier","name":"Kamau Hardware","phone":"0722000000","taxId":"P052222222B"}])",
     "NotUndone", "Create contact|-|Kamau Hardware"},
    {"contact edit of the tax pin alone",
     R"({"op":"contact.update","id":"{customer}","patch":{"kraPin":"P053333333C","name":null}})",
     "upsertContact",
     R"([{"email":"w@example.com","id":"{customer}","kind":"customer","name":"Wanjiru Stores","phone":"0712000000","taxId":"P053333333C"}])",
     R"(Restore:upsertContact/listContacts [{"ids":["{customer}"]}])",
     "Edit contact|-|Updated contact details"},
    {"rule, lower-cased match",
     R"({"op":"rule.create","match":" KPLC Token ","categoryId":"{6200}"})", "addRule,applyRules",
     R"([{"accountId":"{6200}","label":"Details containing KPLC Token","match":{"descriptionIncludes":["kplc token"]},"priority":100}] [])",
     "Created:0:rules:deleteRule", "Create categorisation rule|-|Details containing KPLC Token"},
    {"repeat of an invoice due in 30 days", R"({"op":"recurring.create","fromInvoiceId":"{due30}",
       "frequency":"monthly","startDate":"2024-04-01","count":6})",
     "saveRecurring", "", "Created:0:recurring_invoices:deleteRecurring",
     "Schedule repeating invoice|-|monthly from 2024-04-01"},
    {"count", R"({"op":"stock.adjust","itemId":"{maize}","reason":"count","quantity":"5"})",
     "recordStockMove",
     R"([{"date":"2024-03-01","dims":{"branchId":null,"departmentId":null,"projectId":null},"etims":false,"itemId":"{maize}","kind":"count","note":"Approved assistant stock movement","quantity":5.0}])",
     "StockDelta:0", "Adjust Maize flour|3|5.000"},
    {"damaged beyond stock",
     R"({"op":"stock.adjust","itemId":"{maize}","reason":"damaged","quantity":"5"})",
     "recordStockMove",
     R"([{"confirmOversell":true,"date":"2024-03-01","dims":{"branchId":null,"departmentId":null,"projectId":null},"etims":false,"itemId":"{maize}","kind":"discard","note":"Approved assistant preview: stock oversell","quantity":5.0}])",
     "StockDelta:0", "Adjust Maize flour|3|-2.000"},
    {"bought, not VAT registered", R"({"op":"stock.adjust","itemId":"{maize}","reason":"bought",
       "quantity":"2.5","unitCost":"120.50","amount_basis":"inclusive","paidFromAccountId":"{1010}"})",
     "recordStockMove",
     R"([{"costIncludesVat":true,"date":"2024-03-01","dims":{"branchId":null,"departmentId":null,"projectId":null},"etims":false,"itemId":"{maize}","kind":"purchase","note":"Approved assistant stock movement","paidFromAccountId":"{1010}","quantity":2.5,"unitCost":12050,"vat":{"class":"non_vat","rateBps":0}}])",
     "StockDelta:0", "Adjust Maize flour|3|5.500"},
    {"returned", R"({"op":"stock.adjust","itemId":"{maize}","reason":"returned","quantity":"1"})",
     "recordStockMove", "", "StockDelta:0", "Adjust Maize flour|3|4.000"},
};

TEST_F(SetupPlannerTest, EachOperationLeavesItsStepsArgumentsUndoAndLine) {
  for (const SetupCase& c : kSetupCases) {
    SCOPED_TRACE(c.name);
    const changes::Plan plan = drafted("[" + std::string(c.operation) + "]");
    EXPECT_EQ(test_support::step_methods(plan), c.steps);
    // The recurring and returned cases leave args empty, so only their steps, undo and line are
    // compared; the schedule's fields have a test of their own.
    if (!c.args.empty()) {
      EXPECT_EQ(test_support::step_args_text(plan), with_ids(std::string(c.args)));
    }
    EXPECT_EQ(test_support::undo_entries_text(plan), with_ids(std::string(c.undo)));
    EXPECT_EQ(test_support::preview_lines_text(plan), c.line);
  }
}

TEST_F(SetupPlannerTest, UndoingAContactEditSendsTheContactAsItWas) {
  const changes::Plan plan = drafted(
      R"([{"op":"contact.update","id":"{customer}","patch":{"name":"Wanjiru Ltd","phone":null}}])");
  // Undo is not run here; the arguments stored for it are compared. They must carry the old name,
  // Wanjiru Stores, although the step itself sends the new one.
  EXPECT_EQ(
      test_support::restore_args_text(plan),
      with_ids(
          R"([{"email":"w@example.com","id":"{customer}","kind":"customer","name":"Wanjiru Stores","phone":"0712000000","taxId":"P051111111A"}])"));
  EXPECT_EQ(plan.steps.at(0).args.at(0)["name"], "Wanjiru Ltd");
  // A null in the patch means unchanged, not cleared, so the step still sends the stored phone.
  EXPECT_EQ(plan.steps.at(0).args.at(0)["phone"], "0712000000");
}

// The typed name differs from the seeded one in capitals and outer spaces and still counts as a
// duplicate, so the comparison has to ignore both.
TEST_F(SetupPlannerTest, ADuplicateNameIsShownAndTheContactStillCreated) {
  const changes::Plan plan =
      drafted(R"([{"op":"contact.create","name":" wanjiru STORES ","kind":"customer"}])");
  EXPECT_EQ(plan.preview.duplicates,
            std::vector<std::string>{"A contact with this name already exists."});
  // The step trims the name but keeps its capitals, and sends the absent phone and tax pin as
  // explicit nulls.
  EXPECT_EQ(test_support::step_args_text(plan),
            R"([{"kind":"customer","name":"wanjiru STORES","phone":null,"taxId":null}])");
  EXPECT_FALSE(plan.preview.reversible);
  EXPECT_EQ(plan.preview.irreversible,
            std::vector<std::string>{"Contacts stay in the book and can be renamed."});
}

// A gap of 30 days passes through unchanged, and one of 400 is cut to 365.
TEST_F(SetupPlannerTest, ARepeatingInvoiceKeepsItsDueDaysWithinAYear) {
  for (const auto& [invoice, days] : {std::pair{"{due30}", 30}, std::pair{"{due400}", 365}}) {
    const changes::Plan plan =
        drafted(R"([{"op":"recurring.create","fromInvoiceId":")" + std::string(invoice) +
                R"(","frequency":"weekly","startDate":"2024-04-01"}])");
    ASSERT_EQ(plan.steps.size(), 1U) << invoice;
    const Json& schedule = plan.steps[0].args.at(0);
    EXPECT_EQ(schedule["dueDays"], days) << invoice;
    // Nothing in the operation sets autoIssue; the planner itself must send false.
    EXPECT_EQ(schedule["autoIssue"], false);
    EXPECT_EQ(schedule["name"],
              "Repeat " + ok("getInvoice", {Json(marks[invoice])})["number"].get<std::string>());
    EXPECT_EQ(schedule["contactId"], marks["{customer}"]);
  }
}

TEST_F(SetupPlannerTest, AStockMovementIsDatedTodayAndAnOversellNeedsApproval) {
  const changes::Plan oversell =
      drafted(R"([{"op":"stock.adjust","itemId":"{maize}","reason":"damaged","quantity":"5"}])");
  // Taking 5 from the 3 on hand would leave -2, so the movement is still planned but marked as
  // needing approval.
  EXPECT_TRUE(oversell.preview.approval_required);
  EXPECT_EQ(oversell.preview.warnings,
            std::vector<std::string>{
                "This movement exceeds the stock on hand. Approval records the override."});
  EXPECT_EQ(
      oversell.preview.interpretation,
      std::vector<std::string>{"Stock movement date: 2024-03-01, today in the book's time zone."});
  EXPECT_EQ(oversell.stock_lines, (std::vector<changes::StockLine>{{0, 0}}));

  // The same 5 given as a count sets the level and takes nothing away, so it needs no approval.
  const changes::Plan count =
      drafted(R"([{"op":"stock.adjust","itemId":"{maize}","reason":"count","quantity":"5"}])");
  EXPECT_FALSE(count.preview.approval_required);

  // A VAT-registered book takes the item's class and the pack's rate of today;
  // an eTIMS book sends every movement.
  ok("setBusinessProfile", {Json{{"vatRegistered", true}}});
  // Both book settings change only after the two drafts above, which are therefore planned for a
  // book without VAT registration or eTIMS.
  exec(R"(INSERT OR REPLACE INTO meta(key,value) VALUES('etims.status','{"enabled":true}'))");
  const changes::Plan bought = drafted(R"([{"op":"stock.adjust","itemId":"{maize}",
    "reason":"bought","quantity":"1","unitCost":"100","amount_basis":"exclusive",
    "paidFromAccountId":"{1020}"}])");
  ASSERT_EQ(bought.steps.size(), 1U);
  // 1600 basis points is 16%. The unregistered book in the case table gets class non_vat at rate 0
  // for a purchase of the same item.
  EXPECT_EQ(bought.steps[0].args[0]["vat"], (Json{{"class", "standard"}, {"rateBps", 1600}}));
  EXPECT_EQ(bought.steps[0].args[0]["etims"], true);
  EXPECT_EQ(bought.preview.interpretation.back(),
            "Purchase tax class: standard, from the item and book's dated tax pack. Paid from KCB "
            "Current.");
  EXPECT_EQ(bought.preview.action_class, changes::AiActionClass::Send);
  EXPECT_EQ(bought.blocks, (std::vector<std::string>{"stock", "etims"}));
}

TEST_F(SetupPlannerTest, AiPlanPreviewsAStockCountWithTheStepsOwnLevels) {
  // The outer array is the command's argument list and the inner one the list of operations, hence
  // the double brackets.
  const auto reply = call("aiPlan", with_ids(R"([[
    {"op":"stock.adjust","itemId":"{maize}","reason":"count","quantity":"7.5"}]])"));
  ASSERT_TRUE(reply) << reply.error().message;
  EXPECT_EQ((*reply)["title"], "Adjust Maize flour");
  // The reply writes both levels with three decimals, where the case table's preview lines show
  // the level before as a plain 3.
  EXPECT_EQ((*reply)["lines"][0]["before"], "3.000");
  EXPECT_EQ((*reply)["lines"][0]["after"], "7.500");
}

TEST_F(SetupPlannerTest, Refusals) {
  // Pairs each operation with the code and message it must be refused with. Accounts 6200 and 1030
  // fail alike, the second because it is archived. The last case shows that a purchase must state
  // its amount basis even in a book that is not VAT registered.
  const std::pair<std::string_view, std::string_view> kCases[] = {
      {R"({"op":"contact.create","name":"   ","kind":"customer"})",
       "INVALID_INPUT: Enter a value within the allowed length."},
      {R"({"op":"contact.update","id":"nobody","patch":{}})", "NOT_FOUND: Record not found."},
      {R"({"op":"rule.create","match":"x","categoryId":"nothing"})",
       "NOT_FOUND: Record not found."},
      {R"({"op":"recurring.create","fromInvoiceId":"none","frequency":"weekly","startDate":"2024-04-01"})",
       "NOT_FOUND: Document not found."},
      {R"({"op":"stock.adjust","itemId":"{untracked}","reason":"count","quantity":"1"})",
       "INVALID_INPUT: Turn quantity tracking on before recording a stock movement."},
      {R"({"op":"stock.adjust","itemId":"{maize}","reason":"count","quantity":"-1"})",
       "INVALID_INPUT: The quantity cannot be negative."},
      {R"({"op":"stock.adjust","itemId":"{maize}","reason":"returned","quantity":"1",
         "paidFromAccountId":"{1020}"})",
       "INVALID_INPUT: Payment account and unit cost apply only to stock purchases."},
      {R"({"op":"stock.adjust","itemId":"{maize}","reason":"bought","quantity":"1",
         "unitCost":"10","amount_basis":"inclusive","paidFromAccountId":"{6200}"})",
       "WRONG_ACCOUNT_CLASS: Choose the cash, bank or M-PESA account that paid for this purchase."},
      {R"({"op":"stock.adjust","itemId":"{maize}","reason":"bought","quantity":"1",
         "unitCost":"10","amount_basis":"inclusive","paidFromAccountId":"{1030}"})",
       "WRONG_ACCOUNT_CLASS: Choose the cash, bank or M-PESA account that paid for this purchase."},
      {R"({"op":"stock.adjust","itemId":"{maize}","reason":"bought","quantity":"1",
         "unitCost":"-0.01","amount_basis":"inclusive","paidFromAccountId":"{1020}"})",
       "INVALID_AMOUNT: A unit cost cannot be negative."},
      {R"({"op":"stock.adjust","itemId":"{maize}","reason":"bought","quantity":"1",
         "unitCost":"1","paidFromAccountId":"{1020}"})",
       "MISSING_VALUE: Say whether the amount includes tax or excludes tax."},
  };
  for (const auto& [operation, expected] : kCases) {
    EXPECT_EQ(plan_refusal("[" + std::string(operation) + "]"), expected) << operation;
  }
}

}  // namespace
}  // namespace tavoro::db
