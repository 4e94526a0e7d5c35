// Registration and the register through the entry: the checks of a new asset
// in their order, its acquisition entry, automatic tags, opening assets, the
// reversal of an asset entry, and the state derived at a date.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/assets/assets.hpp"
#include "db/assets/testing/asset_fixture.hpp"
#include "db/hr_links/testing/employee_rows.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// The class here runs for 36 months and keeps a residual of 10%, given as 1,000 hundredths of a
// percent. An asset registered without its own residual takes that share of its cost.
class AssetRegisterTest : public test_support::AssetTest {
 public:
  void SetUp() override {
    AssetTest::SetUp();
    klass = asset_class("Computers", "straight_line", 36, 0, 1'000);
  }

  std::string klass;
};

TEST_F(AssetRegisterTest, BadRegistrationsAreRefusedAndNothingIsWritten) {
  struct Case {
    const char* name;
    Json more;
    std::string refusal;
  };
  // The cases follow the order of the checks. The shared input is a purchase dated 2023-06-01,
  // before the books start, which is itself a fault: the early cases are refused before the date
  // is looked at, one case adds nothing and meets exactly that refusal, and later purchases move
  // the date to February 2024 to get past it. For opening assets the old date is right. The limits
  // are tried one step over: a residual of 100,001 on a cost of 100,000, and opening depreciation
  // of 90,001 where the 10% residual leaves 90,000.
  const std::vector<Case> cases = {
      {"a blank name", {{"name", " "}}, "INVALID_INPUT: Enter an asset name"},
      {"a custodian not in the people list",
       {{"custodianEmployee", "emp-1"}},
       "INVALID_INPUT: Choose who holds this asset from your people list"},
      {"long notes",
       {{"notes", std::string(4'097, 'n')}},
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
      {"an unknown class", {{"classId", "no-class"}}, "INVALID_INPUT: Asset class not found"},
      {"an opening asset from a bill",
       {{"opening", true}, {"billLineReference", "line-1"}},
       "INVALID_INPUT: Opening assets cannot link to a bill line"},
      {"a bill line that does not exist",
       {{"billLineReference", "line-1"}},
       "INVALID_INPUT: Bill line not found"},
      {"an unknown branch",
       {{"branch", "nowhere"}},
       "INVALID_INPUT: Choose each branch, department and project from its own list"},
      {"no cost", {{"cost", 0}}, "INVALID_INPUT: Check cost, residual and opening depreciation"},
      {"a residual above cost",
       {{"residual", 100'001}},
       "INVALID_INPUT: Check cost, residual and opening depreciation"},
      {"opening depreciation on a purchase",
       {{"openingDepreciation", 1}},
       "INVALID_INPUT: Use opening balance for an imported register"},
      {"a depreciated-to date on a purchase",
       {{"depreciatedTo", "2024-01-31"}},
       "INVALID_INPUT: Use opening balance for an imported register"},
      {"a purchase dated before the books start", Json::object(),
       "INVALID_INPUT: This asset was bought before your books start. Add it as owned before "
       "your books start"},
      {"no funding account",
       {{"fundingAccount", nullptr}, {"acquisitionDate", "2024-02-01"}},
       "INVALID_INPUT: Choose a funding account"},
      {"funded from its own cost account",
       {{"fundingAccount", account("1500")}, {"acquisitionDate", "2024-02-01"}},
       "INVALID_INPUT: Choose a funding account separate from asset cost and accumulated "
       "depreciation"},
      {"a tag of spaces",
       {{"tag", "  "}, {"acquisitionDate", "2024-02-01"}},
       "INVALID_INPUT: Enter an asset tag"},
      {"a tag of 65 bytes",
       {{"tag", std::string(65, 't')}, {"acquisitionDate", "2024-02-01"}},
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
      {"an opening asset depreciated to the wrong day",
       {{"opening", true}, {"fundingAccount", nullptr}, {"depreciatedTo", "2023-12-30"}},
       "INVALID_INPUT: Opening assets must be depreciated through the day before books start"},
      {"an opening asset bought after the books start",
       {{"opening", true},
        {"fundingAccount", nullptr},
        {"acquisitionDate", "2024-01-05"},
        {"depreciatedTo", "2023-12-31"}},
       "INVALID_INPUT: Check the acquisition and depreciated-to dates"},
      {"opening depreciation past the depreciable value",
       {{"opening", true},
        {"fundingAccount", nullptr},
        {"depreciatedTo", "2023-12-31"},
        {"openingDepreciation", 90'001}},
       "INVALID_INPUT: Check cost, residual and opening depreciation"},
  };
  // A new case must go where its own check comes first, or the shared input has to be corrected
  // for it; otherwise it meets another refusal than the one it names.
  for (const Case& c : cases) {
    EXPECT_EQ(refusal("createAsset", {asset_input(klass, "2023-06-01", 100'000, c.more)}),
              c.refusal)
        << c.name;
  }
  // Neither count can be negative, so a sum of zero means both tables are empty: no refused case
  // left an asset or a journal entry behind.
  EXPECT_EQ(count("SELECT (SELECT COUNT(*) FROM assets)+(SELECT COUNT(*) FROM entries)"), 0);
}

TEST_F(AssetRegisterTest, APurchasePostsItsAcquisitionAndTakesTheNextTag) {
  // Neither tag nor residual is given. The tag comes from the numbering and the residual from the
  // class, 10% of 100,000.
  const Json made = ok("createAsset", {asset_input(klass, "2024-02-10", 100'000)});
  EXPECT_EQ(made["tag"], "AST-00001");
  EXPECT_EQ(made["residual"], 10'000);
  EXPECT_EQ(made["postingDate"], "2024-02-10");
  EXPECT_EQ(made["policy"]["name"], "Computers");
  EXPECT_EQ(rows_text("SELECT memo AS a, source AS b, source_ref AS c FROM entries"),
            "Acquire AST-00001 manual assets");
  // Sorted by line number, so the order is checked too: cost first as a debit, then the funding
  // account as a credit.
  EXPECT_EQ(rows_text("SELECT a.code || ' ' || l.amount AS a FROM entry_lines l JOIN accounts a "
                      "ON a.id=l.account_id ORDER BY l.line_no"),
            "1500 100000; 1020 -100000");
  // A tag given by hand is skipped by the numbering; a tag is never given twice.
  buy(klass, "2024-02-10", 5'000, {{"tag", "AST-00002"}});
  // The same input as the purchase just made, so the tag is the only thing that can be refused.
  EXPECT_EQ(
      refusal("createAsset", {asset_input(klass, "2024-02-10", 5'000, {{"tag", "AST-00002"}})}),
      "INVALID_INPUT: This asset tag is already registered");
  const Json third = ok("createAsset", {asset_input(klass, "2024-02-10", 15)});
  EXPECT_EQ(third["tag"], "AST-00003");
  // 15 × 10% is 1.5, rounded half away from zero.
  EXPECT_EQ(third["residual"], 2);
  // Residual equal to cost is accepted: nothing will be depreciated.
  buy(klass, "2024-02-10", 25, {{"residual", 25}});
}

TEST_F(AssetRegisterTest, AnEmployeeOfThePeopleListHoldsTheAsset) {
  // The id emp-1 is refused as a custodian when the people list has no such row; inserting it here
  // is what makes the registration pass.
  test_support::insert_employee_row(db(), "emp-1", "Amina Otieno");
  const Json made = ok(
      "createAsset", {asset_input(klass, "2024-02-10", 100'000, {{"custodianEmployee", "emp-1"}})});
  EXPECT_EQ(made["input"]["custodianEmployee"], "emp-1");
  EXPECT_EQ(rows_text("SELECT custodian_employee_id AS a FROM assets"), "emp-1");
}

TEST_F(AssetRegisterTest, AnOpeningAssetIsFundedFromTheOpeningBalances) {
  // The shared input names a funding account, so it is set to null here. The depreciated-to date
  // must be the day before the books start, and the entry is posted on that day.
  const Json made = ok("createAsset", {asset_input(klass, "2022-01-01", 100'000,
                                                   {{"opening", true},
                                                    {"fundingAccount", nullptr},
                                                    {"depreciatedTo", "2023-12-31"},
                                                    {"openingDepreciation", 90'000}})});
  EXPECT_EQ(made["postingDate"], "2023-12-31");
  EXPECT_EQ(rows_text("SELECT date AS a, source AS b FROM entries"), "2023-12-31 opening");
  // Cost of 100,000 less 90,000 already depreciated leaves 10,000, which goes to 3900 in place of
  // a funding account.
  EXPECT_EQ(rows_text("SELECT a.code || ' ' || l.amount AS a FROM entry_lines l JOIN accounts a "
                      "ON a.id=l.account_id ORDER BY l.line_no"),
            "1500 100000; 1510 -90000; 3900 -10000");
  // The carrying amount already equals the 10% residual, so nothing is left to depreciate.
  EXPECT_EQ(state(made["id"].get<std::string>(), "2023-12-31"), "active 100000 90000 10000 -");
  // Fully depreciated to its residual: its first month books nothing.
  EXPECT_EQ(run_month("2024-01")["preview"]["total"], 0);
}

TEST_F(AssetRegisterTest, ReversingAnAssetEntryWaitsForLaterMovements) {
  // A residual of zero overrides the class's 10%, so January books 36,000 over 36 months, or
  // 1,000. That depreciation is the later movement that blocks the reversal.
  const std::string laptop = buy(klass, "2024-01-05", 36'000, {{"residual", 0}});
  // Only one asset exists, so the query finds a single addition.
  const std::string acquisition =
      rows_text("SELECT entry_id AS a FROM asset_events WHERE kind='addition'");
  const Json run = run_month("2024-01");
  // Gives the refusal text, or "answered" when the call succeeds, so the same helper serves the
  // blocked, the accepted and the repeated attempt.
  const auto undo = [&](std::string_view entry, std::string_view note) {
    return refusal("undoAssetEntry", {Json{{"entryId", entry}, {"note", note}}});
  };
  // The acquisition is also blocked by January's depreciation at this point, so the answer shows
  // that the note is checked first.
  EXPECT_EQ(undo(acquisition, "   "), "INVALID_INPUT: Explain the reversal");
  EXPECT_EQ(undo(acquisition, "Bought in error"),
            "INVALID_INPUT: Undo later asset movements first");
  // The journal's own reversal leaves asset entries to the register.
  EXPECT_EQ(refusal("reverseEntry", {Json(acquisition)}),
            "INVALID_INPUT: Use the asset register to undo this entry");
  // Movements are undone from the latest backwards: once the depreciation is gone, the same
  // request that was refused above goes through.
  ok("undoDepreciation", {run["id"], Json("Acquisition to go")});
  EXPECT_EQ(undo(acquisition, "Bought in error"), "answered");
  EXPECT_EQ(undo(acquisition, "Bought in error"),
            "INVALID_INPUT: Choose an asset entry that has not been reversed");
  EXPECT_EQ(state(laptop, "2024-01-04"), "absent");
  // A reversed asset is still found from its acquisition date on, with zero balances and its own
  // status. Before that date it is absent, which is a different answer.
  EXPECT_EQ(state(laptop, "2024-01-05"), "reversed 0 0 0 -");
  const Json history = ok("assetHistory", {Json(laptop)});
  // Reversing does not erase the addition. It stays first in the history, marked as reversed.
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0]["kind"], "addition");
  EXPECT_TRUE(history[0]["reversed"].get<bool>());
  EXPECT_EQ(ok("assetHistory", {Json("no-such-asset")}), Json::array());
}

TEST(AllocateAmount, RoundsHalfAwayFromZeroIn128Bits) {
  struct Case {
    core::Amount amount;
    core::Amount numerator;
    core::Amount denominator;
    std::string answer;
  };
  // 5 × 1/2 is 2.5 and becomes 3, and -2.5 becomes -3, so the sign does not change the size of the
  // result. 9,007,199,254,740,991 is 2^53 - 1, the largest integer a double holds without gaps.
  // Doubling it still fits in 64 bits but is past that limit, while its square does not fit in 64
  // bits at all, hence the two different messages. Zero and negative denominators are refused
  // alike.
  const std::vector<Case> cases = {
      {5, 1, 2, "3"},
      {-5, 1, 2, "-3"},
      {1, 1, 3, "0"},
      {2, 1, 3, "1"},
      {9'007'199'254'740'991, 1'000, 1'000, "9007199254740991"},
      {1, 1, 0, "Invalid allocation denominator"},
      {1, 1, -1, "Invalid allocation denominator"},
      {9'007'199'254'740'991, 2, 1, "Amount must be a safe integer of minor units"},
      {9'007'199'254'740'991, 9'007'199'254'740'991, 1, "Amount is too large"},
  };
  for (const Case& c : cases) {
    const auto got = allocate_amount(c.amount, c.numerator, c.denominator);
    // The expected text is either the number or the error message, so one column covers both
    // outcomes.
    EXPECT_EQ(got ? std::to_string(*got) : got.error().message, c.answer)
        << c.amount << " " << c.numerator << " " << c.denominator;
  }
}

}  // namespace
}  // namespace tavoro::db
