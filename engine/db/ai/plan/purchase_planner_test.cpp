// Planning bills and purchase orders against a small book: each operation's
// steps, arguments, undo and preview line, the tax class and dated rate of the
// lines, and the refusals of the whole change.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/ai/plan/planner_lookups.hpp"
#include "db/ai/testing/planner_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// The fixture runs on PlannerTest, whose SetUp has to come first because the module switch and the
// stored records below rely on it. Records are saved under marks such as {bill}, and with_ids
// later swaps a mark in the test text for the real id, so expected strings can be written without
// knowing ids.
class PurchasePlannerTest : public test_support::PlannerTest {
 public:
  void SetUp() override {
    PlannerTest::SetUp();
    // The order cases need this module; it is switched on before any order is created.
    set_module("purchase_orders", true);
    // The returned id is kept in a local as well, because the inputs below are built as Json
    // values and not as marked text.
    const std::string supplier =
        keep("{supplier}", "upsertContact", {Json{{"kind", "supplier"}, {"name", "Mkulima"}}});
    // The item carries its own tax class, which lets the first case show a line that names no
    // class taking it from the item.
    keep("{tins}", "saveStockItem", {Json{{"name", "Paint tins"}, {"taxClass", "standard"}}});
    // Prices here are in cents, so 10'000 is 100.00. That total is the balance which the payment
    // cases below settle exactly or exceed by one cent.
    const Json line = {{"description", "Paper"},
                       {"quantity", 1},
                       {"unitPrice", 10'000},
                       {"accountId", account("6200")},
                       {"taxClass", "non_vat"}};
    const Json input = {{"contactId", supplier},
                        {"issueDate", "2024-02-01"},
                        {"dueDate", "2024-03-01"},
                        {"lines", Json::array({line})}};
    // Two bills come from the same input and differ in state: {bill} stays a draft for the edit
    // and submit cases, while {owed} is issued next for the pay and void cases.
    keep("{bill}", "createBill", {input});
    keep("{owed}", "createBill", {input});
    // Issuing gives {owed} an outstanding balance and takes it out of draft, which the payment
    // cases and the refused edit both depend on.
    ok("issueBill", {Json(marks["{owed}"]), Json::object()});
    // Cutting the braces off a mark gives the base of a second one: "{bill}" becomes "bill", then
    // "{bill number}". Preview lines show numbers rather than ids, so they need marks of their
    // own.
    for (const std::string_view mark : {"{bill}", "{owed}"}) {
      marks["{" + std::string(mark.substr(1, mark.size() - 2)) + " number}"] =
          ok("getBill", {Json(marks[std::string(mark)])})["number"];
    }
    const Json order_input = {
        {"contactId", supplier}, {"date", "2024-02-01"}, {"lines", Json::array({line})}};
    // The second order exists for its line id: the refusal test tries to receive {other line}
    // against {order}, a real line that belongs to another document.
    for (const std::string_view mark : {"{order}", "{other}"}) {
      keep(mark, "createPurchaseOrder", {order_input});
      // The order is read back because its line id and number are assigned by the engine and
      // cannot be known from the input.
      const Json order = ok("getPurchaseOrder", {Json(marks[std::string(mark)])});
      const std::string name(mark.substr(1, mark.size() - 2));
      marks["{" + name + " line}"] = order["lines"][0]["id"];
      marks["{" + name + " number}"] = order["number"];
    }
  }
};

// One row is an operation and the text forms expected of its plan. The views point at string
// literals, so the rows own nothing.
struct PurchaseCase {
  std::string_view name;
  std::string_view operation;
  std::string_view steps;
  std::string_view args;  // every step's arguments, "" to skip
  // Text of the undo entries. "NotUndone" has a second role: the test also derives from it that
  // the preview must not be reversible.
  std::string_view undo;
  // Title, value before and value after, parted by bars; a dash stands for a missing value.
  std::string_view line;
};

// The first two rows show what the planner fixes on a line. Price text "10.50" becomes 1050 cents.
// The paper line has no class and no item, so it is non_vat at 0, while the tins line takes
// standard from its item at 1400, the rate for 2020-06-30; the order dated 2024-02-10 gets 1600.
// Absent dims stay empty, but naming one key writes all three. The order row also shows dueDate
// sent as expectedDate and supplierNumber left out.
const PurchaseCase kPurchaseCases[] = {
    {"bill with a plain line and an item line", R"({"op":"bill.create","draft":{
       "contactId":"{supplier}","date":"2020-06-30","amountBasis":"exclusive",
       "supplierNumber":"INV-9","lines":[
       {"description":"Paper","quantity":"2","unitPrice":"10.50","accountId":"{6200}"},
       {"description":"Tins","quantity":"1","unitPrice":"0","itemId":"{tins}",
        "dims":{"branchId":null}}]}})",
     "createBill",
     R"([{"contactId":"{supplier}","dims":{},"dueDate":null,"issueDate":"2020-06-30","lines":[{"accountId":"{6200}","description":"Paper","dims":{},"itemId":null,"priceIncludesVat":false,"quantity":2.0,"taxClass":"non_vat","taxRateBps":0,"unitPrice":1050},{"accountId":null,"description":"Tins","dims":{"branchId":null,"departmentId":null,"projectId":null},"itemId":"{tins}","priceIncludesVat":false,"quantity":1.0,"taxClass":"standard","taxRateBps":1400,"unitPrice":0}],"notes":null,"supplierNumber":"INV-9"}])",
     "Created:0:bills:voidBill", "Create bill|-|Draft; nothing posted"},
    {"order expected on the draft's due date", R"({"op":"po.create","draft":{
       "contactId":"{supplier}","date":"2024-02-10","dueDate":"2024-02-20","amountBasis":"inclusive",
       "supplierNumber":"ignored","lines":[{"description":"Paper","quantity":"1",
       "unitPrice":"5","taxClass":"standard"}]}})",
     "createPurchaseOrder",
     R"([{"contactId":"{supplier}","date":"2024-02-10","dims":{},"expectedDate":"2024-02-20","lines":[{"accountId":null,"description":"Paper","dims":{},"itemId":null,"priceIncludesVat":true,"quantity":1.0,"taxClass":"standard","taxRateBps":1600,"unitPrice":500}],"notes":null}])",
     "Created:0:purchase_orders:closePurchaseOrder",
     "Create purchase order|-|Draft; nothing posted"},
    {"draft edit", R"({"op":"bill.update_draft","id":"{bill}","draft":{"contactId":"{supplier}",
       "date":"2024-02-02","amountBasis":"exclusive","lines":[{"description":"Paper",
       "quantity":"3","unitPrice":"1"}]}})",
     "updateDraftBill", "", R"(Restore:updateDraftBill/getBill ["{bill}"])",
     "Edit bill draft|-|{bill number}"},
    {"submit", R"({"op":"bill.submit","id":"{bill}"})", "issueBill",
     R"(["{bill}",{"overrideNote":null}])", R"(Restore:voidBill/getBill ["{bill}"])",
     "Submit bill|draft|Posts when approval is not required; otherwise waits for approval"},
    {"payment of the whole balance", R"({"op":"bill.pay","id":"{owed}","amount":"100.00",
       "date":"2024-02-20","accountId":"{1020}","reference":"EFT-1"})",
     "recordBillPayment",
     R"([{"allocations":[{"amount":10000,"billId":"{owed}"}],"amount":10000,"contactId":"{supplier}","date":"2024-02-20","moneyAccountId":"{1020}","reference":"EFT-1"}])",
     "Created:0:supplier_payments:undoBillPayment", "Record supplier payment|-|{owed number}"},
    {"void", R"({"op":"bill.void","id":"{owed}","date":"2024-02-21","reason":"Duplicate"})",
     "voidBill", R"(["{owed}","2024-02-21","Duplicate"])", "NotUndone",
     "Void bill|{owed number}|Recorded cancellation or reversal"},
    {"order submitted", R"({"op":"po.submit","id":"{order}"})", "approvePurchaseOrder",
     R"(["{order}"])", R"(Restore:closePurchaseOrder/getPurchaseOrder ["{order}"])",
     "Submit purchase order|draft|Uses the saved approval policy; no approval decision is made by "
     "the assistant"},
    {"order marked sent", R"({"op":"po.send","id":"{order}"})", "sendPurchaseOrder",
     R"(["{order}"])", "NotUndone", "Mark purchase order sent|-|{order number}"},
    {"receipt of nothing yet", R"({"op":"po.receive","id":"{order}","date":"2024-02-12",
       "lines":[{"poLineId":"{order line}","quantity":"0"}]})",
     "receivePurchaseOrder",
     R"([{"date":"2024-02-12","lines":[{"poLineId":"{order line}","quantity":0.0}],"note":null,"poId":"{order}"}])",
     "Created:0:goods_receipts:undoGoodsReceipt", "Receive purchase order|-|{order number}"},
    {"bill from an order", R"({"op":"po.to_bill","id":"{order}","date":"2024-02-13",
       "supplierNumber":"S-1"})",
     "billFromPurchaseOrder",
     R"([{"issueDate":"2024-02-13","poId":"{order}","supplierNumber":"S-1"}])",
     "Created:0:bills:voidBill", "Prepare bill from purchase order|{order number}|Draft bill"},
};

// Each row is planned as a change with a single operation, so the expected text holds that
// operation's entries alone. SCOPED_TRACE puts the row's name into a failure message.
TEST_F(PurchasePlannerTest, EachOperationLeavesItsStepsArgumentsUndoAndLine) {
  for (const PurchaseCase& c : kPurchaseCases) {
    SCOPED_TRACE(c.name);
    const changes::Plan plan = drafted("[" + std::string(c.operation) + "]");
    EXPECT_EQ(test_support::step_methods(plan), c.steps);
    // The draft edit leaves its arguments blank here; its undo values are checked in the next
    // test.
    if (!c.args.empty()) {
      EXPECT_EQ(test_support::step_args_text(plan), with_ids(std::string(c.args)));
    }
    EXPECT_EQ(test_support::undo_entries_text(plan), with_ids(std::string(c.undo)));
    EXPECT_EQ(test_support::preview_lines_text(plan), with_ids(std::string(c.line)));
    // Ties the flag shown to the user to the undo text: a row with any entry other than
    // "NotUndone" must be offered as reversible.
    EXPECT_EQ(plan.preview.reversible, c.undo != "NotUndone");
  }
}

// The table above compares the method and read of a restore; this test compares the values it
// would send back.
TEST_F(PurchasePlannerTest, UndoingAnEditOrASubmissionPutsTheBillBack) {
  const changes::Plan edit = drafted(R"([{"op":"bill.update_draft","id":"{bill}","draft":{
    "contactId":"{supplier}","date":"2024-02-02","amountBasis":"exclusive","lines":[
    {"description":"Paper","quantity":"3","unitPrice":"1"}]}}])");
  // The expectation is taken from the stored bill, not from the edit, so a restore that carried
  // the new quantity of 3 would fail.
  const Json stored = ok("getBill", {Json(marks["{bill}"])});
  // The stored input goes through plan_value_tree first, so both sides are compared in the form a
  // plan keeps its values in.
  EXPECT_EQ(test_support::restore_args_text(edit),
            Json::array({marks["{bill}"], plan_value_tree(stored["input"])}).dump());

  const changes::Plan submit = drafted(R"([{"op":"bill.submit","id":"{bill}","note":"ok"}])");
  // Undoing a submission voids the bill with a fixed reason. The operation's own note, "ok", does
  // not show up in these arguments.
  EXPECT_EQ(test_support::restore_args_text(submit),
            with_ids(R"(["{bill}","2024-03-01","Undo assistant submission"])"));
}

// Two lines of the same class must give two equal notes: notes are written per line and not
// merged. The parentheses around the vector matter, as they choose the constructor that repeats
// one string twice.
TEST_F(PurchasePlannerTest, EachLineNotesItsTaxClass) {
  const changes::Plan plan = drafted(R"([{"op":"bill.create","draft":{"contactId":"{supplier}",
    "date":"2024-02-10","amountBasis":"exclusive","lines":[
    {"description":"a","quantity":"1","unitPrice":"1","taxClass":"exempt"},
    {"description":"b","quantity":"1","unitPrice":"1","taxClass":"exempt"}]}}])");
  EXPECT_EQ(plan.preview.interpretation,
            (std::vector<std::string>(
                2, "Purchase tax class: exempt; rate supplied by the dated pack.")));
}

// Goes through the public aiPlan call rather than the planner helpers. The outer brackets are the
// call's argument list and the inner ones the list of operations.
TEST_F(PurchasePlannerTest, AiPlanPreviewsADraftBill) {
  const auto reply = call("aiPlan", with_ids(R"([[{"op":"bill.create","draft":{
    "contactId":"{supplier}","date":"2024-02-10","amountBasis":"exclusive","lines":[
    {"description":"Paper","quantity":"1","unitPrice":"10","accountId":"{6200}"}]}}]])"));
  // An assertion, not an expectation, because the lines below dereference the reply and must not
  // run when it holds an error.
  ASSERT_TRUE(reply) << reply.error().message;
  EXPECT_EQ((*reply)["title"], "Create bill");
  EXPECT_EQ((*reply)["class"], "Draft");
}

// Covers both sides of the line limit first, then one operation per refusal with the exact code
// and message.
TEST_F(PurchasePlannerTest, Refusals) {
  // Wraps a JSON array of lines in an otherwise valid bill, so whatever is refused comes from the
  // lines.
  const auto bill = [](std::string_view lines) {
    return R"({"op":"bill.create","draft":{"contactId":"{supplier}","date":"2024-02-10",
      "amountBasis":"exclusive","lines":)" +
           std::string(lines) + "}}";
  };
  std::string fifty = "[";
  for (int i = 0; i < 50; ++i) {
    // A comma goes before each line but the first. The closing bracket is left off so the text can
    // still be extended.
    fifty += std::string(i > 0 ? "," : "") +
             R"({"description":"x","quantity":"1","unitPrice":"1","accountId":"{6200}"})";
  }
  // Built before the bracket is added to fifty; swapping these two statements would give broken
  // JSON instead of a list of 51 lines.
  const std::string fifty_one = fifty + R"(,{"description":"x","quantity":"1","unitPrice":"1"}])";
  fifty += "]";
  // Exactly fifty lines must plan, which shows the limit is inclusive; "answered" is the helper's
  // word for a plan that was not refused.
  EXPECT_EQ(plan_refusal("[" + bill(fifty) + "]"), "answered");
  // The operation is an owned string because bill() returns a temporary; the expected text can
  // stay a view of a literal. Order of checks is pinned too: the edit of {owed} has no lines, yet
  // the refusal must be about its status. The payment of 100.01 is one cent over the 100.00 owed.
  const std::pair<std::string, std::string_view> kCases[] = {
      {bill(fifty_one), "TOO_LARGE: Use between one and fifty purchase lines."},
      {bill("[]"), "TOO_LARGE: Use between one and fifty purchase lines."},
      {bill(R"([{"description":"x","quantity":"1","unitPrice":"1","taxClass":"zero"}])"),
       "OUT_OF_COVERAGE: Choose a tax class supported by this book's dated pack."},
      {bill(R"([{"description":"x","quantity":"1","unitPrice":"-0.01"}])"),
       "INVALID_AMOUNT: A purchase price cannot be negative."},
      {bill(R"([{"description":"x","quantity":"1","unitPrice":"1","itemId":"nothing"}])"),
       "NOT_FOUND: Record not found."},
      {R"({"op":"bill.update_draft","id":"{owed}","draft":{"contactId":"{supplier}",
         "date":"2024-02-10","amountBasis":"exclusive","lines":[]}})",
       "INVALID_INPUT: Only a draft bill can be edited."},
      {R"({"op":"bill.pay","id":"{owed}","amount":"100.01","date":"2024-02-20",
         "accountId":"{1020}"})",
       "INVALID_AMOUNT: The payment exceeds this bill's outstanding balance."},
      {R"({"op":"bill.pay","id":"{owed}","amount":"0","date":"2024-02-20","accountId":"{1020}"})",
       "INVALID_AMOUNT: The amount must be greater than zero."},
      // The bill's own read refuses an unknown id before the planner could.
      {R"({"op":"bill.submit","id":"none"})", "INVALID_INPUT: Bill not found"},
      {R"({"op":"po.receive","id":"{order}","date":"2024-02-12",
         "lines":[{"poLineId":"{other line}","quantity":"1"}]})",
       "NOT_FOUND: This line is not on the selected purchase order."},
      {R"({"op":"po.receive","id":"{order}","date":"2024-02-12","lines":[]})",
       "TOO_LARGE: Receive between one and fifty lines."},
  };
  for (const auto& [operation, expected] : kCases) {
    // The start of the operation is printed to identify the row; substr simply stops early when
    // the text is shorter than 90 characters.
    EXPECT_EQ(plan_refusal("[" + operation + "]"), expected) << operation.substr(0, 90);
  }
}

}  // namespace
}  // namespace tavoro::db
