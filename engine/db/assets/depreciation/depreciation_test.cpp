// Depreciation through the entry: the two methods over five years with a
// mid-month start, the month order of runs, catch-up against single runs, the
// undo that gives the register back exactly, overrides and the preview's
// refusals, and the month texts.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/assets/assets.hpp"
#include "db/assets/testing/asset_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class DepreciationTest : public test_support::AssetTest {
 public:
  // The asset's booked depreciation per month, oldest first.
  std::vector<std::int64_t> booked(std::string_view asset_id) {
    std::vector<std::int64_t> amounts;
    for (const Json& item : ok("assetHistory", {Json(asset_id)})) {
      if (item["kind"] == "depreciation" && !item["reversed"].get<bool>()) {
        amounts.push_back(item["depreciation"].get<std::int64_t>());
      }
    }
    return amounts;
  }

  Json catch_up(std::string_view first, std::string_view last) {
    return ok("catchUpDepreciation", {Json(first), Json(last)});
  }
};

TEST_F(DepreciationTest, StraightLineFromMidMonthReachesTheResidualToTheUnit) {
  const std::string klass = asset_class("Computers", "straight_line", 60);
  const std::string laptop = buy(klass, "2024-01-16", 1'000'003, {{"residual", 100'000}});
  // Sixty months from January 2024, then the month that finishes the asset.
  EXPECT_EQ(catch_up("2024-01", "2029-01").size(), 61u);
  const std::vector<std::int64_t> amounts = booked(laptop);
  ASSERT_EQ(amounts.size(), 61u);
  // January holds 16 of its 31 days: 900,003 × 16 ÷ (31 × 60).
  EXPECT_EQ(amounts.front(), 7'742);
  // A full month is one sixtieth whatever its length (February 2024 has 29 days).
  EXPECT_EQ(amounts[1], 15'000);
  for (std::size_t i = 1; i < 60; ++i) EXPECT_EQ(amounts[i], 15'000) << "month " << i;
  // The last month is capped so that the residual is never crossed.
  EXPECT_EQ(amounts.back(), 7'261);
  EXPECT_EQ(state(laptop, "2029-01-31"), "active 1000003 900003 100000 -");
  // Fully depreciated: later months list the asset with nothing to book.
  const Json after = run_month("2029-02");
  EXPECT_TRUE(after["entryId"].is_null());
  EXPECT_EQ(after["preview"]["items"][0]["calculated"], 0);
}

TEST_F(DepreciationTest, ReducingBalanceFollowsTheFallingCarryingAmount) {
  const std::string klass = asset_class("Plant", "reducing_balance", 0, 2'500);
  const std::string press = buy(klass, "2024-01-01", 1'000'000);
  catch_up("2024-01", "2028-12");
  const std::vector<std::int64_t> amounts = booked(press);
  ASSERT_EQ(amounts.size(), 60u);
  // Each month a twelfth of 25% of what is left: 1,000,000 ÷ 48 rounded, and so on.
  EXPECT_EQ((std::vector<std::int64_t>{amounts[0], amounts[1], amounts[2]}),
            (std::vector<std::int64_t>{20'833, 20'399, 19'974}));
  EXPECT_EQ(amounts[11], 16'527);
  EXPECT_EQ(amounts[59], 6'016);
  EXPECT_EQ(state(press, "2028-12-31"), "active 1000000 717255 282745 -");
}

TEST_F(DepreciationTest, RunsFollowTheMonthsInOrder) {
  const std::string klass = asset_class("Computers", "straight_line", 12);
  buy(klass, "2024-01-15", 120'000);
  EXPECT_EQ(refusal("runDepreciation", {Json{{"period", "2024-03"}}}),
            "INVALID_INPUT: Run depreciation for 2024-01 first");
  run_month("2024-01");
  run_month("2024-02");
  EXPECT_EQ(refusal("runDepreciation", {Json{{"period", "2024-02"}}}),
            "INVALID_INPUT: This month is already recorded. Undo its run before recording again");
  run_month("2024-03");
  run_month("2024-04");
  EXPECT_EQ(refusal("runDepreciation", {Json{{"period", "2023-12"}}}),
            "INVALID_INPUT: Undo later depreciation runs first");
  const Json runs = ok("depreciationRuns", {});
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(refusal("undoDepreciation", {runs[1]["id"], Json("Wrong month")}),
            "INVALID_INPUT: Undo later depreciation runs first");
  EXPECT_EQ(refusal("undoDepreciation", {runs[3]["id"], Json("  ")}),
            "INVALID_INPUT: Explain why this run is being undone");
  EXPECT_EQ(refusal("undoDepreciation", {Json("no-such-run"), Json("Wrong")}),
            "INVALID_INPUT: Run not found");
  // Undone from the latest end, a month can be recorded again; both rows stay.
  ok("undoDepreciation", {runs[3]["id"], Json("Recount")});
  EXPECT_EQ(refusal("undoDepreciation", {runs[3]["id"], Json("Again")}),
            "INVALID_INPUT: This run has already been undone");
  run_month("2024-04");
  const Json after = ok("depreciationRuns", {});
  ASSERT_EQ(after.size(), 5u);
  EXPECT_TRUE(after[3]["undone"].get<bool>() != after[4]["undone"].get<bool>());
  // A registration dated within a recorded month waits for its run's undo.
  EXPECT_EQ(refusal("createAsset", {asset_input(klass, "2024-04-10", 5'000)}),
            "INVALID_INPUT: Undo depreciation runs on or after the acquisition date first");
}

TEST_F(DepreciationTest, CatchUpBooksWhatSevenSingleRunsBook) {
  const std::string computers = asset_class("Computers", "straight_line", 36, 0, 1'000);
  const std::string plant = asset_class("Plant", "reducing_balance", 0, 2'000, 0, true);
  buy(computers, "2024-01-09", 250'001, {{"branch", branch("NBO")}});
  buy(plant, "2024-02-20", 3'333'333);
  buy(computers, "2024-03-31", 77'777);
  const Json caught = catch_up("2024-01", "2024-07");
  ASSERT_EQ(caught.size(), 7u);
  const Json register_after_catch_up = register_at("2024-07-31");
  const std::string ledger_after_catch_up = rows_text(
      "SELECT a.code AS a, SUM(l.amount) AS b FROM entry_lines l JOIN accounts a ON "
      "a.id=l.account_id GROUP BY a.code ORDER BY a.code");
  // Undo the seven months from the latest end, then book them one by one.
  for (std::size_t i = caught.size(); i-- > 0;) {
    ok("undoDepreciation", {caught[i]["id"], Json("Again one by one")});
  }
  for (const Json& run : caught) {
    const Json single = run_month(run["preview"]["period"].get<std::string>());
    EXPECT_EQ(single["preview"], run["preview"]) << run["preview"]["period"];
  }
  EXPECT_EQ(register_at("2024-07-31"), register_after_catch_up);
  // The undone months' entries and their reversals cancel out.
  EXPECT_EQ(rows_text("SELECT a.code AS a, SUM(l.amount) AS b FROM entry_lines l JOIN accounts a "
                      "ON a.id=l.account_id GROUP BY a.code ORDER BY a.code"),
            ledger_after_catch_up);
  // Months already standing are skipped and not returned.
  EXPECT_EQ(catch_up("2024-01", "2024-08").size(), 1u);
}

TEST_F(DepreciationTest, UndoGivesTheRegisterBackExactly) {
  const std::string klass = asset_class("Computers", "straight_line", 24);
  const std::string one = buy(klass, "2024-01-03", 48'000);
  catch_up("2024-01", "2024-02");
  const Json before = register_at("2024-12-31");
  const Json run = run_month("2024-03");
  EXPECT_NE(register_at("2024-12-31"), before);
  ok("undoDepreciation", {run["id"], Json("Booked too early")});
  EXPECT_EQ(register_at("2024-12-31"), before);
  const Json history = ok("assetHistory", {Json(one)});
  ASSERT_EQ(history.size(), 4u);
  EXPECT_TRUE(history[3]["reversed"].get<bool>());
  EXPECT_TRUE(history[3]["reversalEntryId"].is_string());
  EXPECT_EQ(history[3]["note"], "Book depreciation 2024-03");
}

TEST_F(DepreciationTest, OverridesAndTheirRefusals) {
  const std::string klass = asset_class("Computers", "straight_line", 12);
  const std::string a = buy(klass, "2024-01-01", 120'000);
  const std::string b = buy(klass, "2024-01-01", 60'000, {{"name", "Printer"}});
  const auto preview = [&](Json overrides) {
    return refusal("previewDepreciation", {Json{{"period", "2024-01"}, {"overrides", overrides}}});
  };
  struct Case {
    const char* name;
    Json overrides;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"two for one asset",
       Json::array({{{"assetId", a}, {"amount", 1}, {"note", "x"}},
                    {{"assetId", a}, {"amount", 1}, {"note", "x"}}}),
       "INVALID_INPUT: Only one override per asset is allowed"},
      {"a blank note", Json::array({{{"assetId", a}, {"amount", 1}, {"note", " "}}}),
       "INVALID_INPUT: Explain the depreciation override"},
      {"more than is left", Json::array({{{"assetId", b}, {"amount", 60'001}, {"note", "x"}}}),
       "INVALID_INPUT: Depreciation must stay between zero and the remaining depreciable value"},
      {"below zero", Json::array({{{"assetId", b}, {"amount", -1}, {"note", "x"}}}),
       "INVALID_INPUT: Depreciation must stay between zero and the remaining depreciable value"},
      {"an asset not in the register",
       Json::array({{{"assetId", "nobody"}, {"amount", 0}, {"note", "x"}}}),
       "INVALID_INPUT: An override refers to an unavailable asset"},
  };
  for (const Case& c : cases) EXPECT_EQ(preview(c.overrides), c.refusal) << c.name;
  // An override of 0 books nothing for its asset; the item keeps both figures.
  const Json run =
      run_month("2024-01", Json::array({{{"assetId", b}, {"amount", 0}, {"note", "In storage"}}}));
  const Json& items = run["preview"]["items"];
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1]["calculated"], 5'000);
  EXPECT_EQ(items[1]["amount"], 0);
  EXPECT_EQ(items[1]["note"], "In storage");
  EXPECT_EQ(run["preview"]["total"], 10'000);
  EXPECT_EQ(entry_lines(run["entryId"]), "1510 -10000; 6500 10000");
}

TEST_F(DepreciationTest, MonthTextsAndRanges) {
  struct Case {
    const char* month;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {"2024-2", "INVALID_INPUT: Use a month in YYYY-MM format"},
      {"2024-13", "INVALID_INPUT: Enter a valid date in YYYY-MM-DD format"},
      {"2024-02", "2024-02-01 2024-02-29"},
      {"2023-02", "2023-02-01 2023-02-28"},
      {"9999-12", "INVALID_INPUT: Invalid month"},
  };
  for (const Case& c : cases) {
    const auto month = parse_month(c.month);
    EXPECT_EQ(month ? month->first + " " + month->last
                    : month.error().code + ": " + month.error().message,
              c.answer)
        << c.month;
  }
  EXPECT_EQ(*shift_month("2024-11", 3), "2025-02");
  EXPECT_EQ(*shift_month("2024-01", -1), "2023-12");
  EXPECT_EQ(refusal("catchUpDepreciation", {Json("2024-05"), Json("2024-03")}),
            "INVALID_INPUT: The first month must be before the last");
  EXPECT_EQ(refusal("catchUpDepreciation", {Json("2024-01"), Json("2124-01")}),
            "INVALID_INPUT: Run at most 100 years at a time");
  EXPECT_EQ(count("SELECT COUNT(*) FROM asset_runs"), 0);
  // With nothing to depreciate, a month records a run without an entry.
  const Json empty = run_month("2024-03");
  EXPECT_TRUE(empty["entryId"].is_null());
  EXPECT_EQ(empty["preview"]["lines"], Json::array());
}

TEST_F(DepreciationTest, ARunWhoseClaimLostNoLongerStands) {
  const std::string klass = asset_class("Computers", "straight_line", 12);
  buy(klass, "2024-01-01", 120'000);
  run_month("2024-01");
  const Json second = run_month("2024-02");
  exec(
      "INSERT INTO claim_losses(claim_id,winner,reason,created_at) SELECT claim_id,NULL,"
      "'stale','2024-03-01T00:00:00Z' FROM asset_runs WHERE period='2024-02'");
  const Json runs = ok("depreciationRuns", {});
  EXPECT_FALSE(runs[0]["undone"].get<bool>());
  EXPECT_TRUE(runs[1]["undone"].get<bool>());
  EXPECT_EQ(runs[1]["id"], second["id"]);
  // Without any local write, the month counts as not recorded.
  EXPECT_EQ(refusal("undoDepreciation", {second["id"], Json("Again")}),
            "INVALID_INPUT: This run has already been undone");
  EXPECT_FALSE(*depreciation_run_exists(books(), "2024-02"));
  EXPECT_TRUE(*depreciation_run_exists(books(), "2024-01"));
}

TEST_F(DepreciationTest, TheAssetsMetricCountsOnlyTheRegistersPostings) {
  const std::string klass = asset_class("Computers", "straight_line", 12);
  buy(klass, "2024-01-01", 120'000);
  const Json rent = {{"date", "2024-01-31"},
                     {"memo", "Rent"},
                     {"source", "manual"},
                     {"lines",
                      {{{"accountId", account("6100")}, {"amount", 7'000}},
                       {{"accountId", account("1020")}, {"amount", -7'000}}}}};
  ok("postEntry", {rent});
  // The metric reads up to the book's today, 2024-03-01: January and February.
  catch_up("2024-01", "2024-02");
  const auto expenses = [&](std::string_view method) {
    return ok(method, {Json{{"measure", "expenses"}}})["total"]["value_minor"].get<std::int64_t>();
  };
  EXPECT_EQ(expenses("metricAssets"), 20'000);
  EXPECT_EQ(expenses("metricLedger"), 27'000);
  // An undone month leaves the metric with its entry and reversal netting out.
  ok("undoDepreciation", {ok("depreciationRuns", {})[1]["id"], Json("Early")});
  EXPECT_EQ(expenses("metricAssets"), 10'000);
}

}  // namespace
}  // namespace tavoro::db
