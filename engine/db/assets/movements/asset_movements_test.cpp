// Disposal, write-off and branch transfer through the entry, their reversal,
// the schedule and movements reports, and a three-year road on which the
// register's carrying amounts equal the asset accounts of the ledger at every
// month end.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/assets/assets.hpp"
#include "db/assets/testing/asset_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Every test starts with one straight-line class of ten months and no residual, so a cost of 1,000
// loses 100 a month.
class AssetMovementTest : public test_support::AssetTest {
 public:
  void SetUp() override {
    AssetTest::SetUp();
    klass = asset_class("Computers", "straight_line", 10);
  }

  // Builds a valid sale, then lets more replace any key. A null in more overwrites the default
  // with null, which is how a test takes the proceeds account away.
  Json disposal(std::string_view asset_id, std::string_view date, std::int64_t proceeds,
                Json more = Json::object()) {
    Json in = {{"assetId", asset_id},
               {"date", date},
               {"proceeds", proceeds},
               {"proceedsAccount", account("1020")},
               {"note", "Sold"}};
    for (auto& [key, value] : more.items()) in[key] = value;
    return in;
  }

  Json transfer(std::string_view asset_id, std::string_view date, Json target) {
    Json in = {{"assetId", asset_id}, {"date", date}, {"note", "Moved"}};
    // A null target leaves the branch key out of the request instead of sending null.
    if (!target.is_null()) in["branch"] = target;
    return in;
  }

  std::string klass;
};

TEST_F(AssetMovementTest, DisposalBooksTheGainOrLossAgainstTheCarryingAmount) {
  // Cost 1,000 depreciated 100 a month: after nine months 900 is accumulated.
  struct Case {
    const char* name;
    std::int64_t proceeds;
    bool write_off;
    std::string lines;
    std::string kind;
  };
  // The gain or loss is 100 less the proceeds: 150 gives -50 on 4900, 40 gives 60. At exactly 100
  // the result is zero and the posted entry has no 4900 line. The last two cases post the same
  // lines and differ only in the event kind.
  const std::vector<Case> cases = {
      {"a gain", 150, false, "1500 -1000; 1510 900; 4900 -50; 1020 150", "disposal"},
      {"a loss", 40, false, "1500 -1000; 1510 900; 4900 60; 1020 40", "disposal"},
      {"at the carrying amount", 100, false, "1500 -1000; 1510 900; 1020 100", "disposal"},
      {"nothing received", 0, false, "1500 -1000; 1510 900; 4900 100", "disposal"},
      {"a write-off", 0, true, "1500 -1000; 1510 900; 4900 100", "write_off"},
  };
  std::vector<std::string> ids;
  // One asset per case, all bought before the catch-up, so a single run through September brings
  // each of them to 900 accumulated.
  for (std::size_t i = 0; i < cases.size(); ++i) ids.push_back(buy(klass, "2024-01-01", 1'000));
  ok("catchUpDepreciation", {Json("2024-01"), Json("2024-09")});
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const Json entry = ok(
        "disposeAsset", {disposal(ids[i], "2024-10-05", c.proceeds, {{"writeOff", c.write_off}})});
    EXPECT_EQ(entry_lines(entry["id"]), c.lines) << c.name;
    EXPECT_EQ(rows_text("SELECT kind AS a FROM asset_events WHERE entry_id=?",
                        {entry["id"].get<std::string>()}),
              c.kind)
        << c.name;
    // The text reads status, cost, accumulated, carrying amount and branch, with a dash for no
    // branch. The row can still be read after the disposal, with its balances at zero.
    EXPECT_EQ(state(ids[i], "2024-10-05"),
              std::string(c.write_off ? "written_off" : "disposed") + " 0 0 0 -")
        << c.name;
  }
  // A disposed asset is not depreciated: October books nothing for any of them.
  EXPECT_EQ(run_month("2024-10")["preview"]["items"], Json::array());
}

TEST_F(AssetMovementTest, BadDisposalsAreRefused) {
  const std::string laptop = buy(klass, "2024-01-01", 1'000);
  ok("catchUpDepreciation", {Json("2024-01"), Json("2024-02")});
  struct Case {
    const char* name;
    Json input;
    std::string refusal;
  };
  // Each input has one fault, and the same laptop serves them all because a refusal leaves it
  // active. 28 February is one day before the depreciation dated on the 29th. The unknown asset
  // has no later movements to stop it, so it is refused only when its row is looked up.
  const std::vector<Case> cases = {
      {"no note", disposal(laptop, "2024-03-01", 10, {{"note", " "}}),
       "INVALID_INPUT: Add a disposal note"},
      {"a write-off with proceeds", disposal(laptop, "2024-03-01", 10, {{"writeOff", true}}),
       "INVALID_INPUT: Check the disposal proceeds"},
      {"proceeds with nowhere to go",
       disposal(laptop, "2024-03-01", 100, {{"proceedsAccount", nullptr}}),
       "INVALID_INPUT: Choose the proceeds account"},
      {"proceeds into accumulated depreciation",
       disposal(laptop, "2024-03-01", 100, {{"proceedsAccount", account("1510")}}),
       "INVALID_INPUT: Choose a proceeds account separate from asset cost and accumulated "
       "depreciation"},
      {"dated before a depreciation", disposal(laptop, "2024-02-28", 10),
       "INVALID_INPUT: Undo later asset movements first"},
      // The acquisition itself is a later movement of a date before the asset.
      {"dated before the asset", disposal(laptop, "2023-12-31", 10),
       "INVALID_INPUT: Undo later asset movements first"},
      {"an asset the book does not have", disposal("no-such-asset", "2024-03-01", 10),
       "INVALID_INPUT: Asset not found at this date"},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal("disposeAsset", {c.input}), c.refusal) << c.name;
  // On the day of its last depreciation the disposal passes; a second one does not.
  ok("disposeAsset", {disposal(laptop, "2024-02-29", 0)});
  // Dated a day after the first disposal, so that disposal is not a later movement and the request
  // gets as far as the status check.
  EXPECT_EQ(refusal("disposeAsset", {disposal(laptop, "2024-03-01", 0)}),
            "INVALID_INPUT: This asset has already been disposed");
}

TEST_F(AssetMovementTest, UndoingADisposalPutsTheAssetBack) {
  const std::string laptop = buy(klass, "2024-01-01", 1'000);
  ok("catchUpDepreciation", {Json("2024-01"), Json("2024-03")});
  // Three months leave 700 carrying, so 500 received means a loss of 200. The reversal has to
  // bring back the full 1,000 and 300, not just the proceeds.
  const Json sold = ok("disposeAsset", {disposal(laptop, "2024-04-10", 500)});
  EXPECT_EQ(state(laptop, "2024-04-10"), "disposed 0 0 0 -");
  ok("undoAssetEntry", {Json{{"entryId", sold["id"]}, {"note", "Sale fell through"}}});
  EXPECT_EQ(state(laptop, "2024-04-10"), "active 1000 300 700 -");
  const Json movements = ok("assetMovements", {Json{{"from", "2024-04-01"}, {"to", "2024-04-30"}}});
  ASSERT_EQ(movements.size(), 1u);
  // The disposal and its reversal net to nothing within the range.
  EXPECT_EQ(movements[0]["disposals"], 0);
  // No April depreciation was run, so opening and closing both stay at the 700 left at the end of
  // March.
  EXPECT_EQ(movements[0]["opening"], 700);
  EXPECT_EQ(movements[0]["closing"], 700);
}

TEST_F(AssetMovementTest, TransfersMoveTheBalancesBetweenBranches) {
  const std::string nairobi = branch("NBO");
  const std::string mombasa = branch("MSA");
  const std::string laptop = buy(klass, "2024-01-01", 1'000, {{"branch", nairobi}});
  ok("catchUpDepreciation", {Json("2024-01"), Json("2024-02")});
  // The laptop is already in this branch on that date, so the request fails although the asset is
  // active.
  EXPECT_EQ(refusal("transferAsset", {transfer(laptop, "2024-03-01", Json(nairobi))}),
            "INVALID_INPUT: Choose an active asset and a different branch");
  Json unexplained = transfer(laptop, "2024-03-01", Json(mombasa));
  unexplained["note"] = "";
  EXPECT_EQ(refusal("transferAsset", {unexplained}), "INVALID_INPUT: Add a transfer note");
  const Json moved = ok("transferAsset", {transfer(laptop, "2024-03-01", Json(mombasa))});
  EXPECT_EQ(moved["source"], "transfer");
  // The text shows no branches. The first line of each pair leaves Nairobi and the second arrives
  // in Mombasa; 200 is positive on the way out because accumulated depreciation is a credit
  // balance.
  EXPECT_EQ(entry_lines(moved["id"]), "1500 -1000; 1500 1000; 1510 200; 1510 -200");
  EXPECT_EQ(state(laptop, "2024-02-29"), "active 1000 200 800 " + nairobi);
  // The transfer counts from its own day, while the day before still answers with the old branch.
  EXPECT_EQ(state(laptop, "2024-03-01"), "active 1000 200 800 " + mombasa);
  // Counts the register rows of one branch at a date, to check that the branch filter follows the
  // asset's place on that date and not its latest one.
  const auto in_branch = [&](const std::string& b, std::string_view date) {
    return ok("assetRegister", {Json{{"asAt", date}, {"branch", b}}}).size();
  };
  EXPECT_EQ(in_branch(nairobi, "2024-02-29"), 1u);
  EXPECT_EQ(in_branch(mombasa, "2024-02-29"), 0u);
  EXPECT_EQ(in_branch(mombasa, "2024-03-01"), 1u);
  // The movements report nets a transfer out for the whole register, not per branch.
  const auto transfers = [&](Json filter) {
    Json query = {{"from", "2024-03-01"}, {"to", "2024-03-31"}};
    query.update(filter);
    return ok("assetMovements", {query})[0]["transfers"].get<std::int64_t>();
  };
  EXPECT_EQ(transfers(Json::object()), 0);
  // The figure is the carrying amount, 1,000 less 200, negative for the branch it left and
  // positive for the one it reached.
  EXPECT_EQ(transfers({{"branch", nairobi}}), -800);
  EXPECT_EQ(transfers({{"branch", mombasa}}), 800);
  EXPECT_EQ(refusal("assetMovements", {Json{{"from", "2024-03-02"}, {"to", "2024-03-01"}}}),
            "INVALID_INPUT: Check the report dates");
}

TEST_F(AssetMovementTest, TheScheduleProjectsFromTheLastRecordedMonth) {
  // 1,200 is the yearly rate in hundredths of a percent: 12% a year, or 1% a month.
  const std::string plant = asset_class("Plant", "reducing_balance", 0, 1'200, 0, true);
  buy(plant, "2024-01-01", 100'000);
  run_month("2024-01");
  // January has been recorded, so a projection may start in February at the earliest.
  EXPECT_EQ(refusal("assetSchedule", {Json{{"fromPeriod", "2024-01"}, {"months", 3}}}),
            "INVALID_INPUT: Start the projection after the latest recorded month");
  // 100 years is 1,200 months, so this is one too many. Zero months, below, is accepted and gives
  // an empty list.
  EXPECT_EQ(refusal("assetSchedule", {Json{{"fromPeriod", "2024-02"}, {"months", 1'201}}}),
            "INVALID_INPUT: Project at most 100 years");
  EXPECT_EQ(ok("assetSchedule", {Json{{"fromPeriod", "2024-02"}, {"months", 0}}}), Json::array());
  const Json months = ok("assetSchedule", {Json{{"fromPeriod", "2024-02"}, {"months", 3}}});
  ASSERT_EQ(months.size(), 3u);
  // 1% a month of what is left after January's 1,000: 990, then 980 (980.1), then 970.
  EXPECT_EQ(months[0]["total"], 990);
  EXPECT_EQ(months[1]["total"], 980);
  EXPECT_EQ(months[2]["total"], 970);
  // Nothing is recorded by a projection.
  EXPECT_EQ(count("SELECT COUNT(*) FROM asset_runs"), 1);
}

// Two methods, a purchase partway through, a transfer, a disposal and a repeated month are mixed
// so that rounding or a lost event would show as a difference at some month end.
TEST_F(AssetMovementTest, TheRegisterAgreesWithTheLedgerAtEveryMonthEndOfThreeYears) {
  const std::string vehicles = asset_class("Vehicles", "reducing_balance", 0, 2'500, 0, true);
  const std::string nairobi = branch("NBO");
  const std::string mombasa = branch("MSA");
  // The depreciable part is 123,457 less 3,457, or 120,000, which is 12,000 a month for ten
  // months. The van's odd cost makes its monthly amounts need rounding.
  const std::string laptop = buy(klass, "2024-01-20", 123'457, {{"residual", 3'457}});
  const std::string van = buy(vehicles, "2024-02-11", 2'450'001, {{"branch", nairobi}});
  std::string printer;
  std::string month = "2024-01";
  // The Computers class alone, cost and accumulated depreciation; the longer list adds the
  // vehicles' accounts.
  const std::vector<std::string> equipment = {"1500", "1510"};
  const std::vector<std::string> all = {"1500", "1510", "1600", "1610"};
  for (int i = 0; i < 36; ++i) {
    const MonthDays days = *parse_month(month);
    // Purchases, transfers and disposals come before the month's run. Its depreciation is dated
    // later than they are, so a transfer or disposal made after it would be refused by the guard
    // on later movements.
    if (month == "2024-05") printer = buy(klass, "2024-05-31", 40'000);
    if (month == "2024-09") {
      ok("transferAsset", {transfer(van, "2024-09-15", Json(mombasa))});
    }
    if (month == "2025-03") ok("disposeAsset", {disposal(printer, "2025-03-03", 12'345)});
    if (month == "2025-06") {
      // A month booked and taken back, then booked again.
      const Json run = run_month(month);
      // The second run below has to book the month again, so the undo must have left June open.
      ok("undoDepreciation", {run["id"], Json("Booked before the van's repair")});
    }
    run_month(month);
    // Accumulated depreciation is negative in the ledger, so cost and accumulated accounts added
    // together give the carrying amount directly.
    EXPECT_EQ(register_total(days.last), ledger_total(days.last, all)) << days.last;
    std::int64_t computers = 0;
    // The same comparison for one class, which catches an amount posted to the other class's
    // accounts: the overall total would still agree.
    for (const Json& row : ok("assetRegister", {Json{{"asAt", days.last}, {"classId", klass}}})) {
      computers += row["carryingAmount"].get<std::int64_t>();
    }
    EXPECT_EQ(computers, ledger_total(days.last, equipment)) << days.last;
    month = *shift_month(month, 1);
  }
  // The laptop, ten months of straight line, ended at its residual.
  EXPECT_EQ(state(laptop, "2026-12-31"), "active 123457 120000 3457 -");
  // Fourteen characters cover the status and cost only, leaving the rounded depreciation and the
  // branch out of the comparison.
  EXPECT_EQ(state(van, "2026-12-31").substr(0, 14), "active 2450001");
}

}  // namespace
}  // namespace tavoro::db
