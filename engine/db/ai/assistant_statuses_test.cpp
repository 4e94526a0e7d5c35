// The assistant's lists of bills and purchase orders read each document's
// status as its own domain reads it: a bill paid in full is paid, an order
// whose every line is billed is billed, though neither write touches the
// stored status.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/purchases/testing/order_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class AssistantStatusesTest : public test_support::OrderTest {
 public:
  // The ids of the list's rows with these statuses, as the assistant reads them.
  std::vector<std::string> listed(std::string_view entity, std::string_view status) {
    ctx->session_actor =
        test_support::actor_via(core::ActorVia::assistant(), {"purchases.view", "budgets.view"});
    const Json query = {{"entity", entity}, {"filter", {{"status", Json::array({status})}}}};
    const auto found = run("aiFind", {query});
    ctx->session_actor.reset();
    EXPECT_TRUE(found) << found.error().message;
    std::vector<std::string> ids;
    if (found) {
      for (const Json& row : found->at("rows")) {
        EXPECT_EQ(row.at("status"), status);
        ids.push_back(row.at("id"));
      }
    }
    return ids;
  }
};

TEST_F(AssistantStatusesTest, APaidBillReadsPaidAndABilledOrderReadsBilled) {
  set_module("ai", true);
  const Json order = sent_order({line(2, 500)});
  ok("receivePurchaseOrder", {receipt_input(order, {{0, 2}})});
  const Json bill =
      ok("billFromPurchaseOrder", {{{"poId", order["id"]}, {"issueDate", "2024-02-10"}}});
  const std::string bill_id = bill["id"];
  ok("issueBill", {Json(bill_id)});
  using Ids = std::vector<std::string>;
  EXPECT_EQ(listed("bills", "open"), Ids{bill_id});
  EXPECT_EQ(listed("purchase_orders", "billed"), Ids{order["id"].get<std::string>()});
  EXPECT_EQ(listed("purchase_orders", "sent"), Ids{});

  const std::int64_t total = ok("getBill", {Json(bill_id)})["total"];
  ok("recordBillPayment", {{{"contactId", supplier_id},
                            {"date", "2024-02-12"},
                            {"moneyAccountId", account("1020")},
                            {"amount", total},
                            {"allocations", {{{"billId", bill_id}, {"amount", total}}}}}});
  EXPECT_EQ(ok("getBill", {Json(bill_id)})["status"], "paid") << "the domain's own reading";
  EXPECT_EQ(listed("bills", "paid"), Ids{bill_id});
  EXPECT_EQ(listed("bills", "open"), Ids{});
}

}  // namespace
}  // namespace tavoro::db
