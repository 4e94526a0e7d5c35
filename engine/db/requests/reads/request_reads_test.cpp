// Reading requests back: the status derived from the approval and the events,
// the stock warnings of a request not yet issued, events under a lost claim
// counting nowhere, and the employee's data export listing the member's own.
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/payroll/employees/employee_input.hpp"
#include "db/requests/testing/request_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class RequestReadsTest : public test_support::RequestTest {};

TEST_F(RequestReadsTest, StockWarningsSumAnItemsLinesAgainstWhatIsAvailable) {
  const std::string soap = stocked_item("Soap", 2, 120);
  const std::string salt = stocked_item("Salt", 3.5, 40);
  struct Case {
    std::vector<std::pair<std::string, double>> lines;
    std::vector<std::string> warnings;
  };
  const std::vector<Case> cases = {
      {{{soap, 3}}, {"Soap has 2 available; 3 requested."}},
      {{{soap, 2}}, {}},
      {{{salt, 1.5}, {salt, 2}}, {}},
      {{{salt, 1.5}, {salt, 2.125}, {soap, 2.5}},
       {"Salt has 3.5 available; 3.625 requested.", "Soap has 2 available; 2.5 requested."}},
  };
  for (const Case& one : cases) {
    Json input = stock_input(soap, 1);
    input["lines"] = Json::array();
    for (const auto& [item, quantity] : one.lines) {
      input["lines"].push_back(
          {{"itemId", item}, {"description", "x"}, {"quantity", quantity}, {"estimatedCost", 0}});
    }
    const Json saved = ok("saveRequest", {input});
    std::vector<std::string> warnings;
    for (const Json& w : saved["warnings"]) warnings.push_back(w);
    // Warnings come in item id order.
    std::vector<std::string> expected = one.warnings;
    if (expected.size() == 2 && salt > soap) std::swap(expected[0], expected[1]);
    EXPECT_EQ(warnings, expected) << input.dump();
  }
  // Stock gone below zero reads as none available.
  ok("recordStockMove", {Json{{"itemId", soap},
                              {"date", "2024-02-02"},
                              {"kind", "discard"},
                              {"quantity", 3},
                              {"confirmOversell", true}}});
  EXPECT_EQ(ok("saveRequest", {stock_input(soap, 1)})["warnings"],
            Json::array({"Soap has 0 available; 1 requested."}));
}

TEST_F(RequestReadsTest, AnApprovedStockRequestHoldsItsStockUntilFulfilledOrCancelled) {
  const std::string soap = stocked_item("Soap", 10, 120);
  // Listed beside it, an item nobody asked for holds nothing back.
  const std::string salt = stocked_item("Salt", 5, 80);
  const auto figures_of = [&](const std::string& item) {
    const Json items = ok("stockItems", {Json{{"archived", true}}});
    for (const Json& one : items) {
      if (one["id"] == item) return one["reserved"].dump() + " " + one["available"].dump();
    }
    return std::string("missing");
  };
  const auto figures = [&] { return figures_of(soap); };
  const std::string id = approved(stock_input(soap, 4));
  EXPECT_EQ(figures(), "4.0 6.0");
  EXPECT_EQ(figures_of(salt), "0.0 5.0");
  // Its own hold does not warn it: 4 of the 6 left plus its own 4.
  EXPECT_EQ(view(id)["warnings"], Json::array());
  // Another request sees only what is left.
  EXPECT_EQ(ok("saveRequest", {stock_input(soap, 7)})["warnings"],
            Json::array({"Soap has 6 available; 7 requested."}));

  ok("fulfilRequest", {fulfil_arg(id)});
  EXPECT_EQ(figures(), "0.0 6.0");
  ok("undoRequestFulfilment", {fulfil_arg(id, "Wrong person")});
  EXPECT_EQ(figures(), "4.0 6.0");
  ok("cancelRequest", {Json(id), Json("Not needed")});
  EXPECT_EQ(figures(), "0.0 10.0");
}

TEST_F(RequestReadsTest, AFulfilmentUnderALostClaimIsAsIfItNeverHappened) {
  const std::string soap = stocked_item("Soap", 10, 120);
  const std::string id = approved(stock_input(soap, 1));
  ok("fulfilRequest", {fulfil_arg(id)});
  EXPECT_EQ(view(id)["status"], "fulfilled");
  exec("UPDATE doc_claims SET standing='lost' WHERE id=(SELECT claim_id FROM request_events)");
  const Json after = view(id);
  EXPECT_EQ(after["status"], "approved");
  EXPECT_TRUE(after["fulfilment"].is_null());
}

TEST_F(RequestReadsTest, TheLiveFulfilmentIsTheLastOneNotUndoneAndKeepsItsInput) {
  const std::string soap = stocked_item("Soap", 10, 120);
  const std::string id = approved(stock_input(soap, 1));
  const Json first = ok("fulfilRequest", {fulfil_arg(id)});
  ok("undoRequestFulfilment", {fulfil_arg(id, "Wrong size")});
  const Json second = ok("fulfilRequest", {fulfil_arg(id)});
  // A return aimed at the undone fulfilment marks nothing.
  exec("INSERT INTO request_events(id,request_id,kind,claim_id,data_json) VALUES('ev-x','" + id +
       "','return','c-x','{\"kind\":\"return\",\"target\":\"" + first["id"].get<std::string>() +
       "\",\"note\":null,\"id\":\"ev-x\"}')");
  const Json seen = view(id);
  EXPECT_EQ(seen["fulfilment"]["id"], second["id"]);
  EXPECT_FALSE(seen["fulfilment"]["returned"].get<bool>());
  // The row's own input no longer decides what a fulfilled request reads.
  exec("UPDATE requests SET data_json=json_set(data_json,'$.note','changed') WHERE id='" + id +
       "'");
  EXPECT_TRUE(view(id)["input"]["note"].is_null());
  // An event of a kind the derivation does not know changes nothing.
  exec("INSERT INTO request_events(id,request_id,kind,claim_id,data_json) VALUES('ev-y','" + id +
       "','odd','c-y','{\"kind\":\"odd\",\"id\":\"ev-y\"}')");
  EXPECT_EQ(view(id)["status"], "fulfilled");
}

TEST_F(RequestReadsTest, TheDataExportListsTheRequestsTheMemberMadeThemselves) {
  EmployeeInput amina{};
  amina.name = "Amina Otieno";
  amina.payment_method = CashPayment{};
  amina.start_date = "2024-01-01";
  exec("UPDATE employees SET user_id='m-1',data_json='" + employee_input_to_json(amina).dump() +
       "' WHERE id='emp-1'");
  ok("saveRequest", {expense_input(900)});  // the device owner's, for the employee
  books().session_actor = test_support::member_actor({"requests.create"});
  const Json own = ok("saveRequest", {expense_input(2'500)});
  const Json file = ok("myDataExport", {});
  const std::vector<std::uint8_t> bytes = file["bytes"];
  const Json requests = core::parse_json(std::string(bytes.begin(), bytes.end()))["requests"];
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0]["id"], own["id"]);
  EXPECT_EQ(requests[0]["requesterId"], "m-1");
  EXPECT_EQ(requests[0]["amount"], 2'500);
}

}  // namespace
}  // namespace tavoro::db
