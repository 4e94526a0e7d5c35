/*
 * Runs the store's functions against the fixture's database, host and context, and checks results
 * together with the exact errors. Values are bound and read back both as row maps and in place,
 * and queries are stopped, failed and stepped side by side to show that statements restart or stay
 * finished as they should. Clock, id and settings tests change the fixture's host or session actor
 * and then call the store again, so the order of steps inside a test matters. The row reader and
 * JSON tests need no database.
 */
#include "db/base/store.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "db/base/testing/books_fixture.hpp"

namespace tavoro::db {
namespace {

using test_support::FixedHost;
using StoreTest = test_support::BooksTest;

const core::EngineError kStorageError = core::storage_error();
// Written out in full, so a change to the code or the wording of the clock error shows up as a
// failure here.
const core::EngineError kInvalidClock{"INVALID_INPUT", "Invalid clock time"};

// The value of a successful result; a failure fails the test.
template <class T>
T ok(Result<T> result) {
  // The streamed part is evaluated only when the check fails, so error() is never read from a
  // successful result.
  EXPECT_TRUE(result) << result.error().code;
  // The test goes on with an empty value after a failure, so T must be default constructible.
  return result ? std::move(*result) : T{};
}

TEST_F(StoreTest, ValuesOfEveryKindBindAndReadBack) {
  // Columns a to e have no declared type, so SQLite applies no conversion and each value keeps the
  // kind it was bound with.
  ASSERT_TRUE(sql_execute_batch(db(), "CREATE TABLE t(k INTEGER, a, b, c, d, e)"));
  // One value for each alternative of SqlValue, in order. The text has a two-byte character, which
  // takes the read past the ASCII shortcut.
  const SqlValue values[] = {SqlValue{}, SqlValue{std::int64_t{-7}}, SqlValue{2.5},
                             SqlValue{std::string("kē")}, SqlValue{Blob{0, 255}}};
  ASSERT_EQ(sql_execute(db(), "INSERT INTO t VALUES(1,?,?,?,?,?)",
                        {values[0], values[1], values[2], values[3], values[4]}),
            std::int64_t{1});
  ASSERT_TRUE(sql_execute(db(), "INSERT INTO t VALUES(2,?,?,?,?,?)",
                          {SqlValue{}, SqlValue{}, SqlValue{}, std::string(), Blob{}}));

  // The order by k makes front() the row of filled values and back() the one with the empty text
  // and blob.
  const auto rows = query_all_rows(db(), "SELECT a,b,c,d,e FROM t ORDER BY k");
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 2u);
  const RowMap& first = rows->front();
  EXPECT_EQ(first.at("a"), values[0]);
  EXPECT_EQ(first.at("b"), values[1]);
  EXPECT_EQ(first.at("c"), values[2]);
  EXPECT_EQ(first.at("d"), values[3]);
  EXPECT_EQ(first.at("e"), values[4]);
  // Empty text and empty bytes stay text and bytes, not null.
  EXPECT_EQ(rows->back().at("d"), SqlValue{std::string()});
  EXPECT_EQ(rows->back().at("e"), SqlValue{Blob{}});
}

TEST_F(StoreTest, StatementFunctionEdges) {
  // The SELECT is valid, but it yields a row, which sql_execute treats as a failure.
  EXPECT_EQ(sql_execute(db(), "SELECT 1"), std::unexpected(kStorageError));
  EXPECT_EQ(query_scalar(db(), "SELECT 1 WHERE 0"), SqlValue{});
  // The column first by name, not by position.
  EXPECT_EQ(query_scalar(db(), "SELECT 2 AS b, 1 AS a"), SqlValue{std::int64_t{1}});
  const auto collapsed = query_first_row(db(), "SELECT 1 AS x, 2 AS x");
  ASSERT_TRUE(collapsed && *collapsed);
  EXPECT_EQ((*collapsed)->size(), 1u);
  EXPECT_EQ(ok(query_first_row(db(), "SELECT 1 WHERE 0")), std::nullopt);
  // More parameters than the statement has.
  EXPECT_EQ(query_scalar(db(), "SELECT ?", {std::int64_t{1}, std::int64_t{2}}),
            std::unexpected(kStorageError));
  // Text that is not UTF-8 is refused when read.
  EXPECT_EQ(query_scalar(db(), "SELECT CAST(x'C328' AS TEXT)"), std::unexpected(kStorageError));
}

TEST_F(StoreTest, AnOptionalTextIsNothingForNoRowOrANullAndRefusesAnotherKind) {
  EXPECT_EQ(query_optional_text(db(), "SELECT 'a' WHERE 0"), std::nullopt);
  EXPECT_EQ(query_optional_text(db(), "SELECT NULL"), std::nullopt);
  // The text goes through a bound parameter, so binding and reading are both covered.
  EXPECT_EQ(query_optional_text(db(), "SELECT ?", {std::string("INV-7")}), "INV-7");
  // An integer and, below, a blob: neither is turned into text.
  EXPECT_EQ(query_optional_text(db(), "SELECT 7"), std::unexpected(kStorageError));
  EXPECT_EQ(query_optional_text(db(), "SELECT x'00'"), std::unexpected(kStorageError));
}

TEST_F(StoreTest, RowHandlerStopsOrFailsTheQuery) {
  // Counts from 1 to 5, so there are rows left over when the handler stops early.
  const char* numbers =
      "WITH RECURSIVE n(v) AS (SELECT 1 UNION ALL SELECT v+1 FROM n WHERE v<5) "
      "SELECT v FROM n";
  int seen = 0;
  EXPECT_TRUE(query_each_row(db(), numbers, {}, [&seen](RowMap&&) -> Result<RowFlow> {
    // Row 1 makes `seen` 1 and continues; row 2 makes it 2 and stops, leaving three rows unread.
    return ++seen == 2 ? RowFlow::Stop : RowFlow::Continue;
  }));
  EXPECT_EQ(seen, 2);
  // An error the store would not produce itself, so getting it back shows that the handler's error
  // passes through unchanged.
  const core::EngineError own = core::invalid_input("Handler says no");
  EXPECT_EQ(query_each_row(db(), numbers, {},
                           [&own](RowMap&&) -> Result<RowFlow> { return std::unexpected(own); }),
            std::unexpected(own));
  // The statement went back to the cache reset: the same text runs again from the top.
  EXPECT_EQ(query_all_rows(db(), numbers)->size(), 5u);
}

TEST_F(StoreTest, ConstraintAndTriggerFailuresKeepTheirCodes) {
  const char* insert =
      "INSERT INTO recon_events(id,device_id,seq,at,action,detail,prev_hash,hash) "
      "VALUES(?,'d',1,'t','a','{}','p','h')";
  ASSERT_TRUE(sql_execute(db(), insert, {std::string("e1")}));
  // Only the id differs from the first insert, so the clash comes from the other columns and not
  // from the id.
  EXPECT_EQ(sql_execute(db(), insert, {std::string("e2")}).error().code, "CONSTRAINT");
  // SQLite's triggers fire per row, so the row inserted above is needed for the delete to be
  // refused.
  EXPECT_EQ(sql_execute(db(), "DELETE FROM recon_events").error().code, "RECORD_KEPT");
  EXPECT_EQ(sql_execute(db(), "INSERT INTO modules VALUES('x',2,'t',NULL)").error().code,
            "CONSTRAINT");
}

TEST_F(StoreTest, ColumnRowsAreReadInPlaceWithTheirTypesChecked) {
  // Columns by position: 0 is text, 1 null, 2 the integer 7 and 3 a text with a broken byte
  // sequence. Each is read with its matching reader, then with one that must refuse it.
  const auto read = [&](const ColumnRow& row) -> Result<RowFlow> {
    EXPECT_EQ(row.text(0), std::string_view("caf\xC3\xA9"));
    EXPECT_EQ(ok(row.optional_text(1)), std::nullopt);
    EXPECT_TRUE(row.is_null(1));
    EXPECT_EQ(row.integer(2), 7);
    EXPECT_EQ(row.text(1), std::unexpected(kStorageError));
    EXPECT_EQ(row.text(2), std::unexpected(kStorageError));
    EXPECT_EQ(row.integer(0), std::unexpected(kStorageError));
    // C3 opens a two-byte sequence, but 28 is "(" and cannot continue it. SQLite's CAST lets such
    // bytes through, so the refusal comes from the store.
    EXPECT_EQ(row.text(3), std::unexpected(kStorageError)) << "not UTF-8";
    return RowFlow::Continue;
  };
  EXPECT_TRUE(query_each_column_row(db(), "SELECT ?, NULL, 7, CAST(x'C328' AS TEXT)",
                                    {std::string("caf\xC3\xA9")}, read));
}

TEST_F(StoreTest, TwoCursorsStepSideBySide) {
  const char* numbers =
      "WITH RECURSIVE n(v) AS (SELECT 1 UNION ALL SELECT v+1 FROM n WHERE v<?) SELECT v FROM n";
  // Yields 1, 2, 3, while the other cursor yields 2, 4 and so runs out first.
  auto odd = RowCursor::open(db(), numbers, {std::int64_t{3}});
  auto even = RowCursor::open(db(), "SELECT 2*value FROM json_each('[1,2]')");
  ASSERT_TRUE(odd && even);
  std::vector<std::int64_t> seen;
  // The passes add 1 and 2, then 2 and 4, then 3 alone, because the second cursor has ended by
  // then.
  while (*odd->next()) {
    seen.push_back(*odd->row().integer(0));
    if (*even->next()) seen.push_back(*even->row().integer(0));
  }
  EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2, 2, 4, 3}));
  // This cursor already reported its end inside the loop; asking again must not start it from the
  // top.
  EXPECT_EQ(even->next(), false);
}

TEST(RowReaders, TypesAreChecked) {
  // Built by hand with one text, one null and one integer, so the readers are tested without a
  // query.
  const RowMap row{
      {"t", SqlValue{std::string("v")}}, {"n", SqlValue{}}, {"i", SqlValue{std::int64_t{1}}}};
  EXPECT_EQ(row_str(row, "t"), std::string_view("v"));
  EXPECT_EQ(ok(row_text(row, "t")), "v");
  EXPECT_EQ(ok(row_text(row, "n")), std::nullopt);
  for (const char* column : {"n", "i", "missing"}) {
    EXPECT_EQ(row_str(row, column), std::unexpected(kStorageError)) << column;
  }
  // Null is left out of this list because row_text accepts it, as checked above.
  for (const char* column : {"i", "missing"}) {
    EXPECT_EQ(row_text(row, column), std::unexpected(kStorageError)) << column;
  }
}

TEST_F(StoreTest, ClockAnswersAreCheckedAndReadAsMilliseconds) {
  struct Case {
    std::string now;
    std::int64_t ms;  // -1: refused
  };
  // The epoch is the lowest instant accepted, and one millisecond earlier is refused. 12:30:00.5
  // at +03:00 is 09:30:00.5 in UTC, so it shares its second with the case above it and ends in
  // 500. The long case has 20 + 44 + 1 = 65 bytes.
  const Case cases[] = {
      {"1970-01-01T00:00:00Z", 0},
      {"1969-12-31T23:59:59.999Z", -1},
      {"2024-03-01T09:30:00.123456Z", 1'709'285'400'123},
      {"2024-03-01T12:30:00.5+03:00", 1'709'285'400'500},
      {"2024-03-01", -1},
      {"", -1},
      {"2024-03-01T09:30:00." + std::string(44, '1') + "Z", -1},  // 65 bytes
  };
  for (const Case& c : cases) {
    host->now = c.now;
    const auto ms = clock_now_ms(*ctx);
    if (c.ms < 0) {
      EXPECT_EQ(ms, std::unexpected(kInvalidClock)) << c.now;
    } else {
      EXPECT_EQ(ms, c.ms) << c.now;
      EXPECT_EQ(clock_now_text(*ctx), c.now);
    }
  }
  // 20 + 43 + 1 bytes, exactly at the limit; with the 65-byte case above, this pins the bound from
  // both sides.
  host->now = "2024-03-01T09:30:00." + std::string(43, '1') + "Z";  // 64 bytes
  EXPECT_TRUE(clock_now_text(*ctx));
}

TEST_F(StoreTest, NewIdsAreCheckedAsIdentifiers) {
  EXPECT_EQ(new_id(*ctx), "id-0001");
  // The line break makes the identifier invalid, so the check must refuse what the host hands
  // over.
  host->next_id_override = std::string("bad\nid");
  EXPECT_EQ(new_id(*ctx).error().code, "INVALID_INPUT");
  // An empty answer from a source that is set; new_id uses the same empty text when no source is
  // set.
  ctx->host_id_source = [] { return std::string(); };
  EXPECT_EQ(new_id(*ctx).error().code, "INVALID_INPUT");
}

TEST_F(StoreTest, MetaKeyRules) {
  // The longest key allowed. It is read and written as it stands, and refused with one more byte.
  const std::string key256(256, 'k');
  EXPECT_EQ(ok(get_meta_value(*ctx, "missing.key")), std::optional<std::string>());
  EXPECT_EQ(ok(get_meta_value(*ctx, key256)), std::optional<std::string>());
  EXPECT_EQ(get_meta_value(*ctx, key256 + "k"),
            std::unexpected(core::invalid_input(core::kTextTooLong)));
  // Without the dot this is a plain key, so it can be written and read back.
  ASSERT_TRUE(set_meta_value(*ctx, "assistant", "plain key"));
  EXPECT_EQ(ok(get_meta_value(*ctx, "assistant")), std::optional<std::string>("plain key"));

  const core::EngineError assistant{"NO_PERMISSION", "Use the assistant state methods."};
  EXPECT_EQ(get_meta_value(*ctx, "assistant.thread"), std::unexpected(assistant));
  struct Refusal {
    std::string key;
    std::string value;
    core::EngineError error;
  };
  const Refusal refusals[] = {
      {"assistant.thread", "x", assistant},
      {"ai.enabled", "TRUE", core::invalid_input("Choose on or off.")},
      {"rewards.lineage", "same",
       core::invalid_input("A book's Rewards lineage cannot be changed")},
      {key256 + "k", "v", core::invalid_input(core::kTextTooLong)},
      {"k", std::string(1'048'577, 'v'), core::invalid_input(core::kTextTooLong)},
  };
  // Written by direct SQL because set_meta_value refuses this key. The case above then offers the
  // same value, showing that even an unchanged lineage is refused.
  ASSERT_TRUE(sql_execute(db(), "INSERT INTO meta VALUES('rewards.lineage','same')"));
  for (const Refusal& r : refusals) {
    EXPECT_EQ(set_meta_value(*ctx, r.key, r.value), std::unexpected(r.error)) << r.key;
  }
  // Key and value both sit at their limits, 256 and 1024 * 1024 bytes; the refusals above go one
  // byte over each.
  EXPECT_TRUE(set_meta_value(*ctx, key256, std::string(1'048'576, 'v')));
  EXPECT_TRUE(set_meta_value(*ctx, "ai.enabled", "false"));
}

TEST_F(StoreTest, AiSwitchNeedsTheSettingsGrant) {
  // A session actor with no permissions: the switch is refused, while the time zone, which has no
  // such rule, can still be written.
  ctx->session_actor = core::Actor{"m1", "Member", core::ActorVia::direct(), "Clerk", {}, {}};
  EXPECT_EQ(set_meta_value(*ctx, "ai.enabled", "true"),
            std::unexpected(
                (core::EngineError{"NO_PERMISSION", "Your role cannot change book settings."})));
  EXPECT_TRUE(set_meta_value(*ctx, "business.timezone", "Africa/Nairobi"));
  // Only the permission changes, so the write that now succeeds is the one refused above.
  ctx->session_actor->permissions = {"settings.edit"};
  EXPECT_TRUE(set_meta_value(*ctx, "ai.enabled", "true"));
  EXPECT_EQ(ok(get_meta_value(*ctx, "ai.enabled")), std::optional<std::string>("true"));
}

TEST(CompactJson, TextMustBeUtf8Everywhere) {
  // The keys are expected in the order given, b before a, and without any spaces.
  EXPECT_EQ(compact_json_text(core::Json{{"b", 1}, {"a", {true, nullptr}}}),
            std::string(R"({"b":1,"a":[true,null]})"));
  EXPECT_EQ(compact_json_text(core::Json("\xC3\x28")), std::unexpected(kStorageError));
  // The value is fine and the key is not, which shows that keys are checked too.
  EXPECT_EQ(compact_json_text(core::Json{{"\xFF", 1}}), std::unexpected(kStorageError));
  // A bad byte after plain ASCII, or a sequence cut short at the end, is caught too.
  for (const std::string_view bad : {"Sugar 2kg \x80", "Sugar \xC3", "abc\xE2\x82 def"}) {
    EXPECT_EQ(compact_json_text(core::Json{{"name", bad}}), std::unexpected(kStorageError)) << bad;
  }
  EXPECT_EQ(compact_json_text(core::Json("caf\xC3\xA9 ok")), std::string("\"caf\xC3\xA9 ok\""));
}

}  // namespace
}  // namespace tavoro::db
