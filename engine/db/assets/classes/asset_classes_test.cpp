// Asset classes through the entry: the checks of a save in their order, edits
// by id, and the Kenyan defaults seeded once from a template.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/assets/testing/asset_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Drives the asset class calls by name and checks both their answers and the rows they leave in
// the database. A table of inputs fixes which check speaks when a class breaks a rule, and further
// tests cover editing by id and seeding. Audit rows are counted too, because each successful save
// adds one. The last test opens a second book with another country's setup to show that seeding
// there gives an empty list.
class AssetClassTest : public test_support::AssetTest {};

TEST_F(AssetClassTest, SavesAreCheckedInOrder) {
  const Json base = class_input("Computers", "straight_line", 36);
  // Each case changes just the keys it names in a copy of a valid class, so its answer comes from
  // that change.
  const auto with = [&](Json changes) {
    Json c = base;
    for (auto& [key, value] : changes.items()) c[key] = value;
    return c;
  };
  const std::string kNumbers =
      "INVALID_INPUT: Check the useful life, book rate and residual percentage";
  const std::string kKinds =
      "INVALID_INPUT: Choose asset accounts for cost and accumulated depreciation, an expense "
      "account for depreciation, and an income or expense account for disposal results";
  struct Case {
    const char* name;
    Json input;
    // Holds the expected refusal, or the word "answered" where the save should succeed.
    std::string answer;
  };
  const std::vector<Case> cases = {
      {"spaces for a name", with({{"name", "   "}}), "INVALID_INPUT: Enter a class name"},
      {"a long name even if not blank", with({{"name", std::string(257, 'n')}}),
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
      {"no life", with({{"lifeMonths", 0}}), kNumbers},
      {"a life past a century", with({{"lifeMonths", 1'201}}), kNumbers},
      {"reducing balance with no life", with({{"method", "reducing_balance"}, {"lifeMonths", 0}}),
       "answered"},
      {"the whole rate and residual", with({{"annualRateBps", 10'000}, {"residualBps", 10'000}}),
       "answered"},
      {"a rate past the whole", with({{"annualRateBps", 10'001}}), kNumbers},
      {"a residual past the whole", with({{"residualBps", 10'001}}), kNumbers},
      {"an unknown account", with({{"expenseAccount", "nowhere"}}),
       "INVALID_INPUT: Account not found"},
      {"an asset account for expense", with({{"expenseAccount", account("1600")}}), kKinds},
      {"an equity account for results", with({{"gainLossAccount", account("3000")}}), kKinds},
      {"an expense account for results", with({{"gainLossAccount", account("6100")}}), "answered"},
      {"cost and accumulated the same", with({{"accumulatedAccount", account("1500")}}),
       "INVALID_INPUT: Use separate cost and accumulated depreciation accounts"},
      {"an asset account that is the same, checked after the kinds",
       with({{"accumulatedAccount", account("1500")}, {"expenseAccount", account("1020")}}),
       kKinds},
      {"a method the book does not know", with({{"method", "sum_of_digits"}}),
       "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
       "greater than zero where required."},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal("saveAssetClass", {c.input}), c.answer) << c.name;
  // Three cases are marked "answered" and each adds its own row. A refused case that still wrote
  // its class would push the count past 3.
  EXPECT_EQ(count("SELECT COUNT(*) FROM asset_classes"), 3);
}

TEST_F(AssetClassTest, ASaveWithAnIdReplacesTheClassButNotTheCopiesAssetsKeep) {
  const std::string id = asset_class("Computers", "straight_line", 36);
  const std::string laptop = buy(id, "2024-02-01", 90'000);
  Json edited = class_input("Computers", "straight_line", 48);
  edited["id"] = id;
  ok("saveAssetClass", {edited});
  // The edit carries the id of the first save, so it replaces that row and the list stays at one
  // class.
  EXPECT_EQ(ok("assetClasses", {}).size(), 1u);
  // One entry comes from creating the class and one from the edit.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action='assets.class'"), 2);
  const Json row = register_at("2024-02-01")[0];
  EXPECT_EQ(row["asset"]["id"], laptop);
  // The asset copied its class when it was bought, so it keeps 36 months although the class now
  // says 48.
  EXPECT_EQ(row["asset"]["policy"]["lifeMonths"], 36);
}

TEST_F(AssetClassTest, KenyanDefaultsAreSeededOnceFromTheTemplate) {
  Json tmpl = class_input("Template", "straight_line", 60, 0, 500);
  const Json seeded = ok("seedAssetClasses", {tmpl});
  ASSERT_EQ(seeded.size(), 5u);
  // The answer is in id order, not seeding order: computers is seeded first, yet buildings leads
  // the list.
  EXPECT_EQ(seeded.front()["id"], "book-ke-buildings");
  EXPECT_EQ(seeded.back()["id"], "book-ke-vehicles");
  EXPECT_EQ(seeded.back()["name"], "Motor vehicles \u2014 book depreciation");
  EXPECT_EQ(seeded.back()["lifeMonths"], 60);
  // Seeding sets no residual of its own, so this 500 is the template's.
  EXPECT_EQ(seeded.back()["residualBps"], 500);
  // An edited default is left as edited; a second seeding adds nothing.
  Json plant = seeded[3];
  // In id order the list runs buildings, computers, furniture, plant, vehicles, which puts plant
  // at position 3. Stopping here on a mismatch keeps the edit below from changing some other
  // class.
  ASSERT_EQ(plant["id"], "book-ke-plant");
  plant["lifeMonths"] = 100;
  ok("saveAssetClass", {plant});
  const Json again = ok("seedAssetClasses", {tmpl});
  EXPECT_EQ(again.size(), 5u);
  EXPECT_EQ(again[3]["lifeMonths"], 100);
  // The first seeding saves five classes and the edit one, which makes 6. The second seeding finds
  // every id present and saves nothing.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action='assets.class'"), 6);
}

TEST_F(AssetClassTest, SeedingIsAllOrNothingAndOnlyForKenyanBooks) {
  Json bad = class_input("Template", "straight_line", 60);
  // This is the account class_input already uses for cost, so the very first default is refused
  // when it is saved.
  bad["accumulatedAccount"] = account("1500");
  EXPECT_EQ(refusal("seedAssetClasses", {bad}),
            "INVALID_INPUT: Use separate cost and accumulated depreciation accounts");
  EXPECT_EQ(count("SELECT COUNT(*) FROM asset_classes"), 0);

  // This book is set up with "za", so its pack differs from the "ke" that seeding asks for.
  auto other = test_support::open_memory_test_books(host);
  ASSERT_TRUE(other);
  ASSERT_TRUE(
      dispatch(*other, "setupCompany",
               test_support::json_args(test_support::asset_book_setup("2024-01-01", "za"))));
  ASSERT_TRUE(sql_execute(other->connection,
                          "INSERT OR REPLACE INTO modules(id,enabled,changed_at) VALUES(?,1,?)",
                          {std::string("assets"), std::string(test_support::kFixedNow)}));
  const auto seeded =
      dispatch(*other, "seedAssetClasses", std::vector<Json>{class_input("T", "straight_line", 1)});
  // The other book has its own account ids: the template is read, never used.
  ASSERT_TRUE(seeded) << seeded.error().message;
  // The call succeeds with an empty array instead of a refusal, because the pack test returns
  // before any write begins.
  EXPECT_EQ(*seeded, Json::array());
}

}  // namespace
}  // namespace tavoro::db
