// Filling a version in bulk through the engine entry: spreading an annual
// amount evenly or by last year's pattern, and the CSV grid out and back in.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <numeric>
#include <string>
#include <vector>

#include "db/budgets/testing/budget_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using Amounts = std::vector<std::int64_t>;

// Every helper here goes through ok(), so a spread, export or import that is meant to fail is sent
// with refusal() instead.
class BudgetGridTest : public test_support::BudgetTest {
 protected:
  // The branch key is left out when no branch is given, which addresses the account's lines that
  // have no branch.
  Json spread(const Json& budget, std::string_view code, std::int64_t annual, bool seasonal = false,
              std::optional<std::string> branch = std::nullopt) {
    Json input = {{"id", budget["id"]},
                  {"accountId", account(code)},
                  {"annual", annual},
                  {"seasonal", seasonal}};
    if (branch) input["branch"] = *branch;
    return ok("spreadBudget", {input});
  }

  std::string exported(const Json& budget) {
    return ok("budgetExportCsv", {budget["id"]}).get<std::string>();
  }

  Json import_input(const Json& budget, std::string_view csv) {
    return {{"id", budget["id"]}, {"csv", csv}};
  }

  // The zero is part of the separator for months below ten: ",2025-0" + "9" against ",2025-" +
  // "10". The year is fixed, so this header fits only a version whose year starts in January 2025.
  static std::string header() {
    std::string text = "account_code,branch";
    for (int m = 1; m <= 12; ++m) text += (m < 10 ? ",2025-0" : ",2025-") + std::to_string(m);
    return text + "\r\n";
  }
};

// The expected months are the steps of a running total cut toward zero. For 1,000 the totals after
// one, two and three months are 83, 166 and 250, hence 83, 83, 84; for 11 the first total is 0.92,
// cut to 0, and each later month adds 1. Negative amounts mirror the positive ones.
TEST_F(BudgetGridTest, AYearSpreadEvenlyAddsUpToTheAnnualAmount) {
  const Json plan = blank();
  const struct {
    std::int64_t annual;
    Amounts months;
  } cases[] = {
      {1'000, {83, 83, 84, 83, 83, 84, 83, 83, 84, 83, 83, 84}},
      {-1'000, {-83, -83, -84, -83, -83, -84, -83, -83, -84, -83, -83, -84}},
      {11, {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {100, {8, 8, 9, 8, 8, 9, 8, 8, 9, 8, 8, 9}},
      {9'007'199'254'740'991,
       {750'599'937'895'082, 750'599'937'895'083, 750'599'937'895'082, 750'599'937'895'083,
        750'599'937'895'082, 750'599'937'895'083, 750'599'937'895'083, 750'599'937'895'082,
        750'599'937'895'083, 750'599'937'895'082, 750'599'937'895'083, 750'599'937'895'083}},
  };
  // The cases all spread into the same version and account, so each must replace the twelve lines
  // of the one before; leftovers would make the list longer than expected.
  for (const auto& c : cases) {
    const Amounts months = amounts_of(spread(plan, "6100", c.annual), account("6100"));
    EXPECT_EQ(months, c.months) << c.annual;
    EXPECT_EQ(std::accumulate(months.begin(), months.end(), std::int64_t{0}), c.annual);
  }
}

// The weights are 3,000 and 1,000 of 4,000, so 12,000 splits into 9,000 and 3,000. Signed weights
// would total 2,000 and give 18,000 and -6,000 instead.
TEST_F(BudgetGridTest, ASeasonalSpreadFollowsLastYearsActuals) {
  const Json plan = blank();
  post("6100", 3'000, "2024-01-10");
  post("6100", -1'000, "2024-02-10");  // weights are magnitudes
  EXPECT_EQ(amounts_of(spread(plan, "6100", 12'000, true), account("6100")),
            (Amounts{9'000, 3'000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // No activity last year: evenly.
  EXPECT_EQ(amounts_of(spread(plan, "6200", 1'200, true), account("6200")), (Amounts(12, 100)));
}

// Postings are grouped by the budget's periods and not by calendar month, so two August dates
// weigh on different months. The weights 1,000 and 3,000 divide 4,000 without remainder; counting
// the posting of 14 July as well would make them 2,000 and 3,000 and the result 1,600 and 2,400.
TEST_F(BudgetGridTest, ASpreadByAProfileWithAMidMonthYear) {
  set_fiscal_start("07-15");
  const Json plan = blank(2025);
  // Last year's 2024-07 ran 07-15 to 08-14, 2024-08 from 08-15.
  post("6100", 1'000, "2024-07-14");  // before the year: no weight
  post("6100", 1'000, "2024-08-14");
  post("6100", 3'000, "2024-08-15");
  const Json spread_plan = spread(plan, "6100", 4'000, true);
  EXPECT_EQ(amounts_of(spread_plan, account("6100")),
            (Amounts{1'000, 3'000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // The weights come from the year before, but the lines carry the plan's own months, from July
  // 2025 into the next calendar year.
  EXPECT_EQ(spread_plan["lines"][0]["month"], "2025-07");
  EXPECT_EQ(spread_plan["lines"][11]["month"], "2026-06");
}

// Lines are replaced by the pair of account and branch. The rent line without a branch must
// survive a spread for the branch, though the account is the same.
TEST_F(BudgetGridTest, SpreadingReplacesOnlyThatAccountAndBranch) {
  const std::string nbo = branch("NBO");
  const std::string rent = account("6100");
  const Json plan = save(
      blank(), Json::array({budget_line(rent, "2025-01", 7, nbo), budget_line(rent, "2025-02", 5),
                            budget_line(account("6200"), "2025-01", 9)}));
  const Json spread_plan = spread(plan, "6100", 1'200, false, nbo);
  // Kept lines first, in their order, then the twelve new ones.
  EXPECT_EQ(spread_plan["lines"][0], budget_line(rent, "2025-02", 5));
  EXPECT_EQ(spread_plan["lines"][1], budget_line(account("6200"), "2025-01", 9));
  // Three lines, less the one replaced, plus twelve new ones.
  EXPECT_EQ(spread_plan["lines"].size(), 14U);
  EXPECT_EQ(spread_plan["lines"][2], budget_line(rent, "2025-01", 100, nbo));

  exec("UPDATE accounts SET archived=1 WHERE code='6200'");
  // The version still holds a line for this account, which does not exempt it: a spread needs an
  // account that is not archived.
  EXPECT_EQ(refusal("spreadBudget",
                    {Json{{"id", plan["id"]}, {"accountId", account("6200")}, {"annual", 1}}}),
            "INVALID_INPUT: This account is archived");
  // An approved version needs the reason here too, and the epoch stays.
  const Json approved = save(blank(2026), Json::array(), "approved");
  EXPECT_EQ(
      refusal("spreadBudget", {Json{{"id", approved["id"]}, {"accountId", rent}, {"annual", 12}}}),
      "INVALID_INPUT: Explain the change to the approved budget");
  // The same call as the refused one, with only the note added.
  const Json noted = ok(
      "spreadBudget",
      {Json{{"id", approved["id"]}, {"accountId", rent}, {"annual", 12}, {"note", "Rent agreed"}}});
  EXPECT_EQ(noted["approvalEpoch"], 1);
  EXPECT_EQ(noted["status"], "approved");
}

// A code starting with "=" or "-" is exported behind an apostrophe, so that a spreadsheet takes it
// as text and not as a formula. Import has to take exactly one apostrophe off again, or the codes
// would no longer match their accounts. Amounts get no such guard: -40 is written as it is.
TEST_F(BudgetGridTest, TheGridRoundTripsWithFormulaLikeCodesGuarded) {
  const std::string nbo = branch("NBO");
  exec("UPDATE accounts SET code='=SUM(A1)' WHERE code='6100'");
  exec("UPDATE accounts SET code='-6200' WHERE code='6200'");
  // SQL writes an apostrophe inside a string as two, so the stored code is '+4000 with one
  // apostrophe.
  exec("UPDATE accounts SET code='''+4000' WHERE code='4000'");
  // The ids are looked up by the new codes, so these lines must follow the updates.
  const std::string rent = account("=SUM(A1)");
  const std::string supplies = account("-6200");
  const std::string sales = account("'+4000");
  // The lines are saved out of grid order, so the sorted rows of the export cannot come from the
  // stored order alone.
  const Json plan = save(
      blank(),
      Json::array({budget_line(supplies, "2025-03", -40), budget_line(rent, "2025-01", 1'000, nbo),
                   budget_line(rent, "2025-12", 12), budget_line(sales, "2025-02", 7)}));
  const std::string csv = exported(plan);
  // Rows by account id then branch (none first), whatever the codes; a code
  // that starts with an apostrophe has it doubled, so it reads back unchanged.
  std::vector<std::pair<std::string, std::string>> rows{
      {rent, "'=SUM(A1),,0,0,0,0,0,0,0,0,0,0,0,12\r\n"},
      {rent + "+", "'=SUM(A1)," + nbo + ",1000,0,0,0,0,0,0,0,0,0,0,0\r\n"},
      {supplies, "'-6200,,0,0,-40,0,0,0,0,0,0,0,0,0\r\n"},
      {sales, "''+4000,,0,7,0,0,0,0,0,0,0,0,0,0\r\n"}};
  // The order of the account ids is not known here, so the expected rows are sorted by id too. The
  // key with "+" added is longer than the bare id it starts with, which puts the branch row after
  // the row without a branch.
  std::ranges::stable_sort(rows, {}, &std::pair<std::string, std::string>::first);
  std::string expected = header();
  for (const auto& row : rows) expected += row.second;
  EXPECT_EQ(csv, expected);

  const Json back = ok("budgetImportCsv", {import_input(plan, csv)});
  // Every row now has twelve lines, the missing months as zero.
  EXPECT_EQ(back["lines"].size(), 48U);
  // Import adds zero lines and may order lines differently from the saved plan, so the zeros are
  // dropped and both sides are compared as sorted texts.
  std::vector<std::string> kept;
  for (const Json& one : back["lines"]) {
    if (one["amount"] != 0) kept.push_back(one.dump());
  }
  std::vector<std::string> before;
  for (const Json& one : plan["lines"]) before.push_back(one.dump());
  std::ranges::sort(kept);
  std::ranges::sort(before);
  EXPECT_EQ(kept, before);
  // A zero line and an absent line are written alike, so the 48 lines export to the same text as
  // the four did.
  EXPECT_EQ(exported(back), csv);
}

// The SQL changes the stored JSON directly, past the checks made on saving. A month outside the
// year has no column and an unknown account has no code to write, so the export fails rather than
// leave an amount out. Only the error code, the first 13 characters, is compared.
TEST_F(BudgetGridTest, AStoredLineTheGridCannotPlaceFailsTheExport) {
  const Json plan = save(blank(), Json::array({budget_line(account("6100"), "2025-01", 5)}));
  // An unknown id is the caller's mistake and is reported as invalid input, unlike damaged stored
  // data.
  EXPECT_EQ(refusal("budgetExportCsv", {Json("nope")}), "INVALID_INPUT: Budget not found");
  const struct {
    const char* sql;
  } cases[] = {
      {"UPDATE budgets SET data=json_set(data,'$.lines[0].month','2026-01')"},
      {"UPDATE budgets SET data=json_set(data,'$.lines[0].accountId','gone')"},
  };
  for (const auto& c : cases) {
    exec(c.sql);
    EXPECT_EQ(refusal("budgetExportCsv", {plan["id"]}).substr(0, 13), "STORAGE_ERROR") << c.sql;
  }
}

TEST_F(BudgetGridTest, ImportRefusesWhatDoesNotFitTheGrid) {
  const Json plan = blank();
  const std::string row = "6100,,1,2,3,4,5,6,7,8,9,10,11,12\r\n";
  const std::string fields =
      "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
      "greater than zero where required.";
  // The twin takes its type from the real account and shares its code, which leaves two accounts
  // for 6200, one of them archived.
  exec(
      "INSERT INTO accounts(id,code,name,type,archived) SELECT 'twin','6200','Twin',type,1 FROM "
      "accounts WHERE code='6200'");
  exec("UPDATE accounts SET archived=1 WHERE code='2100'");
  // The header ends in ",2025-12" and a line break, ten characters, so cutting ten and adding
  // ",2026-01" swaps just the last month. Separators, decimals and leading spaces do not count as
  // numbers, while 9007199254740992 is a number one above the limit and gets the amount error. In
  // the quoting case a complete row comes first, and the import still fails as a whole.
  const struct {
    std::string csv;
    std::string error;
  } cases[] = {
      {"", "INVALID_INPUT: Use the budget template's headers"},
      {"account_code,branch,2024-01\r\n", "INVALID_INPUT: Use the budget template's headers"},
      {header().substr(0, header().size() - 10) + ",2026-01\r\n",
       "INVALID_INPUT: Use the budget template's headers"},
      {header() + "6100,,1,2,3\r\n",
       "INVALID_INPUT: Each budget CSV row needs an account, branch and 12 months"},
      {header() + "9999,,1,2,3,4,5,6,7,8,9,10,11,12\r\n",
       "INVALID_INPUT: Account code is missing or ambiguous"},
      // A code shared with an archived account is still ambiguous.
      {header() + "6200,,1,2,3,4,5,6,7,8,9,10,11,12\r\n",
       "INVALID_INPUT: Account code is missing or ambiguous"},
      {header() + "6100,,\"1,000\",2,3,4,5,6,7,8,9,10,11,12\r\n",
       "INVALID_INPUT: Budget amounts must be numbers"},
      {header() + "6100,,12.5,2,3,4,5,6,7,8,9,10,11,12\r\n",
       "INVALID_INPUT: Budget amounts must be numbers"},
      {header() + "6100,, 5,2,3,4,5,6,7,8,9,10,11,12\r\n",
       "INVALID_INPUT: Budget amounts must be numbers"},
      {header() + "6100,,9007199254740992,2,3,4,5,6,7,8,9,10,11,12\r\n",
       "INVALID_AMOUNT: Amount must be a safe integer of minor units"},
      {header() + row + row,
       "INVALID_INPUT: Check accounts, financial-year months and duplicate budget lines"},
      // The only account of code 2100 is archived here.
      {header() + "2100,,1,2,3,4,5,6,7,8,9,10,11,12\r\n",
       "INVALID_INPUT: Check accounts, financial-year months and duplicate budget lines"},
      {header() + "1500,,1,2,3,4,5,6,7,8,9,10,11,12\r\nx\"y\r\n",
       "INVALID_INPUT: Invalid CSV quoting"},
      {header() + "\"6100,,1\r\n", "INVALID_INPUT: Unclosed CSV quote"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(refusal("budgetImportCsv", {import_input(plan, c.csv)}), c.error) << c.csv;
  }
  // A missing csv key fails the field check, whereas an empty text gets as far as the header
  // check.
  EXPECT_EQ(refusal("budgetImportCsv", {Json{{"id", plan["id"]}}}), fields);
  EXPECT_EQ(ok("budgets", {})[0]["lines"], Json::array());  // nothing was saved
}

// The 6200 line is not in the imported text and must disappear: import does not merge with what
// the version held.
TEST_F(BudgetGridTest, ImportReplacesEveryLine) {
  const std::string nbo = branch("NBO");
  const Json plan = save(blank(), Json::array({budget_line(account("6200"), "2025-05", 50)}));
  // A leading plus sign is accepted and the empty last row is ignored, so two rows give 24 lines.
  const Json two = ok("budgetImportCsv",
                      {import_input(plan, header() + "6100,,+1,2,3,4,5,6,7,8,9,10,11,-12\r\n" +
                                              "6100," + nbo + ",0,0,0,0,0,0,0,0,0,0,0,1\r\n\r\n")});
  EXPECT_EQ(two["lines"].size(), 24U);
  EXPECT_EQ(amounts_of(two, account("6200")), Amounts());
  EXPECT_EQ(two["lines"][0]["amount"], 1);
  EXPECT_EQ(two["lines"][11]["amount"], -12);
  // Lines follow the rows of the text, twelve to a row, so index 23 is December of the second row.
  EXPECT_EQ(two["lines"][23], budget_line(account("6100"), "2025-12", 1, nbo));
  // The header alone empties the version; an approved one needs the reason.
  EXPECT_EQ(ok("budgetImportCsv", {import_input(plan, header())})["lines"], Json::array());
  const Json approved = save(plan, Json::array(), "approved");
  EXPECT_EQ(refusal("budgetImportCsv", {import_input(approved, header())}),
            "INVALID_INPUT: Explain the change to the approved budget");
  Json noted = import_input(approved, header());
  noted["note"] = "Cleared";
  EXPECT_EQ(ok("budgetImportCsv", {noted})["note"], "Cleared");
}

}  // namespace
}  // namespace tavoro::db
