/*
 * Checks the due list of posted pay runs end to end: runs and lines are stored through the
 * fixture, then the figures are read back through the payrollDue, statutoryToRemit and
 * practiceSummary methods or the C++ functions beneath them. The fixture seeds one liability
 * account per payroll role and two employees, which the run tests share. A run is built in memory,
 * stored with add_run, and only then given lines with pay. Expected tax and net pay amounts come
 * from the line that pay returns, so these tests follow the payroll calculation and pin how its
 * results are grouped, ordered and summed.
 */
#include "db/payroll/due/payroll_due.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/books/rules/rule_account.hpp"
#include "db/payroll/testing/run_rows.hpp"

namespace tavoro::db {
namespace {

using test_support::pay_record;
using test_support::RunRow;

TEST(PayrollMonth, MonthsAndPeriodLabels) {
  EXPECT_EQ(parse_payroll_month("2024-02"), "2024-02-29");
  EXPECT_EQ(parse_payroll_month("2025-02"), "2025-02-28");
  EXPECT_EQ(parse_payroll_month("2025-12"), "2025-12-31");
  EXPECT_EQ(payroll_month_start("2026-03"), "2026-03-01");
  // "2025-2" is six characters long and fails the length check, which has its own message.
  // "2025-13" has the right length and fails later as a date, so only its code is pinned.
  // ASSERT_FALSE stops the test before error() is read on a result that holds a value.
  ASSERT_FALSE(parse_payroll_month("2025-2"));
  EXPECT_EQ(parse_payroll_month("2025-2").error().message, "Choose a payroll month (YYYY-MM)");
  ASSERT_FALSE(parse_payroll_month("2025-13"));
  EXPECT_EQ(parse_payroll_month("2025-13").error().code, "INVALID_INPUT");
  // Each row is month, start, end and expected label. A year or month shared by both ends is
  // written once: 29 Dec 2025 to 4 Jan 2026 shares neither and spells out both, while 1 to 15
  // March repeats nothing. The full month and the single day have forms of their own.
  const std::vector<std::tuple<const char*, const char*, const char*, const char*>> labels = {
      {"2026-01", "2025-12-29", "2026-01-04", "29 Dec 2025 \u2013 4 Jan 2026"},
      {"2026-03", "2026-03-01", "2026-03-15", "1\u201315 Mar 2026"},
      {"2026-03", "2026-03-01", "2026-03-31", "March 2026"},
      {"2026-03", "2026-03-05", "2026-03-05", "5 Mar 2026"},
      {"2026-03", "2026-03-30", "2026-04-05", "30 Mar \u2013 5 Apr 2026"},
  };
  for (const auto& [month, start, end, label] : labels) {
    EXPECT_EQ(payroll_period_label(month, start, end), label) << start;
  }
  // PAYE, NSSF, SHIF and the housing levy of a month are due on the ninth of
  // the next.
  EXPECT_EQ(payroll_due_date("2026-03"), "2026-04-09");
  // December has to carry into the next year, not just the next month.
  EXPECT_EQ(payroll_due_date("2025-12"), "2026-01-09");
}

class PayrollDueTest : public test_support::PayrollRunsTest {
 public:
  void SetUp() override {
    PayrollRunsTest::SetUp();
    const std::vector<std::tuple<const char*, const char*, const char*>> roles = {
        {"a-net", "Net salaries", "netSalariesPayable"},
        {"a-paye", "PAYE", "payePayable"},
        {"a-nssf", "NSSF", "nssfPayable"},
        {"a-shif", "SHIF", "shifPayable"},
        {"a-ahl", "Housing levy", "housingLevyPayable"},
        {"a-nita", "NITA", "nitaPayable"},
        {"a-vol", "Voluntary", "voluntaryDeductionsPayable"}};
    // The seven accounts take codes 2400 to 2406 in list order; accounts added by single tests use
    // 2490, 2499 and 1490, clear of that range.
    int code = 2400;
    for (const auto& [id, name, role] : roles) {
      exec(std::string("INSERT INTO accounts(id,code,name,type,role) VALUES('") + id + "','" +
           std::to_string(code++) + "','" + name + "','liability','" + role + "')");
    }
    store_employee("e-1", pay_record("Wanjiru", 10'000'000));
    store_employee("e-2", pay_record("Akinyi", 5'000'000));
  }

  // Builds a run covering the whole of its month, so its label is the short form such as "March
  // 2026". A non-empty entry_id is what makes it count as posted; the draft below is the same run
  // with that field cleared. Nothing is stored until add_run, so a test changes fields before that
  // call. The period must be a valid month, because the parse result is dereferenced unchecked.
  RunRow posted(std::string id, std::string period = "2026-03") {
    RunRow run{.id = id, .period = period, .entry_id = "en-" + id};
    run.start = period + "-01";
    run.end = *parse_payroll_month(period);
    return run;
  }

  // The pay record is named after the employee id, not the stored employee's name. Due rows
  // therefore read "e-1" and not "Wanjiru", which shows that the name comes from the pay line. The
  // returned line carries the computed result that the tests compare against.
  PayrollLine pay(std::string_view line_id, const RunRow& run, std::string_view employee,
                  core::Amount basic, std::vector<PayrollItem> items = {}) {
    PayrollLineInput input{.basic_pay = basic};
    input.items = std::move(items);
    return add_line(line_id, run, employee, pay_record(std::string(employee), basic), input);
  }

  // Flattens each due to "run name payee amount", with "-" for a due not tied to a run, for
  // example "- Union dues {"kind":"account","accountId":"a-union"} 30000". The payee is dumped as
  // JSON text, so expected strings depend on its key order as well as its values.
  std::vector<std::string> due_rows() {
    const core::Json listed = ok("payrollDue", {});
    std::vector<std::string> rows;
    for (const core::Json& due : listed) {
      rows.push_back((due["runId"].is_null() ? "-" : due["runId"].get<std::string>()) + " " +
                     due["name"].get<std::string>() + " " + due["payee"].dump() + " " +
                     std::to_string(due["outstanding"].get<core::Amount>()));
    }
    return rows;
  }
};

TEST_F(PayrollDueTest, OneRunOwesItsEmployeesAndTheStatutoryBodies) {
  const RunRow march = posted("r-1");
  add_run(march);
  const PayrollLine line = pay("l-1", march, "e-1", 10'000'000);
  const core::Json listed = ok("payrollDue", {});
  // Guards the fixed indexes below: 0 is the employee, 1 the statutory total, and the single
  // bodies start at 2.
  ASSERT_GE(listed.size(), 2U);
  EXPECT_EQ(listed[0]["runId"], "r-1");
  EXPECT_EQ(listed[0]["label"], "March 2026");
  EXPECT_EQ(listed[0]["dueDate"], "2026-04-09");
  EXPECT_EQ(listed[0]["payee"], (core::Json{{"kind", "employee"}, {"employeeId", "e-1"}}));
  EXPECT_EQ(listed[0]["accountId"], "a-net");
  EXPECT_EQ(listed[0]["outstanding"], line.result.net_pay) << "one employee: no Everyone";
  EXPECT_EQ(listed[1]["payee"], (core::Json{{"kind", "allStatutory"}}));
  EXPECT_EQ(listed[1]["runId"], nullptr);
  core::Amount statutory = 0;
  // With no deductions on the line, everything after the total is a single liability, so these
  // must add up to the "All statutory" row exactly.
  for (std::size_t i = 2; i < listed.size(); ++i) {
    EXPECT_EQ(listed[i]["payee"]["kind"], "liability");
    EXPECT_EQ(listed[i]["dueDate"], "2026-04-09");
    statutory += listed[i]["outstanding"].get<core::Amount>();
  }
  EXPECT_EQ(listed[1]["outstanding"], statutory);
  EXPECT_EQ(listed[2]["name"], "PAYE");
  EXPECT_EQ(listed[2]["accountId"], "a-paye");
  EXPECT_EQ(listed[2]["outstanding"], line.result.paye);
  const core::Json remit = ok("statutoryToRemit", {});
  // The amount equals the sum of the single bodies, so the "All statutory" row is not added on top
  // of them.
  EXPECT_EQ(remit, core::Json::array({core::Json{{"period", "2026-03"}, {"amount", statutory}}}));
}

TEST_F(PayrollDueTest, RunsOfOnePeriodAddUpPerPayeeAndEveryoneLeadsTwoEmployees) {
  const RunRow first = posted("r-1");
  const RunRow second = posted("r-2");
  const RunRow april = posted("r-3", "2026-04");
  for (const RunRow& run : {first, second, april}) add_run(run);
  const PayrollLine a = pay("l-1", first, "e-1", 10'000'000);
  const PayrollLine b = pay("l-2", first, "e-2", 5'000'000);
  const PayrollLine c = pay("l-3", second, "e-1", 10'000'000);
  // A third posted run in another month shows that dues are summed within a period and not across
  // periods.
  pay("l-4", april, "e-1", 10'000'000);
  // Not owing: a draft, a reversed run.
  RunRow draft = posted("r-draft");
  draft.entry_id.clear();
  RunRow reversed = posted("r-rev");
  reversed.reversal_id = "en-back";
  for (const RunRow& run : {draft, reversed}) {
    add_run(run);
    // Both runs get a real pay line, so they are missing from the list because of their state and
    // not because they owe nothing.
    pay("l-" + run.id, run, "e-1", 10'000'000);
  }

  const std::vector<std::string> rows = due_rows();
  ASSERT_GE(rows.size(), 5U);
  EXPECT_EQ(rows[0], "r-1 Everyone {\"kind\":\"everyone\"} " +
                         std::to_string(a.result.net_pay + b.result.net_pay));
  EXPECT_EQ(rows[1], "r-1 e-1 {\"kind\":\"employee\",\"employeeId\":\"e-1\"} " +
                         std::to_string(a.result.net_pay));
  // Index 2 is e-2 of the first run. The second run has one employee, so its row follows directly
  // with no "Everyone" before it.
  EXPECT_EQ(rows[3], "r-2 e-1 {\"kind\":\"employee\",\"employeeId\":\"e-1\"} " +
                         std::to_string(c.result.net_pay));
  // Period rows carry no run id, so the search for "r-draft" and "r-rev" below can't see them.
  // This exact sum is what shows that the draft and the reversed run add nothing to March.
  const auto paye = std::find(rows.begin(), rows.end(),
                              "- PAYE {\"kind\":\"liability\",\"liability\":\"payePayable\"} " +
                                  std::to_string(a.result.paye + b.result.paye + c.result.paye));
  EXPECT_NE(paye, rows.end()) << "one PAYE entry for March, summed over both runs";
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                          [](const std::string& row) { return row.starts_with("- PAYE"); }),
            2)
      << "March and April";
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                          [](const std::string& row) {
                            return row.find("r-draft") != std::string::npos ||
                                   row.find("r-rev") != std::string::npos;
                          }),
            0);
  EXPECT_EQ(ok("statutoryToRemit", {}).size(), 2U) << "one amount per period";
}

TEST_F(PayrollDueTest, AllStatutoryNeedsTwoBodiesAndAccountsAreTheirOwnPayees) {
  exec("INSERT INTO accounts(id,code,name,type) VALUES('a-union','2490','Union dues','liability')");
  exec("INSERT INTO accounts(id,code,name,type) VALUES('a-loan','1490','Staff loan','asset')");
  const RunRow march = posted("r-1");
  add_run(march);
  PayItemDefinition union_dues = test_support::pay_item("union", PayItemKind::Deduction,
                                                        PayItemTreatment::Ordinary, false, false);
  // Three deductions differ only in id and account: one books to a liability, one to an asset and
  // one to an account that doesn't exist.
  union_dues.account_id = "a-union";
  PayItemDefinition to_asset = union_dues;
  to_asset.id = "canteen";
  to_asset.account_id = "a-loan";
  PayItemDefinition gone = union_dues;
  gone.id = "club";
  gone.account_id = "a-missing";
  pay("l-1", march, "e-1", 10'000'000,
      {test_support::one_of(union_dues, 30'000), test_support::one_of(to_asset, 10'000),
       test_support::one_of(gone, 5'000)});
  auto balances = payroll_run_balance_rows(books(), "r-1");
  ASSERT_TRUE(balances) << balances.error().message;
  ASSERT_EQ(balances->size(), 9U) << "employee, six bodies, two accounts (the asset left out)";
  EXPECT_EQ((*balances)[1].label, "PAYE");
  EXPECT_EQ((*balances)[2].label, "NSSF (both shares)");
  EXPECT_EQ((*balances)[6].label, "Voluntary deductions");
  // Accounts come in id order, so "a-missing" precedes "a-union" although the union item was given
  // first.
  EXPECT_EQ((*balances)[7].account_id, "a-missing");
  EXPECT_EQ((*balances)[7].label, "a-missing") << "an account not found is named by its id";
  EXPECT_EQ((*balances)[8].label, "Union dues");
  EXPECT_EQ((*balances)[8].outstanding, 30'000);
  ASSERT_FALSE(payroll_run_balance_rows(books(), "r-x"));
  EXPECT_EQ(payroll_run_balance_rows(books(), "r-x").error().message, "Payroll run not found");

  const std::vector<std::string> rows = due_rows();
  EXPECT_NE(std::find(rows.begin(), rows.end(),
                      "- Union dues {\"kind\":\"account\",\"accountId\":\"a-union\"} 30000"),
            rows.end());
}

TEST_F(PayrollDueTest, ATaxPaymentMatchesThePayeOwedOnce) {
  const RunRow march = posted("r-1");
  add_run(march);
  const PayrollLine line = pay("l-1", march, "e-1", 10'000'000);
  KraTaxPick pick;
  // The rule's own target is a-vol, so an answer of a-paye has to come from matching the payment,
  // passed as a negative amount, with the PAYE the run owes.
  const CategoryRule kra{"ke.kra", 20, {}, AccountIdTarget{"a-vol"}, std::nullopt, std::nullopt};
  const auto account = journal_role_accounts_ke(books(), kra, -line.result.paye, pick);
  ASSERT_TRUE(account) << account.error().message;
  EXPECT_EQ(account->value_or("none"), "a-paye");
  ASSERT_TRUE(pick.paye);
  EXPECT_EQ(pick.paye->owed, line.result.paye) << "All statutory is not PAYE owed again";
}

TEST_F(PayrollDueTest, ThePracticeViewShowsTheStatutoryDuesOfPostedRuns) {
  const RunRow march = posted("r-1");
  add_run(march);
  pay("l-1", march, "e-1", 10'000'000);
  core::Amount statutory = 0;
  for (const core::Json& due : ok("statutoryToRemit", {})) {
    statutory += due["amount"].get<core::Amount>();
  }
  const core::Json summary =
      ok("practiceSummary", test_support::json_args(R"([{"periodEnd":"2026-03-31"}])"));
  EXPECT_EQ(summary["paye"]["hasPayroll"], true);
  EXPECT_EQ(summary["paye"]["periodRunPosted"], true);
  // The practice view must agree with statutoryToRemit, whose amounts are summed here in place of
  // a fixed figure.
  EXPECT_EQ(summary["paye"]["owed"], statutory);
  EXPECT_EQ(summary["paye"]["dueDate"], "2026-04-09");
  EXPECT_EQ(summary["paye"]["period"], "2026-03");
}

TEST_F(PayrollDueTest, AMappedAccountMustStillBeLive) {
  RunRow march = posted("r-1");
  PayrollSettings settings;
  // The book has a-paye for this role, yet the run's mapping wins and isn't bypassed when its
  // account is unusable. The settings have to be serialized into the run before add_run stores it.
  settings.mappings = {{"payePayable", "a-gone"}};
  march.settings_json = payroll_settings_to_json(settings).dump();
  add_run(march);
  pay("l-1", march, "e-1", 10'000'000);
  EXPECT_EQ(refusal("payrollDue", {}), "INVALID_INPUT: Account not found");
  // Adding the same id as an archived account moves the refusal from not found to archived, so
  // existence alone is not enough.
  exec(
      "INSERT INTO accounts(id,code,name,type,archived) "
      "VALUES('a-gone','2499','Old','liability',1)");
  EXPECT_EQ(refusal("payrollDue", {}), "INVALID_INPUT: This account is archived");
}

// Each grant opens one method and not the other. No run is stored, so "answered" here means the
// call was let through with nothing owed.
TEST_F(PayrollDueTest, TheMethodsGoThroughTheirGrants) {
  ctx->session_actor = test_support::member_actor({"tax.view"});
  EXPECT_EQ(refusal("statutoryToRemit", {}), "answered");
  EXPECT_NE(refusal("payrollDue", {}), "answered");
  ctx->session_actor = test_support::member_actor({"payroll.view"});
  // The surplus argument does not cause a refusal.
  EXPECT_EQ(refusal("payrollDue", test_support::json_args(R"(["ignored"])")), "answered");
  EXPECT_NE(refusal("statutoryToRemit", {}), "answered");
}

}  // namespace
}  // namespace tavoro::db
