// Budgets against the books through the engine entry: the variance report by
// branch against posted amounts, the approved monthly budget left, and the
// budget previews of unsaved bills and purchase orders.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/budgets/testing/budget_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Runs the report, the remaining budget and the purchase previews through named engine calls, so
// the tests see the JSON replies and refusal texts a caller would. The helpers wrap one call each
// or build its input, and rows() flattens a report into one short text per account, ordered as the
// report orders them. The tests first set up branches, budgets and postings with the fixture and
// then compare the replies. Amounts are whole numbers, and postings to the sales account are
// negative because they are credits.
class BudgetReportsTest : public test_support::BudgetTest {
 protected:
  Json report(const Json& budget, std::string_view from, std::string_view to,
              std::optional<std::string> branch = std::nullopt) {
    Json query = {{"id", budget["id"]}, {"from", from}, {"to", to}};
    if (branch) query["branch"] = *branch;
    return ok("budgetVsActual", {query});
  }

  // "code budget actual variance percent" of every row.
  static std::vector<std::string> rows(const Json& reply) {
    std::vector<std::string> out;
    for (const Json& row : reply) {
      // Null means the account has no budget to divide by. Otherwise dump() prints a double, so a
      // whole percentage ends in .0, as in 25.0.
      const Json& percent = row["variancePercent"];
      out.push_back(row["code"].get<std::string>() + " " + row["budget"].dump() + " " +
                    row["actual"].dump() + " " + row["variance"].dump() + " " +
                    (percent.is_null() ? std::string("null") : percent.dump()));
    }
    return out;
  }

  Json remaining(std::string_view code, std::string_view date,
                 std::optional<std::string> branch = std::nullopt) {
    Json input = {{"account", account(code)}, {"date", date}};
    if (branch) input["branch"] = *branch;
    return ok("budgetRemaining", {input});
  }

  // An approved budget of 2024 with the given lines.
  Json approved(Json lines, std::string_view name = "Plan") {
    // Only approved versions count towards the remaining budget, so tests that need one start
    // here.
    const Json made = blank(2024, name);
    return save(made, std::move(lines), "approved");
  }

  // The bill's date falls in February 2024, which is why the tests below budget 2024-02 for it.
  Json bill_with(std::int64_t net, std::optional<std::string> branch = std::nullopt) {
    Json input = bill_input(contact("Landlord"), Json::array({line(net, 0)}));
    // The branch is set on the whole bill, not on its line, so it reaches the check as the
    // document's default.
    if (branch)
      input["dims"] = {{"branchId", *branch}, {"departmentId", nullptr}, {"projectId", nullptr}};
    return input;
  }

  std::vector<std::string> bill_warnings(const Json& input) {
    return ok("previewBillBudget", {input})["warnings"].get<std::vector<std::string>>();
  }
};

TEST_F(BudgetReportsTest, VarianceAgainstPostedActualsByBranch) {
  // Posted before the book has branches, so no default branch is filled in.
  post("6100", 800, "2025-02-03");
  const std::string nbo = branch("NBO");
  const std::string msa = branch("MSA");
  const std::string rent = account("6100");
  // Saved without approval, which does not matter here: the report takes the version by its id and
  // does not look at the status.
  const Json plan = save(blank(), Json::array({
                                      budget_line(rent, "2025-01", 10'000, nbo),
                                      budget_line(rent, "2025-01", 4'000, msa),
                                      budget_line(rent, "2025-02", 1'001),
                                      budget_line(account("4000"), "2025-01", 30'000, nbo),
                                  }));
  post("6100", 12'500, "2025-01-15", nbo);
  post("6100", 2'000, "2025-01-16", msa);
  post("4000", -25'000, "2025-01-20", nbo);  // sales are credits
  post("6100", 7'777, "2024-12-31", nbo);    // before the range

  // Rent counts only the NBO line and posting: 12500 - 10000 = 2500, or 25 percent. The February
  // line has no branch and stays out, and 6200 gets a row although it has neither budget nor
  // postings.
  EXPECT_EQ(rows(report(plan, "2025-01-01", "2025-12-31", nbo)),
            (std::vector<std::string>{"4000 30000 25000 -5000 -16.666666666666664",
                                      "6100 10000 12500 2500 25.0", "6200 0 0 0 null"}));
  // Without a branch everything in the range counts. The rent budget is 10000 + 4000 + 1001 =
  // 15001 and its actual 12500 + 2000 + 800 = 15300, leaving 299. The 7777 of 2024-12-31 lies
  // before the range.
  EXPECT_EQ(
      rows(report(plan, "2025-01-01", "2025-12-31")),
      (std::vector<std::string>{"4000 30000 25000 -5000 -16.666666666666664",
                                "6100 15001 15300 299 1.9932004533031134", "6200 0 0 0 null"}));
  // Income earned below plan has a negative variance, because the sales credits are turned
  // positive before the budget is taken off.
  const Json first = report(plan, "2025-01-01", "2025-12-31", nbo)[0];
  EXPECT_EQ(first, (Json{{"accountId", account("4000")},
                         {"code", "4000"},
                         {"name", "Sales"},
                         {"accountType", "income"},
                         {"budget", 30'000},
                         {"actual", 25'000},
                         {"variance", -5'000},
                         {"variancePercent", -16.666666666666664}}));
  // Archived accounts keep their row.
  exec("UPDATE accounts SET archived=1 WHERE code='6200'");
  // The account list the report uses includes archived accounts; only the type filters it.
  EXPECT_EQ(report(plan, "2025-01-01", "2025-12-31").size(), 3U);
}

TEST_F(BudgetReportsTest, ALineCountsTheShareOfItsPeriodInTheRange) {
  const std::string rent = account("6100");
  const Json plan = save(blank(), Json::array({budget_line(rent, "2025-04", 1'001)}));
  // The first half of a 30-day month: 500.5 rounds away from zero.
  EXPECT_EQ(rows(report(plan, "2025-04-01", "2025-04-15"))[1], "6100 501 0 -501 -100.0");
  // April's other half also holds 15 of 30 days and rounds up in the same way, so the halves add
  // up to 1002 for a line of 1001. The days in May add nothing, as no line covers them.
  EXPECT_EQ(rows(report(plan, "2025-04-16", "2025-05-31"))[1], "6100 501 0 -501 -100.0");
  // A range outside the year: no budget, but the range's actuals.
  post("6100", 300, "2026-01-10");
  // The line's period and the range do not meet, so the budget is 0 and there is no percentage.
  EXPECT_EQ(rows(report(plan, "2026-01-01", "2026-01-31"))[1], "6100 0 300 300 null");
  // The dates are checked before the budget is loaded, so a reversed range is refused whichever id
  // is given.
  EXPECT_EQ(refusal("budgetVsActual",
                    {Json{{"id", plan["id"]}, {"from", "2025-02-01"}, {"to", "2025-01-31"}}}),
            "INVALID_INPUT: Check the report dates");
  EXPECT_EQ(refusal("budgetVsActual",
                    {Json{{"id", "nope"}, {"from", "2025-01-01"}, {"to", "2025-01-31"}}}),
            "INVALID_INPUT: Budget not found");
}

TEST_F(BudgetReportsTest, AMidMonthYearCountsEachMonthFromTheStartDay) {
  // Set before the budget is made, because the periods follow the fiscal start kept in the
  // budget's own record.
  set_fiscal_start("07-15");
  const std::string rent = account("6100");
  const Json plan = save(blank(), Json::array({budget_line(rent, "2025-07", 3'100)}));
  // 2025-07 runs 07-15 to 08-14: the range holds 14 of its 31 days.
  EXPECT_EQ(rows(report(plan, "2025-08-01", "2025-08-31"))[1], "6100 1400 0 -1400 -100.0");
  post("6100", 3'000, "2025-08-10");
  const Json left = remaining("6100", "2025-08-10");
  // Because the only version is still a draft, no budget is found for the date although its line
  // covers it.
  ASSERT_TRUE(left["budgetId"].is_null());  // a draft counts for nothing
  // Saving the same budget as approved keeps its id, which the next reply names.
  save(plan, Json::array({budget_line(rent, "2025-07", 3'100)}), "approved");
  // August 10 belongs to month 2025-07, whose period began on 07-15, so the posting of that day
  // counts and 3100 - 3000 leaves 100.
  EXPECT_EQ(remaining("6100", "2025-08-10"), (Json{{"budgetId", plan["id"]},
                                                   {"month", "2025-07"},
                                                   {"budget", 3'100},
                                                   {"actual", 3'000},
                                                   {"remaining", 100},
                                                   {"warning", nullptr}}));
}

TEST_F(BudgetReportsTest, RemainingUsesTheLatestApprovedVersion) {
  const std::string rent = account("6100");
  const std::string nbo = branch("NBO");
  post("6100", 1'500, "2024-03-02");
  post("6100", 400, "2024-03-20");  // after the date asked
  Json none = remaining("6100", "2024-03-10");
  // With no budget the calendar month applies: the 1500 of March 2 counts against a budget of 0,
  // and the 400 of March 20 does not.
  EXPECT_EQ(none, (Json{{"budgetId", nullptr},
                        {"month", "2024-03"},
                        {"budget", 0},
                        {"actual", 1'500},
                        {"remaining", -1'500},
                        {"warning", "No approved budget for this account and branch"}}));

  const Json first = approved(Json::array({budget_line(rent, "2024-03", 1'000)}));
  // The 1500 already posted is 500 over the budget of 1000, and with a single family this is the
  // warning that applies.
  EXPECT_EQ(remaining("6100", "2024-03-10")["warning"],
            "Actual spending exceeds this month's budget");
  // A later version of the same family: the higher version, no warning of
  // several budgets.
  Json second = ok("copyBudgetVersion", {first["id"]});
  second = save(second, Json::array({budget_line(rent, "2024-03", 2'000)}), "approved");
  const Json same_family = remaining("6100", "2024-03-10");
  // Both versions are approved and cover the date, and the sort puts version 2 last, where the
  // choice is made.
  EXPECT_EQ(same_family["budgetId"], second["id"]);
  // The chosen version's budget replaces the earlier one and is not added to it: 2000 - 1500 =
  // 500.
  EXPECT_EQ(same_family["remaining"], 500);
  EXPECT_TRUE(same_family["warning"].is_null());
  // Another family matching too: the later (year, version, id) with the
  // warning, even though the budget is exceeded.
  const Json other = approved(Json::array({budget_line(rent, "2024-03", 100)}), "Other");
  const Json several = remaining("6100", "2024-03-10");
  EXPECT_EQ(several["budgetId"], second["id"]);  // version 2 is later than version 1
  EXPECT_EQ(several["warning"], "Several approved budgets match; the latest version is shown");
  (void)other;
  // With a branch, lines without one do not match.
  EXPECT_EQ(remaining("6100", "2024-03-10", nbo)["warning"],
            "No approved budget for this account and branch");

  // Archiving does not remove the account from the variance report, but asking for its remaining
  // budget is refused.
  exec("UPDATE accounts SET archived=1 WHERE code='6200'");
  EXPECT_EQ(
      refusal("budgetRemaining", {Json{{"account", account("6200")}, {"date", "2024-03-10"}}}),
      "INVALID_INPUT: This account is archived");
  EXPECT_EQ(refusal("budgetRemaining", {Json{{"account", "nope"}, {"date", "2024-03-10"}}}),
            "INVALID_INPUT: Account not found");
}

TEST_F(BudgetReportsTest, ABillOverTheRemainingBudgetIsWarned) {
  const std::string rent = account("6100");
  // Nothing is posted to rent in this test, so the whole budget remains and the bill exceeds it by
  // exactly 1.
  const Json plan = approved(Json::array({budget_line(rent, "2024-02", 3'999)}));
  EXPECT_EQ(bill_warnings(bill_with(4'000)),
            std::vector<std::string>{"Rent: this purchase exceeds the remaining monthly budget."});
  save(plan, Json::array({budget_line(rent, "2024-02", 4'000)}), "approved", "Raised");
  // The remaining amount equals the bill now, and only a larger bill is warned about.
  EXPECT_EQ(bill_warnings(bill_with(4'000)), std::vector<std::string>());
  // Two lines of one account are weighed together.
  Json two = bill_with(2'000);
  two["lines"].push_back(two["lines"][0]);
  // Either line alone fits into 4000, but together they come to 4001.
  two["lines"][1]["unitPrice"] = 2'001;
  EXPECT_EQ(bill_warnings(two),
            std::vector<std::string>{"Rent: this purchase exceeds the remaining monthly budget."});
  const Json reply = ok("previewBillBudget", {bill_with(1)});
  // The module is on and the bill fits, so the budget is available and the list is an empty array.
  EXPECT_EQ(reply, (Json{{"budgetAvailable", true}, {"warnings", Json::array()}}));
}

TEST_F(BudgetReportsTest, PreviewsNameAccountsWithoutABudgetAndFallBackFromTheBranch) {
  const std::string nbo = branch("NBO");
  // A single warning: without a budget there is no remaining amount to compare with, so the
  // purchase is not also reported as exceeding it.
  EXPECT_EQ(bill_warnings(bill_with(100)),
            std::vector<std::string>{"Rent: No approved budget for this account and branch."});
  // Lines without a branch answer for a purchase on a branch that has none.
  approved(Json::array({budget_line(account("6100"), "2024-02", 50)}));
  // The first look-up, for NBO, finds no budget. The second, without a branch, finds the 50, and
  // its answer replaces the one that had none, so only the excess is reported.
  EXPECT_EQ(bill_warnings(bill_with(100, nbo)),
            std::vector<std::string>{"Rent: this purchase exceeds the remaining monthly budget."});
  Json bad = bill_with(100);
  bad["lines"][0]["accountId"] = "nope";
  // Only the error code with its colon, 14 characters, is compared, so the wording of the refusal
  // may change.
  EXPECT_EQ(refusal("previewBillBudget", {bad}).substr(0, 14), "INVALID_INPUT:");
}

TEST_F(BudgetReportsTest, PurchaseOrderPreviewWeighsTheOrdersDate) {
  set_module("purchase_orders", true);
  // The budget covers March alone, so the warning appears only if the order's own date,
  // 2024-03-05, picks the month: 1500 against 1000.
  approved(Json::array({budget_line(account("6100"), "2024-03", 1'000)}));
  const Json order = {{"contactId", contact("Landlord")},
                      {"date", "2024-03-05"},
                      {"lines", Json::array({line(1'500, 0)})}};
  EXPECT_EQ(ok("previewPurchaseOrderBudget", {order}),
            (Json{{"budgetAvailable", true},
                  {"warnings", {"Rent: this purchase exceeds the remaining monthly budget."}}}));
}

TEST_F(BudgetReportsTest, WithBudgetsOffThePreviewsSayNothing) {
  set_module("purchase_orders", true);
  // A budget of 1 that both purchases far exceed, so they would be warned about if the module were
  // on. It is approved before the module is switched off.
  approved(Json::array({budget_line(account("6100"), "2024-02", 1)}));
  set_module("budgets", false);
  const Json off = {{"budgetAvailable", false}, {"warnings", Json::array()}};
  Json far_over = bill_with(9'000'000);
  // The reply is the same for a bill and an order: not available, and no warnings rather than an
  // error.
  EXPECT_EQ(ok("previewBillBudget", {far_over}), off);
  const Json order = {{"contactId", contact("Landlord")},
                      {"date", "2024-02-05"},
                      {"lines", Json::array({line(9'000'000, 0)})}};
  EXPECT_EQ(ok("previewPurchaseOrderBudget", {order}), off);
}

}  // namespace
}  // namespace tavoro::db
