/*
 * Runs the three session methods through the till fixture and compares whole answers, exact
 * refusal texts and the rows left in pos_sessions and audit_log. The cases cover opening and its
 * refusals, cashier PINs, the order and limits of the list, and branch restriction. State lives in
 * the fixture: a test sets the clock, the next id or the acting member first, and the calls after
 * it run under that setting. Sessions opened early in a test are often the condition that a later
 * refusal depends on.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/pos/testing/till_fixture.hpp"
#include "db/pos_ops/pos_ops.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::kCashierPin;

// The refusal expected when the argument's shape is wrong, such as an unknown key or a string in
// place of an object.
const std::string kFields = "INVALID_INPUT: " + std::string(core::kCheckFields);

class TillSessionsTest : public test_support::TillTest {
 public:
  Json open_input(std::string_view till, std::string_view account_code, std::int64_t amount) {
    return Json{{"till", till},
                {"moneyAccountId", account(account_code)},
                {"openingFloat", amount},
                {"date", "2024-03-01"}};
  }
  // Gives the refusal text, or "answered" when the call succeeds, so one string comparison covers
  // both outcomes.
  std::string open(Json input) { return refusal("posOpenSession", {std::move(input)}); }
  // Joins the till names, not the ids, in list order with a space after each, so expected strings
  // end in a space: "T52 T51 T50 ".
  std::string ids_of(const Json& sessions) {
    std::string ids;
    for (const Json& one : sessions) ids += one["till"].get<std::string>() + " ";
    return ids;
  }
};

TEST_F(TillSessionsTest, OpeningStoresTheSessionAsTheActingHandOpenedIt) {
  // Fixes the id of the next session so that the whole answer can be compared.
  host->next_id_override = "ps-1";
  // The blanks around the name test the cleaning: the answer and the audit detail must both say
  // "Front".
  const Json opened = ok("posOpenSession", {open_input(" Front ", "1000", 0)});
  EXPECT_EQ(opened, (Json{{"id", "ps-1"},
                          {"till", "Front"},
                          {"moneyAccountId", account("1000")},
                          {"branchId", nullptr},
                          {"openedAt", test_support::kFixedNow},
                          {"openedOn", "2024-03-01"},
                          {"openedBy", "Owner"},
                          {"openingFloat", 0},
                          {"status", "open"},
                          {"closedAt", nullptr},
                          {"closedBy", nullptr},
                          {"countedCash", nullptr},
                          {"expectedCash", nullptr},
                          {"variance", nullptr},
                          {"varianceEntryId", nullptr},
                          {"count", nullptr},
                          {"note", nullptr}}));
  EXPECT_EQ(ok("posCurrentSession", {"Front "}), opened);
  EXPECT_EQ(rows_text("SELECT detail FROM audit_log WHERE action='pos.session_open'"),
            R"({"sessionId":"ps-1","till":"Front","float":0})");
}

TEST_F(TillSessionsTest, OpeningRefusals) {
  struct Case {
    Json input;
    std::string answer;
  };
  const std::string money_account = "INVALID_INPUT: Choose a cash, bank or M-PESA account";
  // These start from a valid input and differ in one field, so the refusal can only come from that
  // field.
  Json missing = open_input("Back", "1000", 10);
  missing["moneyAccountId"] = "no-such-account";
  Json extra = open_input("Back", "1000", 10);
  extra["extra"] = true;
  const Case cases[] = {
      {open_input("Back", "1000", -1), "INVALID_INPUT: Enter an opening float of zero or more"},
      {open_input("   ", "1000", 10), "INVALID_INPUT: Name the till in 1 to 80 characters"},
      {open_input("Back", "6950", 10), money_account},
      {open_input("Back", "4000", 10), money_account},
      {open_input("Back", "1100", 10), money_account},
      {missing, "INVALID_INPUT: Account not found"},
      {extra, kFields},
      {open_input("Back", "1000", 9'007'199'254'740'992),
       "INVALID_AMOUNT: Amount must be a safe integer of minor units"},
  };
  for (const Case& c : cases) EXPECT_EQ(open(c.input), c.answer) << c.input.dump();
  // Shows that no refused opening left a row behind, and that "Back" is still free for the last
  // check of this test.
  EXPECT_EQ(count("SELECT count(*) FROM pos_sessions"), 0);

  // A liability account without a role may hold a float; one till, one open session.
  EXPECT_EQ(open(open_input("Front", "2050", 10)), "answered");
  // The till alone decides: a different money account doesn't make room for a second open session
  // on "Front".
  EXPECT_EQ(open(open_input("Front", "1000", 10)),
            "INVALID_INPUT: Front already has an open session. Close it first");
  EXPECT_EQ(open(open_input("Back", "1010", 10)), "answered");
}

TEST_F(TillSessionsTest, WithPinsOnOpeningNeedsACashierAndRecordsThem) {
  // With staff added, opening needs a cashier who has switched in. Before that it is refused, both
  // with the default actor and with a signed-in member.
  add_staff();
  EXPECT_EQ(open(open_input("Front", "1000", 0)), "TILL_LOCKED: Enter your PIN to use the till.");
  // A signed-in member is not held by the till lock, but still needs to switch in.
  ctx->session_actor = test_support::member_actor({"sales.edit", "sales.view"});
  EXPECT_EQ(open(open_input("Front", "1000", 0)), "TILL_LOCKED: Enter your PIN to use the till.");
  // Drops the member so that the switch-in below runs under the fixture's default actor again.
  ctx->session_actor.reset();

  ASSERT_EQ(switch_in("c1", kCashierPin), "answered");
  host->next_id_override = "ps-2";
  ASSERT_EQ(open(open_input("Front", "1000", 0)), "answered");
  EXPECT_EQ(rows_text("SELECT opened_by FROM pos_sessions"), "Otieno");
  // The audit entry must name the cashier both as actor and inside the detail, although the
  // opening method passes no cashier to the audit call itself.
  EXPECT_EQ(rows_text("SELECT actor_id AS a,actor_name AS b,detail AS c FROM audit_log "
                      "WHERE action='pos.session_open'"),
            "till:c1 Otieno "
            R"({"sessionId":"ps-2","till":"Front","float":0,)"
            R"("cashier":{"id":"c1","name":"Otieno"}})");
}

TEST_F(TillSessionsTest, TheListIsNewestFirstWithinItsLimit) {
  // Two more sessions than the default limit of 50, so the first list call must cut some off.
  for (int i = 1; i <= 52; ++i) {
    // Each session gets its own minute, since the list sorts by opened_at. The padding matters
    // because the times are text: "10:7" would sort after "10:52".
    host->now = "2024-03-01T10:" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ":00.000Z";
    open_session("T" + std::to_string(i));
  }
  EXPECT_EQ(ok("posSessions", {}).size(), 50u);
  EXPECT_EQ(ids_of(ok("posSessions", {Json{{"limit", 3}}})), "T52 T51 T50 ");
  EXPECT_EQ(ids_of(ok("posSessions", {Json{{"till", " T7 "}}})), "T7 ");
  // All sessions here are open, so the filter for closed ones gives an empty array and not an
  // error.
  EXPECT_EQ(ok("posSessions", {Json{{"open", false}}}), Json::array());
  EXPECT_EQ(ok("posSessions", {Json{{"open", true}, {"limit", 500}}}).size(), 52u);
  // The values just outside each end of the range from 1 to 500.
  for (std::int64_t bad : {0, 501}) {
    EXPECT_EQ(refusal("posSessions", {Json{{"limit", bad}}}),
              "INVALID_INPUT: Choose from 1 to 500 sessions");
  }
  EXPECT_EQ(refusal("posSessions", {"T1"}), kFields);
  EXPECT_EQ(ok("posCurrentSession", {"Nowhere"}), nullptr);
}

TEST_F(TillSessionsTest, ABranchRestrictedMemberSeesAndOpensOnlyTheirBranches) {
  set_module("dimensions", true);
  const auto branch = [this](std::string_view code) {
    const Json saved =
        ok("saveDimension", {Json{{"kind", "branch"}, {"code", code}, {"name", code}}});
    return saved.is_object() ? saved["id"].get<std::string>() : std::string();
  };
  const std::string west = branch("WEST");
  const std::string east = branch("EAST");
  // Opened without a branch before any restriction applies, to show later that such a till is
  // neither visible nor open to a restricted member.
  open_session("Unbranched");
  Json east_till = open_input("East till", "1000", 0);
  east_till["branchId"] = east;
  ASSERT_EQ(open(east_till), "answered");

  // From here on the member may work only in WEST, while both existing tills lie outside that
  // branch.
  ctx->session_actor =
      test_support::member_actor({"sales.edit", "sales.view"}, std::vector<std::string>{west});
  EXPECT_EQ(ok("posCurrentSession", {"Unbranched"}), nullptr);
  EXPECT_EQ(ok("posCurrentSession", {"East till"}), nullptr);
  EXPECT_EQ(ok("posSessions", {}), Json::array());
  // The till has an open session as well, yet the branch refusal must come first.
  EXPECT_EQ(open(open_input("East till", "1000", 0)),
            "INVALID_INPUT: East till is used at another branch. Give this till its own name");
  EXPECT_EQ(open(open_input("Unbranched", "1000", 0)),
            "INVALID_INPUT: Unbranched is used at another branch. Give this till its own name");
  // A new till name passes the check on the till's last branch, so what gets refused here is the
  // EAST branch still set in the input.
  east_till["till"] = "West till";
  EXPECT_EQ(open(east_till), "BRANCH_FORBIDDEN: This is outside the branches you work in.");

  // A new till takes the member's own branch.
  ASSERT_EQ(open(open_input("West till", "1000", 0)), "answered");
  // The input named no branch, so the stored one can only have come from the member's scope.
  EXPECT_EQ(ok("posCurrentSession", {"West till"})["branchId"], west);
  EXPECT_EQ(ids_of(ok("posSessions", {})), "West till ");
}

}  // namespace
}  // namespace tavoro::db
