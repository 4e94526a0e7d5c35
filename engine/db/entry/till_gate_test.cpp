// The till lock of the dispatcher head, through dispatch's own checks: who is
// held, which methods pass a locked till, and what a cashier may call.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/entry/dispatch_head.hpp"
#include "db/pos/testing/till_fixture.hpp"
#include "db/pos_ops/testing/till_sale_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::kCashierPin;
using test_support::kManagerPin;

constexpr std::string_view kHeld = "held";
constexpr std::string_view kPasses = "passes";

class TillGateTest : public test_support::TillTest {
 public:
  // "held" (TILL_LOCKED), "manager" (MANAGER_PIN_REQUIRED) or "passes" (any
  // other answer of the head's checks: the gate let it through).
  std::string gate(std::string_view method, std::string_view args = "[]") {
    const std::vector<Json> list = test_support::json_args(args);
    const core::Status checked = check_dispatch_call(*ctx, method, list);
    if (!checked && checked.error().code == "TILL_LOCKED") return std::string(kHeld);
    if (!checked && checked.error().code == "MANAGER_PIN_REQUIRED") return "manager";
    return std::string(kPasses);
  }
};

struct GateCase {
  std::string_view method;
  std::string_view args;
  std::string_view nobody;   // PINs on, nobody switched in
  std::string_view cashier;  // a cashier switched in
  std::string_view manager;  // a manager switched in
};

TEST_F(TillGateTest, TheDeviceIsHeldUntilSomeoneSwitchesInAndACashierToSalesWork) {
  const GateCase cases[] = {
      // Till work and the requests a cashier may raise.
      {"posOpenSession", "[{}]", kHeld, kPasses, kPasses},
      {"posCheckout", "[{}]", kHeld, kPasses, kPasses},
      {"saveRequest", "[{}]", kHeld, kPasses, kPasses},
      // Beyond the Sales grants, and device methods: a manager's.
      {"writeOffBatch", "[{}]", kHeld, "manager", kPasses},
      {"postEntry", "[{}]", kHeld, "manager", kPasses},
      {"syncTurnOn", "[]", kHeld, "manager", kPasses},
      {"noSuchMethod", "[]", kHeld, "manager", kPasses},
      // Reads and the exempt methods pass a locked till.
      {"listInvoices", "[]", kPasses, kPasses, kPasses},
      {"staffPins", "[]", kPasses, kPasses, kPasses},
      {"posTill", R"(["Front"])", kPasses, kPasses, kPasses},
      {"posSwitchCashier", "[{}]", kPasses, kPasses, kPasses},
      {"posLockTill", R"(["Front"])", kPasses, kPasses, kPasses},
      {"saveStaffPin", "[{}]", kPasses, kPasses, kPasses},
      {"batch", "[[]]", kPasses, kPasses, kPasses},
      {"syncKey", "[]", kPasses, kPasses, kPasses},
      {"syncApply", "[]", kPasses, kPasses, kPasses},
      // The whole book, which the cloud copy exports whoever holds the till.
      {"exportDatabase", "[]", kPasses, kPasses, kPasses},
      // The background runners' own settings pass; every other setting and
      // replacing the whole book wait for a manager.
      {"setMeta", R"(["etims.status","{}"])", kPasses, kPasses, kPasses},
      {"setMeta", R"(["kra.status","{}"])", kPasses, kPasses, kPasses},
      {"setMeta", R"(["company","{}"])", kHeld, "manager", kPasses},
      {"setMeta", R"(["etims.cmcKey","x"])", kHeld, "manager", kPasses},
      {"setMeta", R"([7,"x"])", kHeld, "manager", kPasses},
      {"importDatabase", "[]", kHeld, "manager", kPasses},
  };
  const auto each = [&](std::string_view GateCase::*expected, std::string_view who) {
    for (const GateCase& c : cases) {
      EXPECT_EQ(gate(c.method, c.args), c.*expected) << who << ": " << c.method << " " << c.args;
    }
  };
  for (const GateCase& c : cases) {
    EXPECT_EQ(gate(c.method, c.args), kPasses) << "PINs off: " << c.method;
  }
  add_staff();
  each(&GateCase::nobody, "nobody");
  ASSERT_EQ(switch_in("c1", kCashierPin), "answered");
  each(&GateCase::cashier, "cashier");
  ASSERT_EQ(switch_in("m1", kManagerPin), "answered");
  each(&GateCase::manager, "manager");
}

TEST_F(TillGateTest, OnlyTheDeviceIsGated) {
  add_staff();
  ctx->session_actor = test_support::member_actor({"money.edit"});
  EXPECT_EQ(gate("postEntry", "[{}]"), kPasses) << "a signed-in member";
  // The assistant acting for the device owner is the device.
  core::Actor owner = test_support::actor_via(core::ActorVia::assistant(), {"money.edit"});
  owner.id = std::string(core::kDeviceOwnerId);
  ctx->session_actor = owner;
  EXPECT_EQ(gate("postEntry", "[{}]"), kHeld);
  // What the eTIMS runner records passes a locked till only as the runner's.
  EXPECT_EQ(gate("etimsCompleteDoc", R"(["d1",{}])"), kHeld);
  EXPECT_EQ(gate("etimsUpdateDoc", R"(["d1",{"state":"FAILED"}])"), kHeld);
  ctx->session_actor.reset();
  EXPECT_EQ(gate("etimsCompleteDoc", R"(["d1",{}])"), kPasses);
  EXPECT_EQ(gate("etimsUpdateDoc", R"(["d1",{"state":"FAILED"}])"), kPasses);
}

TEST_F(TillGateTest, ALockedTillRefusesSettingsOtherThanTheRunnersThroughTheEntry) {
  add_staff();
  const auto written = call("setMeta", R"(["business.type","shop"])");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), core::till_locked());
  EXPECT_EQ(count("SELECT count(*) FROM meta WHERE key='business.type'"), 0);
  ASSERT_TRUE(call("setMeta", R"(["etims.status","{\"ok\":true}"])"));
}

class TillRunnerGateTest : public test_support::TillSaleTest {
 public:
  std::string gate(std::string_view method, const std::vector<Json>& args) {
    const core::Status checked = check_dispatch_call(*ctx, method, args);
    return checked ? std::string(kPasses) : checked.error().code;
  }
};

// Under a cashier's PIN the runner still records what KRA answered for the
// till's stock movements, and the item code KRA gave; a person's correction of
// either waits for a manager.
TEST_F(TillRunnerGateTest, TheRunnerRecordsKrasStockAnswersUnderACashier) {
  ok("etimsSaveItems", {Json::array({{{"key", "maize flour"},
                                      {"name", "Maize flour"},
                                      {"itemClassCode", "5010"},
                                      {"packagingUnit", "BG"},
                                      {"quantityUnit", "KG"},
                                      {"taxType", "B"}}})});
  add_staff();
  ASSERT_EQ(switch_in("c1", kCashierPin), "answered");
  sell("s1");
  exec("UPDATE stock_moves SET etims_state='pending'");
  const std::string sold = rows_text("SELECT id AS a FROM stock_moves WHERE kind='sale'");
  const std::string bought =
      rows_text("SELECT id AS a FROM stock_moves WHERE kind='purchase' ORDER BY seq LIMIT 1");
  exec("UPDATE stock_moves SET etims_state='failed' WHERE id='" + bought + "'");
  const std::string manager = "MANAGER_PIN_REQUIRED";
  struct Case {
    std::string_view method;
    std::vector<Json> args;
    std::string expected;
  };
  const Case cases[] = {
      {"stockSetEtims", {sold, Json{{"state", "sent"}}}, std::string(kPasses)},
      {"stockSetEtims",
       {sold, Json{{"state", "failed"}, {"error", "Bad unit"}}},
       std::string(kPasses)},
      {"stockSetEtims",
       {sold, Json{{"state", "pending"}, {"error", "Choose"}}},
       std::string(kPasses)},
      // Another member, a refused movement sent again, or no movement at all.
      {"stockSetEtims", {sold, Json{{"state", "sent"}, {"note", "x"}}}, manager},
      {"stockSetEtims", {bought, Json{{"state", "pending"}}}, manager},
      {"stockSetEtims", {"no-such-move", Json{{"state", "sent"}}}, manager},
      {"stockSetEtims", {7, Json{{"state", "sent"}}}, manager},
      {"etimsSetItemCode", {"Maize flour", "KE2BGKG0000001"}, std::string(kPasses)},
      {"etimsSetItemCode", {"Milk", "KE2BGKG0000002"}, manager},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gate(c.method, c.args), c.expected) << c.method << " " << Json(c.args).dump();
  }
  // Recorded through the whole entry, the code is kept; changing it is a manager's.
  ASSERT_TRUE(call("etimsSetItemCode", R"(["maize flour","KE2BGKG0000001"])"));
  ASSERT_TRUE(call("stockSetEtims", Json::array({sold, {{"state", "sent"}}}).dump()));
  EXPECT_EQ(gate("etimsSetItemCode", {"Maize flour", "KE2BGKG0000009"}), manager);
  EXPECT_EQ(gate("stockSetEtims", {sold, Json{{"state", "sent"}}}), manager);
}

}  // namespace
}  // namespace tavoro::db
