// The item list's reply written straight as text, against the tree the same
// call builds: the bytes a host sends must be those it sent for the tree.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/compact_json.hpp"
#include "db/entry/entry.hpp"
#include "db/stock/testing/stock_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class StockItemsText : public test_support::StockTest {
 public:
  void SetUp() override {
    StockTest::SetUp();
    // Texts no form would take, as a synced or older book may still hold them.
    const std::string quoted = item("quoted");
    exec(
        "UPDATE stock_items SET name='Say \"hi\" \\ back \\\\n', unit='', "
        "quantity=-999999999.875, cost=9000, price=9007199254740991, reorder_level=0.1 "
        "WHERE id='" +
        quoted + "'");
    const std::string controls = item("controls");
    exec(
        "UPDATE stock_items SET name=CAST(x'7461620968657265' || x'0a01' || x'1f7f' AS TEXT), "
        "quantity=999999999.5, cost=0, price=NULL, reorder_level=1e15 WHERE id='" +
        controls + "'");
    item("Sukuma wiki \xE2\x80\x94 \xC3\xA9\xC3\xBC \xE6\x97\xA5\xE6\x9C\xAC",
         Json{{"unit", "kg"}, {"sku", "SKU-1"}, {"price", 5000}, {"reorderLevel", 2.5}});
    const std::string emoji = item("Box \xF0\x9F\x93\xA6");
    exec(
        "UPDATE stock_items SET quantity=-0.001, cost=7, reorder_level=1e300, archived=1 "
        "WHERE id='" +
        emoji + "'");
    const std::string empty = item("empty");
    exec("UPDATE stock_items SET name='', unit='' WHERE id='" + empty + "'");
  }

  core::Result<std::string> text(const std::vector<Json>& args) {
    return dispatch_text(books(), "stockItems", args);
  }
};

TEST_F(StockItemsText, IsTheTreesTextByteForByte) {
  const std::vector<std::vector<Json>> calls = {
      {},
      {Json{{"archived", true}}},
      {Json{{"search", "box"}, {"archived", true}}},
      {Json{{"search", "nothing like it"}}},
  };
  for (const std::vector<Json>& args : calls) {
    const std::string label = Json(args).dump();
    const core::Result<Json> tree = run("stockItems", args);
    const core::Result<std::string> written = text(args);
    ASSERT_TRUE(tree) << label << ": " << tree.error().message;
    ASSERT_TRUE(written) << label << ": " << written.error().message;
    EXPECT_EQ(*written, core::compact_json(*tree)) << label;
    EXPECT_EQ(core::parse_json(*written), *tree) << label;
  }
  // The table above met every awkward item.
  EXPECT_EQ(ok("stockItems", {Json{{"archived", true}}}).size(), 5u);
}

TEST_F(StockItemsText, IsRefusedWhereTheTreeIsRefused) {
  // A name whose bytes are not UTF-8 is STORAGE_ERROR for the tree's text too.
  exec("UPDATE stock_items SET name=CAST(x'41FF' AS TEXT) WHERE key='empty'");
  const core::Result<std::string> broken = text({});
  ASSERT_FALSE(broken) << *broken;
  EXPECT_EQ(broken.error().code, "STORAGE_ERROR");
  const core::Result<Json> broken_tree = run("stockItems", {});
  const core::Result<std::string> broken_tree_text =
      broken_tree ? compact_json_text(*broken_tree)
                  : core::Result<std::string>(std::unexpected(broken_tree.error()));
  ASSERT_FALSE(broken_tree_text);
  EXPECT_EQ(broken_tree_text.error().code, "STORAGE_ERROR");

  const core::Result<std::string> bad_argument = text({Json{{"archived", "yes"}}});
  const core::Result<Json> bad_tree = run("stockItems", {Json{{"archived", "yes"}}});
  ASSERT_FALSE(bad_argument);
  ASSERT_FALSE(bad_tree);
  EXPECT_EQ(bad_argument.error().message, bad_tree.error().message);

  // The head's gates hold on the text route: a member without the grant.
  books().session_actor = test_support::member_actor({"sales.view"});
  const core::Result<std::string> ungranted = text({});
  ASSERT_FALSE(ungranted);
  EXPECT_EQ(ungranted.error().code + ": " + ungranted.error().message, refusal("stockItems", {}));
}

}  // namespace
}  // namespace tavoro::db
