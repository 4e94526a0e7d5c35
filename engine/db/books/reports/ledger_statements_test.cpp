/*
 * Checks the trial balance, profit and loss, balance sheet and balances commands, mostly by
 * sending JSON arguments and comparing the JSON that comes back. Two journals serve several of the
 * checks: a small one whose figures can be worked out by hand, and a generated one whose reports
 * are compared with each other instead of with fixed numbers. Journals are booked inside the
 * tests, which lets one of them look at empty books first. One test calls daily_range directly to
 * inspect the query plan, and another writes rows with SQL to reach sums that booking refuses.
 */
#include "db/books/reports/ledger_statements.hpp"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "core/command_input.hpp"
#include "core/result.hpp"
#include "db/books/reports/account_balances.hpp"
#include "db/books/reports/reports_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::Line;

class LedgerStatementsTest : public test_support::ReportsTest {
 public:
  // Capital brought in, a sale in each branch, rent paid centrally and in the east.
  void book_two_months() {
    // Over both months cash comes to 10000 + 5000 - 1200 = 13800, bank to 3000 - 800 = 2200, rent
    // to 2000, sales to -8000 and capital to -10000. Several tests rest on these figures.
    book("2024-01-05", {{"cash", 10000}, {"capital", -10000}});
    // Both lines of an entry carry the same branch, or none, so every branch column balances by
    // itself.
    book("2024-01-10", {{"cash", 5000, "east"}, {"sales", -5000, "east"}});
    book("2024-02-03", {{"bank", 3000, "west"}, {"sales", -3000, "west"}});
    book("2024-02-15", {{"rent", 1200}, {"cash", -1200}});
    book("2024-02-20", {{"rent", 800, "east"}, {"bank", -800, "east"}});
  }

  // account id -> debit minus credit of a trial balance record.
  static std::map<std::string, std::int64_t> net_rows(const Json& trial_balance) {
    // Keyed by account id, so two reports compare equal whatever their row order.
    std::map<std::string, std::int64_t> rows;
    for (const Json& row : trial_balance["rows"]) {
      rows[row["accountId"].get<std::string>()] +=
          row["debit"].get<std::int64_t>() - row["credit"].get<std::int64_t>();
    }
    return rows;
  }
};

// The amount is given on the account's normal side: sales booked as -8000 are expected as 8000 of
// income.
Json row(std::string_view id, std::string_view code, std::string_view type, std::int64_t amount) {
  return Json{{"accountId", id},
              {"code", code},
              {"name", std::string(id) + " account"},
              {"type", type},
              {"amount", amount}};
}

TEST_F(LedgerStatementsTest, StatementsShowNormalSidesAndTheEarningsRow) {
  book_two_months();
  const Json trial = reply("trialBalance", R"([{"from":"2024-01-01","to":"2024-02-29"}])");
  EXPECT_EQ(trial["columns"], Json::array());
  // Debits are cash 13800, bank 2200 and rent 2000; credits are capital 10000 and sales 8000.
  EXPECT_EQ(trial["total"]["totalDebit"], 18000);
  EXPECT_EQ(trial["total"]["totalCredit"], 18000);
  EXPECT_EQ(trial["total"]["balanced"], true);
  // Cash comes first because rows follow the account code, and 1000 is the lowest with movement.
  EXPECT_EQ(trial["total"]["rows"][0], (Json{{"accountId", "cash"},
                                             {"code", "1000"},
                                             {"name", "cash account"},
                                             {"type", "asset"},
                                             {"debit", 13800},
                                             {"credit", 0}}));
  EXPECT_EQ(
      net_rows(trial["total"]),
      (std::map<std::string, std::int64_t>{
          {"bank", 2200}, {"capital", -10000}, {"cash", 13800}, {"rent", 2000}, {"sales", -8000}}));

  const Json result = reply("profitAndLoss", R"([{"to":"2024-02-29"}])")["total"];
  EXPECT_EQ(result["income"], Json::array({row("sales", "4000", "income", 8000)}));
  EXPECT_EQ(result["expenses"], Json::array({row("rent", "6000", "expense", 2000)}));
  // Income of 8000 less rent of 2000, taken from all entries up to the end date since no start is
  // given.
  EXPECT_EQ(result["netProfit"], 6000);

  const Json sheet = reply("balanceSheet", R"(["2024-02-29"])")["total"];
  EXPECT_EQ(sheet["assets"],
            Json::array({row("cash", "1000", "asset", 13800), row("bank", "1100", "asset", 2200)}));
  EXPECT_EQ(sheet["liabilities"], Json::array());
  // Capital is the first equity row. The earnings row belongs to no account of the chart and
  // carries the profit of 6000, without which the sheet would not balance.
  EXPECT_EQ(sheet["equity"][1], (Json{{"accountId", "__earnings__"},
                                      {"code", "~"},
                                      {"name", "Retained & current earnings"},
                                      {"type", "equity"},
                                      {"amount", 6000}}));
  EXPECT_EQ(sheet["totalAssets"], 16000);
  // Capital of 10000 plus earnings of 6000 equals the assets, 13800 + 2200.
  EXPECT_EQ(sheet["totalEquity"], 16000);
  EXPECT_EQ(sheet["balanced"], true);
}

TEST_F(LedgerStatementsTest, EarningsRowFollowsTheResultUpToTheDate) {
  book("2024-01-05", {{"cash", 1000}, {"capital", -1000}});
  // Nothing has been earned or spent yet, so capital stands alone and no earnings row is added.
  EXPECT_EQ(reply("balanceSheet", R"(["2024-01-31"])")["total"]["equity"].size(), 1u);
  book("2024-01-20", {{"rent", 300}, {"cash", -300}});
  const Json sheet = reply("balanceSheet", R"(["2024-01-31"])")["total"];
  // A loss lowers equity: 1000 - 300 matches the 700 of cash that is left.
  EXPECT_EQ(sheet["equity"].back()["amount"], -300);
  EXPECT_EQ(sheet["balanced"], true);
  // The sheet ignores any start: a trial balance from a later day shows only that movement.
  EXPECT_EQ(reply("balanceSheet", R"(["2024-01-19"])")["total"]["equity"].size(), 1u);
  // Only rent and cash moved from the 20th on; capital, booked on the 5th, is outside the period.
  EXPECT_EQ(
      reply("trialBalance", R"([{"from":"2024-01-20","to":"2024-01-31"}])")["total"]["rows"].size(),
      2u);
}

TEST_F(LedgerStatementsTest, EmptyBooksAndEmptyPeriodsGiveEmptyBalancedStatements) {
  const Json sheet = reply("balanceSheet", R"(["2024-01-31"])")["total"];
  EXPECT_EQ(sheet["equity"], Json::array());
  EXPECT_EQ(sheet["balanced"], true);
  book_two_months();
  // A start after the end is answered as an empty period here, not refused. The books are filled
  // beforehand, so the empty result comes from the period and not from missing entries.
  const Json late = reply("trialBalance", R"([{"from":"2024-03-01","to":"2024-01-01"}])");
  EXPECT_EQ(late["total"]["rows"], Json::array());
  EXPECT_EQ(late["total"]["balanced"], true);
  EXPECT_EQ(reply("balances", R"([{"from":"2024-03-01","to":"2024-01-01"}])"), Json::array());
}

TEST_F(LedgerStatementsTest, SplitColumnsCarryTheirOwnLinesAndAddUpToTheTotal) {
  book_two_months();
  const Json trial = reply("trialBalance", R"([{"to":"2024-02-29"},{"byDimension":"branch"}])");
  const Json& columns = trial["columns"];
  // East, west and the lines without a branch. The checks below depend on this order, hence the
  // assertion that stops the test.
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_EQ(columns[0]["dimension"]["id"], "east");
  EXPECT_EQ(columns[1]["dimension"]["code"], "west");
  EXPECT_EQ(columns[2]["dimension"], nullptr);
  EXPECT_EQ(net_rows(columns[0]["value"]),
            (std::map<std::string, std::int64_t>{
                {"bank", -800}, {"cash", 5000}, {"rent", 800}, {"sales", -5000}}));
  // Capital and the central rent carry no branch, so cash here is 10000 - 1200 = 8800.
  EXPECT_EQ(
      net_rows(columns[2]["value"]),
      (std::map<std::string, std::int64_t>{{"capital", -10000}, {"cash", 8800}, {"rent", 1200}}));
  // Adds the columns back together; bank, for example, is -800 from east and 3000 from west, which
  // makes the total's 2200.
  std::map<std::string, std::int64_t> summed;
  for (const Json& column : columns) {
    EXPECT_EQ(column["value"]["balanced"], true);
    for (const auto& [id, net] : net_rows(column["value"])) summed[id] += net;
  }
  EXPECT_EQ(summed, net_rows(trial["total"]));

  // A branch filter is that branch's column; a filter and a split of one kind
  // leave only the filtered column with figures.
  const Json east =
      reply("trialBalance", R"([{"to":"2024-02-29"},{"filter":{"branchId":"east"}}])");
  // Compares the whole statement, not just the net figures, so rows, totals and flags must agree
  // between a filter and a column.
  EXPECT_EQ(east["total"], columns[0]["value"]);
  const Json both =
      reply("profitAndLoss",
            R"([{"to":"2024-02-29"},{"filter":{"branchId":"west"},"byDimension":"branch"}])");
  // The split still lists all three columns under the filter; only west has a result, its sale of
  // 3000.
  EXPECT_EQ(both["columns"][0]["value"]["netProfit"], 0);
  EXPECT_EQ(both["columns"][1]["value"]["netProfit"], 3000);
  EXPECT_EQ(both["columns"][2]["value"]["netProfit"], 0);
  // A branch id that matches nothing gives an empty list, not a refusal.
  EXPECT_EQ(reply("balances", R"([{"to":"2024-02-29"},{"filter":{"branchId":"nowhere"}}])"),
            Json::array());
}

TEST_F(LedgerStatementsTest, BalancesListNonZeroMovementsWithTheirColumns) {
  // An archived branch still gets its column in a split.
  add_dimension("north", "branch", false, true);
  book("2024-01-05", {{"cash", 400, "east"}, {"cash", -400, "west"}});  // nets to zero
  book("2024-01-06", {{"bank", 250}, {"sales", -250, "north"}});
  // Both lines fall in the same column, so rent is zero everywhere and is not listed with or
  // without a split. Cash above differs: its two halves lie in different branches.
  book("2024-01-07", {{"rent", 90}, {"rent", -90}});
  EXPECT_EQ(reply("balances", R"([{"to":"2024-01-31"}])"),
            core::parse_json(R"([{"accountId":"bank","signed":250,"columns":[]},
                            {"accountId":"sales","signed":-250,"columns":[]}])"));
  const Json split = reply("balances", R"([{"to":"2024-01-31"},{"byDimension":"branch"}])");
  // Bank, cash and sales in order of id. Cash appears only in the split, since its total is zero.
  ASSERT_EQ(split.size(), 3u);
  EXPECT_EQ(split[1]["accountId"], "cash");
  EXPECT_EQ(split[1]["signed"], 0);
  const auto values = [](const Json& balance) {
    std::vector<std::int64_t> found;
    for (const Json& column : balance["columns"]) found.push_back(column["value"]);
    return found;
  };
  // Columns: east, north (archived), west, unassigned.
  EXPECT_EQ(values(split[1]), (std::vector<std::int64_t>{400, 0, -400, 0}));
  EXPECT_EQ(split[2]["columns"][1]["dimension"]["archived"], true);
  EXPECT_EQ(values(split[2]), (std::vector<std::int64_t>{0, -250, 0, 0}));
  // Only the sales line of that entry names a branch, so the bank amount falls in the last column.
  EXPECT_EQ(values(split[0]), (std::vector<std::int64_t>{0, 0, 0, 250}));
}

// A deterministic journal over three months, spread over branches and accounts.
class MetamorphicStatementsTest : public LedgerStatementsTest {
 public:
  // Books 120 balanced entries between January and March 2024.
  void book_journal() {
    const std::string_view accounts[] = {"cash", "bank", "sales", "rent", "capital", "ap"};
    const std::string_view branches[] = {"", "east", "west"};
    // A fixed seed repeats the same journal on every run of a build, so a failure can be
    // reproduced.
    std::uint32_t state = 7;
    const auto next = [&state](std::uint32_t below) {
      // Unsigned arithmetic wraps around by definition, so the generator cannot overflow. The low
      // 8 bits are dropped below because they repeat after few steps in a generator of this form.
      state = state * 1103515245u + 12345u;
      return (state >> 8) % below;
    };
    for (int i = 0; i < 120; ++i) {
      // Days come out as 01 to 09 or 11 to 19, which exist in every month, so no date can be
      // refused.
      const std::string date = "2024-0" + std::to_string(1 + next(3)) + "-" +
                               (next(2) ? "1" : "0") + std::to_string(1 + next(9));
      // Starts at 1, so no line is booked with a zero amount.
      const auto amount = static_cast<core::Amount>(1 + next(100000));
      // Opposite amounts balance each entry, but its lines may name different branches, so a
      // single branch column need not balance. Both may also hit the same account and cancel out
      // there.
      book(date, {{accounts[next(6)], amount, branches[next(3)]},
                  {accounts[next(6)], -amount, branches[next(3)]}});
    }
  }
};

TEST_F(MetamorphicStatementsTest, APeriodIsTheSumOfItsMonthsAndItsBranches) {
  book_journal();
  const auto trial_net = [this](std::string_view from, std::string_view to,
                                std::string_view options) {
    // The options are spliced in as raw JSON, so "null" asks for the plain report and an object
    // for a filtered one.
    return net_rows(reply("trialBalance", R"([{"from":")" + std::string(from) + R"(","to":")" +
                                              std::string(to) + R"("},)" + std::string(options) +
                                              "]")["total"]);
  };
  const auto whole = trial_net("2024-01-01", "2024-03-31", "null");
  // Guards the comparisons below against passing on nearly empty reports: at least five of the six
  // accounts must have moved.
  ASSERT_GT(whole.size(), 4u);
  std::map<std::string, std::int64_t> months;
  for (const auto& [from, to] :
       {std::pair{"2024-01-01", "2024-01-31"}, std::pair{"2024-02-01", "2024-02-29"},
        std::pair{"2024-03-01", "2024-03-31"}}) {
    for (const auto& [id, net] : trial_net(from, to, "null")) months[id] += net;
  }
  // An account with 500 in January and -500 in March stays here with a zero, while the report over
  // the whole period leaves it out, so zeros go before comparing.
  std::erase_if(months, [](const auto& item) { return item.second == 0; });
  EXPECT_EQ(months, whole);

  // Put together from two kinds of read: east and west come from filtered trial balances, the
  // lines without a branch from a split. All must agree with the unfiltered report.
  std::map<std::string, std::int64_t> branches;
  for (const char* filter :
       {R"({"filter":{"branchId":"east"}})", R"({"filter":{"branchId":"west"}})"}) {
    for (const auto& [id, net] : trial_net("2024-01-01", "2024-03-31", filter)) branches[id] += net;
  }
  const Json split = reply("balances", R"([{"to":"2024-03-31"},{"byDimension":"branch"}])");
  for (const Json& balance : split) {
    const std::string id = balance["accountId"];
    branches[id] += balance["columns"][2]["value"].get<std::int64_t>();  // unassigned
    std::int64_t sum = 0;
    for (const Json& column : balance["columns"]) sum += column["value"].get<std::int64_t>();
    // Holds only if each amount landed in a listed column; one that no column lists would count in
    // signed alone.
    EXPECT_EQ(sum, balance["signed"]) << id;
  }
  std::erase_if(branches, [](const auto& item) { return item.second == 0; });
  EXPECT_EQ(branches, whole);

  const Json result = reply("profitAndLoss", R"([{"to":"2024-03-31"},{"byDimension":"branch"}])");
  // Profit adds up across the columns even though a single column need not balance.
  std::int64_t profit = 0;
  for (const Json& column : result["columns"])
    profit += column["value"]["netProfit"].get<std::int64_t>();
  EXPECT_EQ(profit, result["total"]["netProfit"]);
  EXPECT_EQ(reply("balanceSheet", R"(["2024-03-31"])")["total"]["balanced"], true);
}

// The range reads walk each account's key range of the daily table: no sort of
// the daily rows, however long the period or whatever the filter.
TEST_F(LedgerStatementsTest, RangeReadsSeekEachAccountWithoutSorting) {
  // Asks SQLite how it would run the statement and joins the steps into one text. The callback
  // always continues, so every step is included.
  const auto plan = [this](const std::string& sql, const std::vector<SqlValue>& params) {
    std::string text;
    const auto add = [&text](RowMap&& step) -> core::Result<RowFlow> {
      const std::string_view detail = TAVORO_TRY(row_str(step, "detail"));
      text += std::string(detail) + "\n";
      return RowFlow::Continue;
    };
    EXPECT_TRUE(query_each_row(db(), "EXPLAIN QUERY PLAN " + sql, params, add));
    return text;
  };
  const LedgerPeriod period{"2024-01-01", "2024-12-31"};
  // Four combinations: with neither split nor filter the per-account table is read, in the other
  // three the table by dimensions. Both need a key that starts with account and date.
  for (const bool split : {false, true}) {
    for (const DimensionFilter& filter : {DimensionFilter{}, DimensionFilter{"east", {}, {}}}) {
      const DailyRange range = daily_range(period, filter, split);
      const std::string text =
          plan("SELECT a.id,SUM(d.signed) " + range.from_clause + " GROUP BY a.id ORDER BY a.id",
               range.params);
      // SQLite prints inclusive bounds as > and < too, so this matches the <= and >= of the join.
      // The words are SQLite's own, and a release that phrases its plans differently would need a
      // new text here.
      EXPECT_NE(text.find("SEARCH d USING PRIMARY KEY (account_id=? AND date>? AND date<?)"),
                std::string::npos)
          << text;
      // SQLite names a temporary B-tree when it has to sort for GROUP BY or ORDER BY; its absence
      // shows that the rows already come in account order.
      EXPECT_EQ(text.find("TEMP B-TREE"), std::string::npos) << text;
    }
  }
}

TEST_F(LedgerStatementsTest, ArgumentsAreCheckedBeforeAnythingIsRead) {
  struct Case {
    std::string_view method;
    std::string_view args;
    std::string_view code;
  };
  // Two kinds of fault: arguments of the wrong shape, such as a missing end, an unknown member or
  // a number for a date, give INVALID_INPUT, while text that is no calendar date gives
  // INVALID_DATE. The last case shows that a month needs two digits.
  const Case cases[] = {
      {"trialBalance", R"([{"from":"2024-01-01"}])", "INVALID_INPUT"},
      {"trialBalance", R"([{"to":"2024-02-30"}])", "INVALID_DATE"},
      {"profitAndLoss", R"(["2024-01-31"])", "INVALID_INPUT"},
      {"balances", R"([{"to":"2024-01-31"},{"byDimension":"region"}])", "INVALID_INPUT"},
      {"balances", R"([{"to":"2024-01-31"},{"split":"branch"}])", "INVALID_INPUT"},
      {"balances", R"([{"to":"2024-01-31"},{"filter":{"branch":"east"}}])", "INVALID_INPUT"},
      {"balanceSheet", R"([20240131])", "INVALID_INPUT"},
      {"balanceSheet", "[]", "INVALID_INPUT"},
      {"balanceSheet", R"(["not a date"])", "INVALID_DATE"},
      {"balanceSheet", R"(["2024-02-30"])", "INVALID_DATE"},
      {"balanceSheet", R"(["2024-1-31"])", "INVALID_DATE"},
  };
  for (const Case& c : cases) {
    const core::EngineError error = refusal(c.method, c.args);
    EXPECT_EQ(error.code, c.code) << c.method << " " << c.args;
    // Each code has one fixed message, so the table needs to name only the code.
    if (c.code == "INVALID_INPUT") {
      EXPECT_EQ(error.message, core::kCheckFields) << c.args;
    } else {
      EXPECT_EQ(error.message, core::kInvalidDateMessage) << c.args;
    }
  }
  // A period may carry other members, or come as [from, to].
  book("2024-01-05", {{"cash", 100}, {"sales", -100}});
  EXPECT_EQ(reply("balances", R"([{"to":"2024-01-31","label":"January"}])").size(), 2u);
  // The entry of the 5th lies before this start, so an empty list proves that the first element is
  // read as the start of the period.
  EXPECT_EQ(reply("balances", R"([["2024-01-06","2024-01-31"]])"), Json::array());
}

// The refusal comes after the account's id was read. Ids as hosts make them
// (36 characters) live on the heap, so under the sanitizer build's leak check
// this also shows that an early return leaves nothing read before it behind.
// The writer refuses such a journal, so it is stood in place with SQL, as a
// damaged book might hold it.
TEST_F(LedgerStatementsTest, ASumBeyondTheSafeRangeStopsTheReport) {
  const std::string held = "0b9d7c1e-5a2f-4c3b-9e8d-7f6a5b4c3d2e";
  const std::string owed = "1c8e6d2f-4b3a-4d2c-8f7e-6a5b4c3d2e1f";
  add_account(held, "1010", "asset");
  add_account(owed, "3010", "equity");
  // Stores one balanced entry, the amount on the first account and its negative on the second. The
  // id names the entry and its lines, so each call needs its own.
  const auto stored = [&](std::string_view id, int seq, std::string_view date,
                          core::Amount amount) {
    const std::string entry(id);
    exec(
        "INSERT INTO entries(id,seq,date,memo,source,claim_id,created_at,prev_hash,hash) "
        "VALUES('" +
        entry + "'," + std::to_string(seq) + ",'" + std::string(date) +
        "','m','manual','c','2024-01-01T00:00:00.000Z','','');"
        "INSERT INTO entry_lines(entry_id,line_no,account_id,amount) VALUES('" +
        entry + "',1,'" + held + "'," + std::to_string(amount) + "),('" + entry + "',2,'" + owed +
        "'," + std::to_string(-amount) + ")");
  };
  // Each entry is within the range by itself; only the sum of the two, one beyond the largest safe
  // amount, breaks it.
  stored("big", 1, "2024-01-05", core::kMaxSafeAmount);
  stored("one", 2, "2024-01-06", 1);
  struct Case {
    std::string_view method;
    std::string_view args;
  };
  // Covers both ways of summing: the reads without a split check the sum the database returns,
  // while the split adds rows up in columns and checks each column. Neither line names a branch,
  // so both amounts meet in one column.
  const Case cases[] = {
      {"trialBalance", R"([{"to":"2024-01-31"}])"},
      {"balances", R"([{"to":"2024-01-31"}])"},
      {"balances", R"([{"from":"2024-01-01","to":"2024-01-31"}])"},  // read by date
      {"balances", R"([{"to":"2024-01-31"},{"byDimension":"branch"}])"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal(c.method, c.args).code, "INVALID_AMOUNT") << c.method << c.args;
  }
}

}  // namespace
}  // namespace tavoro::db
