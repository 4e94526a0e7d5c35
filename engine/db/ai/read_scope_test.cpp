/*
 * Describes two reads of the same books and checks what their scopes say. The first has an empty
 * clock table and a cut-off page, and its scope is compared as complete JSON. The second has clock
 * rows and a complete page, and only the fields that should change are checked.
 */
#include "db/ai/read_scope.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/base/testing/books_fixture.hpp"

namespace tavoro::db {
namespace {

class ReadScopeTest : public test_support::BooksTest {};

TEST_F(ReadScopeTest, TheScopeSaysWhatTheReadCoveredAndFromWhichRevision) {
  // Any stamp left by the fixture would replace the "0" expected below.
  ASSERT_TRUE(sql_execute(ctx->connection, "DELETE FROM sync_clock"));
  ListQuery filter;
  filter.branch_id = "B1";
  filter.contact_ids = {"c1", "c2"};
  filter.text = "rent";
  // With no start date, the written period has no `from` key at all.
  const ResolvedReadPeriod all_time{std::nullopt, "2024-03-01", PeriodSource::DefaultAllTime};
  const auto truncated =
      describe_read_filters(*ctx, all_time, filter, 50, 120, "Permitted report", "Bills.");
  ASSERT_TRUE(truncated) << truncated.error().message;
  EXPECT_EQ(write_read_scope(*truncated),
            core::parse_json(R"({"period":{"to":"2024-03-01","source":"DefaultAllTime"},
              "filters_applied":["branch: B1","Text search","contacts: c1, c2"],
              "returned":50,"total":120,"truncated":true,
              "narrow_by":["period","contact","branch"],"visibility":"Permitted report",
              "book_revision":"0","read_at":"2024-03-01T09:30:00.000Z","definition":"Bills."})"));

  // The higher stamp is inserted first, so taking the latest row instead of the highest stamp
  // would fail.
  ASSERT_TRUE(sql_execute(ctx->connection,
                          "INSERT INTO sync_clock(tbl,pk,col,hlc) VALUES('bills','b-1','total',"
                          "'0042-a'),('bills','b-2','total','0041-z')"));
  const auto whole = describe_read_filters(*ctx, all_time, ListQuery{}, 7, 7, "v", "d");
  ASSERT_TRUE(whole) << whole.error().message;
  EXPECT_TRUE(whole->filters_applied.empty());
  EXPECT_FALSE(whole->truncated);
  EXPECT_TRUE(whole->narrow_by.empty());
  EXPECT_EQ(whole->book_revision, "0042-a");
}

}  // namespace
}  // namespace tavoro::db
