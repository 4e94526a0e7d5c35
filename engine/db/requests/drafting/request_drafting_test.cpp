// Drafting, saving again, submitting and cancelling staff requests through the
// engine entry, their routing through an approval policy, who may see and
// change them, and the request settings.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/requests/requests.hpp"
#include "db/requests/testing/request_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::approver;
using test_support::role_step;

// Calls the request methods by name as different actors and compares the JSON answers, the refusal
// texts and the rows left in the database. The fixture's ok is used where a call should succeed,
// refusal gives the message or the word answered, and as runs a call for a given actor, with no
// actor standing for the device owner. A test that needs an approval to wait sets a policy first;
// without one a submission is approved at once. The four actors differ in their grants, which
// decide whose requests they see and whether they can approve.
const core::Actor kClerk = approver("m-clerk", "Sales", {"requests.create"});
const core::Actor kOther = approver("m-other", "Sales", {"requests.create"});
const core::Actor kCashier = approver("m-cash", "Sales", {"requests.create", "money.edit"});
const core::Actor kFinance = approver("m-fin", "Finance", {"approvals.approve", "requests.create"});

class RequestDraftingTest : public test_support::RequestTest {};

// Runs each kind through save and submit with no policy in force, so submission alone leads to
// approved.
TEST_F(RequestDraftingTest, EachKindIsDraftedAndSubmittedWithItsAmount) {
  const std::string soap = stocked_item("Soap", 10, 120);
  struct Case {
    Json input;
    std::int64_t amount;
  };
  // A stock line's estimated cost is the item's cost (120, not the 0 asked);
  // a purchase is priced by its lines and ignores the input's amount; a claim
  // is its amount.
  Json purchase = purchase_input(2'500, 1.5);
  purchase["amount"] = 99;
  // The stock request is 3 × 120 = 360 and the purchase 2,500 × 1.5 = 3,750; the 99 set above must
  // not show up.
  const std::vector<Case> cases = {
      {stock_input(soap, 3), 360}, {purchase, 3'750}, {expense_input(2'500), 2'500}};
  for (const Case& one : cases) {
    SCOPED_TRACE(one.input.dump());
    const Json saved = ok("saveRequest", {one.input});
    EXPECT_EQ(saved["status"], "draft");
    EXPECT_EQ(saved["requesterId"], "device-owner");
    EXPECT_EQ(saved["amount"], one.amount);
    // The id made during the save has to be inside the stored input too, so that the input can be
    // sent back to save the same request.
    EXPECT_EQ(saved["input"]["id"], saved["id"]);
    const Json submitted = ok("submitRequest", {saved["id"]});
    EXPECT_EQ(submitted["status"], "approved");
    EXPECT_TRUE(submitted["fulfilment"].is_null());
  }
  EXPECT_EQ(rows_text("SELECT estimated_cost AS c FROM request_lines WHERE item_id=?", {soap}),
            "120");
  // All three are approved, yet the column still says draft: the approval status shown in a view
  // is not stored in the requests row.
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS n FROM requests WHERE status='draft'"), "3");
}

// Follows a stock request through a held submission to its reservations, then a second one through
// rejection.
TEST_F(RequestDraftingTest, APolicyHoldsTheRequestUntilDecidedAndApprovalReservesTheStock) {
  policy("request", 0, {role_step("Finance")});
  const std::string soap = stocked_item("Soap", 10, 120);
  const std::string salt = stocked_item("Salt", 10, 40);
  Json input = stock_input(soap, 2);
  // Soap appears on the first and third lines, so the expected rows can tell one reservation for
  // each line from one for each item.
  input["lines"].push_back(
      {{"itemId", salt}, {"description", "Salt"}, {"quantity", 1}, {"estimatedCost", 0}});
  input["lines"].push_back(
      {{"itemId", soap}, {"description", "More soap"}, {"quantity", 1.5}, {"estimatedCost", 0}});
  const std::string id = ok("saveRequest", {input})["id"];
  EXPECT_EQ(ok("submitRequest", {Json(id)})["status"], "pending_approval");
  // Submitting alone must hold back no stock; the reservations come with the decision.
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS n FROM stock_reservations"), "0");

  ASSERT_TRUE(decide(kFinance, "request", id, true));
  const Json approved = view(id);
  EXPECT_EQ(approved["status"], "approved");
  // Line numbers start at 0, and the quantities are stored as real numbers, so 2 reads as 2.0.
  EXPECT_EQ(rows_text("SELECT line_no || ' ' || CAST(quantity AS TEXT) AS r FROM "
                      "stock_reservations WHERE request_id=? ORDER BY line_no",
                      {id}),
            "0 2.0; 1 1.0; 2 1.5");
  // The lines share the request's one branch, so there is a single location however many items are
  // asked for.
  EXPECT_EQ(rows_text("SELECT COUNT(DISTINCT location_id) AS n FROM stock_reservations"), "1");

  // A rejected request reads rejected and reserves nothing.
  const std::string other = ok("saveRequest", {stock_input(salt, 1)})["id"];
  ok("submitRequest", {Json(other)});
  ASSERT_TRUE(decide(kFinance, "request", other, false, "Not needed"));
  EXPECT_EQ(view(other)["status"], "rejected");
  // Counted for this request alone, as the three reservations of the approved one are still in the
  // table.
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS n FROM stock_reservations WHERE request_id=?", {other}),
            "0");
}

// Ten units at 120 and ten at 200 average 160, so the two requested units go from 240 to 320
// between submission and decision. The fingerprint no longer matches, and the approval must not
// stand.
TEST_F(RequestDraftingTest, ACostChangeAfterSubmissionMakesTheDecisionStale) {
  policy("request", 0, {role_step("Finance")});
  const std::string soap = stocked_item("Soap", 10, 120);
  const std::string id = ok("saveRequest", {stock_input(soap, 2)})["id"];
  ok("submitRequest", {Json(id)});
  // More soap at another price moves the item's average cost.
  ok("recordStockMove", {Json{{"itemId", soap},
                              {"date", "2024-02-02"},
                              {"kind", "purchase"},
                              {"quantity", 10},
                              {"unitCost", 200},
                              {"paidFromAccountId", account("1020")}}});
  (void)decide(kFinance, "request", id, true);
  // The decision's own result is ignored above; the test rests on the state left behind, which is
  // a withdrawn submission and a request back in draft.
  const Json after = view(id);
  EXPECT_EQ(after["status"], "draft") << after["approval"].dump();
  EXPECT_EQ(after["approval"]["status"], "withdrawn");
}

// Each input breaks one rule, or sits just inside it, starting from a valid request, so that the
// message shows which check answered.
TEST_F(RequestDraftingTest, TheSaveChecksRefuseWithTheirOwnMessages) {
  const std::string soap = stocked_item("Soap", 10, 120);
  const std::string untracked =
      ok("saveStockItem", {Json{{"name", "Service"}, {"trackQuantity", false}}})["id"];
  Json many = purchase_input(10, 1);
  // The input starts with one line, so 50 more make 51, one over the limit; the 49 added below
  // make exactly 50, which must pass.
  for (int i = 0; i < 50; ++i) many["lines"].push_back(many["lines"][0]);
  Json fifty = purchase_input(10, 1);
  for (int i = 0; i < 49; ++i) fifty["lines"].push_back(fifty["lines"][0]);
  // Holds an unknown branch and a malformed department. The identifier message is expected, which
  // shows that the form of the ids is checked before any is looked up.
  Json malformed_dims = purchase_input(10, 1);
  malformed_dims["branchId"] = "no-such-branch";
  malformed_dims["departmentId"] = "";
  Json unknown_branch = purchase_input(10, 1);
  unknown_branch["branchId"] = "no-such-branch";
  Json claim_with_line = expense_input(100);
  claim_with_line["lines"] = purchase_input(10, 1)["lines"];
  Json claim_without_category = expense_input(100);
  claim_without_category.erase("categoryAccountId");
  Json stock_without_employee = stock_input(soap, 1);
  stock_without_employee.erase("employeeId");
  Json purchase_without_employee = purchase_input(10, 1);
  Json unknown_employee = expense_input(100);
  unknown_employee["employeeId"] = "emp-404";
  // Spaces alone count as no description.
  Json blank_line = purchase_input(10, 1);
  blank_line["lines"][0]["description"] = "   ";
  Json zero_quantity = purchase_input(10, 0);
  Json no_item = stock_input(soap, 1);
  no_item["lines"][0].erase("itemId");
  Json missing_receipt = expense_input(100);
  missing_receipt["receiptAttachmentId"] = "att-404";
  // Unknown keys are refused at the top level and, in the next case, inside a line, both with the
  // general message about fields.
  Json unknown_key = purchase_input(10, 1);
  unknown_key["colour"] = "red";
  Json line_key = purchase_input(10, 1);
  line_key["lines"][0]["colour"] = "red";
  const std::string fields =
      "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
      "greater than zero where required.";
  // The word answered marks the inputs that must be saved.
  const std::vector<std::pair<Json, std::string>> cases = {
      {many, "INVALID_INPUT: Use up to 50 lines and a non-negative amount"},
      {fifty, "answered"},
      {malformed_dims, "INVALID_INPUT: Identifier must contain 1 to 256 printable characters"},
      {unknown_branch,
       "INVALID_INPUT: Choose each branch, department and project from its own list"},
      {claim_with_line, "INVALID_INPUT: Enter an expense amount and category, without item lines"},
      {expense_input(0), "INVALID_INPUT: Enter an expense amount and category, without item lines"},
      {claim_without_category,
       "INVALID_INPUT: Enter an expense amount and category, without item lines"},
      {stock_without_employee, "INVALID_INPUT: Choose an employee"},
      {purchase_without_employee, "answered"},
      {unknown_employee, "INVALID_INPUT: Employee not found"},
      {blank_line, "INVALID_INPUT: Describe the requested item"},
      {zero_quantity, "INVALID_INPUT: Enter a positive quantity and non-negative cost"},
      {no_item, "INVALID_INPUT: Choose a stock item"},
      {stock_input("item-404", 1), "INVALID_INPUT: Stock item not found"},
      {stock_input(untracked, 1), "INVALID_INPUT: Choose an active tracked item"},
      {missing_receipt, "INVALID_INPUT: Receipt not found"},
      {unknown_key, fields},
      {line_key, fields},
      {Json{{"id", "r-404"},
            {"kind", "purchase"},
            {"lines", purchase_input(1, 1)["lines"]},
            {"amount", 0}},
       "INVALID_INPUT: Request not found"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(refusal("saveRequest", {input}), expected) << input.dump();
  }
  // Two rows for the two answered cases; the refused inputs left nothing behind.
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS n FROM requests"), "2");
}

// Pairs a note change with a quantity change on an approved request, then repeats the note change
// on a pending one, where the outcome differs.
TEST_F(RequestDraftingTest, SavingAgainWithdrawsAPendingApprovalAndAnApprovedOneOnlyWhenItChanged) {
  const std::string soap = stocked_item("Soap", 10, 120);
  // Approved at once (no policy): a note change keeps it approved, a quantity
  // change sends it back to draft.
  const std::string id = approved(stock_input(soap, 2));
  // The input taken from the view carries the request's id, so the saves below update that request
  // instead of making new ones.
  Json input = view(id)["input"];
  input["note"] = "For the night shift";
  EXPECT_EQ(ok("saveRequest", {input})["status"], "approved");
  // The quantity goes from 2 to 3, which changes the fingerprint, so the approval given for 2 no
  // longer holds.
  input["lines"][0]["quantity"] = 3;
  EXPECT_EQ(ok("saveRequest", {input})["status"], "draft");

  // Pending: even a note change withdraws it.
  policy("request", 0, {role_step("Finance")});
  // The request is in draft again after the quantity change, and the policy now in force makes
  // this submission wait.
  ok("submitRequest", {Json(id)});
  input["note"] = "Changed again";
  EXPECT_EQ(ok("saveRequest", {input})["status"], "draft");

  // The same content saved twice without an id makes two requests.
  const Json fresh = stock_input(soap, 1);
  EXPECT_NE(ok("saveRequest", {fresh})["id"], ok("saveRequest", {fresh})["id"]);
}

// Three requests with three requesters, the last being the device owner, separate the right to see
// a request from the right to change it.
TEST_F(RequestDraftingTest, OnlyTheRequesterChangesARequestAndNarrowMembersSeeTheirOwn) {
  const std::string mine = as(kClerk, "saveRequest", {purchase_input(100, 1)}).value()["id"];
  const std::string theirs = as(kOther, "saveRequest", {purchase_input(200, 1)}).value()["id"];
  ok("saveRequest", {purchase_input(300, 1)});

  // A refused listing gives an empty list, so the size checks below fail plainly instead of
  // reading a missing value.
  const auto ids = [&](const std::optional<core::Actor>& actor) {
    std::vector<std::string> out;
    const auto listed = as(actor, "listRequests", {});
    if (listed) {
      for (const Json& one : *listed) out.push_back(one["id"]);
    }
    return out;
  };
  // With requests.create alone the clerk sees one request; the cashier, who also has money.edit,
  // sees all three, as does the device owner.
  EXPECT_EQ(ids(kClerk), std::vector<std::string>{mine});
  EXPECT_EQ(ids(kCashier).size(), 3u);
  EXPECT_EQ(ids(std::nullopt).size(), 3u);
  EXPECT_EQ(code_of(as(kClerk, "getRequest", {Json(theirs)})),
            "APPROVAL_FORBIDDEN: You cannot approve this step.");
  EXPECT_TRUE(as(kCashier, "getRequest", {Json(theirs)}));

  // Seeing all is not changing: even the device owner cannot submit, save or
  // cancel another's request.
  Json changed = as(kOther, "getRequest", {Json(theirs)}).value()["input"];
  changed["note"] = "mine now";
  const std::string forbidden = "APPROVAL_FORBIDDEN: You cannot approve this step.";
  EXPECT_EQ(code_of(as(kCashier, "submitRequest", {Json(theirs)})), forbidden);
  EXPECT_EQ(code_of(as(std::nullopt, "saveRequest", {changed})), forbidden);
  EXPECT_EQ(code_of(as(kCashier, "cancelRequest", {Json(theirs), Json("no")})), forbidden);

  // The registry's grant comes first.
  const core::Actor stranger = approver("m-x", "Sales", {"sales.view"});
  EXPECT_EQ(code_of(as(stranger, "saveRequest", {purchase_input(1, 1)})).substr(0, 12),
            "HR_FORBIDDEN");
}

// Tests the branch limit twice: at the entry, which turns the member away altogether, and in
// save_request called directly.
TEST_F(RequestDraftingTest, AMemberHeldToABranchRequestsOnlyForIt) {
  set_module("dimensions", true);
  const auto branch = [&](std::string_view code) {
    const Json saved =
        ok("saveDimension", {Json{{"kind", "branch"}, {"code", code}, {"name", code}}});
    return saved.is_object() ? saved["id"].get<std::string>() : std::string();
  };
  const std::string town = branch("TOWN");
  const std::string port = branch("PORT");
  // The last argument holds the member to the first branch, while the request built below names
  // the second.
  const core::Actor member =
      approver("m-town", "Sales", {"requests.create"}, std::vector<std::string>{town});
  Json elsewhere = purchase_input(100, 1);
  elsewhere["branchId"] = port;
  // The entry opens no request method to a member held to branches.
  EXPECT_EQ(code_of(as(member, "saveRequest", {purchase_input(100, 1)})).substr(0, 16),
            "BRANCH_FORBIDDEN");
  // The save itself holds the request's branch to the member's.
  books().session_actor = member;
  // Called past the entry with the member as session actor, since through the entry neither
  // request would reach the save's own branch check.
  const auto refused = save_request(books(), read_request_input(elsewhere).value());
  const auto own = save_request(books(), read_request_input(purchase_input(100, 1)).value());
  // Reset before the assertions, because a failing ASSERT leaves the test at once and the member
  // would stay the session actor.
  books().session_actor.reset();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "BRANCH_FORBIDDEN");
  ASSERT_TRUE(own) << own.error().message;
  // The input named no branch; the save filled in the one the member is held to.
  EXPECT_EQ((*own)["input"]["branchId"], town);
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS n FROM requests"), "1");
}

// Cancels a pending request, so the withdrawal of its submission can be seen along with the closed
// status.
TEST_F(RequestDraftingTest, CancellingNeedsAReasonAndClosesTheRequest) {
  policy("request", 0, {role_step("Finance")});
  const std::string id = ok("saveRequest", {purchase_input(100, 1)})["id"];
  ok("submitRequest", {Json(id)});
  // The reason is left out entirely here and is answered as a value that is not text, while the
  // blank one below gets its own message.
  EXPECT_EQ(refusal("cancelRequest", {Json(id)}), "INVALID_INPUT: Enter a text value");
  EXPECT_EQ(refusal("cancelRequest", {Json(id), Json("   ")}),
            "INVALID_INPUT: Add a cancellation reason");
  EXPECT_EQ(refusal("cancelRequest", {Json(id), Json(std::string(2049, 'x'))}),
            "INVALID_INPUT: This text is too long. Shorten it and try again.");
  const Json cancelled = ok("cancelRequest", {Json(id), Json("Bought elsewhere")});
  EXPECT_EQ(cancelled["status"], "cancelled");
  EXPECT_EQ(cancelled["approval"]["status"], "withdrawn");
  EXPECT_EQ(refusal("submitRequest", {Json(id)}), "INVALID_INPUT: This request is already closed");
  Json input = cancelled["input"];
  // A save gives cancelled and fulfilled requests the same refusal, so this text is expected
  // although nothing was fulfilled.
  EXPECT_EQ(refusal("saveRequest", {input}),
            "INVALID_INPUT: Undo fulfilment before changing this request");
  // The audit entry is where the reason can be read back.
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.note') AS n FROM audit_log WHERE "
                      "action='request.cancelled'"),
            "Bought elsewhere");
}

// Covers both account settings, from never saved, through refused and accepted accounts, to
// cleared again.
TEST_F(RequestDraftingTest, SettingsTakeOnlyTheAccountTypesTheyPostTo) {
  EXPECT_EQ(ok("requestSettings", {}),
            (Json{{"staffIssueAccountId", nullptr}, {"employeeClaimsPayableAccountId", nullptr}}));
  // Account 1020 is refused for claims payable but accepted for staff issue, so the type rule
  // belongs to the setting, not to the account. The order matters: the last accepted case leaves
  // 2200 in place for the check after the loop.
  const std::vector<std::pair<Json, std::string>> cases = {
      {{{"staffIssueAccountId", account("4000")}},
       "INVALID_INPUT: Choose an expense or items-with-staff asset account"},
      {{{"employeeClaimsPayableAccountId", account("1020")}},
       "INVALID_INPUT: Choose a liability account for employee claims payable"},
      {{{"staffIssueAccountId", "acc-404"}}, "INVALID_INPUT: Account not found"},
      {{{"staffIssueAccountId", account("1020")}}, "answered"},
      {{{"staffIssueAccountId", account("6200")},
        {"employeeClaimsPayableAccountId", account("2200")}},
       "answered"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(refusal("saveRequestSettings", {input}), expected) << input.dump();
  }
  EXPECT_EQ(ok("requestSettings", {})["employeeClaimsPayableAccountId"], account("2200"));
  // An empty object clears both accounts, as a save replaces the stored settings and does not
  // merge into them.
  ok("saveRequestSettings", {Json::object()});
  EXPECT_TRUE(ok("requestSettings", {})["staffIssueAccountId"].is_null());
}

}  // namespace
}  // namespace tavoro::db
