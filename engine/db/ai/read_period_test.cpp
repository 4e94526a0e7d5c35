/*
 * Checks how periods and query records are read from JSON, resolved and written back. The period
 * tests run against a book from the dispatch fixture, with the host clock and the book's stored
 * values set by the test, and compare whole JSON texts or error messages. The remaining tests need
 * no book: they parse records directly or build a scope by hand. Expected texts include key order,
 * so a reordered writer fails here too.
 */
#include "db/ai/read_period.hpp"

#include "db/ai/read_queries.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/base/store.hpp"
#include "db/entry/assistant_read_bindings.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using core::parse_json;

// Stores a company whose fiscal year starts on 1 July, so a date in April belongs to the fiscal
// year that began the summer before and the step back by one year is exercised.
class AssistantReadPeriod : public test_support::DispatchTest {
 protected:
  void SetUp() override {
    // The base set-up runs first because the company is then written through `ctx`, which the base
    // class provides.
    DispatchTest::SetUp();
    const Json company = {{"name", "Duka"},
                          {"packId", "ke"},
                          {"packVersion", "1"},
                          {"currency", "KES"},
                          {"fiscalYearStart", "07-01"},
                          {"createdAt", test_support::kFixedNow},
                          {"startDate", "2024-01-01"},
                          {"lockDate", nullptr}};
    ASSERT_TRUE(set_meta_value(*ctx, "company", company.dump()));
  }
  // Takes a period through reading, resolving and writing, and returns either the JSON or the
  // error message, so one table can hold both outcomes. Empty text stands for no period at all,
  // which differs from an object whose members are null.
  std::string resolved(std::string_view period_json) {
    std::optional<ReadPeriod> period;
    if (!period_json.empty()) {
      const auto read = read_read_period(parse_json(period_json));
      if (!read) return read.error().message;
      period = *read;
    }
    const auto done = resolve_read_period(*ctx, assistant_context_reads(), period);
    return done ? write_resolved_period(*done).dump() : done.error().message;
  }
};

// The book's day, not the host's: late on 31 March in UTC is 1 April in Nairobi.
TEST_F(AssistantReadPeriod, TodayIsTheBooksDay) {
  // Nairobi is three hours ahead of UTC, so this is 01:30 on 1 April there. The day decides the
  // quarter: taken as 31 March, last_quarter would give October to December 2025 instead of
  // January to March 2026.
  host->now = "2026-03-31T22:30:00.000Z";
  // The array form fills fields by position, so its first item is the preset. The refusals come
  // from two stages: an unknown preset or field fails in reading, while "2026-1-1" is read as
  // plain text and fails only when resolved. The start 2026-05-02 has no end, so it is compared
  // with today and lies after it.
  const struct {
    std::string_view period;
    std::string_view resolved;
  } cases[] = {
      {"", R"({"to":"2026-04-01","source":"DefaultAllTime"})"},
      {R"({"preset":null,"from":null,"to":null})",
       R"({"to":"2026-04-01","source":"DefaultAllTime"})"},
      {R"({"preset":"all_time"})", R"({"to":"2026-04-01","source":"User"})"},
      {R"({"preset":"this_month"})", R"({"from":"2026-04-01","to":"2026-04-30","source":"User"})"},
      {R"(["last_quarter"])", R"({"from":"2026-01-01","to":"2026-03-31","source":"User"})"},
      {R"({"preset":"this_fiscal_year"})",
       R"({"from":"2025-07-01","to":"2026-06-30","source":"User"})"},
      {R"({"from":"2026-01-01"})", R"({"from":"2026-01-01","to":"2026-04-01","source":"User"})"},
      {R"({"preset":"today","to":"2026-04-01"})", kReadPeriodError},
      {R"({"from":"2026-05-02"})", kReadPeriodError},
      {R"({"from":"2026-1-1"})", "Enter a valid date in YYYY-MM-DD format"},
      {R"({"preset":"next_month"})", core::kCheckFields},
      {R"({"preset":"today","extra":1})", core::kCheckFields},
  };
  for (const auto& c : cases) EXPECT_EQ(resolved(c.period), c.resolved) << c.period;
}

TEST_F(AssistantReadPeriod, AZoneTheEngineDoesNotKnowIsThePeriodError) {
  // Even the default period needs today as its end, so an unknown zone fails a call that asks for
  // no period.
  ASSERT_TRUE(set_meta_value(*ctx, "business.timezone", "Mars/Olympus"));
  EXPECT_EQ(resolved(""), kReadPeriodError);
}

TEST(ResolvedPeriodArgument, IgnoresUnknownFieldsAndNeedsToAndSource) {
  const auto read = read_resolved_read_period(
      parse_json(R"({"from":"2026-01-01","to":"2026-01-31","source":"Document","note":1})"));
  ASSERT_TRUE(read);
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(*read, (ResolvedReadPeriod{"2026-01-01", "2026-01-31", PeriodSource::Document}));
  // The first text leaves out `source`; the second gives it a word that is not in the list.
  for (std::string_view bad : {R"({"to":"2026-01-31"})", R"({"to":"2026-01-31","source":"Me"})"}) {
    EXPECT_FALSE(read_resolved_read_period(parse_json(bad))) << bad;
  }
}

TEST(ReadScopeJson, KeysInOrderAndAnOpenStartLeftOut) {
  ReadScope scope;
  scope.period = {std::nullopt, "2026-04-01", PeriodSource::DefaultAllTime};
  scope.filters_applied = {"Contact: c-1"};
  scope.returned = 2;
  scope.total = 5;
  scope.truncated = true;
  scope.narrow_by = {"period", "contact", "branch"};
  scope.visibility = "All records";
  scope.book_revision = "0";
  scope.read_at = "2026-04-01T00:00:00Z";
  scope.definition = "Invoices";
  Json reply = Json::object();
  put_read_scope_entry(reply, scope);
  // The amount in minor units and its display text are both supplied here, so this checks how they
  // are written, not how money is formatted.
  put_read_money_entry(reply, "balance", changes::ReadMoney{150'050, "KES 1,500.50"});
  put_read_money_entry(reply, "previous", std::nullopt);
  EXPECT_EQ(reply.dump(),
            R"({"scope":{"period":{"to":"2026-04-01","source":"DefaultAllTime"},)"
            R"("filters_applied":["Contact: c-1"],"returned":2,"total":5,"truncated":true,)"
            R"("narrow_by":["period","contact","branch"],"visibility":"All records",)"
            R"("book_revision":"0","read_at":"2026-04-01T00:00:00Z","definition":"Invoices"},)"
            R"("balance":{"value_minor":150050,"display":"KES 1,500.50"},"previous":null})");
}

// Returns "read" when parsing succeeds, so a query accepted by mistake shows up as a text mismatch
// in the caller's comparison.
template <class Query>
std::string refusal(std::string_view text) {
  const auto read = parse_read_query<Query>(parse_json(text));
  return read ? "read" : read.error().message;
}

// Each query record reads from an object or the array of its fields, and an
// unknown field or name is refused.
TEST(ReadQueries, ReadByTheirFieldsAndRefuseTheRest) {
  const auto find = parse_read_query<FindQuery>(
      parse_json(R"({"entity":"invoices","period":{"preset":"this_month"}})"));
  ASSERT_TRUE(find);
  EXPECT_EQ(find->period->preset, ReadPreset::ThisMonth);
  // A filter that is left out reads as a default ListQuery.
  EXPECT_EQ(find->filter, ListQuery{});
  const auto metric = parse_read_query<MetricToolQuery>(parse_json(
      R"({"metric":"sales","measure":"total","groupBy":["month","branch"],"compare":"previous_period"})"));
  ASSERT_TRUE(metric);
  EXPECT_EQ(metric->group_by, (std::vector{ReadGrouping::Month, ReadGrouping::Branch}));
  EXPECT_FALSE(metric->basis);
  EXPECT_EQ(metric->compare, "previous_period");  // the metric's own word, as the metrics read it
  EXPECT_TRUE(parse_read_query<GetQuery>(parse_json(R"(["invoice","i-1"])")));
  // A limit of 255 is read here, while 256 is refused for ResolveQuery below.
  EXPECT_TRUE(parse_read_query<ResolveKindQuery>(parse_json(R"({"text":"Baraka","limit":255})")));

  // Each text is refused while it is being read, before any query runs, so no book is needed.
  const std::string refused[] = {
      refusal<GetQuery>(R"({"kind":"x","id":"1","more":1})"),
      refusal<CheckQuery>("{}"),
      refusal<MetricToolQuery>(R"({"metric":"m","measure":"x","groupBy":["week"]})"),
      refusal<MetricToolQuery>(R"({"metric":"m","measure":"x","basis":"tax"})"),
      refusal<ResolveQuery>(R"({"kinds":["contact"],"text":"a","limit":256})"),
      refusal<ExplainQuery>(R"({"kind":"variance","metric":{"metric":"m"}})"),
  };
  for (const std::string& message : refused) EXPECT_EQ(message, core::kCheckFields);
}

}  // namespace
}  // namespace tavoro::db
