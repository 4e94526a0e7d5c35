// Assets bought on a supplier's bill: registered against one line of a
// recorded bill, with no entry of their own, and taken back only with the
// bill's void, which waits for the asset's later movements.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/assets/testing/asset_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class BillAssetTest : public test_support::AssetTest {
 public:
  void SetUp() override {
    // The base set-up has to run first, because the class and the supplier below are created
    // through it.
    AssetTest::SetUp();
    klass = asset_class("Computers", "straight_line", 10);
    const Json supplier =
        ok("upsertContact", {Json{{"name", "Text Book Centre"}, {"kind", "supplier"}}});
    supplier_id = supplier["id"].get<std::string>();
  }

  // A bill of 2024-02-01 whose first line buys equipment for `net` (VAT on top)
  // and whose second is rent; issued unless `draft`.
  Json bill(std::int64_t net, bool draft = false, Json dims = nullptr) {
    // The asset's cost is the line's net: for 100000 at 1600 basis points the tax is 16000 and the
    // bill's line comes to 116000, but the asset must be registered at 100000.
    Json equipment = {{"accountId", account("1500")},
                      {"description", "Laptop"},
                      {"quantity", 1},
                      {"unitPrice", net},
                      {"taxClass", "standard"},
                      {"taxRateBps", 1'600}};
    if (!dims.is_null()) equipment["dims"] = dims;
    const Json rent = {{"accountId", account("6100")},
                       {"description", "Rent"},
                       {"quantity", 1},
                       {"unitPrice", 500},
                       {"taxClass", "exempt"},
                       {"taxRateBps", 0}};
    const Json made = ok("createBill", {Json{{"contactId", supplier_id},
                                             {"issueDate", "2024-02-01"},
                                             {"lines", Json::array({equipment, rent})}}});
    // A draft already has line ids, which lets a test point an asset at a line that is not yet
    // recorded.
    if (draft) return made;
    return ok("issueBill", {made["id"]});
  }

  // The defaults agree with the first line of bill() in date and net cost, so a test states only
  // what it wants to differ. A key in `more` replaces the default of the same name.
  Json from_line(const Json& line_id, std::int64_t cost, Json more = Json::object()) {
    Json in = {{"name", "Laptop"},
               {"classId", klass},
               {"acquisitionDate", "2024-02-01"},
               {"cost", cost},
               {"billLineReference", line_id}};
    for (auto& [key, value] : more.items()) in[key] = value;
    return in;
  }

  std::string klass;
  std::string supplier_id;
};

TEST_F(BillAssetTest, ABillLineAcquiresTheAssetWithoutAnEntryOfItsOwn) {
  const Json issued = bill(100'000);
  const Json draft = bill(100'000, true);
  const std::string kLine =
      "INVALID_INPUT: Use the bill line's asset account, net cost and "
      "acquisition date";
  struct Case {
    const char* name;
    Json input;
    std::string refusal;
  };
  // Each input departs from a valid one in a single respect, so the refusal shows which check
  // caught it. The rent line is given its true net of 500 and its true date, which leaves its
  // account as the mismatch.
  const std::vector<Case> cases = {
      {"a draft bill", from_line(draft["lineIds"][0], 100'000),
       "INVALID_INPUT: Record the bill before adding its asset"},
      {"one unit off the net", from_line(issued["lineIds"][0], 100'001), kLine},
      {"the rent line", from_line(issued["lineIds"][1], 500), kLine},
      {"another date",
       from_line(issued["lineIds"][0], 100'000, {{"acquisitionDate", "2024-02-02"}}), kLine},
      {"a branch the line does not have",
       from_line(issued["lineIds"][0], 100'000, {{"branch", branch("NBO")}}),
       "INVALID_INPUT: Use the bill line's branch for acquisition, then record a transfer"},
  };
  // The first issued line is tried three times here and still registers below, so a refusal does
  // not use the line up.
  for (const Case& c : cases) EXPECT_EQ(refusal("createAsset", {c.input}), c.refusal) << c.name;
  // Counted after both bills exist, so the comparison below sees only what createAsset adds.
  const std::int64_t entries = count("SELECT COUNT(*) FROM entries");
  // The funding account is ignored: the bill's entry already holds the cost.
  const Json asset =
      ok("createAsset",
         {from_line(issued["lineIds"][0], 100'000, {{"fundingAccount", account("1020")}})});
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), entries);
  // The query reads the whole events table, so this also proves that exactly one event was written
  // and that it hangs on the bill's own entry.
  EXPECT_EQ(rows_text("SELECT entry_id AS a FROM asset_events"),
            issued["entryId"].get<std::string>());
  EXPECT_EQ(state(asset["id"].get<std::string>(), "2024-02-01"), "active 100000 0 100000 -");
  // The input is valid in itself, so it passes the account, cost, date and branch checks and is
  // stopped by the search for an asset with the same line.
  EXPECT_EQ(refusal("createAsset", {from_line(issued["lineIds"][0], 100'000)}),
            "INVALID_INPUT: This bill line is already registered as an asset");
  EXPECT_EQ(refusal("undoAssetEntry", {Json{{"entryId", issued["entryId"]}, {"note", "Wrong"}}}),
            "INVALID_INPUT: Void or replace the bill to reverse this acquisition");
}

TEST_F(BillAssetTest, VoidingTheBillTakesTheAssetWithIt) {
  const Json issued = bill(100'000);
  const std::string asset_id =
      ok("createAsset", {from_line(issued["lineIds"][0], 100'000)})["id"].get<std::string>();
  // The run books depreciation dated after the bill, so the void is first refused by the guard
  // that compares dates.
  const Json run = run_month("2024-02");
  EXPECT_EQ(refusal("voidBill", {issued["id"], Json("2024-03-10"), Json("Returned")}),
            "INVALID_INPUT: Undo later asset movements first");
  ok("undoDepreciation", {run["id"], Json("The laptop goes back")});
  // A movement booked after the bill on the bill's own date holds the void too.
  const Json same_day = ok("transferAsset", {Json{{"assetId", asset_id},
                                                  {"date", "2024-02-01"},
                                                  {"branch", branch("NBO")},
                                                  {"note", "Moved"}}});
  EXPECT_EQ(refusal("voidBill", {issued["id"], Json("2024-03-10"), Json("Returned")}),
            "INVALID_INPUT: Undo later asset movements before replacing this bill");
  ok("undoAssetEntry", {Json{{"entryId", same_day["id"]}, {"note", "Not moved after all"}}});
  // Both later movements are now reversed, so their entries are no longer live and neither guard
  // finds anything in the way.
  const Json voided = ok("voidBill", {issued["id"], Json("2024-03-10"), Json("Returned")});
  EXPECT_EQ(voided["status"], "void");
  // The void is dated 2024-03-10, so the day before still shows the full 100000. From the day
  // itself the bill's entry weighs 1 - 1 = 0 and the cost is gone. The dash for the branch shows
  // that the undone transfer left no trace.
  EXPECT_EQ(state(asset_id, "2024-03-09"), "active 100000 0 100000 -");
  EXPECT_EQ(state(asset_id, "2024-03-10"), "reversed 0 0 0 -");
  const Json history = ok("assetHistory", {Json(asset_id)});
  // History is sorted by entry date and then sequence, so the first item is the acquisition, ahead
  // of the undone transfer of the same day.
  EXPECT_EQ(history[0]["reversalEntryId"], voided["reversalEntryId"]);
  // The void claimed the register among its documents.
  EXPECT_EQ(count("SELECT COUNT(*) FROM claim_docs d JOIN doc_claims c ON c.id=d.claim_id "
                  "WHERE d.doc='asset:register' AND c.action='void'"),
            1);
}

}  // namespace
}  // namespace tavoro::db
