// Budget versions through the engine entry: creation and its sources, the save
// with its approval rules, copies under the version counter, and the merge
// rank of a budget arriving from another device.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/base/store.hpp"
#include "db/budgets/budgets.hpp"
#include "db/budgets/testing/budget_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Drives budget creation, saving and copying, mostly through named engine calls, and compares the
// returned JSON, the refusal text and the rows left in the book. The fixture supplies the chart,
// the branches and the helpers: ok expects a call to succeed and refusal gives back its error
// text. Each test makes its own budgets, and several then edit the stored data with exec or
// set_meta_value to reach states the engine calls would not produce. The merge test at the end
// needs no stored budget, as it hands serialised records straight to the ranking functions.
class BudgetVersionsTest : public test_support::BudgetTest {};

TEST_F(BudgetVersionsTest, ANewBudgetIsABlankDraftOfItsOwnFamily) {
  const Json made = blank(2025, " Plan ");
  // The keys are compared as an ordered list, so this fixes the field order of the record as well
  // as its names; an added or moved field fails here.
  std::vector<std::string> keys;
  for (const auto& [key, value] : made.items()) keys.push_back(key);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"id", "familyId", "name", "year", "version", "versionSeries",
                                      "approvalEpoch", "status", "fiscalStart", "lines", "note"}));
  EXPECT_EQ(made["familyId"], made["id"]);
  EXPECT_EQ(made["name"], " Plan ");  // stored as given
  EXPECT_EQ(made["version"], 1);
  EXPECT_EQ(made["versionSeries"], "");
  EXPECT_EQ(made["approvalEpoch"], 0);
  EXPECT_EQ(made["status"], "draft");
  EXPECT_EQ(made["fiscalStart"], "01-01");
  EXPECT_EQ(made["lines"], Json::array());
  EXPECT_TRUE(made["note"].is_null());
  // The listing must give back the very record that createBudget returned.
  EXPECT_EQ(ok("budgets", {}), Json::array({made}));
  // Creation is audited under the save action. The detail names the version, status and note but
  // neither the name nor the lines.
  EXPECT_EQ(rows_text("SELECT action,detail FROM audit_log WHERE action='budgets.save'"),
            "budgets.save {\"id\":\"" + made["id"].get<std::string>() +
                "\",\"version\":1,\"status\":\"draft\",\"note\":null}");
}

TEST_F(BudgetVersionsTest, CreateChecksItsInputInOrder) {
  const std::string over(257, 'a');
  // The numeric and length cases sit one past their limit: 257 name bytes against 256, years 100
  // and 9,999 against 101 to 9,998, and 4,097 branch bytes against 4,096. In the case with two
  // sources, "b1" does not exist either, so its message shows that the clash is found before any
  // budget is loaded.
  const struct {
    Json input;
    std::string error;
  } cases[] = {
      {{{"name", "  "}, {"year", 2025}}, "INVALID_INPUT: Enter a budget name"},
      {{{"name", over}, {"year", 2025}},
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
      {{{"name", "P"}, {"year", 100}},
       "INVALID_INPUT: Check the financial year and percentage change"},
      {{{"name", "P"}, {"year", 9'999}},
       "INVALID_INPUT: Check the financial year and percentage change"},
      {{{"name", "P"}, {"year", 2025}, {"changeBps", -10'001}},
       "INVALID_INPUT: Check the financial year and percentage change"},
      {{{"name", "P"}, {"year", 2025}, {"changeBps", 1'000'001}},
       "INVALID_INPUT: Check the financial year and percentage change"},
      {{{"name", "P"}, {"year", 2025}, {"branch", std::string(4'097, 'b')}},
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
      {{{"name", "P"}, {"year", 2025}, {"fromActuals", true}, {"fromBudget", "b1"}},
       "INVALID_INPUT: Start from last year's actuals or from a budget, not both"},
      {{{"name", "P"}, {"year", 2025}, {"fromBudget", "nope"}}, "INVALID_INPUT: Budget not found"},
      {{{"name", "P"}, {"year", 2025}, {"colour", "red"}},
       "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
       "greater than zero where required."},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal("createBudget", {c.input}), c.error) << c.input;
  // Refused input must leave neither a budget nor an audit row. The count has to come before the
  // two blank budgets below, which do store rows.
  EXPECT_EQ(count("SELECT COUNT(*) FROM budgets"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action='budgets.save'"), 0);
  // Both ends of the year range are accepted.
  EXPECT_EQ(blank(101)["year"], 101);
  EXPECT_EQ(blank(9'998)["year"], 9'998);
}

TEST_F(BudgetVersionsTest, CreateWithoutACompanyIsRefused) {
  // The input itself is valid, so it passes the plain checks and fails inside the write, where
  // require_company runs.
  exec("DELETE FROM meta WHERE key='company'");
  EXPECT_EQ(refusal("createBudget", {Json{{"name", "P"}, {"year", 2025}}}),
            "INVALID_INPUT: No company");
}

TEST_F(BudgetVersionsTest, FromActualsTakesLastYearInTheNormalSignScaled) {
  post("4000", -50'000, "2024-01-10");  // sales credited
  post("6100", 20'000, "2024-01-20");   // rent debited
  post("6200", 1'001, "2024-02-05");
  post("6200", -1'001, "2024-03-05");
  post("6100", 99'999, "2025-01-10");  // this year: not last year's
  const Json plain = create({{"name", "P"}, {"year", 2025}, {"fromActuals", true}});
  // The credit of -50,000 on sales comes back as 50,000, because an actual is taken in the
  // account's normal sign; the rent debit below keeps its own. Months without postings still get a
  // zero line.
  EXPECT_EQ(amounts_of(plain, account("4000")),
            (std::vector<std::int64_t>{50'000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(amounts_of(plain, account("6100")),
            (std::vector<std::int64_t>{20'000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // Only income and expense accounts, twelve lines each, months in order.
  EXPECT_EQ(plain["lines"].size(), 36U);
  EXPECT_EQ(plain["lines"][0]["month"], "2025-01");
  EXPECT_EQ(plain["lines"][11]["month"], "2025-12");

  const Json grown =
      create({{"name", "P"}, {"year", 2025}, {"fromActuals", true}, {"changeBps", 1'500}});
  // February and March 2024 held 1,001 and -1,001, so they stand at positions 1 and 2. At 11,500
  // to 10,000 the exact results are 1,151.15 and -1,151.15, and the fraction drops toward zero on
  // both sides; rounding down would make March -1,152.
  const std::vector<std::int64_t> supplies = amounts_of(grown, account("6200"));
  EXPECT_EQ(supplies[1], 1'151);  // 1,151.15
  EXPECT_EQ(supplies[2], -1'151);

  const Json zeroed =
      create({{"name", "P"}, {"year", 2025}, {"fromActuals", true}, {"changeBps", -10'000}});
  // A factor of zero still leaves three accounts with twelve lines each, where drawing from a
  // budget would drop them.
  EXPECT_EQ(zeroed["lines"].size(), 36U);  // zero lines kept
  EXPECT_EQ(amounts_of(zeroed, account("4000"))[0], 0);
}

TEST_F(BudgetVersionsTest, FromActualsKeepsToTheBranchGiven) {
  post("6100", 500, "2024-01-12");  // before there are branches: none filled in
  const std::string nbo = branch("NBO");
  const std::string msa = branch("MSA");
  post("6100", 7'000, "2024-01-10", nbo);
  post("6100", 3'000, "2024-01-11", msa);
  const Json made = create({{"name", "P"}, {"year", 2025}, {"fromActuals", true}, {"branch", nbo}});
  // Only the 7,000 posted on this branch counts, and the line carries the branch.
  EXPECT_EQ(lines_of(made, account("6100"))[0], "2025-01 7000 " + nbo);
  const Json all = create({{"name", "P"}, {"year", 2025}, {"fromActuals", true}});
  // Without a branch all three postings add up, 500 + 7,000 + 3,000, and the line names none.
  EXPECT_EQ(lines_of(all, account("6100"))[0], "2025-01 10500 -");
}

TEST_F(BudgetVersionsTest, FromABudgetCarriesLinesByPosition) {
  // The budget made next takes this start and keeps it after the company goes back to 01-01, so
  // source and target years begin in different months.
  set_fiscal_start("07-01");
  const Json july = blank(2024, "July year");
  const std::string nbo = branch("NBO");
  save(july, Json::array({budget_line(account("6100"), "2024-07", 1'000),
                          budget_line(account("6100"), "2025-06", 600, nbo),
                          budget_line(account("1500"), "2024-07", 9'000),  // an asset: not carried
                          budget_line(account("6200"), "2024-08", 1)}));
  set_fiscal_start("01-01");
  const Json carried =
      create({{"name", "P"}, {"year", 2026}, {"fromBudget", july["id"]}, {"changeBps", 1'000'000}});
  EXPECT_EQ(carried["fiscalStart"], "01-01");
  // The change of 1,000,000 multiplies by 101: 1,000 becomes 101,000 and 600 becomes 60,600.
  // 2024-07 is the first month of its year and lands on 2026-01; 2025-06 is the twelfth and lands
  // on 2026-12, with its branch kept.
  EXPECT_EQ(lines_of(carried, account("6100")),
            (std::vector<std::string>{"2026-01 101000 -", "2026-12 60600 " + nbo}));
  EXPECT_EQ(lines_of(carried, account("1500")), std::vector<std::string>());

  const Json dropped =
      create({{"name", "P"}, {"year", 2026}, {"fromBudget", july["id"]}, {"changeBps", -10'000}});
  // Each line scales to zero and is dropped, so the new budget is stored with an empty list.
  EXPECT_EQ(dropped["lines"], Json::array());
}

TEST_F(BudgetVersionsTest, StatusChangesCountInTheApprovalEpoch) {
  const Json made = blank();
  const Json rent = Json::array({budget_line(account("6100"), "2025-01", 5'000)});
  // The stored budget is still a draft, so approving it needs no note. The status change takes the
  // epoch from 0 to 1.
  const Json approved = save(made, rent, "approved");
  EXPECT_EQ(approved["approvalEpoch"], 1);
  EXPECT_EQ(approved["status"], "approved");
  // Approved: every save needs a reason, even one that only renames.
  Json renamed = save_input(made, rent, "approved");
  renamed["name"] = "Plan B";
  EXPECT_EQ(refusal("saveBudget", {renamed}),
            "INVALID_INPUT: Explain the change to the approved budget");
  // A note of spaces alone counts as no reason. The refused saves change nothing stored, so each
  // further try meets the same approved budget.
  renamed["note"] = "   ";
  EXPECT_EQ(refusal("saveBudget", {renamed}),
            "INVALID_INPUT: Explain the change to the approved budget");
  renamed["note"] = std::string(4'097, 'n');
  EXPECT_EQ(refusal("saveBudget", {renamed}),
            "INVALID_INPUT: This text is too long. Shorten it and try again.");
  renamed["note"] = "New landlord";
  const Json kept = ok("saveBudget", {renamed});
  // The status stays approved, so the epoch stays at 1 although name and note changed.
  EXPECT_EQ(kept["approvalEpoch"], 1);
  EXPECT_EQ(kept["note"], "New landlord");
  EXPECT_EQ(kept["name"], "Plan B");

  // Reopening is itself a save of an approved budget and so needs its reason. It counts as a
  // status change just as approving did.
  const Json back = save(kept, rent, "draft", "Reopened");
  EXPECT_EQ(back["approvalEpoch"], 2);
  // The stored status is draft again: no note is asked for, and with the status unchanged the
  // epoch holds at 2.
  const Json again = save(back, rent, "draft");
  EXPECT_EQ(again["approvalEpoch"], 2);
  EXPECT_TRUE(again["note"].is_null());  // an absent note clears it
  // id, family, year, version, series and start never move.
  for (const char* key : {"id", "familyId", "year", "version", "versionSeries", "fiscalStart"}) {
    EXPECT_EQ(again[key], made[key]) << key;
  }
}

TEST_F(BudgetVersionsTest, SaveRefusesLinesOutsideTheChartTheYearOrTwice) {
  const Json made = blank();
  const std::string rent = account("6100");
  const std::string nbo = branch("NBO");
  // Archived behind the engine's back, so the first case names an account that exists but may not
  // be budgeted.
  exec("UPDATE accounts SET archived=1 WHERE code='6200'");
  const std::string lines_message =
      "INVALID_INPUT: Check accounts, financial-year months and duplicate budget lines";
  // An archived account, an unknown account, a month outside 2025 and a repeated line share one
  // message. The overlong branch gets its own, because check_budget_lines tests the length before
  // the rest of the line.
  const struct {
    Json lines;
    std::string error;
  } cases[] = {
      {Json::array({budget_line(account("6200"), "2025-01", 1)}), lines_message},
      {Json::array({budget_line("nope", "2025-01", 1)}), lines_message},
      {Json::array({budget_line(rent, "2024-12", 1)}),
       lines_message},  // the month before the start
      {Json::array({budget_line(rent, "2026-01", 1)}), lines_message},
      {Json::array({budget_line(rent, "2025-01", 1), budget_line(rent, "2025-01", 2)}),
       lines_message},
      {Json::array({budget_line(rent, "2025-01", 1, nbo), budget_line(rent, "2025-01", 2, nbo)}),
       lines_message},
      {Json::array({budget_line(rent, "2025-01", 1, std::string(4'097, 'b'))}),
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(refusal("saveBudget", {save_input(made, c.lines)}), c.error) << c.lines;
  }
  Json nameless = save_input(made, Json::array());
  nameless["name"] = "";
  EXPECT_EQ(refusal("saveBudget", {nameless}), "INVALID_INPUT: Enter a budget name");
  // Name and lines are fine here, so the save gets as far as loading the budget before it fails.
  Json missing = save_input(made, Json::array());
  missing["id"] = "nope";
  EXPECT_EQ(refusal("saveBudget", {missing}), "INVALID_INPUT: Budget not found");

  // One line with no branch beside one with a branch is two lines; an asset
  // account may hold a budget too (stock bought for a tracked item).
  const Json saved =
      save(made, Json::array({budget_line(rent, "2025-01", 1), budget_line(rent, "2025-01", 2, nbo),
                              budget_line(account("1200"), "2025-01", 3)}));
  EXPECT_EQ(saved["lines"].size(), 3U);
  // Lines come back in the order they were sent, each with its own branch.
  EXPECT_EQ(saved["lines"][1], budget_line(rent, "2025-01", 2, nbo));
}

TEST_F(BudgetVersionsTest, SaveRefusesMoreThanTheLineLimit) {
  // Beyond what one request may carry, so the save path is asked directly, as
  // spreading and the CSV import ask it.
  const Json made = blank();
  BudgetSave input{made["id"].get<std::string>(), "Plan", BudgetStatus::Draft, {}, std::nullopt};
  // The same line is repeated throughout, which would also fail as a duplicate. Getting the
  // limit's message shows that the count is tested before the lines are.
  input.lines.assign(kMostBudgetLines + 1, BudgetLine{account("6100"), "2025-01", std::nullopt, 1});
  const auto saved = check_and_save_budget(books(), input);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().message, "A budget can have at most 120,000 lines");
}

TEST_F(BudgetVersionsTest, CopiesTakeTheNextNumberOfThisDevicesSeries) {
  const Json made = blank();
  const Json approved =
      save(made, Json::array({budget_line(account("6100"), "2025-01", 5'000)}), "approved");
  // Must match the key that copy_in_write builds, or the reads and writes of the counter below
  // would miss it.
  const std::string key = "budget_version:" + made["id"].get<std::string>() + ":";
  // No counter is stored yet, which reads as 1; the source is version 1 too, so the copy becomes
  // 2. The source is approved at epoch 1, which lets the checks below show that status and epoch
  // start afresh.
  const Json second = ok("copyBudgetVersion", {made["id"]});
  EXPECT_EQ(second["version"], 2);
  EXPECT_EQ(second["familyId"], made["id"]);
  EXPECT_NE(second["id"], made["id"]);
  EXPECT_EQ(second["status"], "draft");
  EXPECT_EQ(second["approvalEpoch"], 0);
  EXPECT_TRUE(second["note"].is_null());
  EXPECT_EQ(second["lines"], approved["lines"]);
  EXPECT_EQ(meta_text(key), "2");

  // Version 3 of a family whose counter on this device holds 5 makes 6.
  exec("UPDATE budgets SET data=json_set(data,'$.version',3) WHERE id='" +
       second["id"].get<std::string>() + "'");
  ASSERT_TRUE(set_meta_value(books(), key, "5"));
  EXPECT_EQ(ok("copyBudgetVersion", {second["id"]})["version"], 6);
  EXPECT_EQ(meta_text(key), "6");

  // A counter that is not a number stops the copy before the new value is written, so the text
  // must still stand afterwards. Only the 13 characters of the error code are compared, not the
  // message behind it.
  ASSERT_TRUE(set_meta_value(books(), key, "five"));
  EXPECT_EQ(refusal("copyBudgetVersion", {made["id"]}).substr(0, 13), "STORAGE_ERROR");
  EXPECT_EQ(meta_text(key), "five");
  EXPECT_EQ(refusal("copyBudgetVersion", {Json("nope")}), "INVALID_INPUT: Budget not found");
}

TEST_F(BudgetVersionsTest, AStoredBudgetThatDoesNotReadFailsAsStorage) {
  const Json made = blank();
  // Changes the stored record directly. "1" is no month and day, so the export and the save, which
  // both have to load the budget, fail instead of working on wrong months.
  exec("UPDATE budgets SET data=json_set(data,'$.fiscalStart','1')");
  EXPECT_EQ(refusal("budgetExportCsv", {made["id"]}).substr(0, 13), "STORAGE_ERROR");
  EXPECT_EQ(refusal("saveBudget", {save_input(made, Json::array())}).substr(0, 13),
            "STORAGE_ERROR");
  exec("UPDATE budgets SET data=json_set(data,'$.status','final')");
  // The listing reports an unreadable record as an error instead of leaving it out.
  EXPECT_EQ(refusal("budgets", {}).substr(0, 13), "STORAGE_ERROR");
}

TEST_F(BudgetVersionsTest, AnArrivingBudgetWinsByEpochThenByApproval) {
  // Builds both sides as the JSON text that the ranking functions read. Only epoch and status
  // differ between them, so nothing else can explain a verdict.
  const auto data = [](std::uint32_t epoch, std::string_view status) {
    Budget budget;
    budget.id = budget.family_id = "b1";
    budget.name = "Plan";
    budget.year = 2025;
    budget.fiscal_start = "01-01";
    budget.approval_epoch = epoch;
    budget.status = status == "approved" ? BudgetStatus::Approved : BudgetStatus::Draft;
    return budget_json(budget).dump();
  };
  // The epoch is compared first: a draft at 2 replaces an approved budget at 1, so an older
  // approval cannot undo a reopening. At equal epochs approved beats draft in either direction,
  // and a tie in both gives no verdict.
  const struct {
    std::string arriving;
    std::string local;
    std::optional<bool> replaces;
  } cases[] = {
      {data(2, "draft"), data(1, "approved"), true},
      {data(1, "approved"), data(2, "draft"), false},
      {data(1, "approved"), data(1, "draft"), true},
      {data(1, "draft"), data(1, "approved"), false},
      {data(1, "draft"), data(1, "draft"), std::nullopt},  // the change stamps decide
  };
  for (const auto& c : cases) {
    // The result has two layers: the outer one says whether both texts could be read, the inner
    // optional holds the verdict and may be empty.
    const auto replaces = synced_budget_replaces(c.arriving, c.local);
    ASSERT_TRUE(replaces) << replaces.error().message;
    EXPECT_EQ(*replaces, c.replaces) << c.arriving << " over " << c.local;
  }
  // A record with only an id is an error, not a lost comparison, so a caller can tell broken data
  // from a budget that ranks lower.
  const auto broken = synced_budget_replaces(R"({"id":"b1"})", data(1, "draft"));
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().message, "Invalid synced budget");
  // The rank can also be read from a single record, with nothing to compare it to.
  const auto rank = synced_budget_rank(data(7, "approved"));
  ASSERT_TRUE(rank);
  EXPECT_EQ(rank->approval_epoch, 7U);
}

}  // namespace
}  // namespace tavoro::db
