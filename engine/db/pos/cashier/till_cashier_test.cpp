/*
 * Drives the till's methods through the engine, from argument checks to the stored cashier row and
 * audit entries, and calls the limit functions directly for roles and grants. The tests start with
 * PINs off; adding staff turns them on, and from then on a till without a cashier counts as
 * locked. Replies are compared as JSON or as text: "answered" for success, otherwise the error
 * code and message. Since the cashier belongs to the hand, tests change the till name between
 * calls to show that it does not matter.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/pos/pos.hpp"
#include "db/pos/testing/till_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::kCashierPin;
using test_support::kManagerPin;

// Refusals are compared whole, code and message, so a changed wording fails here too.
const std::string kFields = "INVALID_INPUT: " + std::string(core::kCheckFields);
const std::string kTillName = "INVALID_INPUT: Name the till in 1 to 80 characters";

class TillCashierTest : public test_support::TillTest {
 public:
  Json till() { return ok("posTill", {"Front"}); }
  Json cashier_of_till() { return till()["cashier"]; }
  // Gives the limit as JSON text, or the bare error code without its message, so one string
  // comparison covers both outcomes.
  std::string limit(std::vector<Json> args) {
    const auto reply = run("posDiscountLimit", std::move(args));
    return reply ? reply->dump() : reply.error().code;
  }
};

// An absent argument and a null one both mean that no till is named; a number is refused, not read
// as a name.
TEST_F(TillCashierTest, WithoutPinsTheTillHasNoCashierAndNoLimitBelowFull) {
  EXPECT_EQ(till(), (Json{{"pinsOn", false}, {"cashier", nullptr}, {"staff", Json::array()}}));
  EXPECT_EQ(limit({}), "10000");
  EXPECT_EQ(limit({nullptr}), "10000");
  EXPECT_EQ(limit({"Front"}), "10000");
  EXPECT_EQ(refusal("posDiscountLimit", {7}), kFields);
}

// Outer spaces are allowed, but a name of spaces alone counts as empty. The length bound is
// inclusive: 80 characters pass and 81 do not. A missing or non-text name fails the field check,
// with a different message from a malformed one.
TEST_F(TillCashierTest, TillNamesAndArgumentForms) {
  struct Case {
    std::string_view method;
    std::vector<Json> args;
    std::string answer;
  };
  const Case cases[] = {
      {"posTill", {" Front "}, "answered"},
      {"posTill", {std::string(80, 'a')}, "answered"},
      {"posTill", {std::string(81, 'a')}, kTillName},
      {"posTill", {""}, kTillName},
      {"posTill", {"   "}, kTillName},
      {"posTill", {"Fr\tont"}, kTillName},
      {"posTill", {}, kFields},
      {"posTill", {7}, kFields},
      {"posLockTill", {nullptr}, kFields},
      {"posSwitchCashier", {Json{{"till", "Front"}, {"staffId", "m1"}}}, kFields},
      // Names compare exactly: these are no method of the till's.
      {"PosTill", {"Front"}, "INVALID_INPUT: Unknown database request"},
      {"posTills", {"Front"}, "INVALID_INPUT: Unknown database request"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal(c.method, c.args), c.answer) << c.method << " " << Json(c.args).dump();
  }
}

TEST_F(TillCashierTest, SwitchingInReplacesTheCashierOfThisHandAndLockingEndsIt) {
  add_staff();
  // A wrong PIN must leave the till without a cashier, which the next line checks.
  EXPECT_EQ(switch_in("c1", "0000"), "PIN_WRONG: That PIN is wrong.");
  EXPECT_EQ(cashier_of_till(), nullptr);
  ASSERT_EQ(switch_in("c1", kCashierPin), "answered");
  EXPECT_EQ(cashier_of_till(), (Json{{"staffId", "c1"},
                                     {"name", "Otieno"},
                                     {"tillRole", "cashier"},
                                     {"since", test_support::kFixedNow}}));
  // The actor of the entry is the person who switched in, not the device owner who sent the
  // request.
  EXPECT_EQ(rows_text("SELECT actor_id AS a,actor_name AS b,detail AS c FROM audit_log "
                      "WHERE action='pos.cashier_switched'"),
            R"(till:c1 Otieno {"till":"Front","cashier":{"id":"c1","name":"Otieno"}})");

  // One cashier per device, whatever till name the next one uses.
  ASSERT_EQ(switch_in("m1", kManagerPin, " Back "), "answered");
  EXPECT_EQ(cashier_of_till()["staffId"], "m1");
  EXPECT_EQ(rows_text("SELECT hand AS a,till AS b,staff_id AS c FROM pos_till_cashier"),
            "device Back m1");
  // The list holds all active staff, not just the person switched in.
  EXPECT_EQ(till()["staff"].size(), 2u);

  // Locking under another till's name still locks this device; twice writes once.
  ASSERT_EQ(refusal("posLockTill", {"Somewhere else"}), "answered");
  ASSERT_EQ(refusal("posLockTill", {"Front"}), "answered");
  EXPECT_EQ(audit_count("pos.till_locked"), 1);
  EXPECT_EQ(cashier_of_till(), nullptr);
}

// The cashier row is left in place and only the staff row changes, so this checks that reads look
// at the active flag each time. The same flag bars a new switch, even with the right PIN.
TEST_F(TillCashierTest, APersonMadeInactiveCountsAsNobody) {
  add_staff();
  ASSERT_EQ(switch_in("c1", kCashierPin), "answered");
  ASSERT_TRUE(sql_execute(db(), "UPDATE staff_pins SET active=0 WHERE id='c1'"));
  EXPECT_EQ(cashier_of_till(), nullptr);
  EXPECT_EQ(acting_hand(*ctx), std::unexpected(core::till_locked()));
  EXPECT_EQ(switch_in("c1", kCashierPin), "NOT_FOUND: That person has no till PIN.");
}

TEST_F(TillCashierTest, DiscountLimitsFollowTheTillRoleAndTheActor) {
  add_staff();
  EXPECT_EQ(limit({"Front"}), "0") << "nobody switched in";
  EXPECT_EQ(limit({}), "10000") << "no till named: the desktop owner";
  ASSERT_EQ(switch_in("c1", kCashierPin), "answered");
  EXPECT_EQ(limit({"Front"}), "1000");
  ASSERT_EQ(switch_in("m1", kManagerPin), "answered");
  EXPECT_EQ(limit({"Front"}), "10000");
  // A blank name is an error, unlike a missing one, which asks for the actor's own limit.
  EXPECT_EQ(limit({"  "}), "INVALID_INPUT");

  struct Case {
    std::optional<std::string> role;
    std::vector<std::string> grants;
    std::int64_t bps;
  };
  // A listed role decides alone, whatever the grants: Sales with settings.edit stays at 1,000 and
  // Viewer with sales.edit at 0. Only an unlisted role, or none, falls through to the grants,
  // where settings.edit gives 10,000 and sales.edit 1,000.
  const Case cases[] = {
      {"Owner", {}, 10'000},
      {"Accountant", {}, 10'000},
      {"Sales", {"settings.edit"}, 1'000},
      {"Viewer", {"sales.edit"}, 0},
      {"Approver", {}, 0},
      {"Custom", {"settings.edit"}, 10'000},
      {"Custom", {"sales.edit"}, 1'000},
      {std::nullopt, {"sales.view"}, 0},
  };
  for (const Case& c : cases) {
    core::Actor actor = test_support::member_actor(c.grants);
    actor.role = c.role;
    EXPECT_EQ(actor_discount_limit(actor), c.bps) << c.role.value_or("none");
    // till_discount_limit takes the actor from the session, so it must be set before the two
    // checks below.
    ctx->session_actor = actor;
    // A member's own till hand: a manager there is capped by the member's limit.
    EXPECT_EQ(till_discount_limit(*ctx, TillRole::Manager), c.bps);
    // The lower of the two limits holds: an Owner's 10,000 drops to 1,000 under a cashier, while a
    // Viewer's 0 stays 0.
    EXPECT_EQ(till_discount_limit(*ctx, TillRole::Cashier), std::min<std::int64_t>(c.bps, 1'000));
  }
  EXPECT_EQ(actor_discount_limit(std::nullopt), 10'000);
}

}  // namespace
}  // namespace tavoro::db
