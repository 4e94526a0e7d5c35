/*
 * Checks the account type words and normal sides, the running balances, and the three statements
 * made from them, down to the exact text of their JSON. Balances go in signed, a debit as a
 * positive and a credit as a negative, so sales of 800 are entered as -800 and come out of a
 * statement section as 800. The statement tests pair a fixed chart of accounts with a few balances
 * each, and accounts left without a balance are expected to give no row. Failures are told apart
 * by error code, or by message where the input is too large.
 */
#include "core/report_rows.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tavoro::core {
namespace {

using T = AccountType;

// The codes are text and sort as text, which the bank's "200" is here to show: it lands between
// "1000" and "2000". The chart is deliberately not in code order, and it has two income accounts
// so that a section's total can overflow although each balance fits.
const std::vector<ReportAccount> kChart{
    {"cash", "1000", "Cash", T::Asset},        {"bank", "200", "Bank", T::Asset},
    {"stock", "2000", "Stock", T::Asset},      {"loan", "2100", "Loan", T::Liability},
    {"capital", "3000", "Capital", T::Equity}, {"sales", "4000", "Sales", T::Income},
    {"rent", "5000", "Rent", T::Expense},      {"idle", "1500", "Idle", T::Asset},
    {"fees", "4100", "Fees", T::Income},
};

// Uses set rather than add, so nothing is range-checked on the way in and even INT64_MIN can reach
// the code under test. An id given twice would keep its last amount, not the sum.
Balances balances_of(std::initializer_list<std::pair<const char*, Amount>> items) {
  Balances balances;
  for (const auto& [id, amount] : items) balances.set(id, amount);
  return balances;
}

std::vector<std::string> codes_of(const std::vector<ReportRow>& rows) {
  std::vector<std::string> codes;
  for (const auto& row : rows) codes.push_back(row.code);
  return codes;
}

TEST(AccountType, WordsRoundTripAndNormalSides) {
  for (const auto type : {T::Asset, T::Liability, T::Equity, T::Income, T::Expense}) {
    EXPECT_EQ(parse_account_type(account_type_word(type)), type);
  }
  EXPECT_EQ(account_type_word(T::Liability), "liability");
  // The words are matched with their case, so a capital letter makes the word unknown.
  EXPECT_EQ(parse_account_type("Asset"), std::nullopt);
  EXPECT_TRUE(is_debit_normal(T::Expense));
  EXPECT_FALSE(is_debit_normal(T::Income));
  // Income sits on the credit side, so its sign is flipped; an asset sits on the debit side and
  // keeps its sign, even when overdrawn.
  EXPECT_EQ(*normal_side_amount(T::Income, -5000), 5000);
  EXPECT_EQ(*normal_side_amount(T::Asset, -5000), -5000);
  // Equity needs the sign flipped, and INT64_MIN has no positive counterpart in 64 bits, so the
  // result has to be an error.
  EXPECT_FALSE(normal_side_amount(T::Equity, INT64_MIN));
}

TEST(Balances, KeepFirstMetOrderAndCheckSums) {
  Balances balances;
  ASSERT_TRUE(balances.add("b", 5));
  ASSERT_TRUE(balances.add("a", 7));
  ASSERT_TRUE(balances.add("b", -2));
  ASSERT_EQ(balances.size(), 2u);
  // The later -2 is added to the first 5, giving 3, and "b" keeps the first place it got when it
  // was met.
  EXPECT_EQ(balances.items()[0], (Balances::Item{"b", 3}));
  EXPECT_EQ(balances.find("a"), 7);
  EXPECT_EQ(balances.find("z"), std::nullopt);
  // Takes "a" from 7 to exactly kMaxSafeAmount, which is still accepted; one more unit is refused.
  ASSERT_TRUE(balances.add("a", kMaxSafeAmount - 7));
  EXPECT_EQ(balances.add("a", 1).error().code, "INVALID_AMOUNT");
}

TEST(AccountBalancesBetween, CountsEntriesInsideTheInclusivePeriod) {
  const std::vector<ReportEntry> entries{
      {"2024-01-01", {{"cash", 100}, {"sales", -100}}},
      {"2024-01-31", {{"cash", 20}, {"rent", -20}}},
      {"2024-02-01", {{"rent", 7}, {"cash", -7}}},
      {"2023-12-31", {{"old", 1}}},
  };
  struct Case {
    ReportPeriod period;
    std::vector<Balances::Item> expected;
  };
  // With an open start, cash is 100 + 20 = 120 and the February entry is left out. With an open
  // end from 31 January, cash is 20 - 7 = 13 and rent -20 + 7 = -13. The expected order follows
  // the order of the entries, not their dates: "old" has the earliest date but comes last. A
  // period without entries gives empty balances, not an error.
  const Case cases[] = {
      {{std::nullopt, "2024-01-31"}, {{"cash", 120}, {"sales", -100}, {"rent", -20}, {"old", 1}}},
      {{"2024-01-31", "2024-01-31"}, {{"cash", 20}, {"rent", -20}}},
      {{"2024-01-31", std::nullopt}, {{"cash", 13}, {"rent", -13}}},
      {{"2024-03-01", "2024-03-31"}, {}},
  };
  for (const auto& c : cases) {
    const auto balances = account_balances_between(entries, c.period);
    ASSERT_TRUE(balances);
    EXPECT_EQ(balances->items(), c.expected);
  }
  // Each amount is in range by itself and only their sum is not. The empty period is open at both
  // ends, so both entries count.
  const std::vector<ReportEntry> overflow{{"2024-01-01", {{"a", kMaxSafeAmount}}},
                                          {"2024-01-02", {{"a", 1}}}};
  EXPECT_EQ(account_balances_between(overflow, {}).error().code, "INVALID_AMOUNT");
  // The entries are blank; their number alone, one above the limit, is enough for the refusal.
  const std::vector<ReportEntry> too_many(kMaxReportInputs + 1);
  EXPECT_EQ(account_balances_between(too_many, {}).error().message,
            "This input is too large. Split it into smaller parts.");
}

TEST(ReportSection, TakesNonZeroBalancesOnTheNormalSideSortedByCode) {
  const auto balances = balances_of(
      {{"stock", 3}, {"cash", 1}, {"idle", 0}, {"bank", 2}, {"sales", -5000}, {"loan", -9}});
  const auto assets = report_section(kChart, balances, {T::Asset});
  ASSERT_TRUE(assets);
  EXPECT_EQ(codes_of(*assets), (std::vector<std::string>{"1000", "200", "2000"}));
  // A section of several types is sorted by code across them, so the loan's 2100 precedes the
  // sales' 4000 although income is named first.
  const auto income = report_section(kChart, balances, {T::Income, T::Liability});
  ASSERT_TRUE(income);
  ASSERT_EQ(income->size(), 2u);
  EXPECT_EQ((*income)[0].code, "2100");
  EXPECT_EQ((*income)[1].amount, 5000);
  EXPECT_EQ((*income)[1].account_id, "sales");

  // Equal codes keep the order the accounts were given in.
  const std::vector<ReportAccount> twins{{"x", "10", "X", T::Asset}, {"y", "10", "Y", T::Asset}};
  // The balances are given as y then x, so x coming first shows that ties follow the account list
  // and not the balances.
  const auto rows = report_section(twins, balances_of({{"y", 1}, {"x", 1}}), {T::Asset});
  EXPECT_EQ((*rows)[0].account_id, "x");
}

TEST(ProfitAndLoss, TotalsAndNetProfit) {
  const auto report =
      profit_and_loss_rows(kChart, balances_of({{"sales", -800}, {"fees", -200}, {"rent", 1300}}));
  ASSERT_TRUE(report);
  EXPECT_EQ(report->income.size(), 2u);
  EXPECT_EQ(report->total_income, 1000);
  EXPECT_EQ(report->total_expenses, 1300);
  // Income of 800 + 200 = 1000 less expenses of 1300 is a loss, reported as a negative profit.
  EXPECT_EQ(report->net_profit, -300);
  // Both balances are within range, but the section's total would be kMaxSafeAmount + 1.
  const auto overflow =
      profit_and_loss_rows(kChart, balances_of({{"sales", -kMaxSafeAmount}, {"fees", -1}}));
  EXPECT_EQ(overflow.error().code, "INVALID_AMOUNT");
}

// Income and expense balances are still open here, so the equity side only matches the assets once
// their result is added as a row of its own.
TEST(BalanceSheet, EarningsRowStandsInForTheClosingEntry) {
  struct Case {
    Amount sales;
    Amount rent;
    // Absent when income and expenses cancel out, in which case no earnings row is expected.
    std::optional<Amount> earnings;
  };
  const Case cases[] = {{-1000, 400, 600}, {-400, 1000, -600}, {-500, 500, std::nullopt}};
  for (const auto& c : cases) {
    // Cash holds the capital plus the period's result; no closing entry was made.
    const Amount cash = 700 - c.sales - c.rent;
    // In the first case cash is 700 + 1000 - 400 = 1300, matched by capital of 700 and earnings of
    // 600. The loan's zero balance must leave the liabilities empty.
    const auto report = balance_sheet_rows(kChart, balances_of({{"cash", cash},
                                                                {"capital", -700},
                                                                {"sales", c.sales},
                                                                {"rent", c.rent},
                                                                {"loan", 0}}));
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->balanced);
    EXPECT_TRUE(report->liabilities.empty());
    EXPECT_EQ(report->total_assets, cash);
    if (c.earnings) {
      ASSERT_EQ(report->equity.size(), 2u);
      // Taking the last row relies on the earnings row following the capital row.
      const ReportRow& row = report->equity.back();
      EXPECT_EQ(row.account_id, "__earnings__");
      EXPECT_EQ(row.code, "~");
      EXPECT_EQ(row.name, "Retained & current earnings");
      EXPECT_EQ(row.type, T::Equity);
      EXPECT_EQ(row.amount, *c.earnings);
    } else {
      EXPECT_EQ(report->equity.size(), 1u);
    }
  }
  // Assets of 5 against equity of 4 still give a report; the mismatch shows only in the flag.
  const auto lopsided = balance_sheet_rows(kChart, balances_of({{"cash", 5}, {"capital", -4}}));
  EXPECT_FALSE(lopsided->balanced);
}

TEST(TrialBalance, SplitsDebitsAndCredits) {
  const auto report = trial_balance_rows(
      kChart, balances_of({{"sales", -300}, {"cash", 250}, {"idle", 0}, {"rent", 50}}));
  ASSERT_TRUE(report);
  ASSERT_EQ(report->rows.size(), 3u);
  // The idle account's zero balance gives no row, so the rows are cash, sales and rent by code.
  // Sales of -300 show as a credit of 300, and the debits are 250 + 50 = 300.
  EXPECT_EQ(report->rows[0].code, "1000");
  EXPECT_EQ(report->rows[1].credit, 300);
  EXPECT_EQ(report->rows[1].debit, 0);
  EXPECT_EQ(report->total_debit, 300);
  EXPECT_EQ(report->total_credit, 300);
  EXPECT_TRUE(report->balanced);
  EXPECT_FALSE(trial_balance_rows(kChart, balances_of({{"cash", 1}}))->balanced);
  // A credit is shown as a positive number, which INT64_MIN cannot be turned into.
  EXPECT_EQ(trial_balance_rows(kChart, balances_of({{"cash", INT64_MIN}})).error().code,
            "INVALID_AMOUNT");
  // The limit applies to the number of accounts too, even with no balances at all.
  const std::vector<ReportAccount> too_many(kMaxReportInputs + 1);
  EXPECT_EQ(trial_balance_rows(too_many, {}).error().message,
            "This input is too large. Split it into smaller parts.");
}

TEST(ReportJson, UsesTheRecordMemberNames) {
  const auto sheet = balance_sheet_rows(kChart, balances_of({{"cash", 100}, {"sales", -100}}));
  ASSERT_TRUE(sheet);
  // Parsing and dumping the expected text drops its layout, so the two dumps differ only if a
  // value, a member name or the member order does.
  const Json expected = core::parse_json(R"({
    "assets": [{"accountId": "cash", "code": "1000", "name": "Cash", "type": "asset",
                "amount": 100}],
    "liabilities": [],
    "equity": [{"accountId": "__earnings__", "code": "~", "name": "Retained & current earnings",
                "type": "equity", "amount": 100}],
    "totalAssets": 100, "totalLiabilities": 0, "totalEquity": 100, "balanced": true})");
  EXPECT_EQ(to_json(*sheet).dump(), expected.dump());

  // A section without rows is written as an empty array and counts as 0, so the net profit is 0 -
  // 5 = -5.
  const auto pl = profit_and_loss_rows(kChart, balances_of({{"rent", 5}}));
  EXPECT_EQ(to_json(*pl).dump(),
            R"({"income":[],"expenses":[{"accountId":"rent","code":"5000","name":"Rent",)"
            R"("type":"expense","amount":5}],"totalIncome":0,"totalExpenses":5,"netProfit":-5})");

  const auto tb = trial_balance_rows(kChart, balances_of({{"loan", -5}}));
  EXPECT_EQ(to_json(*tb).dump(),
            R"({"rows":[{"accountId":"loan","code":"2100","name":"Loan","type":"liability",)"
            R"("debit":0,"credit":5}],"totalDebit":0,"totalCredit":5,"balanced":false})");
}

}  // namespace
}  // namespace tavoro::core
