#include "db/ai/find_page.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/base/store.hpp"
#include "db/base/testing/books_fixture.hpp"

namespace tavoro::db {
namespace {

using test_support::BooksTest;
using RowIds = std::vector<core::Json>;

const CursorSeal& test_seal() {
  static const CursorSeal kSeal(CursorSeal::Key{7, 1, 7});
  return kSeal;
}

core::Json key_json(const RowMap& row, std::string_view column) {
  const SqlValue& value = row.find(column)->second;
  if (const auto* number = std::get_if<std::int64_t>(&value)) return *number;
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  return nullptr;
}

// Read one row a page in `order`, each page after the cursor the one before
// gave.
RowIds paged_ids(Connection& db, std::string_view table, const FindOrder& order) {
  RowIds ids;
  std::optional<std::string> cursor;
  for (int page = 0; page < 20; ++page) {
    const auto after = find_after(test_seal(), table, order, cursor);
    EXPECT_TRUE(after) << after.error().message;
    if (!after) break;
    std::vector<SqlValue> params;
    if (*after) params = (*after)->params;
    const auto rows = query_all_rows(
        db,
        "SELECT d.id AS id" + find_key_columns(order) + " FROM " + std::string(table) +
            " d WHERE " + (*after ? (*after)->clause : "1=1") + find_order_by(order) + " LIMIT 1",
        params);
    EXPECT_TRUE(rows) << rows.error().message;
    if (!rows || rows->empty()) break;
    ids.push_back(key_json(rows->front(), "id"));
    cursor = find_cursor(test_seal(), table, order, key_json(rows->front(), "_page_sort"),
                         key_json(rows->front(), "_page_id"));
  }
  return ids;
}

// A list with missing sort values and values alike, its ids text or numbers,
// paged a row at a time in every order, gives each row once and in the order's
// own sequence: a missing value first going up and last going down, rows alike
// by id.
TEST_F(BooksTest, FindPagesGoOnAfterTheirLastRowInEveryOrder) {
  ASSERT_TRUE(sql_execute_batch(
      db(),
      "CREATE TEMP TABLE by_text(id TEXT PRIMARY KEY, amount INTEGER, name TEXT);"
      "INSERT INTO by_text VALUES('a',200,'Kamau'),('b',NULL,'Achieng'),('c',100,NULL),"
      "('d',200,'Kamau'),('e',NULL,NULL),('f',50,'Baraka');"
      "CREATE TEMP TABLE by_number(id INTEGER PRIMARY KEY, amount INTEGER, name TEXT);"
      "INSERT INTO by_number SELECT rowid*7,amount,name FROM by_text;"));
  for (const std::string_view table : {"by_text", "by_number"}) {
    for (const std::string_view column : {"d.id", "d.amount", "d.name"}) {
      for (const bool descending : {false, true}) {
        const FindOrder order{column.substr(2), std::string(column), descending};
        const auto whole = query_all_rows(
            db(), "SELECT d.id AS id FROM " + std::string(table) + " d" + find_order_by(order));
        ASSERT_TRUE(whole) << whole.error().message;
        RowIds expected;
        for (const RowMap& row : *whole) expected.push_back(key_json(row, "id"));
        EXPECT_EQ(core::Json(paged_ids(db(), table, order)), core::Json(expected))
            << table << " by " << column << (descending ? " descending" : " ascending");
      }
    }
  }
}

// A cursor holds its sort value sealed: the name a list by name goes on
// after is nowhere in its text, and no text but one the find gave, for the
// same list and sort, is read.
TEST(FindPage, OnlyACursorOfTheSameListAndSortIsRead) {
  const FindOrder order{"name", "d.name", true};
  const std::string given =
      find_cursor(test_seal(), "contacts", order, "Pager Customer 047", "c-2");
  EXPECT_EQ(given.find("Pager"), std::string::npos) << given;
  EXPECT_EQ(given.find("c-2"), std::string::npos) << given;
  const auto read = find_after(test_seal(), "contacts", order, given);
  ASSERT_TRUE(read && *read);
  EXPECT_EQ((*read)->params.front(), SqlValue{std::string("Pager Customer 047")});
  ASSERT_TRUE(find_after(test_seal(), "contacts", order,
                         find_cursor(test_seal(), "contacts", order, nullptr, 7)));
  const std::string foreign =
      "INVALID_INPUT: Keep the list and sort the cursor was given for, or read again from the "
      "first page.";
  const std::string malformed = "INVALID_INPUT: Use the returned cursor.";
  std::string altered = given;
  altered[altered.size() / 2] = altered[altered.size() / 2] == 'A' ? 'B' : 'A';
  const CursorSeal another(CursorSeal::Key{9});
  // Cursor pieces sealed as the find seals them, in shapes no find gives.
  const auto sealed = [](std::string_view parts) {
    return test_seal().seal(CursorPlace::ListRead, "books_find", core::parse_json(parts));
  };
  const struct {
    std::string_view entity;
    FindOrder order;
    std::string cursor;
    std::string refusal;
  } kCases[] = {
      {"contacts", order, "200", malformed},
      {"contacts", order, "", malformed},
      {"contacts", order, given.substr(4), malformed},
      {"contacts", order, altered, malformed},
      {"contacts", order, R"(["contacts","name",true,"Pager Customer 047","c-2"])", malformed},
      {"contacts", order, sealed(R"(["contacts","name",true,"Kamau"])"), malformed},
      {"contacts", order, sealed(R"(["contacts","name",true,"Kamau",null])"), malformed},
      {"contacts", order, sealed(R"(["contacts","name",true,"Kamau",2.5])"), malformed},
      {"contacts", order, sealed(R"(["contacts","name",true,["Kamau"],"c-2"])"), malformed},
      {"contacts", order, sealed(R"(["contacts","name",1,"Kamau","c-2"])"), malformed},
      {"contacts", order, sealed(R"(["contacts","name",true,18446744073709551615,"c-2"])"),
       malformed},
      {"contacts", order, find_cursor(another, "contacts", order, "Pager Customer 047", "c-2"),
       malformed},
      {"invoices", order, given, foreign},
      {"contacts", FindOrder{"amount", "d.total", true}, given, foreign},
      {"contacts", FindOrder{"name", "d.name", false}, given, foreign},
  };
  for (const auto& c : kCases) {
    const auto after = find_after(test_seal(), c.entity, c.order, c.cursor);
    ASSERT_FALSE(after) << c.cursor;
    EXPECT_EQ(after.error().code + ": " + after.error().message, c.refusal) << c.cursor;
  }
}

}  // namespace
}  // namespace tavoro::db
