// A metric the daily sums hold comes a page of groups at a time, and its pages
// together are the metric read from the journal's lines: the same groups in
// the same order, each to the cent, the same total, over voids, changes and a
// sync's undo of a reversal; so is one with a limit, the statement's pending
// lines or a comparison, read whole from the same sums; a write between two
// pages neither repeats a group nor loses one; and only a cursor its own pages
// gave is read. A metric filtered by amount, read from the amount index, is
// the same metric of the lines too.
#include "db/books/metrics/metric_daily.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "db/books/metrics/metric_run.hpp"
#include "db/books/metrics/testing/metric_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class MetricDailyTest : public test_support::MetricTest {
 protected:
  void SetUp() override {
    MetricTest::SetUp();
    post_ledger();
    // Sixty days of rent, supplies and sales: 300 groups by account and day,
    // 240 of them of branch b1.
    const std::optional<std::string> none;
    const std::optional<std::string> b1 = "b1";
    for (int day = 0; day < 60; ++day) {
      const int of_month = day < 31 ? day + 1 : day - 30;
      const std::string date = std::string(day < 31 ? "2024-01-" : "2024-02-") +
                               (of_month < 10 ? "0" : "") + std::to_string(of_month);
      post({"d" + std::to_string(day),
            date,
            "manual",
            {{"rent", 100 + day, none, b1},
             {"bank", -(100 + day), none, b1},
             {"supplies", 7, none, b1},
             {"cash", -7}}});
      post({"s" + std::to_string(day),
            date,
            "invoice",
            {{"sales", -(50 + day), none, b1}, {"bank", 50 + day}}});
    }
  }

  core::Result<MetricResult> run(std::string_view method, const Json& query, bool whole) {
    const MetricQuery parsed = TAVORO_TRY(parse_metric_query(query));
    return whole ? run_metric_of_lines(*ctx, method, parsed) : run_metric(*ctx, method, parsed);
  }

  // Every page's rows, each page read with the cursor the one before gave,
  // and the pages' scope totals; `between` writes after the first page.
  std::vector<MetricRow> pages(std::string_view method, Json query,
                               const std::function<void()>& between = {}) {
    std::vector<MetricRow> rows;
    for (int page = 0; page < 20; ++page) {
      const auto read = run(method, query, false);
      EXPECT_TRUE(read) << query.dump() << ": " << read.error().message;
      if (!read) break;
      EXPECT_LE(read->rows.size(), kMetricPageRows);
      rows.insert(rows.end(), read->rows.begin(), read->rows.end());
      if (!read->next_cursor) break;
      query["filter"]["cursor"] = *read->next_cursor;
      if (page == 0 && between) between();
    }
    return rows;
  }
};

TEST_F(MetricDailyTest, ItsPagesAreTheMetricOfTheLines) {
  // What a void, a change (its reversal and the entry again, changed) and a
  // sync's undo of a reversal whose claim lost leave in the journal; a sale
  // with VAT; and two statement lines waiting.
  const std::optional<std::string> none;
  const std::optional<std::string> b1 = "b1";
  post({"v1", "2024-01-20", "manual", {{"rent", 900, none, b1}, {"bank", -900}}});
  post({"v1r", "2024-01-25", "reversal", {{"rent", -900, none, b1}, {"bank", 900}}, "v1"});
  post({"u1", "2024-02-02", "manual", {{"supplies", 400, "land", b1}, {"cash", -400}}});
  post({"u1r", "2024-02-03", "reversal", {{"supplies", -400, "land", b1}, {"cash", 400}}, "u1"});
  post({"u2", "2024-02-03", "manual", {{"supplies", 450, "land"}, {"cash", -450, none, b1}}});
  post({"c1", "2024-01-26", "conflict", {{"rent", 900, none, b1}, {"bank", -900}}, "v1r"});
  // A sale whose VAT two income lines of two branches share, a cent rounded.
  post({"g1",
        "2024-02-12",
        "invoice",
        {{"sales", -700, none, b1}, {"services", -333}, {"vat_out", -165}, {"bank", 1198}}});
  // Account months whose lines all carry a branch or a contact, and ones
  // whose lines without them come to nothing.
  post({"t1", "2024-03-05", "manual", {{"services", -80, none, b1}, {"cash", 80}}});
  post({"t2", "2024-03-06", "manual", {{"services", -30}, {"cash", 30}}});
  post({"t2r", "2024-03-07", "reversal", {{"services", 30}, {"cash", -30}}, "t2"});
  post({"t3", "2024-04-02", "manual", {{"services", -80, none, b1}, {"cash", 80, none, b1}}});
  post({"k1", "2024-05-10", "invoice", {{"services", -300, "land"}, {"cash", 300, "land"}}});
  post({"k2", "2024-05-11", "manual", {{"rent", 60}, {"cash", -60}}});
  post({"k2r", "2024-05-12", "reversal", {{"rent", -60}, {"cash", 60}}, "k2"});
  post({"k3", "2024-05-13", "bill", {{"rent", 20, "land"}, {"bank", -20, "land"}}});
  // A contact after "land" in the index whose lines of an account come months
  // before land's, so an account's months are met out of order.
  post({"z1", "2023-12-28", "bill", {{"rent", 45, "zuri"}, {"cash", -45, "zuri"}}});
  post({"z2", "2024-02-09", "bill", {{"supplies", 15, "zuri"}, {"bank", -15}}});
  statement_line("sl1", "2024-02-07", -3000, "rent");
  statement_line("sl2", "2024-01-09", 5000, std::nullopt);
  const Json february{{"from", "2024-02-01"}, {"to", "2024-02-29"}};
  const struct {
    std::string_view method;
    Json query;
  } kCases[] = {
      {"metricLedger", Json{{"measure", "balance"}, {"groupBy", {"account", "day"}}}},
      {"metricLedger", Json{{"measure", "spend"}, {"groupBy", {"day", "account"}}}},
      {"metricLedger", Json{{"measure", "profit"}, {"groupBy", {"account", "month"}}}},
      {"metricLedger", Json{{"measure", "income"}, {"groupBy", {"category"}}}},
      {"metricLedger", Json{{"measure", "balance"}, {"groupBy", {"month"}}}},
      // Months, then accounts: no order of the daily sums keeps these together.
      {"metricLedger", Json{{"measure", "balance"}, {"groupBy", {"month", "account"}}}},
      {"metricLedger", Json{{"measure", "spend"}, {"groupBy", {"month", "day"}}}},
      {"metricLedger", Json{{"measure", "balance"},
                            {"groupBy", {"day"}},
                            {"filter", {{"accountIds", {"rent", "bank"}}}},
                            {"period", {{"from", "2024-01-12"}, {"to", "2024-02-14"}}}}},
      {"metricMoney", Json{{"measure", "balance"}, {"groupBy", {"account", "day"}}}},
      // By tag, and filtered by one: the sums per tag combination.
      {"metricLedger", Json{{"measure", "balance"}, {"groupBy", {"branch", "month"}}}},
      {"metricLedger", Json{{"measure", "spend"}, {"groupBy", {"day", "department"}}}},
      {"metricLedger", Json{{"measure", "balance"},
                            {"groupBy", {"account", "day"}},
                            {"filter", {{"branchId", "b1"}}}}},
      {"metricMoney", Json{{"measure", "balance"},
                           {"groupBy", {"project"}},
                           {"filter", {{"branchId", "b1"}, {"accountIds", {"cash"}}}}}},
      // VAT-inclusive: the net sums and the VAT shares of the entries with VAT.
      {"metricLedger",
       Json{{"measure", "balance"}, {"basis", "gross"}, {"groupBy", {"account", "day"}}}},
      {"metricLedger", Json{{"measure", "spend"},
                            {"basis", "gross"},
                            {"groupBy", {"branch", "month"}},
                            {"filter", {{"accountIds", {"rent", "supplies"}}}}}},
      {"metricLedger", Json{{"measure", "income"},
                            {"basis", "gross"},
                            {"groupBy", {"month"}},
                            {"filter", {{"branchId", "b1"}}}}},
      // Money in and out: the days with a debit or a credit line.
      {"metricMoney", Json{{"measure", "cash_in"}, {"groupBy", {"account", "day"}}}},
      {"metricLedger", Json{{"measure", "cash_out"}, {"groupBy", {"day", "account"}}}},
      {"metricMoney", Json{{"measure", "cash_out"},
                           {"groupBy", {"month"}},
                           {"filter", {{"accountIds", {"cash"}}}},
                           {"period", {{"from", "2024-02-01"}, {"to", "2024-02-29"}}},
                           {"compare", "previous_period"}}},
      // One kind of tag, no tag filter: whole months from the month-end sums
      // per tag, the days of an edge month with lines outside the period from
      // the daily sums.
      {"metricLedger", Json{{"measure", "balance"}, {"groupBy", {"account", "branch"}}}},
      {"metricLedger", Json{{"measure", "balance"},
                            {"groupBy", {"branch", "account"}},
                            {"period", {{"from", "2024-03-01"}, {"to", "2024-04-30"}}}}},
      {"metricLedger", Json{{"measure", "balance"},
                            {"groupBy", {"account", "branch"}},
                            {"period", {{"from", "2024-04-01"}, {"to", "2024-04-30"}}}}},
      {"metricLedger", Json{{"measure", "spend"},
                            {"groupBy", {"branch"}},
                            {"period", {{"from", "2024-01-12"}, {"to", "2024-02-14"}}}}},
      {"metricLedger", Json{{"measure", "balance"},
                            {"groupBy", {"month", "branch"}},
                            {"period", {{"from", "2024-01-01"}, {"to", "2024-03-06"}}}}},
      {"metricLedger", Json{{"measure", "profit"},
                            {"groupBy", {"branch"}},
                            {"period", {{"from", "2024-02-05"}, {"to", "2024-02-14"}}}}},
      {"metricMoney", Json{{"measure", "balance"},
                           {"groupBy", {"department", "month"}},
                           {"filter", {{"accountIds", {"cash", "bank"}}}}}},
      // By contact: its lines off the contact index, the rest from the daily
      // sums.
      {"metricLedger", Json{{"measure", "balance"}, {"groupBy", {"contact"}}}},
      {"metricLedger", Json{{"measure", "spend"}, {"groupBy", {"contact", "month"}}}},
      {"metricLedger", Json{{"measure", "balance"}, {"groupBy", {"account", "contact"}}}},
      {"metricLedger", Json{{"measure", "balance"},
                            {"groupBy", {"contact", "account"}},
                            {"period", {{"from", "2024-05-01"}, {"to", "2024-05-31"}}}}},
      {"metricLedger", Json{{"measure", "profit"},
                            {"groupBy", {"contact"}},
                            {"period", {{"from", "2024-01-12"}, {"to", "2024-02-14"}}}}},
      {"metricLedger",
       Json{{"measure", "spend"}, {"basis", "gross"}, {"groupBy", {"month", "contact"}}}},
      // Read from the lines whatever the grouping: no daily sum holds these.
      {"metricMoney", Json{{"measure", "cash_in"}, {"groupBy", {"branch"}}}},
      {"metricLedger", Json{{"measure", "cash_out"}, {"groupBy", {"contact"}}}},
      {"metricLedger",
       Json{{"measure", "spend"}, {"groupBy", {"contact"}}, {"filter", {{"branchId", "b1"}}}}},
      {"metricLedger", Json{{"measure", "balance"},
                            {"groupBy", {"account"}},
                            {"filter", {{"min", "4.00"}, {"branchId", "b1"}}}}},
      // Filtered by amount: the accounts' ranges of the amount index, and the
      // dates of their entries from one walk of the period's.
      {"metricLedger",
       Json{{"measure", "balance"}, {"groupBy", {"account"}}, {"filter", {{"min", "4.00"}}}}},
      {"metricLedger", Json{{"measure", "balance"},
                            {"groupBy", {"account", "month"}},
                            {"filter", {{"min", "1.30"}}}}},
      {"metricLedger", Json{{"measure", "spend"},
                            {"groupBy", {"day"}},
                            {"filter", {{"max", "1.20"}}},
                            {"period", {{"from", "2024-01-12"}, {"to", "2024-02-14"}}}}},
      {"metricLedger", Json{{"measure", "profit"},
                            {"groupBy", {"month", "account"}},
                            {"filter", {{"min", "0.60"}, {"max", "1.40"}}}}},
      {"metricMoney",
       Json{
           {"measure", "cash_in"}, {"groupBy", {"account", "day"}}, {"filter", {{"min", "1.00"}}}}},
      {"metricLedger",
       Json{{"measure", "cash_out"}, {"groupBy", {"month"}}, {"filter", {{"max", "1.10"}}}}},
      {"metricTax",
       Json{{"measure", "balance"}, {"groupBy", {"category"}}, {"filter", {{"min", "1.00"}}}}},
      {"metricLedger", Json{{"measure", "income"},
                            {"basis", "gross"},
                            {"groupBy", {"account", "month"}},
                            {"filter", {{"min", "5.00"}}}}},
      {"metricLedger", Json{{"measure", "balance"},
                            {"groupBy", {"account"}},
                            {"filter", {{"min", "-5.00"}, {"accountIds", {"rent", "bank"}}}}}},
      {"metricLedger",
       Json{{"measure", "balance"}, {"groupBy", {"day"}}, {"filter", {{"min", "100000.00"}}}}},
      {"metricLedger", Json{{"measure", "balance"},
                            {"groupBy", {"account"}},
                            {"filter", {{"min", "5.00"}, {"max", "1.00"}}}}},
      {"metricLedger", Json{{"measure", "spend"},
                            {"groupBy", {"account"}},
                            {"filter", {{"min", "1.00"}}},
                            {"period", february},
                            {"compare", "previous_period"}}},
      // Read whole: a limit, pending lines, comparisons.
      {"metricLedger",
       Json{{"measure", "balance"}, {"groupBy", {"account", "day"}}, {"filter", {{"limit", 7}}}}},
      {"metricLedger",
       Json{{"measure", "spend"}, {"groupBy", {"branch"}}, {"filter", {{"limit", 0}}}}},
      {"metricLedger", Json{{"measure", "balance"},
                            {"groupBy", {"account", "month"}},
                            {"filter", {{"includePending", true}, {"limit", 15}}}}},
      {"metricMoney",
       Json{{"measure", "balance"}, {"groupBy", {"day"}}, {"filter", {{"includePending", true}}}}},
      {"metricLedger", Json{{"measure", "profit"},
                            {"basis", "gross"},
                            {"groupBy", {"account", "month"}},
                            {"period", february},
                            {"compare", "previous_period"}}},
      {"metricLedger", Json{{"measure", "spend"},
                            {"groupBy", {"day"}},
                            {"filter", {{"branchId", "b1"}}},
                            {"period", {{"from", "2024-02-01"}, {"to", "2024-02-20"}}},
                            {"compare", "previous_period"}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.query.dump());
    const auto whole = run(c.method, c.query, true);
    ASSERT_TRUE(whole) << whole.error().message;
    const auto first = run(c.method, c.query, false);
    ASSERT_TRUE(first) << first.error().message;
    EXPECT_EQ(pages(c.method, c.query), whole->rows);
    EXPECT_EQ(first->total, whole->total);
    EXPECT_EQ(first->interpretation, whole->interpretation);
    EXPECT_EQ(first->scope.total, whole->scope.total);
    EXPECT_EQ(first->scope.returned, first->rows.size());
    EXPECT_EQ(first->next_cursor.has_value(), whole->rows.size() > first->rows.size());
  }
}

TEST_F(MetricDailyTest, AWriteBetweenPagesNeitherRepeatsNorLosesAGroup) {
  const Json query{{"measure", "balance"}, {"groupBy", {"account", "day"}}};
  const auto before = run("metricLedger", query, false);
  ASSERT_TRUE(before && before->next_cursor);
  const MetricKey last_given = before->rows.back().key;
  ASSERT_LT(MetricKey({"cash", "2024-03-01"}), last_given);
  ASSERT_GT(MetricKey({"vat_in", "2024-02-11"}), last_given);
  // A group before the pages' place and one after it.
  const std::vector<MetricRow> read = pages("metricLedger", query, [&] {
    post({"late", "2024-03-01", "manual", {{"cash", 5}, {"services", -5}}});
    post({"later", "2024-02-11", "manual", {{"vat_in", 5}, {"bank", -5}}});
  });
  std::set<MetricKey> keys;
  for (const MetricRow& row : read) EXPECT_TRUE(keys.insert(row.key).second) << "twice";
  const auto now = run("metricLedger", query, true);
  ASSERT_TRUE(now);
  // Every group there throughout is read, and the one written after the place.
  for (const MetricRow& row : now->rows) {
    if (row.key == MetricKey({"cash", "2024-03-01"}) ||
        row.key == MetricKey({"services", "2024-03-01"})) {
      continue;
    }
    EXPECT_TRUE(keys.contains(row.key)) << row.key[0] << " " << row.key[1] << " lost";
  }
  EXPECT_TRUE(keys.contains(MetricKey({"vat_in", "2024-02-11"})));
  EXPECT_FALSE(keys.contains(MetricKey({"cash", "2024-03-01"}))) << "before the place";
}

TEST_F(MetricDailyTest, OnlyACursorOfItsOwnPagesIsRead) {
  const Json by_day{{"measure", "balance"}, {"groupBy", {"account", "day"}}};
  const auto first = run("metricLedger", by_day, false);
  ASSERT_TRUE(first && first->next_cursor);
  const auto with = [&](Json query) {
    query["filter"]["cursor"] = *first->next_cursor;
    return query;
  };
  const struct {
    std::string_view name;
    std::string_view method;
    Json query;
  } kCases[] = {
      {"made up", "metricLedger",
       Json{{"measure", "balance"},
            {"groupBy", {"account", "day"}},
            {"filter", {{"cursor", R"([["rent","2024-01-05"]])"}}}}},
      {"another grouping", "metricLedger",
       with(Json{{"measure", "balance"}, {"groupBy", {"account", "month"}}})},
      {"another measure", "metricLedger",
       with(Json{{"measure", "spend"}, {"groupBy", {"account", "day"}}})},
      {"another family", "metricMoney", with(by_day)},
      {"a tag more", "metricLedger",
       with(Json{{"measure", "balance"},
                 {"groupBy", {"account", "day"}},
                 {"filter", {{"branchId", "b1"}}}})},
      {"another basis", "metricLedger",
       with(Json{{"measure", "balance"}, {"basis", "gross"}, {"groupBy", {"account", "day"}}})},
  };
  for (const auto& c : kCases) {
    const auto read = run(c.method, c.query, false);
    ASSERT_FALSE(read) << c.name;
    EXPECT_EQ(read.error().code + ": " + read.error().message,
              "INVALID_INPUT: Use the returned cursor.")
        << c.name;
  }
  // Through the method, the page names where the next starts.
  const Json page = metric_ok("metricLedger", by_day.dump());
  EXPECT_EQ(page["rows"].size(), kMetricPageRows);
  EXPECT_EQ(page["next_cursor"], *first->next_cursor);
}

}  // namespace
}  // namespace tavoro::db
