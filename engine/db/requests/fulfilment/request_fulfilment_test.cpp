// Fulfilling approved requests through the engine entry: stock issued into the
// employee's custody at its cost and brought back by an undo or a return, a
// purchase order raised and cancelled, a claim booked as owed to the employee;
// and the refusals on the way.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/requests/testing/request_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::approver;
using test_support::role_step;

// Drives requests through the named engine calls and then checks both the returned JSON and the
// rows left in the database. The fixture supplies the request inputs, the approval shortcut and
// the query helpers. Refusal tests also count rows afterwards, which shows that a failed write
// leaves nothing behind even where the code creates a contact before it reaches the refusal.
class RequestFulfilmentTest : public test_support::RequestTest {};

// Follows one request through fulfil, repeat, undo and a second fulfilment, so each step depends
// on the state left by the one before.
TEST_F(RequestFulfilmentTest, StockLeavesAtItsCostIntoTheEmployeesCustodyAndAnUndoBringsItBack) {
  const std::string soap = stocked_item("Soap", 10, 120);
  const std::string id = approved(stock_input(soap, 3));
  const Json fulfilment = ok("fulfilRequest", {fulfil_arg(id)});
  // 3 units at a cost of 120 make 360, the same figure as on both journal lines below.
  EXPECT_EQ(fulfilment["cost"], 360);
  EXPECT_EQ(fulfilment["contactId"], "employee-contact|emp-1");
  ASSERT_EQ(fulfilment["entryIds"].size(), 1u);
  EXPECT_EQ(entry_lines(fulfilment["entryIds"][0].get<std::string>()), "1300 -360; 5100 360");
  EXPECT_EQ(on_hand(soap), "7.0");
  // Joins the three custody fields into one string, so a null in any of them would make the whole
  // value null and fail the comparison.
  EXPECT_EQ(rows_text("SELECT kind || ' ' || employee_id || ' ' || request_id AS m FROM "
                      "stock_moves WHERE id=?",
                      {fulfilment["moveIds"][0].get<std::string>()}),
            "issue emp-1 " + id);
  EXPECT_EQ(rows_text("SELECT name FROM contacts WHERE id='employee-contact|emp-1'"),
            "Amina Otieno");
  EXPECT_EQ(view(id)["status"], "fulfilled");

  // Asked again on another day: the same fulfilment, nothing written.
  const Json again = ok("fulfilRequest", {fulfil_arg(id, nullptr, "2024-03-09")});
  EXPECT_EQ(again["id"], fulfilment["id"]);
  // The count covers the whole table, so it also shows that approval and the repeated call added
  // no event of this sort.
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS n FROM request_events"), "1");

  // Custody cannot be rewritten by hand.
  EXPECT_FALSE(sql_execute(db(), "UPDATE stock_moves SET employee_id=NULL WHERE id=?",
                           {fulfilment["moveIds"][0].get<std::string>()}));

  EXPECT_EQ(refusal("undoRequestFulfilment", {fulfil_arg(id)}),
            "INVALID_INPUT: Add a reason for undoing fulfilment");
  const Json undone = ok("undoRequestFulfilment", {fulfil_arg(id, "Issued twice")});
  EXPECT_EQ(undone["status"], "approved");
  EXPECT_TRUE(undone["fulfilment"].is_null());
  // This issue was posted, so its stock comes back through the entry reversal. A second return for
  // the same move would show 13 here.
  EXPECT_EQ(on_hand(soap), "10.0");

  // It may be fulfilled anew, under a new fulfilment id.
  const Json second = ok("fulfilRequest", {fulfil_arg(id)});
  EXPECT_NE(second["id"], fulfilment["id"]);
  EXPECT_EQ(on_hand(soap), "7.0");
}

// Separates the cost an item left at from its average on the day of the return, and checks that a
// repeated return changes nothing.
TEST_F(RequestFulfilmentTest, AReturnBringsTheStockBackAtTheCostItLeftAtOnce) {
  const std::string soap = stocked_item("Soap", 10, 120);
  const std::string id = approved(stock_input(soap, 2));
  ok("fulfilRequest", {fulfil_arg(id)});
  // The average moves after the issue; the return still comes back at 120.
  ok("recordStockMove", {Json{{"itemId", soap},
                              {"date", "2024-03-02"},
                              {"kind", "purchase"},
                              {"quantity", 8},
                              {"unitCost", 240},
                              {"paidFromAccountId", account("1020")}}});
  const Json returned = ok("returnRequestStock", {fulfil_arg(id, nullptr, "2024-03-05")});
  EXPECT_TRUE(returned["fulfilment"]["returned"].get<bool>());
  // 10 less 2 issued, plus 8 bought, plus 2 returned.
  EXPECT_EQ(on_hand(soap), "18.0");
  EXPECT_EQ(rows_text("SELECT unit_cost || ' ' || employee_id AS m FROM stock_moves WHERE "
                      "kind='return_in'"),
            "120 emp-1");
  // Taken after the first return, so an equal count below means the repeat recorded no movement.
  const std::string moves = rows_text("SELECT COUNT(*) AS n FROM stock_moves");
  EXPECT_TRUE(ok("returnRequestStock", {fulfil_arg(id)})["fulfilment"]["returned"].get<bool>());
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS n FROM stock_moves"), moves);
  // A reason is given, so the refusal comes from the returned state and not from a missing note.
  EXPECT_EQ(refusal("undoRequestFulfilment", {fulfil_arg(id, "Oops")}),
            "INVALID_INPUT: Undo the payment or payroll recovery first; returned stock is "
            "already recorded");
}

// The same request is refused without a note and accepted with one, with 5 asked for and 3 on
// hand.
TEST_F(RequestFulfilmentTest, IssuingMoreThanIsOnHandNeedsANoteThatTravelsWithTheMove) {
  const std::string soap = stocked_item("Soap", 3, 120);
  const std::string id = approved(stock_input(soap, 5));
  EXPECT_EQ(refusal("fulfilRequest", {fulfil_arg(id)}),
            "INVALID_INPUT: Add a note to issue more than is on hand");
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS n FROM stock_moves WHERE kind='issue'"), "0");
  // The employee's contact is created before the stock check, so a zero here shows that the
  // refused write was rolled back.
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS n FROM contacts WHERE id LIKE 'employee-contact|%'"),
            "0");
  const Json fulfilment = ok("fulfilRequest", {fulfil_arg(id, "Two more arrive Monday")});
  EXPECT_EQ(rows_text("SELECT note FROM stock_moves WHERE id=?",
                      {fulfilment["moveIds"][0].get<std::string>()}),
            "Two more arrive Monday");
}

// Takes one request from saved to submitted to approved, then tries different actors and malformed
// input on it.
TEST_F(RequestFulfilmentTest, OnlyAnApprovedRequestIsFulfilledAndOnlyWithTheKindsGrant) {
  const std::string soap = stocked_item("Soap", 10, 120);
  policy("request", 0, {role_step("Finance")});
  const std::string draft = ok("saveRequest", {stock_input(soap, 1)})["id"];
  EXPECT_EQ(refusal("fulfilRequest", {fulfil_arg(draft)}),
            "APPROVAL_REQUIRED: Submit this document for approval first.");
  // Submitting is not enough: until the Finance step is decided, the refusal is the same as for a
  // draft.
  ok("submitRequest", {Json(draft)});
  EXPECT_EQ(refusal("fulfilRequest", {fulfil_arg(draft)}),
            "APPROVAL_REQUIRED: Submit this document for approval first.");
  ASSERT_TRUE(decide(approver("m-fin", "Finance", {"approvals.approve"}), "request", draft, true));
  // This actor could fulfil a purchase, but the request is for stock. The storekeeper below
  // differs in that one grant and succeeds.
  const core::Actor buyer = approver("m-buy", "Sales", {"requests.create", "purchases.edit"});
  EXPECT_EQ(code_of(as(buyer, "fulfilRequest", {fulfil_arg(draft)})).substr(0, 12), "HR_FORBIDDEN");
  const core::Actor storekeeper = approver("m-store", "Sales", {"requests.create", "stock.edit"});
  EXPECT_TRUE(as(storekeeper, "fulfilRequest", {fulfil_arg(draft)}));

  // The request is already fulfilled by now, yet a missing or impossible date is still refused, so
  // the input is checked before the existing fulfilment is handed back.
  EXPECT_EQ(refusal("fulfilRequest", {Json{{"requestId", draft}}}),
            "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor "
            "units greater than zero where required.");
  EXPECT_EQ(
      refusal("fulfilRequest", {Json{{"requestId", draft}, {"date", "2024-13-01"}}}).substr(0, 12),
      "INVALID_DATE");
  EXPECT_EQ(refusal("fulfilRequest", {fulfil_arg("r-404")}), "INVALID_INPUT: Request not found");
}

// Covers the purchase path with the module off, then on, then undone.
TEST_F(RequestFulfilmentTest, APurchaseRaisesADraftOrderThatAnUndoCancels) {
  const std::string id = approved(purchase_input(2'500, 2));
  set_module("purchase_orders", false);
  EXPECT_EQ(refusal("fulfilRequest", {fulfil_arg(id)}).substr(0, 10), "MODULE_OFF");
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS n FROM purchase_orders"), "0");
  // The placeholder supplier is created before the module check, so an empty table shows that it
  // was rolled back with the rest.
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS n FROM contacts"), "0");

  set_module("purchase_orders", true);
  const Json fulfilment = ok("fulfilRequest", {fulfil_arg(id)});
  const Json& order = fulfilment["purchaseOrder"];
  EXPECT_EQ(order["status"], "draft");
  // Two units at an estimate of 2500 each.
  EXPECT_EQ(fulfilment["cost"], 5'000);
  // Only an expense claim sets a payable account.
  EXPECT_TRUE(fulfilment["payableAccountId"].is_null());
  EXPECT_EQ(rows_text("SELECT c.name || ' ' || o.status AS o FROM purchase_orders o JOIN "
                      "contacts c ON c.id=o.contact_id WHERE o.id=?",
                      {order["id"].get<std::string>()}),
            "Supplier to choose draft");
  // Nothing has been received or billed on the order, so the undo is free to cancel it.
  ok("undoRequestFulfilment", {fulfil_arg(id, "Found some in the store")});
  EXPECT_EQ(
      rows_text("SELECT status FROM purchase_orders WHERE id=?", {order["id"].get<std::string>()}),
      "cancelled");
}

// No claims account is configured, so the first claim creates one and the second must find it by
// its code.
TEST_F(RequestFulfilmentTest, AClaimIsOwedOnOneClaimsAccountMadeOnFirstUse) {
  const std::string first = approved(expense_input(2'500));
  const Json fulfilment = ok("fulfilRequest", {fulfil_arg(first)});
  EXPECT_EQ(entry_lines(fulfilment["entryIds"][0].get<std::string>()),
            "6200 2500; EMP-CLAIMS -2500");
  EXPECT_EQ(rows_text("SELECT name || ' ' || type AS a FROM accounts WHERE code='EMP-CLAIMS'"),
            "Employee claims payable liability");
  const std::string second = approved(expense_input(700));
  const Json other = ok("fulfilRequest", {fulfil_arg(second)});
  // Same account id for both claims, and the count below rules out a duplicate with the same code.
  EXPECT_EQ(other["payableAccountId"], fulfilment["payableAccountId"]);
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS n FROM accounts WHERE code='EMP-CLAIMS'"), "1");
  // The journal will not reverse a request's entry by hand.
  EXPECT_EQ(refusal("reverseEntry", {fulfilment["entryIds"][0], Json("2024-03-02")}),
            "INVALID_INPUT: Use the request to undo fulfilment or payment");
}

}  // namespace
}  // namespace tavoro::db
