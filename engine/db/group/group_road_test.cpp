// The road of one group through the engine entry: set-up and rates saved, March
// consolidated with the intercompany sale and loan eliminated and Baraka
// translated from USD, the period locked against later changes and unlocked.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/group/group_records.hpp"
#include "db/group/testing/group_fixture.hpp"

namespace tavoro::db::test_support {
namespace {

using RoadTest = GroupTest;

// Worked by hand (KES cents; Baraka's USD cents times the rate):
//
// Closing pass (balances at 31 March)
//   Parent   cash 5,874,000  inv_a 20,000  inv_b 4,100,000  loan_a 5,000
//            capital -10,000,000  ic_sales -1,000  rent 2,000
//   Kilimo   bank 27,000  capital -20,000  loan -5,000  purchases 1,000  sales -3,000
//   Baraka   bank 56,000 x 130 = 7,280,000; capital -50,000 x 100 (historical)
//            = -5,000,000; sales -10,000 x 125 (average) = -1,250,000; costs
//            4,000 x 125 = 500,000; what is left, 1,530,000, is its translation
//            difference: ~reserve -1,530,000
//   Investment in Kilimo: capital 20,000 out of CAP, 20,000 out of INV, no goodwill
//   Investment in Baraka: 80 % of 5,000,000 is 4,000,000 against 4,100,000
//            invested: CAP +5,000,000, INV -4,100,000, ~goodwill +100,000,
//            ~nci -1,000,000
//   Non-controlling 20 % of Baraka: translation 306,000 from ~reserve to ~nci;
//            profit 750,000 x 20 % = 150,000 through ~nciprofit to ~nci
//   Sale: SALES +1,000, COSTS -1,000; loan: LOANR -5,000, LOANP +5,000
//
//   CASH 13,181,000; INV, LOANR, LOANP 0 (kept: companies contribute);
//   CAP -10,000,000; SALES -1,253,000; COSTS 502,000; ~reserve -1,224,000;
//   ~goodwill 100,000; ~nci -1,456,000; ~nciprofit 150,000
//   Debits = credits = 13,933,000.
//
// P&L: revenue 1,253,000 less costs 502,000 = 751,000; others' share 150,000,
// owners' 601,000.
// Balance sheet: CASH 13,181,000 + goodwill 100,000 = 13,281,000 =
// CAP 10,000,000 + reserve 1,224,000 + profit 601,000 + NCI 1,456,000.
//
// Opening pass (28 February; Baraka's bank at 120): CASH 11,900,000,
// ~reserve -1,000,000 + 200,000, ~nci -1,200,000, ~goodwill 100,000.
// Cash flow: profit 751,000; translation -(-1,530,000 - -1,000,000) = 530,000;
// NCI flow -(-256,000) - 150,000 - (306,000 - 200,000) = 0 gives no line;
// 751,000 + 530,000 = 1,281,000 = 13,181,000 - 11,900,000.
TEST_F(RoadTest, ConsolidatesMarchWithEliminationsAndTranslation) {
  set_up_group();
  const core::Json report = ok("consolidateGroup", {march()});
  ASSERT_TRUE(report.is_object());
  EXPECT_TRUE(report["locked"].is_null());
  const core::Json& c = report["consolidation"];
  const core::Json& tb = c["trialBalance"];
  EXPECT_EQ(lines_text(tb["rows"]),
            "CASH 13181000, INV 0, LOANR 0, ~goodwill 100000, LOANP 0, CAP -10000000, "
            "~nci -1456000, ~nciprofit 150000, ~reserve -1224000, SALES -1253000, COSTS 502000");
  EXPECT_EQ(tb["totalDebit"], 13933000);
  EXPECT_EQ(tb["totalCredit"], 13933000);
  EXPECT_EQ(tb["balanced"], true);

  const core::Json& pl = c["profitAndLoss"];
  EXPECT_EQ(lines_text(pl["income"]), "SALES -1253000");
  EXPECT_EQ(lines_text(pl["expenses"]), "COSTS 502000");
  EXPECT_EQ(pl["income"][0]["amount"], 1253000);
  EXPECT_EQ(pl["netProfit"], 751000);
  EXPECT_EQ(pl["nonControllingShare"], 150000);
  EXPECT_EQ(pl["ownersShare"], 601000);

  const core::Json& bs = c["balanceSheet"];
  EXPECT_EQ(lines_text(bs["assets"]), "CASH 13181000, ~goodwill 100000");
  EXPECT_EQ(lines_text(bs["liabilities"]), "");
  EXPECT_EQ(lines_text(bs["equity"]),
            "CAP -10000000, ~reserve -1224000, ~profit -601000, ~nci -1456000");
  EXPECT_EQ(bs["totalAssets"], 13281000);
  EXPECT_EQ(bs["totalEquity"], 13281000);
  EXPECT_EQ(bs["balanced"], true);

  const core::Json& cf = c["cashFlow"];
  EXPECT_EQ(cf["profit"], 751000);
  EXPECT_EQ(cf["operating"].size(), 0U);
  EXPECT_EQ(cf["financing"].size(), 0U);
  EXPECT_EQ(cf["translation"], 530000);
  EXPECT_EQ(cf["openingCash"], 11900000);
  EXPECT_EQ(cf["closingCash"], 13181000);
  EXPECT_EQ(cf["netChange"], 1281000);
  EXPECT_EQ(cf["ties"], true);

  std::string eliminations;
  for (const core::Json& e : c["eliminations"]) eliminations += e["id"].get<std::string>() + " ";
  EXPECT_EQ(eliminations, "investment-kilimo investment-baraka nci-baraka pair-sale pair-loan ");
  EXPECT_EQ(lines_text(c["eliminations"][3]["lines"]), "SALES 1000, COSTS -1000");
  EXPECT_EQ(c["eliminations"][3]["differenceCode"], "~icdiffpl");
  EXPECT_EQ(lines_text(c["eliminations"][4]["lines"]), "LOANR -5000, LOANP 5000");
  EXPECT_EQ(c["unmapped"], core::Json::array());

  // The companies with the rates used: Kilimo, in the group currency, at one.
  EXPECT_EQ(c["entities"][1]["rates"].dump(),
            R"({"entityId":"kilimo","closing":1000000,"average":1000000,"opening":1000000,)"
            R"("historical":1000000})");
  EXPECT_EQ(c["entities"][2]["rates"]["closing"], 130000000);
}

TEST_F(RoadTest, LockedPeriodKeepsItsFiguresUntilUnlocked) {
  set_up_group();
  const core::Json locked = ok("lockGroupPeriod", {march()});
  ASSERT_TRUE(locked.is_object());
  EXPECT_EQ(locked["locked"].dump(), R"({"from":"2025-03-01","to":"2025-03-31","lockedAt":")" +
                                         std::string(kFixedNow) + R"(","lockedBy":null})");

  // A later change in the parent's own books, dated inside the locked period.
  post("2025-03-25", "rent", "cash", 9000);
  const core::Json again = ok("consolidateGroup", {march()});
  EXPECT_EQ(again["consolidation"], locked["consolidation"]);
  EXPECT_EQ(again["locked"], locked["locked"]);
  // The screens ask for a locked period without reading the sisters' books.
  core::Json without_figures = march();
  without_figures["figures"] = core::Json::array();
  EXPECT_EQ(ok("consolidateGroup", {without_figures}), again);
  EXPECT_EQ(refusal("saveGroupRates", {core::parse_json(kMarchRates)}),
            "PERIOD_LOCKED: This group period is locked. Unlock it to change its rates.");
  EXPECT_EQ(refusal("lockGroupPeriod", {march("2025-02-01")}),
            "INVALID_INPUT: This group period is already locked");
  // The same end with another start is worked afresh and shows the change.
  const core::Json other = ok("consolidateGroup", {march("2025-03-02")});
  EXPECT_TRUE(other["locked"].is_null());
  EXPECT_EQ(other["consolidation"]["profitAndLoss"]["netProfit"], 742000);

  const core::Json view = ok("unlockGroupPeriod", {core::Json("2025-03-31")});
  EXPECT_EQ(view["locks"], core::Json::array());
  const core::Json fresh = ok("consolidateGroup", {march()});
  EXPECT_TRUE(fresh["locked"].is_null());
  EXPECT_EQ(fresh["consolidation"]["profitAndLoss"]["netProfit"], 742000);
  EXPECT_EQ(refusal("saveGroupRates", {core::parse_json(kMarchRates)}), "answered");
  EXPECT_EQ(refusal("unlockGroupPeriod", {core::Json("2025-03-31")}),
            "INVALID_INPUT: This group period is not locked");

  // Locked again: one row, the new figures, the lifted marks cleared.
  ok("lockGroupPeriod", {march()});
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS n, unlocked_at IS NULL AS open FROM group_locks"), "1 1");
  EXPECT_EQ(
      rows_text("SELECT action FROM audit_log WHERE action LIKE 'group.period%' ORDER BY rowid"),
      "group.period_locked; group.period_unlocked; group.period_locked");
}

TEST_F(RoadTest, LockRefusesUnmappedBalancesAndLeavesNothing) {
  set_up_group();
  core::Json figures = march();
  figures["figures"][0]["accounts"].push_back(
      {{"id", "k_misc"}, {"code", "1900"}, {"name", "Suspense"}, {"type", "asset"}});
  // Only an opening balance: listed with local 0.
  figures["figures"][0]["opening"].push_back({{"accountId", "k_misc"}, {"signed", 700}});
  figures["figures"][0]["opening"].push_back({{"accountId", "k_cap"}, {"signed", -700}});
  figures["figures"][0]["closing"].push_back({{"accountId", "k_cap"}, {"signed", 0}});
  const core::Json report = ok("consolidateGroup", {figures});
  EXPECT_EQ(
      report["consolidation"]["unmapped"].dump(),
      R"([{"entityId":"kilimo","accountId":"k_misc","code":"1900","name":"Suspense","local":0}])");
  EXPECT_EQ(refusal("lockGroupPeriod", {figures}),
            "INVALID_INPUT: Map every account with a balance to the group chart before locking");
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS n FROM group_locks"), "0");
}

TEST_F(RoadTest, StoredFiguresReadBackByteForByte) {
  set_up_group();
  ok("lockGroupPeriod", {march()});
  const std::string stored = rows_text("SELECT data AS d FROM group_locks");
  const auto read = read_stored_consolidation(stored);
  ASSERT_TRUE(read) << read.error().message;
  const auto written = stored_consolidation_text(*read);
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, stored);

  // A damaged row fails its own period only.
  exec("UPDATE group_locks SET data='{\"name\":\"x\"}'");
  EXPECT_EQ(refusal("consolidateGroup", {march()}),
            "STORAGE_ERROR: Your books could not be read or saved. Check your storage and try "
            "again.");
  EXPECT_EQ(refusal("consolidateGroup", {march("2025-03-05")}), "answered");
}

// Translation rounds half away from zero, once per account: at 1.5 a balance of
// 3 cents is 5 and one of -3 is -5; the source shows the rate as applied.
TEST_F(RoadTest, TranslationRoundsHalfAwayFromZero) {
  core::Json setup = core::parse_json(kGroupSetup);
  setup["entities"].erase(1);
  setup["pairs"] = core::Json::array();
  core::Json mappings = core::Json::array();
  for (const core::Json& mapping : setup["mappings"]) {
    if (mapping["entityId"] != "kilimo") mappings.push_back(mapping);
  }
  setup["mappings"] = mappings;
  ok("saveGroupSetup", {setup});
  ok("saveGroupRates", {core::parse_json(R"({"to":"2025-03-31","rates":[)"
                                         R"(["baraka",1500000,1500000,1500000,1500000]]})")});
  const core::Json baraka = core::parse_json(R"({"entityId":"baraka","currency":"USD",
    "accounts":[["b_bank","1000","Bank","asset"],["b_cap","3000","Capital","equity"]],
    "opening":[],"closing":[["b_bank",3],["b_cap",-3]]})");
  const core::Json report =
      ok("consolidateGroup",
         {core::Json{{"from", "2025-03-01"}, {"to", "2025-03-31"}, {"figures", {baraka}}}});
  std::string sources;
  for (const core::Json& line : report["consolidation"]["trialBalance"]["rows"]) {
    for (const core::Json& source : line["sources"]) {
      if (source["entityId"] != "baraka") continue;
      sources += source["accountId"].get<std::string>() + " " + source["local"].dump() + " " +
                 source["rate"].dump() + " " + source["signed"].dump() + "; ";
    }
  }
  EXPECT_EQ(sources, "b_bank 3 1666667 5; b_cap -3 1666667 -5; ");
}

}  // namespace
}  // namespace tavoro::db::test_support
