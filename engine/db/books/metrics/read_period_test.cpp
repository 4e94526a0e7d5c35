/*
 * Checks how a requested period becomes concrete dates, and how list filters are parsed and put
 * into words. The first two tests call resolve_period_dates with a fixed today and fiscal start,
 * so they need no book or clock. The last goes through resolve_read_period on a real fixture book,
 * where today comes from the host clock and the fiscal start from the company record. Refusals are
 * compared as whole errors, so a changed message fails as well.
 */
#include "db/books/metrics/read_period.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/base/testing/books_fixture.hpp"
#include "db/books/metrics/read_scope.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Spelled out here and not taken from the code under test, so a change of wording there shows up
// as a failure.
constexpr std::string_view kPeriodError =
    "Enter valid dates or one period preset, using the book's time zone.";

// One preset resolved on a given day. Both expected dates belong to the period.
struct PresetCase {
  std::string_view today;
  std::string_view fiscal_start;
  ReadPreset preset;
  std::string_view from;
  std::string_view to;
};

TEST(ReadPeriod, PresetsFromToday) {
  // The January and February rows step back into the previous year. With a fiscal start of 07-01,
  // 15 March 2026 lies in the year that began on 2025-07-01, while YearToDate still counts from 1
  // January. This month, quarter and fiscal year run to their last day, past today.
  const PresetCase cases[] = {
      {"2026-04-01", "01-01", ReadPreset::ThisMonth, "2026-04-01", "2026-04-30"},
      {"2026-04-01", "01-01", ReadPreset::ThisQuarter, "2026-04-01", "2026-06-30"},
      {"2026-04-01", "01-01", ReadPreset::LastQuarter, "2026-01-01", "2026-03-31"},
      {"2026-01-15", "01-01", ReadPreset::LastMonth, "2025-12-01", "2025-12-31"},
      {"2026-02-10", "01-01", ReadPreset::LastQuarter, "2025-10-01", "2025-12-31"},
      {"2026-03-15", "07-01", ReadPreset::ThisFiscalYear, "2025-07-01", "2026-06-30"},
      {"2026-03-15", "07-01", ReadPreset::LastFiscalYear, "2024-07-01", "2025-06-30"},
      {"2026-03-15", "07-01", ReadPreset::YearToDate, "2026-01-01", "2026-03-15"},
      {"2026-01-01", "01-01", ReadPreset::ThisFiscalYear, "2026-01-01", "2026-12-31"},
      {"2026-03-15", "01-01", ReadPreset::Today, "2026-03-15", "2026-03-15"},
  };
  for (const PresetCase& c : cases) {
    const auto period = resolve_period_dates(c.today, c.fiscal_start, ReadPeriod{c.preset, {}, {}});
    ASSERT_TRUE(period) << c.today << " " << period.error().message;
    EXPECT_EQ(*period,
              (ResolvedReadPeriod{std::string(c.from), std::string(c.to), PeriodSource::User}))
        << c.today << " preset " << static_cast<int>(c.preset);
  }
  // All time has no start and ends today. Its source is User because the preset was asked for; the
  // next test gets the same dates with DefaultAllTime when nothing is set.
  const auto all_time = resolve_period_dates("2026-03-15", "01-01", {ReadPreset::AllTime, {}, {}});
  ASSERT_TRUE(all_time);
  EXPECT_EQ(*all_time, (ResolvedReadPeriod{std::nullopt, "2026-03-15", PeriodSource::User}));
}

TEST(ReadPeriod, ExplicitDatesAndRefusals) {
  // A fiscal start of 02-29 passes here because no preset is set. The first refusal below has the
  // same start with a preset and fails.
  const auto none = resolve_period_dates("2026-03-15", "02-29", ReadPeriod{});
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, (ResolvedReadPeriod{std::nullopt, "2026-03-15", PeriodSource::DefaultAllTime}));
  // A start without an end runs up to today.
  const auto from_only = resolve_period_dates("2026-03-15", "01-01", {{}, "2026-01-01", {}});
  ASSERT_TRUE(from_only);
  EXPECT_EQ(*from_only, (ResolvedReadPeriod{"2026-01-01", "2026-03-15", PeriodSource::User}));
  struct Refusal {
    std::string_view fiscal_start;
    ReadPeriod period;
    std::string_view message;
  };
  // A bad fiscal start is refused even for Today and AllTime, whose dates do not depend on it. A
  // preset cannot be joined with a date. The start of 2026-03-16 fails because the missing end
  // becomes today, 2026-03-15, which is before it. A badly written date has a message of its own.
  const Refusal refusals[] = {
      {"02-29", {ReadPreset::Today, {}, {}}, kPeriodError},
      {"13-01", {ReadPreset::AllTime, {}, {}}, kPeriodError},
      {"01-01", {ReadPreset::Today, {}, "2026-03-15"}, kPeriodError},
      {"01-01", {{}, "2026-05-02", "2026-05-01"}, kPeriodError},
      {"01-01", {{}, "2026-03-16", {}}, kPeriodError},
      {"01-01", {{}, "2026-1-1", {}}, "Enter a valid date in YYYY-MM-DD format"},
  };
  for (const Refusal& r : refusals) {
    const auto period = resolve_period_dates("2026-03-15", r.fiscal_start, r.period);
    ASSERT_FALSE(period) << r.message;
    EXPECT_EQ(period.error(), core::invalid_input(r.message));
  }
}

// A null field counts as not set. The sentences come in a fixed order, not that of the JSON:
// "mine" is given before the branch but is told last, and the limit is not told at all.
TEST(ReadQuery, ListQueryFieldsAndScopeSentences) {
  const auto query = parse_list_query(core::parse_json(
      R"({"limit":25,"mine":true,"branchId":"B1","text":"rent","contactIds":["c1","c2"],
          "status":null})"));
  ASSERT_TRUE(query);
  EXPECT_EQ(query->limit, 25u);
  EXPECT_TRUE(query->mine);
  EXPECT_EQ(
      read_filter_sentences(*query),
      (std::vector<std::string>{"branch: B1", "Text search", "contacts: c1, c2", "Own records"}));
  // Field names are matched by case, so "Limit" is refused. The last input is an array, which is
  // refused although it holds nothing but nulls.
  for (const std::string_view bad : {R"({"limit":-1})", R"({"Limit":1})", R"({"min":1.5})",
                                     R"({"sort":{"by":"date"}})", R"([null,null,null,null,null,
                                     null,null,null,null,null,null,null,null,null,null,null,null,
                                     null,null])"}) {
    const auto refused = parse_list_query(core::parse_json(bad));
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error(), core::invalid_input(core::kCheckFields));
  }
}

class ReadPeriodBookTest : public test_support::BooksTest {};

// Today is the date in the book's zone: 22:30 UTC on 31 March is 1 April in
// Nairobi. Without a company record there is no fiscal year to read.
TEST_F(ReadPeriodBookTest, TodayInTheBooksZone) {
  host->now = "2026-03-31T22:30:00.000Z";
  // Must run before the company row is inserted below, as it expects the lookup of the company to
  // fail.
  const auto missing = resolve_read_period(*ctx, std::nullopt);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), core::invalid_input("No company"));
  ASSERT_TRUE(sql_execute_batch(
      db(),
      R"(INSERT INTO meta(key,value) VALUES('company','{"name":"Duka","packId":"ke",)"
      R"("packVersion":"1","currency":"KES","fiscalYearStart":"01-01",)"
      R"("createdAt":"2024-01-01T00:00:00.000Z","startDate":"2024-01-01","lockDate":null}'))"));
  // Taken from the UTC date, this month would be March; the April dates show that the zone was
  // applied first.
  const auto period = resolve_read_period(*ctx, ReadPeriod{ReadPreset::ThisMonth, {}, {}});
  ASSERT_TRUE(period) << period.error().message;
  EXPECT_EQ(*period, (ResolvedReadPeriod{"2026-04-01", "2026-04-30", PeriodSource::User}));
  // A missing start is left out of the JSON and not written as null.
  EXPECT_EQ(write_resolved_period(
                ResolvedReadPeriod{std::nullopt, "2026-04-01", PeriodSource::DefaultAllTime}),
            core::parse_json(R"({"to":"2026-04-01","source":"DefaultAllTime"})"));
  // The company row is still needed here: it is read before the clock, and without it the error
  // would be "No company" again.
  host->now = "yesterday";
  const auto clock = resolve_read_period(*ctx, std::nullopt);
  ASSERT_FALSE(clock);
  EXPECT_EQ(clock.error(), core::invalid_input(kPeriodError));
}

}  // namespace
}  // namespace tavoro::db
