// The request methods through the engine entry: the registry's module and
// grant, the argument readers' refusals, and a write that fails part way
// leaving nothing behind.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/requests/testing/request_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::approver;

// Calls the request methods by name with JSON arguments and compares the refusal text, or its
// leading code, with what is expected. Where a refusal must leave no trace, rows are counted by
// SQL and the request is read back. The fixture supplies the calls, the stocked items and the
// approved request the last case starts from.
class RequestCommandsTest : public test_support::RequestTest {};

// No request is created here, so a fields refusal for "r-1" shows that reading failed before a
// lookup could answer "Request not found". The undo case has a readable argument but no note, and
// its refusal shows the reason is asked for before the request is looked up.
TEST_F(RequestCommandsTest, ArgumentsAreReadBeforeAnythingIsLookedUp) {
  const std::string fields =
      "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
      "greater than zero where required.";
  struct Case {
    std::string method;
    std::vector<Json> args;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"getRequest", {Json(7)}, fields},
      {"getRequest", {Json("")}, fields},
      {"getRequest", {Json("r-404")}, "INVALID_INPUT: Request not found"},
      {"submitRequest", {Json("r-404")}, "INVALID_INPUT: Request not found"},
      {"cancelRequest", {Json("r-404"), Json("Why")}, "INVALID_INPUT: Request not found"},
      {"saveRequest", {Json{{"kind", "gift"}, {"lines", Json::array()}, {"amount", 0}}}, fields},
      {"saveRequest", {Json{{"kind", "expense"}, {"lines", Json::array()}}}, fields},
      {"saveRequestSettings", {Json{{"staffIssueAccount", "a"}}}, fields},
      {"setRequestRecovery",
       {Json{{"requestId", "r-1"}, {"note", "x"}, {"enabled", "yes"}}},
       fields},
      {"setRequestReimbursement", {Json{{"requestId", "r-1"}, {"enabled", true}}}, fields},
      {"payRequestClaim", {Json{{"requestId", "r-1"}, {"date", "2024-03-01"}}}, fields},
      {"undoRequestFulfilment",
       {Json{{"requestId", "r-1"}, {"date", "2024-03-01"}}},
       "INVALID_INPUT: Add a reason for undoing fulfilment"},
      {"returnRequestStock",
       {Json{{"requestId", "r-404"}, {"date", "2024-03-01"}}},
       "INVALID_INPUT: Request not found"},
      {"importRequestsCsv", {}, "INVALID_INPUT: Enter a text value"},
  };
  for (const Case& one : cases) {
    EXPECT_EQ(refusal(one.method, one.args), one.refusal) << one.method;
  }
  // 12.5 is a number but not a whole minor unit, so it gets its own code instead of the fields
  // sentence. The first 14 characters are exactly that code.
  EXPECT_EQ(refusal("saveRequest",
                    {Json{{"kind", "expense"}, {"lines", Json::array()}, {"amount", 12.5}}})
                .substr(0, 14),
            "INVALID_AMOUNT");
}

TEST_F(RequestCommandsTest, TheRequestsModuleAndTheRegistryGrantsComeFirst) {
  set_module("requests", false);
  EXPECT_EQ(refusal("saveRequest", {purchase_input(100, 1)}).substr(0, 10), "MODULE_OFF");
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS n FROM requests"), "0");
  set_module("requests", true);
  // The clerk is given requests.create alone. The empty object lacks the requestId that three of
  // these methods read, so FORBIDDEN also shows that the grant is checked before the argument.
  const core::Actor clerk = approver("m-clerk", "Sales", {"requests.create"});
  for (const std::string method :
       {"returnRequestStock", "payRequestClaim", "setRequestRecovery", "saveRequestSettings"}) {
    const std::string code = code_of(as(clerk, method, {Json::object()}));
    EXPECT_NE(code.find("FORBIDDEN"), std::string::npos) << method << ": " << code;
  }
}

// Soap (1 of 10) and salt (2 of 10) can be issued, but oil asks for 3 with 1 on hand, so the
// refusal comes after two good lines.
TEST_F(RequestCommandsTest, AFulfilmentFailingOnItsThirdLineLeavesNothingBehind) {
  const std::string soap = stocked_item("Soap", 10, 120);
  const std::string salt = stocked_item("Salt", 10, 40);
  const std::string oil = stocked_item("Oil", 1, 300);
  Json input = stock_input(soap, 1);
  input["lines"].push_back(
      {{"itemId", salt}, {"description", "Salt"}, {"quantity", 2}, {"estimatedCost", 0}});
  input["lines"].push_back(
      {{"itemId", oil}, {"description", "Oil"}, {"quantity", 3}, {"estimatedCost", 0}});
  const std::string id = approved(input);
  // Four counts are joined into one string, so a single comparison covers them. They are taken
  // after approval, which keeps the rows approval itself writes out of the difference.
  const std::string before = rows_text(
      "SELECT (SELECT COUNT(*) FROM stock_moves) || ' ' || (SELECT COUNT(*) FROM entries) || ' ' "
      "|| (SELECT COUNT(*) FROM contacts) || ' ' || (SELECT COUNT(*) FROM request_events) AS n");
  EXPECT_EQ(refusal("fulfilRequest", {fulfil_arg(id)}),
            "INVALID_INPUT: Add a note to issue more than is on hand");
  EXPECT_EQ(rows_text("SELECT (SELECT COUNT(*) FROM stock_moves) || ' ' || (SELECT COUNT(*) FROM "
                      "entries) || ' ' || (SELECT COUNT(*) FROM contacts) || ' ' || (SELECT "
                      "COUNT(*) FROM request_events) AS n"),
            before);
  EXPECT_EQ(on_hand(soap), "10.0");
  // The status is derived from events, so "approved" confirms that no fulfil event survived.
  EXPECT_EQ(view(id)["status"], "approved");
}

}  // namespace
}  // namespace tavoro::db
