// The eTIMS item catalogue through the engine entry: how names are keyed, the
// checks of a save in their order, the KRA item code kept or dropped by a later
// save, the size of one save, setting a code and the order of the list.
#include "db/tax/catalogue/etims_items.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "db/base/text_util.hpp"
#include "db/tax/testing/station_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::kCheckFieldsRefusal;
using test_support::kTooLongRefusal;

// Sends saves, codes and list requests through the engine as JSON and compares both the replies
// and the rows left in etims_items. The helpers build a valid item, wrap it as call arguments and
// read a row back as text, so a test changes just the member it is about. Within a test the saves
// build on each other, since items of the same name share one row.
class EtimsItemsTest : public test_support::StationTest {
 public:
  // A complete item that passes each check. Its key is deliberately not the one the name gives, so
  // finding the row under the lower-case name shows that the sent key was not used.
  static Json item(std::string_view name = "Maize flour 2kg") {
    return {{"key", "ignored"},      {"name", name},         {"itemClassCode", "5010"},
            {"packagingUnit", "BG"}, {"quantityUnit", "KG"}, {"taxType", "B"}};
  }

  // The call takes one argument, which is itself a list, so the items are wrapped in an outer
  // array.
  static std::string save_args(const Json& items) { return Json::array({items}).dump(); }

  Json save(const Json& items) { return ok("etimsSaveItems", save_args(items)); }
  std::string save_refused(const Json& items) {
    return refused("etimsSaveItems", save_args(items));
  }

  // The row comes back as one line with the columns in this order, separated by spaces, and "-"
  // where a column is NULL.
  std::string stored(std::string_view key) {
    return rows_text(
        "SELECT key AS a,name AS b,category_id AS c,item_class_code AS d,item_class_name AS e,"
        "kind AS f,packaging_unit AS g,quantity_unit AS h,tax_type AS i,item_code AS j "
        "FROM etims_items WHERE key=?",
        {std::string(key)});
  }

  std::string code_of(std::string_view key) {
    return rows_text("SELECT item_code FROM etims_items WHERE key=?", {std::string(key)});
  }
};

TEST_F(EtimsItemsTest, ANameIsKeyedTrimmedInLowerCaseAndALaterSaveOfItUpdatesTheRow) {
  Json first = item("  Maize FLOUR 2kg \t");
  first["categoryId"] = "  ";
  first["itemClassName"] = " Flour ";
  first["itemClassCode"] = " 5010 ";
  first["packagingUnit"] = " BG ";
  EXPECT_EQ(save(Json::array({first})), nullptr);
  EXPECT_EQ(stored("maize flour 2kg"),
            "maize flour 2kg Maize FLOUR 2kg - 5010 Flour goods BG KG B -");

  // The name differs in letter case alone, so the same row is updated. The class name is not sent
  // this time and so is cleared, and a null kind is read as goods.
  Json again = item("maize flour 2KG");
  again["kind"] = nullptr;
  again["categoryId"] = "cat-food";
  save(Json::array({again}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM etims_items"), 1);
  EXPECT_EQ(stored("maize flour 2kg"),
            "maize flour 2kg maize flour 2KG cat-food 5010 - goods BG KG B -");

  // Beyond ASCII the key is lower-cased too.
  save(Json::array({item("ÉCLAIR Ω")}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM etims_items WHERE key='éclair ω'"), 1);
}

TEST_F(EtimsItemsTest, EachCheckOfASaveHasItsOwnRefusal) {
  const auto with = [](std::string_view key, Json value) {
    Json out = item();
    out[std::string(key)] = std::move(value);
    return out;
  };
  constexpr std::string_view kClass = "INVALID_INPUT: Choose what this item is on KRA's list";
  constexpr std::string_view kUnit = "INVALID_INPUT: Choose a unit for this item";
  struct Case {
    Json item;
    std::string_view error;  // empty: accepted
  };
  // The cases sit on both sides of each limit: 200 and 201 bytes for the name, 1, 2, 10 and 11
  // digits for the class code. A wrong type, an unknown word or an unknown member is refused while
  // the JSON is read, hence the shared refusal in place of a message of its own.
  const Case cases[] = {
      {with("name", std::string(200, 'n')), ""},
      {with("name", std::string(201, 'n')), kTooLongRefusal},
      {with("name", " \t "), "INVALID_INPUT: Each item needs a name"},
      {with("itemClassCode", "1"), kClass},
      {with("itemClassCode", "12"), ""},
      {with("itemClassCode", "1234567890"), ""},
      {with("itemClassCode", "12345678901"), kClass},
      {with("itemClassCode", "12a4"), kClass},
      {with("itemClassCode", "１２"), kClass},  // full-width digits are not KRA's
      {with("packagingUnit", std::string(16, 'U')), ""},
      {with("packagingUnit", " ABCDEFGHIJKLMNO "), kTooLongRefusal},  // 17 bytes before trimming
      {with("quantityUnit", "   "), kUnit},
      {with("kind", "food"), kCheckFieldsRefusal},
      {with("taxType", "b"), kCheckFieldsRefusal},
      {with("taxType", nullptr), kCheckFieldsRefusal},
      {with("itemCode", 7), kCheckFieldsRefusal},
      {with("colour", "red"), kCheckFieldsRefusal},
  };
  for (const Case& c : cases) {
    if (c.error.empty()) {
      EXPECT_EQ(save(Json::array({c.item})), nullptr) << c.item.dump();
    } else {
      EXPECT_EQ(save_refused(Json::array({c.item})), c.error) << c.item.dump();
    }
  }
  // A member left out is refused on reading, whereas the blank quantity unit above gets as far as
  // the unit message.
  Json missing = item();
  missing.erase("quantityUnit");
  EXPECT_EQ(save_refused(Json::array({missing})), kCheckFieldsRefusal);
  EXPECT_EQ(refused("etimsSaveItems", R"([{"name":"x"}])"), kCheckFieldsRefusal);
  EXPECT_EQ(save(Json::array()), nullptr);
}

TEST_F(EtimsItemsTest, ALaterSaveKeepsTheKraCodeOnlyWhileWhatKraRegisteredStays) {
  Json registered = item("Tea leaves");
  registered["itemCode"] = "KE1NTBG0000001";
  save(Json::array({registered}));
  struct Case {
    std::string_view change;
    Json value;
    std::optional<std::string> given_code;
    std::string_view code_after;  // "-": none
  };
  // The order of the cases matters. After each change that drops the code, a following case gives
  // a new one, so that the next drop has something to lose. The tax type case with code 3 changes
  // a registered field and gives a code in the same save, and the given code is kept.
  const Case cases[] = {
      {"name", "TEA LEAVES", std::nullopt, "KE1NTBG0000001"},
      {"categoryId", "cat-drinks", std::nullopt, "KE1NTBG0000001"},
      {"itemClassName", "Tea", std::nullopt, "KE1NTBG0000001"},
      {"kind", "goods", std::nullopt, "KE1NTBG0000001"},
      {"itemCode", "KE1NTBG0000002", "KE1NTBG0000002", "KE1NTBG0000002"},
      {"taxType", "A", std::nullopt, "-"},
      {"taxType", "B", "KE1NTBG0000003", "KE1NTBG0000003"},
      {"kind", "service", std::nullopt, "-"},
      {"itemCode", "KE1NTBG0000004", "KE1NTBG0000004", "KE1NTBG0000004"},
      {"itemClassCode", "5011", std::nullopt, "-"},
      {"itemCode", "KE1NTBG0000005", "KE1NTBG0000005", "KE1NTBG0000005"},
      {"packagingUnit", "BX", std::nullopt, "-"},
      {"itemCode", "KE1NTBG0000006", "KE1NTBG0000006", "KE1NTBG0000006"},
      {"quantityUnit", "G", std::nullopt, "-"},
  };
  // Each save starts from what the previous one left, so the kind and the
  // units stay as the latest case set them.
  Json current = item("Tea leaves");
  current["kind"] = "goods";
  for (const Case& c : cases) {
    // The code is removed before each save and put back just for the cases that give one.
    // Otherwise the code of an earlier case would be sent again and hide whether the stored one
    // was kept.
    current.erase("itemCode");
    if (c.change != "itemCode") current[std::string(c.change)] = c.value;
    if (c.given_code) current["itemCode"] = *c.given_code;
    save(Json::array({current}));
    EXPECT_EQ(code_of("tea leaves"), c.code_after) << c.change << " " << c.value.dump();
  }
}

TEST_F(EtimsItemsTest, OneSaveTakesAtMostTenThousandItemsAndIsWhole) {
  Json items = Json::array();
  for (int i = 0; i < 10'000; ++i) items.push_back(item("Item " + std::to_string(i)));
  EXPECT_EQ(save(items), nullptr);
  EXPECT_EQ(count("SELECT COUNT(*) FROM etims_items"), 10'000);

  // This makes 10,001 items. The first one is also changed, so a save that wrote something before
  // refusing would show up in the count below.
  items.push_back(item("Item 10000"));
  items[0]["packagingUnit"] = "CHANGED";
  EXPECT_EQ(save_refused(items), "INVALID_INPUT: Save at most 10,000 items at once");
  EXPECT_EQ(count("SELECT COUNT(*) FROM etims_items WHERE packaging_unit='CHANGED'"), 0);

  // The 500th item failing its unit check stores none of the 500.
  Json batch = Json::array();
  // The bad item comes last, at index 499, so 499 good ones are written before it fails. The count
  // staying at 10'000 shows that they were rolled back.
  for (int i = 0; i < 500; ++i) batch.push_back(item("New item " + std::to_string(i)));
  batch[499]["quantityUnit"] = "";
  EXPECT_EQ(save_refused(batch), "INVALID_INPUT: Choose a unit for this item");
  EXPECT_EQ(count("SELECT COUNT(*) FROM etims_items"), 10'000);
}

TEST_F(EtimsItemsTest, AKraItemCodeIsSixToTwentyCapitalLettersAndDigits) {
  save(Json::array({item("Tea leaves")}));
  constexpr std::string_view kNotCode = "INVALID_INPUT: That is not a KRA item code";
  struct Case {
    std::string_view code;
    std::string_view error;  // empty: stored trimmed
  };
  // The refused codes each break one rule: a small letter, a dash, 5 characters, 21 characters.
  // The accepted ones include both ends of the range, 6 and 20.
  const Case cases[] = {
      {"KE1nTB", kNotCode},
      {"KE1-TB", kNotCode},
      {"KE1NT", kNotCode},
      {"KE1NTBG00000000000001", kNotCode},
      {"KE1NTB", ""},
      {" KE1NTBG0000001 ", ""},
      {"KE1NTBG0000000000001", ""},
  };
  for (const Case& c : cases) {
    // The name is sent with spaces and in mixed case, yet has to reach the row keyed "tea leaves".
    const std::string args = Json::array({"  TEA Leaves ", c.code}).dump();
    if (c.error.empty()) {
      EXPECT_EQ(ok("etimsSetItemCode", args), nullptr);
      EXPECT_EQ(code_of("tea leaves"), std::string(trim_white_space(c.code)));
    } else {
      EXPECT_EQ(refused("etimsSetItemCode", args), c.error) << c.code;
    }
  }
  // The clock is moved first, so a row touched or added by the call would carry the new time. A
  // count of 0 shows that an unknown name changes nothing, although the call succeeds.
  host->now = "2024-03-02T08:00:00.000Z";
  EXPECT_EQ(ok("etimsSetItemCode", R"(["no such item","KE1NTB"])"), nullptr);
  EXPECT_EQ(count("SELECT COUNT(*) FROM etims_items WHERE updated_at='2024-03-02T08:00:00.000Z'"),
            0);
  EXPECT_EQ(refused("etimsSetItemCode", R"(["tea leaves"])"), kCheckFieldsRefusal);
}

TEST_F(EtimsItemsTest, TheListIsByNameWhateverTheLetterCase) {
  Json described = item("banana");
  described["categoryId"] = "cat-fruit";
  described["itemClassName"] = "Fruit";
  described["kind"] = "raw";
  described["itemCode"] = "KE2NTKG0000001";
  // Saved out of order and in mixed case. In plain byte order "Cherry" would come first, because
  // capitals sort before small letters.
  save(Json::array({item("Cherry"), described, item("apple")}));
  const Json items = ok("etimsItems");
  ASSERT_EQ(items.size(), 3U);
  EXPECT_EQ(items[0]["name"], "apple");
  EXPECT_EQ(items[2]["name"], "Cherry");
  EXPECT_EQ(items[1],
            core::parse_json(R"({"key":"banana","name":"banana","categoryId":"cat-fruit",)"
                             R"("itemClassCode":"5010","itemClassName":"Fruit","kind":"raw",)"
                             R"("packagingUnit":"BG","quantityUnit":"KG","taxType":"B",)"
                             R"("itemCode":"KE2NTKG0000001"})"));
  // The item was saved without a category or a kind: the first comes back as null, the second as
  // the default that was stored.
  EXPECT_EQ(items[0]["categoryId"], nullptr);
  EXPECT_EQ(items[0]["kind"], "goods");

  // With check constraints ignored, SQLite accepts a tax type outside the known words, so the bad
  // value reaches the row reader. That one row makes the whole list fail, though the other two are
  // sound.
  ASSERT_TRUE(sql_execute(db(), "PRAGMA ignore_check_constraints=ON"));
  ASSERT_TRUE(sql_execute(db(), "UPDATE etims_items SET tax_type='Z' WHERE key='apple'"));
  EXPECT_EQ(refused("etimsItems"),
            "STORAGE_ERROR: Your books could not be read or saved. Check your storage and try "
            "again.");
}

}  // namespace
}  // namespace tavoro::db
