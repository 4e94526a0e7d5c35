/*
 * Checks metrics from the query to the written answer, mostly by sending JSON through the fixture
 * and reading back the total, the rows or the error. Each test starts from the same posted ledger,
 * and some then add entries or statement lines, narrow the session's grants or switch modules.
 * Expected amounts are in minor units, so 1'500 is KES 15.00. The fixture's today is 2024-03-01,
 * which decides what the period presets and open-ended dates cover.
 */
#include "db/books/metrics/metric_run.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/books/metrics/testing/metric_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::member_actor;
using test_support::MetricTest;
using test_support::RowValues;

class MetricRunTest : public MetricTest {
 protected:
  // The base set-up has to run first, since post_ledger writes into the books it prepares.
  void SetUp() override {
    MetricTest::SetUp();
    post_ledger();
  }

  // The ASSERT leaves only this helper, so a query that wrongly succeeds is reported and the
  // caller's loop goes on to its next case. It also keeps `error()` from being read on a reply
  // that holds a value.
  void expect_error(std::string_view method, std::string_view query, std::string_view code,
                    std::string_view message) {
    const auto reply = metric(method, query);
    ASSERT_FALSE(reply) << query << " gave " << reply->dump();
    EXPECT_EQ(reply.error().code, code) << query;
    EXPECT_EQ(reply.error().message, message) << query;
  }
};

struct TotalCase {
  std::string_view method;
  std::string_view query;
  std::int64_t total;
};

// Every measure on both bases over the whole ledger, figures worked by hand from
// the fixture's entries (gross adds 48 + 112 of input VAT and 160 of output VAT).
TEST_F(MetricRunTest, MeasuresNetAndGross) {
  // Net spend is rent 300, supplies 700 and salaries 500. Gross adds e2's input VAT of 160, split
  // 300 to 700 as 48 and 112, so supplies alone come to 812. Profit is 1'200 - 1'500 net and 1'360
  // - 1'660 gross, -300 both ways because the VAT on each side is 160. The money balance is cash
  // in less cash out, 1'410 - 1'610. The whole ledger balances to 0, as debits equal credits.
  const TotalCase cases[] = {
      {"metricLedger", R"({"measure":"spend"})", 1'500},
      {"metricLedger", R"({"measure":"spend","basis":"gross"})", 1'660},
      // A line's VAT share comes from its whole entry, the lines the filter
      // leaves out among them: supplies follows rent's 300 in e2.
      {"metricLedger",
       R"({"measure":"spend","basis":"gross","filter":{"accountIds":["supplies"]}})", 812},
      {"metricLedger", R"({"measure":"expenses","basis":"net"})", 1'500},
      {"metricLedger", R"({"measure":"income"})", 1'200},
      {"metricLedger", R"({"measure":"revenue","basis":"gross"})", 1'360},
      {"metricLedger", R"({"measure":"profit"})", -300},
      {"metricLedger", R"({"measure":"profit","basis":"gross"})", -300},
      {"metricLedger", R"({"measure":"cash_in"})", 1'410},
      {"metricLedger", R"({"measure":"cash_out"})", 1'610},
      {"metricLedger", R"({"measure":"balance"})", 0},
      {"metricMoney", R"({"measure":"balance"})", -200},
      {"metricSales", R"({"measure":"income"})", 1'000},
      {"metricSales", R"({"measure":"income","basis":"gross"})", 1'160},
      {"metricPurchases", R"({"measure":"spend","basis":"gross"})", 1'160},
      {"metricPayroll", R"({"measure":"spend"})", 500},
      {"metricTax", R"({"measure":"balance"})", 0},
  };
  for (const TotalCase& c : cases) {
    EXPECT_EQ(total_of(metric_ok(c.method, c.query)), c.total) << c.method << " " << c.query;
  }
}

TEST_F(MetricRunTest, ResultShapeAndNotes) {
  // Without groupings the answer is a single row with an empty key that carries the whole total.
  const Json result = metric_ok("metricLedger", R"({"measure":"expenses"})");
  // Holds only while this run is the first thing in the test to draw an id.
  EXPECT_EQ(result["result_id"], "r-id-0001");
  EXPECT_EQ(result["interpretation"], core::parse_json(R"(["expenses; net of VAT"])"));
  EXPECT_EQ(result["rows"], core::parse_json(R"([{"key":[],"value":{"value_minor":1500,
      "display":"KES 15.00"},"suggested":false,"compare":null,"delta":null}])"));
  EXPECT_EQ(result["total"]["display"], "KES 15.00");
  // No dates were asked for, so the period has no `from` and ends on the book's today, the same
  // day as `read_at`.
  EXPECT_EQ(result["scope"], core::parse_json(R"({"period":{"to":"2024-03-01",
      "source":"DefaultAllTime"},"filters_applied":[],"returned":1,"total":1,"truncated":false,
      "narrow_by":[],"visibility":"Full ledger","book_revision":"0",
      "read_at":"2024-03-01T09:30:00.000Z","definition":"Posted ledger lines, including recorded reversals; split entries count by line."})"));
  const Json gross = metric_ok("metricTax", R"({"measure":"income","basis":"gross"})");
  EXPECT_EQ(gross["interpretation"][0], "income; inclusive of VAT");
  EXPECT_EQ(gross["scope"]["visibility"], "Tax accounts");
}

TEST_F(MetricRunTest, GroupsByOneAndTwoDimensions) {
  EXPECT_EQ(row_values(metric_ok("metricLedger", R"({"measure":"spend","groupBy":["account"]})")),
            (RowValues{{"rent", 300}, {"salaries", 500}, {"supplies", 700}}));
  // Supplies keep a row of 0 in February: lines of 50 cancel out there, and a group that has lines
  // is not dropped for summing to nothing.
  EXPECT_EQ(
      row_values(metric_ok("metricLedger", R"({"measure":"spend","groupBy":["month","account"]})")),
      (RowValues{{"2024-01|rent", 300},
                 {"2024-01|supplies", 700},
                 {"2024-02|salaries", 500},
                 {"2024-02|supplies", 0}}));
  // Lines without a tag group under "Unassigned", which sorts byte-wise before ids.
  EXPECT_EQ(row_values(metric_ok("metricLedger", R"({"measure":"income","groupBy":["branch"]})")),
            (RowValues{{"Unassigned", 200}, {"b1", 1'000}}));
  // The same dimension twice is allowed and fills both parts of the key. The three days add up to
  // the 1'410 of cash in.
  EXPECT_EQ(
      row_values(metric_ok("metricLedger", R"({"measure":"cash_in","groupBy":["day","day"]})")),
      (RowValues{{"2024-01-10|2024-01-10", 1'160},
                 {"2024-02-20|2024-02-20", 200},
                 {"2024-02-28|2024-02-28", 50}}));
  // The array form gives the fields in order.
  EXPECT_EQ(row_values(metric_ok("metricLedger", R"(["spend","gross",["category"]])")),
            (RowValues{{"rent", 348}, {"salaries", 500}, {"supplies", 812}}));
}

TEST_F(MetricRunTest, NothingSelectedGivesNoRows) {
  // The ledger has no lines in 2023, so even the single ungrouped row is missing, unlike a group
  // whose lines sum to 0. The total is still written.
  const Json result = metric_ok(
      "metricLedger", R"({"measure":"spend","period":{"from":"2023-01-01","to":"2023-12-31"}})");
  EXPECT_TRUE(result["rows"].empty());
  EXPECT_EQ(total_of(result), 0);
}

TEST_F(MetricRunTest, LimitCutsRowsButNotTheTotal) {
  const Json two = metric_ok("metricLedger",
                             R"({"measure":"spend","groupBy":["account"],"filter":{"limit":2}})");
  // Rows are cut in key order, not by size: supplies, the largest group at 700, is the one left
  // out.
  EXPECT_EQ(row_values(two), (RowValues{{"rent", 300}, {"salaries", 500}}));
  // The two rows shown add up to 800, while the total still covers all three groups.
  EXPECT_EQ(total_of(two), 1'500);
  EXPECT_EQ(two["scope"]["returned"], 2);
  EXPECT_EQ(two["scope"]["total"], 3);
  EXPECT_EQ(two["scope"]["truncated"], true);
  EXPECT_EQ(two["scope"]["narrow_by"], core::parse_json(R"(["period","contact","branch"])"));
  // A limit of 0 still gives one row, neither none nor all of them.
  const Json zero = metric_ok("metricLedger",
                              R"({"measure":"spend","groupBy":["account"],"filter":{"limit":0}})");
  EXPECT_EQ(row_values(zero), (RowValues{{"rent", 300}}));
}

TEST_F(MetricRunTest, FiltersNarrowTheLines) {
  // Bounds are decimal texts in major units and include their own value. A `min` of "5" is 500,
  // which keeps salaries 500 and supplies 700. A `max` of "3.00" is 300, which keeps rent 300, and
  // the small February supplies lines add nothing. The preset last_month is February, seen from
  // 2024-03-01, so it gives the same 500 as `from` 2024-02-01.
  const TotalCase cases[] = {
      {"metricLedger", R"({"measure":"spend","filter":{"accountIds":["rent","salaries"]}})", 800},
      {"metricLedger", R"({"measure":"spend","filter":{"contactIds":["land"]}})", 1'000},
      {"metricLedger", R"({"measure":"income","filter":{"branchId":"b1"}})", 1'000},
      {"metricLedger", R"({"measure":"spend","filter":{"min":"5"}})", 1'200},
      {"metricLedger", R"({"measure":"spend","filter":{"max":"3.00"}})", 300},
      {"metricLedger", R"({"measure":"spend","filter":{"from":"2024-02-01"}})", 500},
      {"metricLedger", R"({"measure":"spend","period":{"preset":"last_month"}})", 500},
      {"metricLedger", R"({"measure":"spend","period":{"to":"2024-01-31"}})", 1'000},
  };
  for (const TotalCase& c : cases) {
    EXPECT_EQ(total_of(metric_ok(c.method, c.query)), c.total) << c.query;
  }
  const Json tagged = metric_ok(
      "metricLedger", R"({"measure":"income","filter":{"branchId":"b1","accountIds":["sales"]}})");
  EXPECT_EQ(tagged["scope"]["filters_applied"],
            core::parse_json(R"(["branch: b1","accounts: sales"])"));
}

// A reversal in the same period cancels its entry; in a later period it counts
// there, under the family of the entry it undoes.
TEST_F(MetricRunTest, ReversalsFollowTheEntryTheyUndo) {
  // Undoes e2, named in the last argument, with every sign turned. The lines still balance: -300 -
  // 700 - 160 + 1160 = 0.
  post({"e7",
        "2024-03-01",
        "reversal",
        {{"rent", -300}, {"supplies", -700}, {"vat_in", -160}, {"bank", 1160}},
        "e2"});
  // March holds only the reversal, so spend is negative. It counts as a purchase because e2 is
  // one, although its own kind is "reversal".
  EXPECT_EQ(total_of(metric_ok("metricPurchases",
                               R"({"measure":"spend","period":{"preset":"this_month"}})")),
            -1'000);
  // Over all time e2 and its reversal meet, 1'000 - 1'000.
  EXPECT_EQ(total_of(metric_ok("metricPurchases", R"({"measure":"spend"})")), 0);
  // This window catches only the negative side of the supplies lines that cancel over the whole of
  // February.
  EXPECT_EQ(row_values(metric_ok("metricLedger",
                                 R"({"measure":"spend","groupBy":["account"],
                                     "filter":{"from":"2024-02-28","to":"2024-02-29"}})")),
            (RowValues{{"supplies", -50}}));
}

TEST_F(MetricRunTest, PayrollDetailIsHiddenByContactOnly) {
  const std::string_view by_contact = R"({"measure":"spend","groupBy":["contact"]})";
  // The salaries of 500 sit under the contact "emp"; rent and supplies make up the 1'000 of
  // "land".
  EXPECT_EQ(row_values(metric_ok("metricLedger", by_contact)),
            (RowValues{{"Unassigned", 0}, {"emp", 500}, {"land", 1'000}}));
  // This actor may read the ledger family but lacks payroll.view.
  ctx->session_actor = member_actor({"reports.view"});
  const Json restricted = metric_ok("metricLedger", by_contact);
  // The payroll group disappears altogether. Its 500 is not moved to "Unassigned", which stays at
  // 0, so nothing in the rows hints at the amount.
  EXPECT_EQ(row_values(restricted), (RowValues{{"Unassigned", 0}, {"land", 1'000}}));
  EXPECT_EQ(restricted["interpretation"],
            core::parse_json(R"(["spend; net of VAT","Payroll detail is restricted."])"));
  // Grouped by account, salaries still count for the same actor: 300 + 500 + 700. Only detail by
  // contact is held back.
  EXPECT_EQ(total_of(metric_ok("metricLedger", R"({"measure":"spend","groupBy":["account"]})")),
            1'500);
  // Filtering by contact is restricted just as grouping is, or the hidden amount could be read by
  // naming "emp". Only the 1'000 of "land" is left.
  EXPECT_EQ(total_of(metric_ok("metricLedger",
                               R"({"measure":"spend","filter":{"contactIds":["emp","land"]}})")),
            1'000);
}

TEST_F(MetricRunTest, PendingStatementLinesAreSuggestedBesideThePostedRows) {
  // Money out is negative, so s1 suggests 250 of spend on rent. s2 is money in without a category,
  // and s3 is already posted and must not be suggested again.
  statement_line("s1", "2024-02-01", -250, "rent");
  statement_line("s2", "2024-02-02", 90, std::nullopt);
  statement_line("s3", "2024-02-03", -40, "rent", "posted");
  const Json spend =
      metric_ok("metricLedger",
                R"({"measure":"spend","groupBy":["category"],"filter":{"includePending":true}})");
  // Rent comes twice, posted 300 and suggested 250, with the suggestion after all posted rows
  // instead of in key order. Had s3 counted, the suggestion would be 290.
  EXPECT_EQ(row_values(spend),
            (RowValues{{"rent", 300}, {"salaries", 500}, {"supplies", 700}, {"rent", 250}}));
  EXPECT_EQ(spend["rows"][3]["suggested"], true);
  // Suggestions stay out of the total, which would otherwise be 1'750.
  EXPECT_EQ(total_of(spend), 1'500);
  // Second in the list because this caller sees payroll; a restricted one would have the payroll
  // note in between.
  EXPECT_EQ(spend["interpretation"][1],
            "Unposted statement amounts are shown separately as suggested; no input VAT is "
            "deducted until posting.");
  EXPECT_EQ(spend["scope"]["filters_applied"][0], "Includes suggested, unposted statement lines");
  const Json cash_in =
      metric_ok("metricMoney", R"({"measure":"cash_in","groupBy":["category","account"],
                         "filter":{"includePending":true,"from":"2024-02-01"}})");
  // The 250 is posted cash, 200 and 50 received in February, and has nothing to do with s1, which
  // is money out. Only s2 is suggested here, under "Uncategorised" and the bank account.
  EXPECT_EQ(row_values(cash_in), (RowValues{{"cash|cash", 250}, {"Uncategorised|bank", 90}}));
}

struct ErrorCase {
  std::string_view method;
  std::string_view query;
  std::string_view code;
  std::string_view message;
};

// The messages are written out again here, as the engine keeps its own copies private to their
// source file. A change of wording there fails these tests.
constexpr std::string_view kFields =
    "Check the fields, kind and valid dates. Amounts must be whole minor units greater than zero "
    "where required.";
constexpr std::string_view kUnsupported =
    "This ledger metric supports dates, accounts, contacts, amounts and accounting dimensions. "
    "Use books_find for document fields.";
constexpr std::string_view kPending =
    "Pending statements have no posted dimensions or contact allocations. Read statement_lines "
    "separately.";

// Builds a JSON array of distinct ids, with a comma before each but the first: ids(2) gives
// ["a0","a1"] and ids(0) gives [].
std::string ids(int count) {
  std::string out = "[";
  for (int i = 0; i < count; ++i) out += (i ? ",\"a" : "\"a") + std::to_string(i) + "\"";
  return out + "]";
}

TEST_F(MetricRunTest, RefusalsInTheirOrder) {
  const std::string fifty_one = ids(51);
  // Has two faults, 51 ids and a `min` with three decimals. The refusal must name the ids, which
  // shows they are counted before the amounts are parsed.
  const std::string too_many_accounts =
      R"({"measure":"spend","filter":{"accountIds":)" + fifty_one + R"(,"min":"1.234"}})";
  const std::string too_many_contacts =
      R"({"measure":"spend","filter":{"contactIds":)" + fifty_one + "}}";
  // Several cases carry more than one fault to pin down which check comes first. The unknown
  // measure "velocity" loses to three groupings and to dates given twice, but wins over the
  // malformed `min` of "x". A `from` of 2024-03-02 fails because the open end is today,
  // 2024-03-01, which would put the start after the end.
  const ErrorCase cases[] = {
      {"metricLedger", "null", "INVALID_INPUT", kFields},
      {"metricLedger", R"({"basis":"net"})", "INVALID_INPUT", kFields},
      {"metricLedger", R"({"measure":"spend","colour":"red"})", "INVALID_INPUT", kFields},
      {"metricLedger", R"({"measure":"spend","filter":{"Limit":2}})", "INVALID_INPUT", kFields},
      {"metricLedger", R"({"measure":"spend","basis":"gross profit"})", "INVALID_INPUT", kFields},
      {"metricLedger", R"({"measure":"spend","groupBy":["week"]})", "INVALID_INPUT", kFields},
      {"metricLedger", R"({"measure":"spend","filter":{"min":12}})", "INVALID_INPUT", kFields},
      {"metricLedger", R"({"measure":"spend","period":{"preset":"fortnight"}})", "INVALID_INPUT",
       kFields},
      {"metricLedger",
       R"({"measure":"velocity","groupBy":["day","month","account"],"filter":{"mine":true}})",
       "TOO_LARGE", "Group by at most two dimensions."},
      {"metricLedger", R"({"measure":"spend","filter":{"mine":true}})", "OUT_OF_COVERAGE",
       kUnsupported},
      {"metricLedger", R"({"measure":"spend","filter":{"status":["paid"]}})", "OUT_OF_COVERAGE",
       kUnsupported},
      {"metricLedger", R"({"measure":"spend","filter":{"sort":{"by":"date","descending":true}}})",
       "OUT_OF_COVERAGE", kUnsupported},
      {"metricLedger",
       R"({"measure":"velocity","period":{"to":"2024-01-31"},"filter":{"to":"2024-01-31"}})",
       "INVALID_INPUT", "Choose dates in period or filter, not both."},
      {"metricLedger", R"({"measure":"spend","period":{"preset":"today","to":"2024-03-01"}})",
       "INVALID_INPUT", "Enter valid dates or one period preset, using the book's time zone."},
      {"metricLedger", R"({"measure":"spend","filter":{"from":"2024-1-1"}})", "INVALID_INPUT",
       "Enter a valid date in YYYY-MM-DD format"},
      {"metricLedger", R"({"measure":"spend","filter":{"from":"2024-03-02"}})", "INVALID_INPUT",
       "Enter valid dates or one period preset, using the book's time zone."},
      {"metricLedger", R"({"measure":"velocity","filter":{"min":"x"}})", "OUT_OF_COVERAGE",
       "Choose spend, income, profit, cash_in, cash_out or balance."},
      {"metricLedger", too_many_accounts, "TOO_LARGE", "Filter by at most 50 ids."},
      {"metricLedger", too_many_contacts, "TOO_LARGE", "Filter by at most 50 ids."},
      {"metricLedger", R"({"measure":"spend","filter":{"min":"12.345"}})", "INVALID_INPUT",
       "Use a decimal string within the allowed precision."},
      {"metricSales", R"({"measure":"income","filter":{"includePending":true}})", "OUT_OF_COVERAGE",
       kPending},
      {"metricLedger",
       R"({"measure":"spend","groupBy":["contact"],"filter":{"includePending":true}})",
       "OUT_OF_COVERAGE", kPending},
      {"metricMoney", R"({"measure":"balance","filter":{"branchId":"b1","includePending":true}})",
       "OUT_OF_COVERAGE", kPending},
  };
  for (const ErrorCase& c : cases) expect_error(c.method, c.query, c.code, c.message);
  // Exactly 50 ids is still accepted, the other side of the limit from the 51 refused above.
  EXPECT_TRUE(
      metric("metricLedger", R"({"measure":"spend","filter":{"accountIds":)" + ids(50) + "}}"));
}

TEST_F(MetricRunTest, GrantsAndModulesOfTheFamily) {
  MetricQuery spend;
  spend.measure = "spend";
  // The family is looked up before any grant or module, so an unknown name is refused as such.
  const auto unknown = run_metric(books(), "metricWeather", spend);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(),
            (core::EngineError{"OUT_OF_COVERAGE", "Choose a registered metric family."}));
  // reports.view is enough for the ledger family but not for the money one.
  ctx->session_actor = member_actor({"reports.view"});
  const auto no_grant = run_metric(books(), "metricMoney", spend);
  ASSERT_FALSE(no_grant);
  EXPECT_EQ(no_grant.error().code, "NO_PERMISSION");
  // Suggestions need money.view even on the ledger family.
  MetricQuery pending = spend;
  pending.filter.include_pending = true;
  // The same actor can run this ledger metric without suggestions, so the refusal comes from
  // `include_pending` alone.
  const auto suggestions = run_metric(books(), "metricLedger", pending);
  ASSERT_FALSE(suggestions);
  EXPECT_EQ(suggestions.error().code, "NO_PERMISSION");
  // Grants are checked before modules, so the narrowed actor is dropped first to let the refusal
  // below come from the switched-off module.
  ctx->session_actor.reset();
  set_module("sales", false);
  const auto off = run_metric(books(), "metricSales", spend);
  ASSERT_FALSE(off);
  EXPECT_EQ(off.error().code, "MODULE_OFF");
}

// Asset and stock families read their own lines: the asset register names
// whole entries (none before it lands), the stock family lines on the
// inventory account.
TEST_F(MetricRunTest, AssetAndStockFamilies) {
  // Moves 400 from the bank into stock. The stock family must count only the inventory line, since
  // both lines together would sum to 0.
  post({"e8", "2024-02-15", "manual", {{"stock", 400}, {"bank", -400}}});
  EXPECT_EQ(row_values(metric_ok("metricStock", R"({"measure":"balance","groupBy":["account"]})")),
            (RowValues{{"stock", 400}}));
  // The family's module is checked before any line is read, so with it off these queries would be
  // refused instead of answering with no rows.
  set_module("assets", true);
  EXPECT_TRUE(metric_ok("metricAssets", R"({"measure":"balance"})")["rows"].empty());
  // Grouping and another measure make no difference: a family that selects no lines answers with
  // an empty list, not an error.
  EXPECT_TRUE(
      metric_ok("metricAssets", R"({"measure":"cash_out","groupBy":["account"]})")["rows"].empty());
}

}  // namespace
}  // namespace tavoro::db
