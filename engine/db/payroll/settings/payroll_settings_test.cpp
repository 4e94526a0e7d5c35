/*
 * Runs the two settings methods against a fixture book and checks both the answers and what is
 * left in the meta table. Most cases start from settings_with, which spoils or changes one member
 * of a valid argument, so a refusal can be put down to that member. Rows that the methods would
 * not write themselves, such as a damaged document or a run with its own settings, are inserted by
 * SQL.
 */
#include "db/payroll/settings/payroll_settings.hpp"

#include <gtest/gtest.h>

#include <string>

#include "db/payroll/testing/payroll_fixture.hpp"

namespace tavoro::db {
namespace {

// The one message shared by the cases that fail on shape: a missing or unknown member, a wrong
// word, or no argument.
constexpr std::string_view kCheckFields =
    "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
    "greater than zero where required.";

class PayrollSettingsCommands : public test_support::PayrollTest {
 public:
  // Builds a complete, valid argument and then sets one member. A discarded value removes the
  // member instead, and a key outside the six adds an unknown one. Approval, basis and postOn
  // differ from the defaults, so a saved copy cannot be mistaken for them.
  core::Json settings_with(std::string_view key, core::Json value) {
    core::Json settings = {{"approvalRequired", true},     {"mappings", core::Json::object()},
                           {"weeklyPeriods", 52},          {"dailyPeriods", 260},
                           {"shortRunBasis", "perPeriod"}, {"postOn", "payDate"}};
    if (value.is_discarded()) {
      settings.erase(std::string(key));
    } else {
      settings[std::string(key)] = std::move(value);
    }
    return settings;
  }
};

TEST_F(PayrollSettingsCommands, ANewBookAnswersTheDefaults) {
  // Compared as text rather than as JSON values, so the order of the members is checked as well.
  EXPECT_EQ(ok("payrollSettings", {}).dump(),
            R"({"approvalRequired":false,"mappings":{},"weeklyPeriods":52,"dailyPeriods":260,)"
            R"("shortRunBasis":"monthToDate","postOn":"periodEnd"})");
}

TEST_F(PayrollSettingsCommands, SavedSettingsAreWhatTheBookAnswersFromThenOn) {
  // The roles are given in descending order, so finding payePayable first shows that they were
  // sorted on the way through.
  core::Json mappings = {{"salaries", account("6100")}, {"payePayable", account("2300")}};
  const core::Json saved = ok("savePayrollSettings", {settings_with("mappings", mappings)});
  EXPECT_EQ(saved["mappings"].begin().key(), "payePayable") << "roles in ascending order";
  EXPECT_EQ(ok("payrollSettings", {}), saved);
  EXPECT_EQ(saved["shortRunBasis"], "perPeriod");
  // Both ends of the allowed range are accepted: 366 for either count, and 1 for the weekly one.
  EXPECT_EQ(refusal("savePayrollSettings", {settings_with("weeklyPeriods", 366)}), "answered");
  EXPECT_EQ(refusal("savePayrollSettings", {settings_with("dailyPeriods", 366)}), "answered");
  EXPECT_EQ(refusal("savePayrollSettings", {settings_with("weeklyPeriods", 1)}), "answered");
}

TEST_F(PayrollSettingsCommands, RefusalsChangeNothing) {
  // Archived up front for the case that maps a role to account 2390.
  exec("UPDATE accounts SET archived=1 WHERE code='2390'");
  core::Json many = core::Json::object();
  // One more than kMaxSettingsMappings. The size is checked before the role words, so the made-up
  // names do not decide the outcome.
  for (int i = 0; i < 33; ++i) many["role" + std::to_string(i)] = account("6100");
  struct Case {
    const char* name;
    core::Json argument;
    std::string want;
  };
  const Case cases[] = {
      {"weekly periods 0", settings_with("weeklyPeriods", 0),
       "INVALID_INPUT: Choose 1–366 periods per year"},
      {"weekly periods 367", settings_with("weeklyPeriods", 367),
       "INVALID_INPUT: Choose 1–366 periods per year"},
      {"daily periods 0", settings_with("dailyPeriods", 0),
       "INVALID_INPUT: Choose 1–366 periods per year"},
      {"33 mappings", settings_with("mappings", many),
       "INVALID_INPUT: Choose 1–366 periods per year"},
      {"a role with a capital", settings_with("mappings", {{"Salaries", account("6100")}}),
       "INVALID_INPUT: Choose an account role"},
      {"an archived account", settings_with("mappings", {{"salaries", account("2390")}}),
       "INVALID_INPUT: This account is archived"},
      {"an unknown account", settings_with("mappings", {{"salaries", "acc-none"}}),
       "INVALID_INPUT: Account not found"},
      {"no postOn", settings_with("postOn", core::Json(core::Json::value_t::discarded)),
       std::string(kCheckFields)},
      {"an unknown member", settings_with("colour", "red"), std::string(kCheckFields)},
      {"a word with a capital", settings_with("postOn", "PayDate"), std::string(kCheckFields)},
      {"no argument", nullptr, std::string(kCheckFields)},
  };
  // The cases share one book, so the count after the loop covers them all: a single accepted
  // argument would have left a row.
  for (const Case& c : cases) {
    EXPECT_EQ(refusal("savePayrollSettings", {c.argument}), c.want) << c.name;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM meta WHERE key='payroll.settings'"), 0);
}

TEST_F(PayrollSettingsCommands, AStoredDocumentThatNoLongerReadsIsNotReplacedByDefaults) {
  // Only dailyPeriods is absent; the other five members are well formed.
  exec(R"(INSERT INTO meta(key,value) VALUES('payroll.settings',
          '{"approvalRequired":false,"mappings":{},"weeklyPeriods":52,"shortRunBasis":"perPeriod","postOn":"payDate"}'))");
  EXPECT_EQ(refusal("payrollSettings", {}),
            "INVALID_DATABASE: This file does not hold Tavoro books");
  // Called directly as well, to show that the code comes from the loader and not from the command
  // around it.
  EXPECT_EQ(load_payroll_settings(books()).error().code, "INVALID_DATABASE");
}

TEST_F(PayrollSettingsCommands, ARunKeepsTheSettingsItWasCreatedWith) {
  // The run's own document has 52 weekly periods and posts at period end. The book is then saved
  // with 53 and payDate, so either value read from the book would fail the checks below.
  exec(
      R"(INSERT INTO payroll_runs(id,period,frequency,pay_date,kind,status,totals_json,settings_json,
          business_name,created_at,period_start,period_end) VALUES('r-1','2025-06','monthly','2025-06-28',
          'regular','draft','{}','{"approvalRequired":false,"mappings":{},"weeklyPeriods":52,
          "dailyPeriods":260,"shortRunBasis":"monthToDate","postOn":"periodEnd"}','Duka',
          '2025-06-01T00:00:00Z','2025-06-01','2025-06-30'))");
  ok("savePayrollSettings", {settings_with("weeklyPeriods", 53)});
  const auto run = effective_payroll_settings(books(), "r-1");
  ASSERT_TRUE(run) << run.error().message;
  EXPECT_EQ(run->settings.weekly_periods, 52U);
  EXPECT_EQ(run->settings.post_on, PostOn::PeriodEnd);
  EXPECT_EQ(run->kind, PayrollRunKind::Regular);
  EXPECT_EQ(run->period_end, "2025-06-30");
  // No run r-9 was inserted, so this is the answer for an unknown id.
  EXPECT_EQ(load_payroll_run_settings(books(), "r-9").error().message, "Payroll run not found");
}

TEST_F(PayrollSettingsCommands, RequireCompany) {
  EXPECT_EQ(require_company(books())->name, "Duka");
}

}  // namespace
}  // namespace tavoro::db
