/*
 * Checks how a method's JSON reply becomes a public reply: values projected field by field, rows
 * sorted and cut into pages, and paging members read or refused. Small helpers turn a projection
 * or a page into text or ids that can be compared. The operations come from the real table through
 * find_surface_op, so a change to an op's fields or list keys can change what is expected here.
 * The paging test runs the full loop, in which a page's `next` text goes back through
 * read_surface_paging to give the start of the following page.
 */
#include "db/entry/surface_result.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tavoro::db {
namespace {

using core::Json;

// Without a source the field reads the member of its own name, which is what the single-field
// helper below relies on.
SurfaceField field(std::string_view name, SurfaceFieldKind kind, std::string_view source = {}) {
  SurfaceField f{};
  f.name = name;
  f.source = source.empty() ? name : source;
  f.kind = kind;
  return f;
}

// The projection of one value through a single field: the projected value, or
// "<left out>".
std::string projected(SurfaceFieldKind kind, const Json& value) {
  const SurfaceField fields[] = {field("v", kind)};
  const Json result = project_surface_result(fields, Json{{"v", value}});
  // dump() keeps the JSON quotes, so a text result "5" and a number result 5 compare as different
  // strings.
  return result.contains("v") ? result["v"].dump() : "<left out>";
}

TEST(ProjectSurfaceResult, ValueKinds) {
  using enum SurfaceFieldKind;
  struct Case {
    SurfaceFieldKind kind;
    Json value;
    std::string expected;
  };
  // Money takes whole minor units only, so 1250 gives "12.50" while the text "12.50" and the
  // number 12.5 are left out; both ends of the 64-bit range must keep every digit. Quantities
  // round before zeros are trimmed: 1.9996 becomes 2.000 and then "2", and -0.0004 becomes "0"
  // with no minus sign. A null is false as a Boolean but leaves a PriceBasis out.
  const std::vector<Case> cases = {
      {Money, 1250, R"("12.50")"},
      {Money, -50, R"("-0.50")"},
      {Money, 5, R"("0.05")"},
      {Money, std::numeric_limits<std::int64_t>::min(), R"("-92233720368547758.08")"},
      {Money, std::numeric_limits<std::uint64_t>::max(), R"("184467440737095516.15")"},
      {Money, "12.50", "<left out>"},
      {Money, 12.5, "<left out>"},
      {Money, nullptr, "<left out>"},
      {Quantity, 2.5, R"("2.5")"},
      {Quantity, 3, R"("3")"},
      {Quantity, -7, R"("-7")"},
      {Quantity, 2.0005, R"("2.001")"},
      {Quantity, 1.9996, R"("2")"},
      {Quantity, 999.9995, R"("1000")"},
      {Quantity, -1.25, R"("-1.25")"},
      {Quantity, -0.0004, R"("0")"},
      {Quantity, 0.1 + 0.2, R"("0.3")"},
      {Quantity, 1e21, R"("1000000000000000000000")"},
      {Quantity, "2.5", "<left out>"},
      {Boolean, true, "true"},
      {Boolean, nullptr, "false"},
      {Boolean, "entry-7", "true"},
      {PriceBasis, true, R"("inclusive")"},
      {PriceBasis, false, R"("exclusive")"},
      {PriceBasis, 1, R"("exclusive")"},
      {PriceBasis, nullptr, "<left out>"},
      {Text, nullptr, "<left out>"},
      {Text, 5, "5"},
      {Dims, Json{{"branch", "b"}}, R"({"branch":"b"})"},
      {MoneyList, Json::array({100, "x", 250, 1.5}), R"(["1.00","2.50"])"},
      {MoneyList, "none", "[]"},
  };
  for (const Case& c : cases) EXPECT_EQ(projected(c.kind, c.value), c.expected) << c.value;
}

TEST(ProjectSurfaceResult, PathsListsAndObjects) {
  // A bill's reply keeps its input under `input`; missing values leave fields out.
  const Json reply = core::parse_json(R"({"id":"b1","number":"B-1","status":null,"total":11600,
      "input":{"contactId":"s1","issueDate":"2024-01-05",
               "lines":[{"description":"Paper","quantity":2,"unitPrice":5000,
                         "priceIncludesVat":false,"extra":1}, 7]}})");
  // The null `status` leaves no member, the undeclared `extra` is dropped, and 11600 minor units
  // read "116.00". The stray 7 among the lines becomes an empty object instead of vanishing, so
  // the lines keep their count and positions.
  EXPECT_EQ(project_surface_result(find_surface_op("bills.get@1")->fields, reply),
            core::parse_json(R"({"id":"b1","number":"B-1","supplierId":"s1","date":"2024-01-05",
                "total":"116.00","lines":[{"description":"Paper","quantity":"2",
                "unitPrice":"50.00","priceBasis":"exclusive"},{}]})"));
  const auto& fiscal = find_surface_op("invoices.fiscal@1")->fields;
  // A nested object or list of the wrong type still yields its empty form, {} or []. When the
  // reply itself is not an object, as in the array case below, the fields are left out altogether.
  EXPECT_EQ(project_surface_result(fiscal, core::parse_json(R"({"sale":null,"creditNotes":5})")),
            core::parse_json(R"({"sale":{},"creditNotes":[]})"));
  EXPECT_EQ(project_surface_result(fiscal, Json::array()), Json::object());
}

// Needs a string `id` in each projected row, since indexing a const object does not add a missing
// key.
std::vector<std::string> ids_of(const SurfacePage& page) {
  std::vector<std::string> ids;
  for (const Json& row : page.rows) ids.push_back(row["id"]);
  return ids;
}

TEST(PageSurfaceRows, CursorWalksAllRowsOnce) {
  const SurfaceOp& contacts = *find_surface_op("contacts.list@1");
  Json reply = Json::array();
  for (int i = 0; i < 250; ++i) {
    // Dropping the leading 1 of 1000 + i pads the number to three digits: i = 7 gives "007". Text
    // order then equals number order, and id and name rise together.
    const std::string n = std::to_string(1000 + i).substr(1);
    reply.push_back({{"id", "c" + n}, {"name", "Customer " + n}});
  }
  std::vector<std::string> seen;
  SurfacePaging paging;
  std::vector<std::size_t> page_sizes;
  // Three calls are enough for 250 rows; the fourth is room for a cursor that fails to end, which
  // would show up as an extra page size instead of an endless loop.
  for (int call = 0; call < 4; ++call) {
    const SurfacePage page = page_surface_rows(contacts, reply, paging);
    page_sizes.push_back(page.rows.size());
    for (const std::string& id : ids_of(page)) seen.push_back(id);
    if (!page.next) break;
    paging = *read_surface_paging(contacts, Json{{"cursor", *page.next}});
  }
  EXPECT_EQ(page_sizes, (std::vector<std::size_t>{100, 100, 50}));
  // Stops the test here on a wrong count, because the element reads below need a filled vector.
  // The first page runs from c249 to c150, so index 100 is c149.
  ASSERT_EQ(seen.size(), 250u);
  EXPECT_EQ(seen.front(), "c249");
  EXPECT_EQ(seen[100], "c149");
  EXPECT_EQ(seen.back(), "c000");
}

TEST(PageSurfaceRows, OrderNullsNumbersTextsAndTies) {
  const SurfaceOp& levels = *find_surface_op("stock.levels@1");
  // Item ids repeat, so `itemName` serves as the row's label in the expected order. The pair 10
  // and 9.5 tells value order from text order, in which 9.5 would come first.
  const Json reply = core::parse_json(R"([
      {"itemId":"b","locationId":null,"itemName":"1"},
      {"itemId":"b","locationId":"x","itemName":"2"},
      {"itemId":null,"locationId":"z","itemName":"3"},
      {"itemId":"a","itemName":"4"},
      {"itemId":10,"itemName":"5"},
      {"itemId":9.5,"itemName":"6"},
      {"itemId":"b","locationId":"x","itemName":"7"},
      {"itemId":"\u00e9","itemName":"8"}])");
  std::vector<std::string> names;
  for (const Json& row : page_surface_rows(levels, reply, {}).rows)
    names.push_back(row["itemName"]);
  // Numbers by value, and above texts by their JSON texts (a digit sorts after a
  // quote); texts byte-wise (é after ASCII); equal keys in the method's order;
  // nulls last.
  EXPECT_EQ(names, (std::vector<std::string>{"5", "6", "8", "2", "7", "1", "4", "3"}));
  EXPECT_TRUE(page_surface_rows(levels, Json::object(), {}).rows.empty());
}

TEST(PageSurfaceRows, UpdatedSinceKeepsLaterTextsOnly) {
  const SurfaceOp& items = *find_surface_op("items.list@1");
  const Json reply = core::parse_json(R"([
      {"id":"i1","updatedAt":"2024-02-28T10:00:00.000Z"},
      {"id":"i2","updatedAt":"2024-03-01T00:00:00.000Z"},
      {"id":"i3","updatedAt":"2024-03-01"},
      {"id":"i4"},
      {"id":"i5","updatedAt":20240302}])");
  // The bare date keeps i2, stamped at midnight of that day, but not i3, whose own stamp is the
  // same bare date. A row with no stamp (i4) or a numeric one (i5) is dropped too.
  const SurfacePaging paging = *read_surface_paging(items, Json{{"updatedSince", "2024-03-01"}});
  EXPECT_EQ(ids_of(page_surface_rows(items, reply, paging)), std::vector<std::string>{"i2"});
}

TEST(ReadSurfacePaging, Refusals) {
  const SurfaceOp& contacts = *find_surface_op("contacts.list@1");
  const SurfaceOp& items = *find_surface_op("items.list@1");
  const std::string array_hex = encode_surface_cursor({Json("c1")});
  const std::string object_hex = "7b7d";  // {}
  struct Case {
    const SurfaceOp* op;
    Json paging;
    std::string message;
  };
  const std::string limit = "limit is a whole number from 1 to 100";
  const std::string since = "updatedSince is a timestamp (RFC 3339) or a date";
  const std::string cursor = "cursor is not one this op returned";
  // Each bad cursor breaks a different rule: `array_hex` without its first digit has an odd
  // length, "zz" is not hexadecimal, `object_hex` is valid JSON but no array, and 2050 digits are
  // even in number but two over kMaxCursorChars.
  const std::vector<Case> cases = {
      {&contacts, {{"limit", 0}}, limit},
      {&contacts, {{"limit", 101}}, limit},
      {&contacts, {{"limit", "5"}}, limit},
      {&contacts, {{"limit", 5.5}}, limit},
      {&contacts, {{"limit", -1}}, limit},
      {&contacts,
       {{"updatedSince", "2024-01-01"}},
       "updatedSince is not available for this op yet: its rows carry no update time"},
      {&items, {{"updatedSince", "yesterday"}}, since},
      {&items, {{"updatedSince", 20240101}}, since},
      {&items, {{"updatedSince", "2024-01-01T25:00:00Z"}}, since},
      {&contacts, {{"cursor", 5}}, "cursor is a string"},
      {&contacts, {{"cursor", array_hex.substr(1)}}, cursor},
      {&contacts, {{"cursor", "zz"}}, cursor},
      {&contacts, {{"cursor", object_hex}}, cursor},
      {&contacts, {{"cursor", std::string(2050, '0')}}, cursor},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_surface_paging(*c.op, c.paging).error(), core::invalid_input(c.message))
        << c.paging;
  }
  const SurfacePaging defaults = *read_surface_paging(
      items, Json{{"limit", nullptr}, {"cursor", nullptr}, {"updatedSince", nullptr}});
  EXPECT_EQ(defaults.limit, kDefaultSurfaceLimit);
  EXPECT_FALSE(defaults.cursor);
  // A whole number written as 2.0 is accepted where 5.5 was refused, and a timestamp may carry an
  // offset instead of Z.
  const SurfacePaging read = *read_surface_paging(
      items,
      Json{{"limit", 2.0}, {"updatedSince", "2024-01-01T10:00:00+03:00"}, {"cursor", array_hex}});
  EXPECT_EQ(read.limit, 2u);
  EXPECT_EQ(read.cursor, std::vector<Json>{Json("c1")});
}

TEST(SurfaceCursor, LowercaseHexOfCompactJson) {
  EXPECT_EQ(encode_surface_cursor({Json("a"), Json(nullptr), Json(5)}),
            "5b2261222c6e756c6c2c355d");  // ["a",null,5]
  // Decoding also accepts uppercase digits, though encoding writes lowercase. The lone "5b" below
  // is good hexadecimal for "[", which is not complete JSON.
  EXPECT_EQ(decode_surface_cursor("5B2261225D"), std::vector<Json>{Json("a")});
  EXPECT_EQ(decode_surface_cursor("5b"), std::nullopt);
}

}  // namespace
}  // namespace tavoro::db
