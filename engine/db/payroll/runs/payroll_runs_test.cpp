/*
 * Drives the payroll run methods as a caller would and checks their replies, the stored rows and
 * the audit log against figures worked by hand. The fixture stores the same eight employees before
 * each case. A case creates a draft from march_run, finds a line by employee id, changes a copy of
 * its input, sends it back and compares the run it gets. After many refusals the run is loaded
 * again and compared whole, which shows that nothing was stored. Payments, copy links and changes
 * made elsewhere are written with direct SQL, so the figures derived on load can be told apart
 * from the stored columns.
 */
#include "db/payroll/runs/payroll_runs.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/payroll/testing/posted_run.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::pay_record;

// Refusals are compared as the error code, a colon and the message. An unknown id and a discarded
// run get this same text, so a caller can't tell the two apart.
constexpr std::string_view kNotFound = "INVALID_INPUT: Payroll run not found";

// A taxable, pensionable earning at its rate.
PayrollItem earning(std::string id, core::Amount rate) {
  return test_support::one_of(test_support::pay_item(std::move(id), PayItemKind::Earning,
                                                     PayItemTreatment::Ordinary, true, true),
                              rate);
}

// Without employeeIds the run takes everyone who qualifies for the month. The object is returned
// by value, so a case can add or change keys without touching another's input.
Json march_run() {
  return Json{{"period", "2026-03"},
              {"frequency", "monthly"},
              {"payDate", "2026-03-27"},
              {"kind", "regular"}};
}

class PayrollRunTest : public test_support::PostedRunTest {
 public:
  // Two full-month staff worked by hand below, a joiner and a leaver of
  // March 2026, and four who are not paid by a March monthly run.
  void SetUp() override {
    PostedRunTest::SetUp();
    store_employee("e-amina", pay_record("Amina", 10'000'000));
    store_employee("e-baraka", pay_record("Baraka", 3'000'000));
    store_employee("e-chege", pay_record("Chege", 3'000'000, "2026-03-16"));
    // Dalia is inactive and still gets a line, because her last day falls inside March. Faraji
    // below is inactive with no end date and gets none.
    EmployeeInput leaver = pay_record("Dalia", 3'000'000);
    leaver.end_date = "2026-03-20";
    leaver.active = false;
    store_employee("e-dalia", leaver);
    // Esther left on the day before the period starts and Halima, at the end, starts on the day
    // after it ends. Together they fix both edges of who is employed in the month.
    EmployeeInput gone = pay_record("Esther", 3'000'000);
    gone.end_date = "2026-02-28";
    store_employee("e-esther", gone);
    EmployeeInput inactive = pay_record("Faraji", 3'000'000);
    inactive.active = false;
    store_employee("e-faraji", inactive);
    // A weekly employee isn't taken up by a monthly run on its own, though one may still be chosen
    // by id, as a later case does.
    EmployeeInput weekly = pay_record("Gitau", 500'000);
    weekly.frequency = PayFrequency::Weekly;
    store_employee("e-gitau", weekly);
    store_employee("e-halima", pay_record("Halima", 3'000'000, "2026-04-01"));
  }

  // This hides the inherited create that takes a period and a pay date. Cases here need the whole
  // input object, to set the kind, the employees or a wrong value.
  Json create(Json input = march_run()) { return ok("createPayrollRun", {std::move(input)}); }

  // Answers a reference into the run passed in, so that run must outlive it. A call on a temporary
  // reply is fine only where the result is copied or used up within the same statement.
  static const Json& line_of(const Json& run, std::string_view employee_id) {
    for (const Json& line : run["lines"]) {
      if (line["employee"]["id"] == employee_id) return line;
    }
    // Static, because a reference to a local would dangle after the return. The case has already
    // failed by then, and indexing the null value by key throws, which ends the case there.
    static const Json kNone;
    ADD_FAILURE() << "no line for " << employee_id;
    return kNone;
  }

  // A copy, so a case can edit the input and still compare later replies with the untouched run.
  Json input_of(const Json& run, std::string_view employee_id) {
    return line_of(run, employee_id)["input"];
  }

  // The result is text, so counts are compared with "0", "1" or an earlier reading, not with
  // numbers.
  std::string count(std::string_view sql) { return rows_text(sql); }

  // Calls the C++ function directly and serializes the run itself, so the other helpers work on
  // the result as they do on a reply. The checks inside must be EXPECT, since a fatal assertion
  // can't be used in a function that returns a value; a failure answers null.
  Json refresh(std::string_view run_id) {
    const auto run = refresh_payroll_hr(books(), run_id);
    EXPECT_TRUE(run) << run.error().message;
    return run ? serialize_payroll_run(*run) : Json();
  }

  // Changes the employee's record alone, in cents. Lines already in a draft keep the pay they were
  // created with, and that difference is what the outdated warning and the refresh work on.
  void set_basic_pay(std::string_view employee_id, core::Amount basic_pay) {
    const auto done = sql_execute(
        db(), "UPDATE employees SET data_json=json_set(data_json,'$.basicPay',?) WHERE id=?",
        {SqlValue(std::int64_t{basic_pay}), SqlValue(std::string(employee_id))});
    ASSERT_TRUE(done) << done.error().message;
  }

  // Writes only the payment row: no journal entry is made, so the caller lends an existing entry
  // id. The amount stands in three places that must agree: the column, the JSON and the
  // dimensions, where the whole sum goes to one share without dimensions. The run's stored status
  // isn't touched, so a changed status in a reply comes from the load.
  void pay(std::string_view run_id, std::string_view payment_id, std::string_view employee_id,
           core::Amount amount, std::string_view entry_id) {
    const Json input{{"runId", run_id},      {"employeeId", employee_id},
                     {"liability", nullptr}, {"accountId", nullptr},
                     {"amount", amount},     {"moneyAccountId", account("1020")},
                     {"date", "2026-04-01"}, {"note", nullptr}};
    const auto done = sql_execute(
        db(),
        "INSERT INTO payroll_payments(dimensions_json,id,run_id,employee_id,amount,entry_id,"
        "data_json) VALUES(?,?,?,?,?,?,?)",
        {SqlValue(std::string("[[{}," + std::to_string(amount) + "]]")),
         SqlValue(std::string(payment_id)), SqlValue(std::string(run_id)),
         SqlValue(std::string(employee_id)), SqlValue(std::int64_t{amount}),
         SqlValue(std::string(entry_id)), SqlValue(input.dump())});
    ASSERT_TRUE(done) << done.error().message;
  }
};

// The whole month of a resident employee on the set in force from 2026-02-01
// (NSSF 6% of pay to 9,000.00 then to 108,000.00; SHIF 2.75%; housing levy
// 1.5% each side; PAYE 10% to 24,000.00, 25% to 32,333.00, 30% above; relief
// 2,400.00; NITA 50.00), in cents:
//
// Amina, 100,000.00: NSSF 540.00 + 5,460.00 = 6,000.00; SHIF 2,750.00;
// levy 1,500.00; taxable 100,000 - 6,000 - 2,750 - 1,500 = 89,750.00; PAYE
// 2,400.00 + 2,083.25 + 17,225.10 - 2,400.00 = 19,308.35; deductions 29,558.35;
// net 70,441.65; employer 6,000 + 1,500 + 50 = 7,550.00.
//
// Baraka, 30,000.00: NSSF 540.00 + 1,260.00 = 1,800.00; SHIF 825.00; levy
// 450.00; taxable 30,000 - 1,800 - 825 - 450 = 26,925.00; PAYE 2,400.00 +
// 731.25 - 2,400.00 = 731.25; deductions 3,806.25; net 26,193.75; employer
// 1,800 + 450 + 50 = 2,300.00.
TEST_F(PayrollRunTest, MonthlyRunPaysEveryoneEmployedInTheMonthWorkedByHand) {
  // No employees are named, so this also tests the choice of staff: four of the eight stored
  // records qualify.
  const Json run = create();
  EXPECT_EQ(run["status"], "draft");
  EXPECT_EQ(run["periodStart"], "2026-03-01");
  EXPECT_EQ(run["periodEnd"], "2026-03-31");
  EXPECT_EQ(run["label"], "March 2026");
  EXPECT_EQ(run["dueDate"], "2026-04-09");
  // The entry is dated on the period's last day, 31 March, although the pay date is the 27th. The
  // lock date case shows when the pay date is used instead.
  EXPECT_EQ(run["postingDate"], "2026-03-31");
  std::vector<std::string> paid;
  for (const Json& line : run["lines"]) paid.push_back(line["employee"]["id"]);
  EXPECT_EQ(paid, (std::vector<std::string>{"e-amina", "e-baraka", "e-chege", "e-dalia"}));

  struct Want {
    std::string_view employee;
    core::Amount tier_i, tier_ii, shif, levy, taxable, paye, deductions, net, employer;
  };
  for (const Want& w : {Want{"e-amina", 54'000, 546'000, 275'000, 150'000, 8'975'000, 1'930'835,
                             2'955'835, 7'044'165, 755'000},
                        Want{"e-baraka", 54'000, 126'000, 82'500, 45'000, 2'692'500, 73'125,
                             380'625, 2'619'375, 230'000}}) {
    const Json& result = line_of(run, w.employee)["result"];
    EXPECT_EQ(result["nssf"]["tierI"], w.tier_i) << w.employee;
    EXPECT_EQ(result["nssf"]["tierII"], w.tier_ii) << w.employee;
    EXPECT_EQ(result["shif"], w.shif) << w.employee;
    EXPECT_EQ(result["ahl"]["employee"], w.levy) << w.employee;
    EXPECT_EQ(result["taxablePay"], w.taxable) << w.employee;
    EXPECT_EQ(result["paye"], w.paye) << w.employee;
    EXPECT_EQ(result["totalDeductions"], w.deductions) << w.employee;
    EXPECT_EQ(result["netPay"], w.net) << w.employee;
    EXPECT_EQ(result["employer"]["total"], w.employer) << w.employee;
    EXPECT_EQ(line_of(run, w.employee)["warnings"], Json::array()) << w.employee;
    // A regular run records what the HR figures were when the line was made. Later edits and
    // refreshes are measured against it, so each line needs one from the start.
    EXPECT_FALSE(line_of(run, w.employee)["hrSnapshot"].is_null()) << w.employee;
  }
  EXPECT_EQ(line_of(run, "e-chege")["warnings"],
            Json::array({"Started 16 Mar 2026: basic pay covers the whole period unless you change "
                         "it."}));
  EXPECT_EQ(line_of(run, "e-dalia")["warnings"],
            Json::array({"Leaves 20 Mar 2026: final pay. Add leave days or notice pay if due."}));

  // The joiner is paid like Baraka until someone changes it; the leaver only to
  // the last day: 14 of March's 21 working days (the 20th is Idd ul Fitr), so
  // 20,000.00: NSSF 540.00 + 660.00, SHIF 550.00, levy 300.00, taxable
  // 17,950.00 whose 1,795.00 of tax the relief covers, net 17,950.00.
  EXPECT_EQ(line_of(run, "e-dalia")["input"]["basicPay"], 2'000'000);
  const Json& totals = run["totals"];
  EXPECT_EQ(totals["gross"], 10'000'000 + 2 * 3'000'000 + 2'000'000);
  // Dalia adds nothing to PAYE because the relief covers her whole tax. Chege counts like Baraka,
  // since a joiner's basic pay isn't cut down.
  EXPECT_EQ(totals["paye"], 1'930'835 + 2 * 73'125);
  // The NSSF total holds both the employee's and the employer's share: Amina's 6,000.00 twice,
  // 1,800.00 twice for each of Baraka and Chege, and 1,200.00 twice for Dalia, 21,600.00 in all.
  EXPECT_EQ(totals["nssf"], 1'200'000 + 2 * 360'000 + 2 * 120'000);
  EXPECT_EQ(totals["net"], 7'044'165 + 2 * 2'619'375 + 1'795'000);
  const std::string id = run["id"];
  // Compared as text, so the stored totals must match the served ones in key order as well as in
  // value.
  EXPECT_EQ(rows_text("SELECT totals_json FROM payroll_runs WHERE id=?", {id}),
            run["totals"].dump());
  // An SQL NULL reads as "null" in the row text. No member is signed in, so the requester is the
  // device's owner.
  EXPECT_EQ(rows_text("SELECT business_name,business_pin,requester_id,status FROM payroll_runs "
                      "WHERE id=?",
                      {id}),
            "Duka null device-owner draft");

  // Loading it again serves the same run.
  EXPECT_EQ(ok("payrollRun", {id}), run);
}

TEST_F(PayrollRunTest, PayPeriodsResolveFromTheMonthFrequencyAndDates) {
  struct Case {
    std::string_view name;
    PayFrequency frequency;
    std::optional<std::string> start, end;
    std::string pay_date;
    std::string want;  // "start end" or the refusal
  };
  const auto W = PayFrequency::Weekly;
  const auto M = PayFrequency::Monthly;
  const auto D = PayFrequency::Daily;
  const std::string kRange = "Choose a pay period of up to two months, ending after it starts";
  // Weekly spans seven days counted inclusively: a pay date of 7 March gives 1 to 7 March, and a
  // start on 26 February gives an end on 4 March, which reaches into the payroll month and is
  // allowed. 1 February to 4 April is 28 + 31 + 4 = 63 days, the longest accepted. The last case
  // gives only a start: the end defaults to 31 March, before the start of 1 April, so the range is
  // refused before any question of which month the days fall in.
  const Case cases[] = {
      {"monthly, nothing given", M, {}, {}, "2025-03-28", "2025-03-01 2025-03-31"},
      {"weekly from the pay date", W, {}, {}, "2025-03-07", "2025-03-01 2025-03-07"},
      {"weekly from a start in February",
       W,
       "2025-02-26",
       {},
       "2025-03-07",
       "2025-02-26 2025-03-04"},
      {"daily from the end", D, {}, "2025-03-12", "2025-03-14", "2025-03-12 2025-03-12"},
      {"monthly from an end", M, {}, "2025-03-15", "2025-03-15", "2025-03-01 2025-03-15"},
      {"63 days", M, "2025-02-01", "2025-04-04", "2025-03-28", "2025-02-01 2025-04-04"},
      {"64 days", M, "2025-02-01", "2025-04-05", "2025-03-28", kRange},
      {"ends before it starts", M, "2025-03-10", "2025-03-09", "2025-03-28", kRange},
      {"weekly after the month",
       W,
       "2025-04-01",
       {},
       "2025-04-04",
       "Choose pay days that fall in the payroll month"},
      {"monthly start after the month end", M, "2025-04-01", {}, "2025-04-04", kRange},
  };
  for (const Case& c : cases) {
    const CreatePayrollRun input{.period = "2025-03",
                                 .frequency = c.frequency,
                                 .pay_date = c.pay_date,
                                 .kind = PayrollRunKind::Regular,
                                 .employee_ids = std::nullopt,
                                 .period_start = c.start,
                                 .period_end = c.end};
    // The period is worked out from the input alone, without the books, so no run or employee is
    // needed here.
    const auto days = resolve_pay_period(input);
    // Days and refusals are folded into one text per case. This is the bare message, without the
    // code that refusal() puts in front.
    EXPECT_EQ(days ? days->start + " " + days->end : days.error().message, c.want) << c.name;
  }
  EXPECT_EQ(refusal("createPayrollRun", {Json{{"period", "2026-3"},
                                              {"frequency", "monthly"},
                                              {"payDate", "2026-03-27"},
                                              {"kind", "regular"}}}),
            "INVALID_INPUT: Choose a payroll month (YYYY-MM)");
}

TEST_F(PayrollRunTest, ChosenEmployeesAndRefusalsLeaveNothingBehind) {
  Json some = march_run();
  // The ids are out of order and one is repeated. An explicit choice also passes over the
  // automatic selection: Gitau is paid weekly and Halima only starts in April, yet both get a
  // line.
  some["employeeIds"] = {"e-halima", "e-gitau", "e-halima"};
  std::vector<std::string> paid;
  const Json chosen = create(some);
  for (const Json& line : chosen["lines"]) paid.push_back(line["employee"]["id"]);
  EXPECT_EQ(paid, (std::vector<std::string>{"e-gitau", "e-halima"})) << "name order, once each";

  // An empty list means nobody, unlike an absent key, which means everyone who qualifies. The run
  // is still created, with zero totals.
  some["employeeIds"] = Json::array();
  const Json empty = create(some);
  EXPECT_EQ(empty["lines"], Json::array());
  EXPECT_EQ(empty["totals"]["gross"], 0);

  // Taken after the two runs that were created, so the count below shows that neither the refusals
  // nor the failed calculation left a run.
  const std::string before = count("SELECT COUNT(*) FROM payroll_runs");
  some["employeeIds"] = {"e-amina", "nobody"};
  EXPECT_EQ(refusal("createPayrollRun", {some}), "INVALID_INPUT: Choose registered employees");
  // The id is registered and would shrink to a single employee once repeats are dropped, so the
  // refusal shows that the limit applies to the list as sent.
  some["employeeIds"] = std::vector<std::string>(10'001, "e-amina");
  EXPECT_EQ(refusal("createPayrollRun", {some}), "INVALID_INPUT: Choose registered employees");

  // A line that cannot be worked out (a taxable deduction above the pay)
  // fails the whole run: no run is left without its lines.
  EmployeeInput broken = pay_record("Ivy", 100'000);
  // The record itself is stored without complaint: 2,000.00 off a pay of 1,000.00 only fails when
  // a line is calculated. Ivy qualifies for March, so the default run below includes her and stops
  // on her line.
  broken.recurring_items = {
      test_support::one_of(test_support::pay_item("canteen", PayItemKind::Deduction,
                                                  PayItemTreatment::Ordinary, true, false),
                           200'000)};
  store_employee("e-ivy", broken);
  const std::string refused = refusal("createPayrollRun", {march_run()});
  EXPECT_NE(refused.find("INVALID_PAYROLL_INPUT"), std::string::npos) << refused;
  EXPECT_EQ(count("SELECT COUNT(*) FROM payroll_runs"), before);
  // The join finds lines whose run doesn't exist. Run and lines are created in one write, so the
  // lines already made for the others must go with the run.
  EXPECT_EQ(count("SELECT COUNT(*) FROM payroll_lines l LEFT JOIN payroll_runs r ON r.id=l.run_id "
                  "WHERE r.id IS NULL"),
            "0");
}

// A second run of a month is a run of its own, reckoned with the month's
// posted pay only. Amina's March pay posted, a one-off bonus of 10,000.00 is
// worked month to date: NSSF tier II runs to 108,000.00, so the bonus pays
// NSSF 6% of 8,000.00 = 480.00, SHIF 275.00, the levy 150.00 and PAYE 30% of
// 10,000 - 480 - 275 - 150 = 9,095.00, that is 2,728.50, with no relief again;
// net 10,000 - 480 - 275 - 150 - 2,728.50 = 6,366.50.
TEST_F(PayrollRunTest, ASecondRunOfTheMonthIsReckonedWithPostedPayOnly) {
  const Json first = create();
  const Json second = create();
  EXPECT_NE(first["id"], second["id"]);
  EXPECT_EQ(line_of(second, "e-amina")["priorLineIds"], Json::array())
      << "an unposted draft is no earlier pay of the month";
  // The drafts are two independent calculations of the same month, so full relief appears in both.
  // Only posting one of them makes its pay count for runs made later.
  EXPECT_EQ(line_of(second, "e-amina")["result"], line_of(first, "e-amina")["result"]);

  post(first["id"].get<std::string>());
  Json bonus_run = march_run();
  // A one-off line starts without basic pay, which is why tax and net are zero until the bonus is
  // added below.
  bonus_run["kind"] = "oneOff";
  bonus_run["employeeIds"] = {"e-amina"};
  const Json one_off = create(bonus_run);
  const Json& empty = line_of(one_off, "e-amina");
  // The line names the posted lines it was reckoned with. The second draft's line for Amina isn't
  // among them.
  EXPECT_EQ(empty["priorLineIds"], Json::array({line_of(first, "e-amina")["id"]}));
  EXPECT_EQ(empty["warnings"],
            Json::array({"Includes earlier recorded pay in this month; monthly caps and reliefs "
                         "are applied once."}));
  EXPECT_EQ(empty["result"]["paye"], 0);
  EXPECT_EQ(empty["result"]["netPay"], 0);

  Json input = empty["input"];
  // Units are counted in thousandths, so 1000 is one unit and the item is worth its rate,
  // 10,000.00.
  input["items"] = {
      {{"definition", pay_item_definition_to_json(test_support::pay_item(
                          "bonus", PayItemKind::Earning, PayItemTreatment::Ordinary, true, true))},
       {"rate", 1'000'000},
       {"unitsMilli", 1000}}};
  const Json paid = line_of(ok("updatePayrollLine", {empty["id"], input}), "e-amina");
  EXPECT_EQ(paid["result"]["nssf"]["employee"], 48'000);
  EXPECT_EQ(paid["result"]["shif"], 27'500);
  EXPECT_EQ(paid["result"]["ahl"]["employee"], 15'000);
  // The month's relief was used up by the posted run, and so was the 50.00 of NITA checked below.
  // Granting either again would misstate the month's tax or the employer's cost.
  EXPECT_EQ(paid["result"]["personalRelief"], 0);
  EXPECT_EQ(paid["result"]["paye"], 272'850);
  EXPECT_EQ(paid["result"]["netPay"], 636'650);
  EXPECT_EQ(paid["result"]["employer"]["nita"], 0);

  // The list shows the latest period first.
  Json february = march_run();
  february["period"] = "2026-02";
  february["payDate"] = "2026-02-27";
  february["employeeIds"] = Json::array();
  const std::string earlier = create(february)["id"];
  const Json runs = ok("payrollRuns", {});
  // Two regular March runs, the one-off and February. February was created last and is still
  // listed last, so the order comes from the period and not from the time of creation.
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[3]["id"], earlier);
}

TEST_F(PayrollRunTest, EditsNeedANoteForHrFiguresAndOverridesKeepTheCalculation) {
  const std::string kOverrideBounds =
      "INVALID_INPUT: Enter overrides from -1,000,000,000.00 to 1,000,000,000.00 for Baraka";
  const Json run = create();
  const std::string line_id = line_of(run, "e-baraka")["id"];
  Json input = input_of(run, "e-baraka");

  // A raised basic pay is an HR figure: refused without a note, nothing stored.
  input["basicPay"] = 3'500'000;
  EXPECT_EQ(refusal("updatePayrollLine", {line_id, input}),
            "INVALID_INPUT: Add a note to override the automatic HR figures");
  // A note of spaces alone counts as no note.
  input["hrNote"] = "   ";
  EXPECT_EQ(refusal("updatePayrollLine", {line_id, input}),
            "INVALID_INPUT: Add a note to override the automatic HR figures");
  // The reload equals the run as created, so neither refused edit changed a line, a total or the
  // run's preparation.
  EXPECT_EQ(ok("payrollRun", {run["id"]}), run);

  // A bonus of the user's own needs none; PAYE overridden with its reason
  // changes the result, not the calculation, and reaches the totals.
  Json bonus = input_of(run, "e-baraka");
  bonus["items"] = {
      {{"definition", pay_item_definition_to_json(test_support::pay_item(
                          "bonus", PayItemKind::Earning, PayItemTreatment::Ordinary, true, true))},
       {"rate", 500'000},
       {"unitsMilli", 1000}}};
  // At 35,000.00 gross the calculated PAYE is about 1,853: NSSF 2,100.00, SHIF 962.50 and the levy
  // 525.00 leave 31,412.50 taxable. The override puts 1,000.00 in the result, while "calculated"
  // keeps the figure it replaced.
  bonus["overrides"] = {{{"figure", "paye"}, {"amount", 100'000}, {"reason", "KRA ruling"}}};
  const Json edited = ok("updatePayrollLine", {line_id, bonus});
  const Json& line = line_of(edited, "e-baraka");
  EXPECT_EQ(line["result"]["gross"], 3'500'000);
  EXPECT_EQ(line["result"]["paye"], 100'000);
  EXPECT_NE(line["calculated"]["paye"], 100'000);
  // Net pay is worked out after the override, so it follows the overridden PAYE and not the
  // calculated one.
  EXPECT_EQ(line["result"]["netPay"], line["result"]["gross"].get<core::Amount>() -
                                          line["result"]["totalDeductions"].get<core::Amount>());
  // Only Baraka's share of the total moves: his 731.25 goes out and the 1,000.00 comes in.
  EXPECT_EQ(edited["totals"]["paye"], run["totals"]["paye"].get<core::Amount>() - 73'125 + 100'000);
  // A hand edit leaves the snapshot as it was taken. If it moved with the edit, the hand-made
  // change could no longer be told from the HR figures.
  EXPECT_EQ(line["hrSnapshot"], line_of(run, "e-baraka")["hrSnapshot"]);
  // Exactly one entry is expected, so the two refused edits logged nothing. It names the line and
  // its overrides with their reasons.
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.lines') FROM audit_log WHERE "
                      "action='payroll.line.updated'"),
            Json::array({{{"lineId", line_id}, {"overrides", bonus["overrides"]}}}).dump());

  // With a note the raised basic pay is taken.
  input["hrNote"] = "Promoted from 1 March";
  // The input still holds the 35,000.00 refused above, so the note alone makes the difference.
  EXPECT_EQ(line_of(ok("updatePayrollLine", {line_id, input}), "e-baraka")["basicAmount"],
            3'500'000);

  struct Case {
    std::string_view name;
    Json overrides;
    std::string want;
  };
  // The bounds are 100'000'000'000 cents either way. Minus fifty trillion still fits in a number
  // JSON carries exactly, so it is refused by the bounds and not by the parsing. "Shif" fails on
  // its capital letter, as the figure names are matched exactly. The last case puts a good
  // override first, so the check can't stop at the first entry.
  const Case cases[] = {
      {"blank reason",
       {{{"figure", "shif"}, {"amount", 1}, {"reason", "  "}}},
       "INVALID_INPUT: Add a reason for each override"},
      {"twice",
       {{{"figure", "shif"}, {"amount", 1}, {"reason", "a"}},
        {{"figure", "shif"}, {"amount", 2}, {"reason", "b"}}},
       "INVALID_INPUT: Use one override per calculated figure"},
      {"unknown figure",
       {{{"figure", "Shif"}, {"amount", 1}, {"reason", "a"}}},
       std::string("INVALID_INPUT: ") + std::string(core::kCheckFields)},
      {"PAYE of minus fifty trillion",
       {{{"figure", "paye"}, {"amount", -5'000'000'000'000'000}, {"reason", "a"}}},
       kOverrideBounds},
      {"a cent beyond the top",
       {{{"figure", "nssfEmployee"}, {"amount", 100'000'000'001}, {"reason", "a"}}},
       kOverrideBounds},
      {"a cent beyond the bottom, after a fair one",
       {{{"figure", "shif"}, {"amount", 1}, {"reason", "a"}},
        {{"figure", "housingEmployer"}, {"amount", -100'000'000'001}, {"reason", "b"}}},
       kOverrideBounds},
  };
  const Json stored = ok("payrollRun", {run["id"]});
  // The single edit, the preview and the bulk edit must refuse alike, otherwise a user could
  // preview a line that can't be saved. The six cases make eighteen refusals, after which the run
  // is compared with the one loaded before them.
  for (const Case& c : cases) {
    Json bad = input;
    bad["overrides"] = c.overrides;
    EXPECT_EQ(refusal("updatePayrollLine", {line_id, bad}), c.want) << c.name;
    EXPECT_EQ(refusal("previewPayrollLine", {line_id, bad}), c.want) << c.name;
    EXPECT_EQ(refusal("updatePayrollLines",
                      {run["id"], Json::array({{{"lineId", line_id}, {"input", bad}}})}),
              c.want)
        << c.name;
  }
  EXPECT_EQ(ok("payrollRun", {run["id"]}), stored);
  // The bounds themselves are taken.
  Json edge = input;
  edge["overrides"] = {{{"figure", "paye"}, {"amount", -100'000'000'000}, {"reason", "a"}},
                       {{"figure", "shif"}, {"amount", 100'000'000'000}, {"reason", "b"}}};
  // Both ends of the range are tried in one input, and through the preview, so such a figure isn't
  // stored on the run.
  EXPECT_EQ(ok("previewPayrollLine", {line_id, edge})["result"]["paye"], -100'000'000'000);
}

TEST_F(PayrollRunTest, PreviewWritesNothingAndBulkUpdatesAreAllOrNothing) {
  const Json run = create();
  const std::string amina = line_of(run, "e-amina")["id"];
  const std::string baraka = line_of(run, "e-baraka")["id"];
  Json input = input_of(run, "e-amina");
  // An override of zero is a figure in its own right: it takes the 50.00 of NITA off instead of
  // being read as no override.
  input["overrides"] = {{{"figure", "nita"}, {"amount", 0}, {"reason", "Exempt"}}};
  const Json preview = ok("previewPayrollLine", {amina, input});
  EXPECT_EQ(preview["result"]["employer"]["nita"], 0);
  EXPECT_EQ(ok("payrollRun", {run["id"]}), run);

  // The second update fails its calculation, so the first is not stored.
  Json bad = input_of(run, "e-baraka");
  bad["overrides"] = {{{"figure", "paye"}, {"amount", 1}, {"reason", ""}}};
  // Each update may be an object with lineId and input or an array of the two in that order; both
  // shapes stand in this one call. Amina's update is valid and comes first, so it would show in
  // the reload if updates were stored one by one.
  EXPECT_EQ(
      refusal("updatePayrollLines", {run["id"], Json::array({{{"lineId", amina}, {"input", input}},
                                                             Json::array({baraka, bad})})}),
      "INVALID_INPUT: Add a reason for each override");
  EXPECT_EQ(ok("payrollRun", {run["id"]}), run);

  const Json both =
      ok("updatePayrollLines",
         {run["id"], Json::array({{{"lineId", amina}, {"input", input}},
                                  Json::array({baraka, input_of(run, "e-baraka")})})});
  EXPECT_EQ(line_of(both, "e-amina")["result"]["employer"]["nita"], 0);
  // One audit entry covers the whole bulk edit and lists both lines. The refused attempt before it
  // left no entry.
  EXPECT_EQ(rows_text("SELECT json_array_length(detail,'$.lines') FROM audit_log WHERE "
                      "action='payroll.line.updated'"),
            "2");
}

TEST_F(PayrollRunTest, RemovingAndAddingAnEmployeeRestoresTheSameLine) {
  Json some = march_run();
  some["employeeIds"] = {"e-amina", "e-baraka"};
  const Json run = create(some);
  const std::string line_id = line_of(run, "e-baraka")["id"];
  const Json removed = ok("removePayrollLine", {line_id});
  EXPECT_EQ(removed["lines"].size(), 1u);
  // The totals in the reply were summed again without the removed line and must be the ones a
  // fresh load serves.
  EXPECT_EQ(removed["totals"], ok("payrollRun", {run["id"]})["totals"]);
  // The row of a removed line still exists, but it can't be edited through its run until the
  // employee is added again.
  EXPECT_EQ(refusal("updatePayrollLines",
                    {run["id"],
                     Json::array({{{"lineId", line_id}, {"input", input_of(run, "e-baraka")}}})}),
            "INVALID_INPUT: Payroll line not found in this run");

  // Baraka is named twice and Amina already has a line. Neither is an error: one line is added and
  // one audit entry written.
  const Json added = ok("addPayrollEmployees", {run["id"], {"e-baraka", "e-amina", "e-baraka"}});
  EXPECT_EQ(added["lines"].size(), 2u);
  // The employee's old line comes back under its own id instead of a second row being made. Its
  // input is worked out anew, so the totals return to those of the untouched run.
  EXPECT_EQ(line_of(added, "e-baraka")["id"], line_id);
  EXPECT_EQ(added["totals"], run["totals"]);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action='payroll.line.added'"), "1");

  // Chege is registered, but one unknown id refuses the whole list, and the run stays at two
  // lines.
  EXPECT_EQ(refusal("addPayrollEmployees", {run["id"], {"e-chege", "nobody"}}),
            "INVALID_INPUT: Choose registered employees");
  EXPECT_EQ(ok("payrollRun", {run["id"]})["lines"].size(), 2u);
  EXPECT_EQ(refusal("addPayrollEmployees", {run["id"], Json::array()}),
            "INVALID_INPUT: Choose employees to add");
}

TEST_F(PayrollRunTest, ChangedHrFiguresShowOutdatedUntilRefreshed) {
  Json some = march_run();
  some["employeeIds"] = {"e-amina", "e-baraka"};
  const Json run = create(some);
  const std::string id = run["id"];
  EXPECT_EQ(run["hrWarnings"], Json::array());

  // Baraka's raise is noted on the line by hand; Amina's pay record changes.
  Json raised = input_of(run, "e-baraka");
  raised["basicPay"] = 3'300'000;
  raised["hrNote"] = "Raise agreed in March";
  ok("updatePayrollLine", {line_of(run, "e-baraka")["id"], raised});
  set_basic_pay("e-amina", 12'000'000);
  // Baraka now has three figures: 30,000.00 when the draft was made, 33,000.00 on the line by hand
  // and 31,000.00 on the record.
  set_basic_pay("e-baraka", 3'100'000);

  const Json outdated = ok("payrollRun", {id});
  // Both lines are reported. The note on Baraka's line explains the hand-made amount, but it
  // doesn't hide that his record has changed since.
  ASSERT_EQ(outdated["hrWarnings"].size(), 2u);
  const Json& warning = outdated["hrWarnings"][0];
  EXPECT_EQ(warning["code"], "hr_feed_outdated");
  EXPECT_EQ(warning["text"],
            "Amina: out of date. Refresh HR figures before recording, or add a note to keep "
            "these amounts.");
  EXPECT_TRUE(warning["law"].is_null());
  // The refusal joins the warning texts with a space, so it names every outdated line at once.
  const std::string both_texts = outdated["hrWarnings"][0]["text"].get<std::string>() + " " +
                                 outdated["hrWarnings"][1]["text"].get<std::string>();
  EXPECT_EQ(refusal("submitPayrollRun", {id, "Wanjiru"}),
            "INVALID_INPUT: " + both_texts + " Add a note to go ahead.");

  // With a note the run is submitted as it stands, the note no shortfall note.
  const Json kept = ok("submitPayrollRun", {id, "Wanjiru", {{"note", "Raises from April"}}});
  EXPECT_EQ(kept["preparedBy"], "Wanjiru");
  // The note stored at submission counts as the confirmation of a loan shortfall when an approved
  // run is recorded. This one only explains outdated figures, so storing it there would confirm a
  // shortfall nobody was shown.
  EXPECT_EQ(rows_text("SELECT shortfall_note FROM payroll_runs WHERE id=?", {id}), "null");

  // The refresh takes Amina's new pay, keeps Baraka's noted basic pay, and
  // withdraws the preparation.
  // The HR directory's commands serve the refresh once HR lands; its body is
  // called here.
  const Json refreshed = refresh(id);
  EXPECT_EQ(input_of(refreshed, "e-amina")["basicPay"], 12'000'000);
  EXPECT_EQ(input_of(refreshed, "e-baraka")["basicPay"], 3'300'000);
  EXPECT_EQ(refreshed["hrWarnings"], Json::array());
  // The refresh changes the lines the preparer signed off, so the run has to be submitted again.
  EXPECT_TRUE(refreshed["preparedBy"].is_null());
  EXPECT_EQ(refreshed["totals"]["gross"], 12'000'000 + 3'300'000);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action='payroll.hr_refreshed'"), "1");

  // Without a note a hand-raised basic pay goes back to the record's.
  Json unnoted = input_of(refreshed, "e-baraka");
  unnoted["hrNote"] = nullptr;
  // The refresh above last read 31,000.00 from the record. The line is therefore back on the HR
  // figure and the edit passes without a note.
  unnoted["basicPay"] = 3'100'000;
  ok("updatePayrollLine", {line_of(refreshed, "e-baraka")["id"], unnoted});
  set_basic_pay("e-baraka", 3'200'000);
  EXPECT_EQ(input_of(refresh(id), "e-baraka")["basicPay"], 3'200'000);

  // A one-off run keeps no snapshot, so it never goes out of date.
  Json one_off = some;
  one_off["kind"] = "oneOff";
  const Json bonus_run = create(one_off);
  // The same two employees are chosen as before, so the run's kind alone decides that there is no
  // snapshot.
  EXPECT_TRUE(line_of(bonus_run, "e-amina")["hrSnapshot"].is_null());
  set_basic_pay("e-amina", 13'000'000);
  EXPECT_EQ(ok("payrollRun", {bonus_run["id"]})["hrWarnings"], Json::array());
}

// A pay change after the draft was made: the refresh takes up the recurring
// items the record now has, as a new run would, and keeps those the user set
// or took off by hand.
TEST_F(PayrollRunTest, RefreshTakesUpTheRecurringItemsOfAPayChange) {
  EmployeeInput record = pay_record("Jabari", 3'000'000);
  record.recurring_items = {earning("transport", 200'000), earning("lunch", 100'000)};
  store_employee("e-jabari", record);
  Json only = march_run();
  only["employeeIds"] = {"e-jabari"};
  const Json run = create(only);
  const std::string id = run["id"];
  const auto items_of = [&](const Json& refreshed) {
    std::string items;
    // Held in a variable first, because looping straight over a member of the returned temporary
    // would, before C++23, leave the loop reading a destroyed object.
    const Json taken = input_of(refreshed, "e-jabari");
    for (const Json& item : taken["items"]) {
      items += item["definition"]["id"].get<std::string>() + " " + item["rate"].dump() + "; ";
    }
    return items;
  };

  // Lunch is taken off by hand for March; transport stays as fed.
  Json input = input_of(run, "e-jabari");
  // Json::array keeps a single item a list; plain braces round one value may be read as the value
  // itself. Taking lunch off needs no HR note, while dropping the arrears item in the next case
  // does.
  input["items"] = Json::array({input["items"][0]});
  ok("updatePayrollLine", {line_of(run, "e-jabari")["id"], input});

  record.basic_pay = 3'100'000;
  record.recurring_items = {earning("transport", 250'000), earning("lunch", 120'000),
                            earning("house", 500'000)};
  // The JSON is pasted into the SQL as a quoted text, which works as long as no value in the
  // record holds a single quote.
  exec("UPDATE employees SET data_json='" + employee_input_to_json(record).dump() +
       "' WHERE id='e-jabari'");
  const Json refreshed = refresh(id);
  // Transport was left as fed, so it follows the record from 2,000.00 to 2,500.00, and house is
  // new and comes in. Lunch was taken off by hand and stays off, although its rate on the record
  // has changed too.
  EXPECT_EQ(items_of(refreshed), "transport 250000; house 500000; ");
  EXPECT_EQ(line_of(refreshed, "e-jabari")["result"]["gross"], 3'100'000 + 250'000 + 500'000);
  EXPECT_EQ(items_of(create(only)), "transport 250000; lunch 120000; house 500000; ")
      << "a new run takes the record as it is";
}

// On a line with an HR note the refresh replaces only the HR items its user
// left as generated; hand-entered items always stay.
TEST_F(PayrollRunTest, RefreshKeepsHandItemsAndTheHrItemsAUserChanged) {
  EmployeeInput record = pay_record("Jabari", 3'000'000);
  record.recurring_items = {earning("arrears:2026-02", 100'000),
                            earning("overtime:normal", 50'000)};
  store_employee("e-jabari", record);
  Json only = march_run();
  only["employeeIds"] = {"e-jabari"};
  const Json run = create(only);
  const std::string id = run["id"];
  Json input = input_of(run, "e-jabari");
  // Fatal, because the next statement reads the second item by its index.
  ASSERT_EQ(input["items"].size(), 2u);

  // The user drops the arrears (paid in cash) and adds a bonus of their own.
  input["items"] = Json::array(
      {input["items"][1],
       {{"definition", pay_item_definition_to_json(test_support::pay_item(
                           "bonus", PayItemKind::Earning, PayItemTreatment::Ordinary, true, true))},
        {"rate", 20'000},
        {"unitsMilli", 1000}}});
  EXPECT_EQ(refusal("updatePayrollLine", {line_of(run, "e-jabari")["id"], input}),
            "INVALID_INPUT: Add a note to override the automatic HR figures");
  input["hrNote"] = "Arrears paid in cash";
  ok("updatePayrollLine", {line_of(run, "e-jabari")["id"], input});

  // Both HR items change on the record, the dropped one and the kept one, so the refresh has a
  // reason to touch either.
  record.recurring_items = {earning("arrears:2026-02", 120'000),
                            earning("overtime:normal", 60'000)};
  exec("UPDATE employees SET data_json='" + employee_input_to_json(record).dump() +
       "' WHERE id='e-jabari'");
  const Json refreshed = refresh(id);
  std::vector<std::string> items;
  const Json taken = input_of(refreshed, "e-jabari");
  for (const Json& item : taken["items"]) {
    items.push_back(item["definition"]["id"].get<std::string>() + " " +
                    std::to_string(item["rate"].get<core::Amount>()));
  }
  // Overtime was left as generated and takes the new 600.00. The arrears stay out, even at their
  // new rate. The user's bonus is kept and stands before the regenerated HR item.
  EXPECT_EQ(items, (std::vector<std::string>{"bonus 20000", "overtime:normal 60000"}));
  EXPECT_EQ(input_of(refreshed, "e-jabari")["hrNote"], "Arrears paid in cash");
  // The snapshot lists what the records generate now, including the arrears the user dropped. That
  // is how a dropped item stays known as a choice of the user and doesn't look new at the next
  // refresh.
  EXPECT_EQ(line_of(refreshed, "e-jabari")["hrSnapshot"]["generated"]["items"].size(), 2u);
}

TEST_F(PayrollRunTest, SubmissionGoesToApprovalAndAnyChangeWithdrawsIt) {
  set_module("approvals", true);
  // A minimum of zero brings this run under the policy, and its single step waits for an Owner.
  // Submitting therefore leaves the run pending.
  ok("saveApprovalPolicy", {Json{{"docKind", "payroll_run"},
                                 {"minAmount", 0},
                                 {"steps", {{{"kind", "role"}, {"id", "Owner"}}}}}});
  Json some = march_run();
  some["employeeIds"] = {"e-amina", "e-baraka"};
  const Json run = create(some);
  const std::string id = run["id"];
  EXPECT_EQ(refusal("submitPayrollRun", {id, "   "}), "INVALID_INPUT: Enter who prepared the run");
  // An approver is an option of approving, not of submitting. An unknown key is refused and not
  // ignored.
  EXPECT_EQ(refusal("submitPayrollRun", {id, "Wanjiru", {{"approver", "Owner"}}}),
            std::string("INVALID_INPUT: ") + std::string(core::kCheckFields));
  // Confirming a shortfall requires a note with content, even on a run like this one whose lines
  // recover no loan.
  EXPECT_EQ(
      refusal("submitPayrollRun", {id, "Wanjiru", {{"confirmLoanShortfall", true}, {"note", " "}}}),
      "INVALID_INPUT: Add a note for the loan shortfall");

  // The spaces round the preparer's name are trimmed before it is stored.
  const Json submitted = ok("submitPayrollRun", {id, "  Wanjiru "});
  EXPECT_EQ(submitted["preparedBy"], "Wanjiru");
  EXPECT_EQ(submitted["preparedAt"], test_support::kFixedNow);
  EXPECT_EQ(ok("approvalState", {"payroll_run", id})["status"], "pending_approval");
  const std::string hash = rows_text("SELECT prepared_hash FROM payroll_runs WHERE id=?", {id});
  ok("submitPayrollRun", {id, "Wanjiru"});
  EXPECT_EQ(rows_text("SELECT prepared_hash FROM payroll_runs WHERE id=?", {id}), hash)
      << "the same content signs to the same fingerprint";

  // A content change behind the run's back (as a merge from another device
  // would make) voids the preparation on load.
  exec("UPDATE payroll_runs SET pay_date='2026-03-28' WHERE id='" + id + "'");
  EXPECT_TRUE(ok("payrollRun", {id})["preparedBy"].is_null());
  // Putting the date back makes the preparation show again. The load only compares the content
  // with the stored fingerprint and leaves the columns alone, unlike the methods below, which
  // clear them.
  exec("UPDATE payroll_runs SET pay_date='2026-03-27' WHERE id='" + id + "'");
  EXPECT_EQ(ok("payrollRun", {id})["preparedBy"], "Wanjiru");

  // Moving the pay date through the method withdraws the submission.
  const Json moved = ok("updatePayrollDate", {id, "2026-03-30"});
  EXPECT_EQ(moved["payDate"], "2026-03-30");
  EXPECT_TRUE(moved["preparedBy"].is_null());
  EXPECT_EQ(ok("approvalState", {"payroll_run", id})["status"], "withdrawn");
  // The columns themselves are empty now, so moving the date back would not bring this preparation
  // back.
  EXPECT_EQ(rows_text("SELECT prepared_by,prepared_hash FROM payroll_runs WHERE id=?", {id}),
            "null null");

  // A rejection withdraws the preparation through the run's approval hook.
  ok("submitPayrollRun", {id, "Wanjiru"});
  EXPECT_EQ(ok("decideApproval", {"payroll_run", id, false, "Wrong bank"})["status"], "rejected");
  EXPECT_TRUE(ok("payrollRun", {id})["preparedBy"].is_null());
  EXPECT_EQ(rows_text("SELECT prepared_by,prepared_hash FROM payroll_runs WHERE id=?", {id}),
            "null null");

  // Submitted once more so that the discard below has a pending submission to withdraw.
  ok("submitPayrollRun", {id, "Wanjiru"});
  EXPECT_EQ(ok("approvalState", {"payroll_run", id})["status"], "pending_approval");
  // The reason's length is checked before anything changes: the run can still be submitted and
  // discarded afterwards.
  EXPECT_EQ(refusal("discardPayrollRun", {id, std::string(2049, 'x')}),
            "INVALID_INPUT: This text is too long. Shorten it and try again.");
  // A signed-in member prepares under their own name, whatever the text says.
  books().session_actor = test_support::member_actor({"payroll.edit", "payroll.view"});
  EXPECT_EQ(ok("submitPayrollRun", {id, "Someone else"})["preparedBy"], "Akinyi");
  // Without the reset the remaining calls would run with the member's grants instead of the
  // owner's.
  books().session_actor.reset();
  EXPECT_TRUE(ok("discardPayrollRun", {id, "Wrong month"}).is_null());
  EXPECT_EQ(refusal("payrollRun", {id}), kNotFound);
  EXPECT_EQ(refusal("discardPayrollRun", {id, nullptr}), kNotFound);
  // A discarded run must not stay pending, or an approver could still decide on it.
  EXPECT_EQ(rows_text("SELECT withdrawn FROM approval_submissions WHERE doc_id=?", {id}), "1");
  // The entry keeps what can no longer be served once the run is gone: its label, two employees
  // and the gross of 130,000.00 in cents, with the reason given.
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.runId') AS a,json_extract(detail,'$.label') "
                      "AS b,json_extract(detail,'$.employees') AS c,json_extract(detail,'$.gross') "
                      "AS d,json_extract(detail,'$.reason') AS e FROM audit_log WHERE "
                      "action='payroll.discarded'"),
            id + " March 2026 2 13000000 Wrong month");
  for (const Json& listed : ok("payrollRuns", {})) EXPECT_NE(listed["id"], id);
}

TEST_F(PayrollRunTest, PaidStatusFollowsTheEmployeesPaymentsAndPostedRunsAreFrozen) {
  Json some = march_run();
  some["employeeIds"] = {"e-amina", "e-baraka"};
  const Json run = create(some);
  const std::string id = run["id"];
  const std::string entry = post(id);
  const Json posted = ok("payrollRun", {id});
  EXPECT_EQ(posted["status"], "approved");
  EXPECT_EQ(posted["entryId"], entry);
  EXPECT_EQ(posted["postingDate"], "2026-03-31");
  EXPECT_EQ(refusal("updatePayrollDate", {id, "2026-03-30"}),
            "INVALID_INPUT: Reverse the run to change approved pay");
  EXPECT_EQ(refusal("discardPayrollRun", {id, nullptr}),
            "INVALID_INPUT: Reverse a recorded run instead of discarding it");

  pay(id, "p-1", "e-amina", 7'044'165, entry);
  // Amina is covered in full and Baraka lacks one cent of 26,193.75. The run counts as paid only
  // when each employee's own net is covered, not on a share of the total.
  pay(id, "p-2", "e-baraka", 2'619'374, entry);
  EXPECT_EQ(ok("payrollRun", {id})["status"], "approved") << "a cent short";
  pay(id, "p-3", "e-baraka", 1, entry);
  EXPECT_EQ(ok("payrollRun", {id})["status"], "paid");
  // The replies above derived the status from the payments on load. This call writes the same
  // answer to the column, which direct payment rows don't change.
  ASSERT_TRUE(refresh_payroll_run_paid_status(books(), id));
  EXPECT_EQ(rows_text("SELECT status FROM payroll_runs WHERE id=?", {id}), "paid");
  // A reversed payment no longer counts, so Baraka is a cent short again and the run steps back
  // from paid to approved.
  exec("UPDATE payroll_payments SET reversal_entry_id='" + entry + "' WHERE id='p-3'");
  EXPECT_EQ(ok("payrollRun", {id})["status"], "approved");
  ASSERT_TRUE(refresh_payroll_run_paid_status(books(), id));
  EXPECT_EQ(rows_text("SELECT status FROM payroll_runs WHERE id=?", {id}), "approved");

  // The history guards: what may change of a posted run and of a payment; the
  // triggers' refusals reach the caller as a record kept.
  struct Case {
    std::string sql;
    bool refused;
  };
  // The cases run in order on one run and the allowed changes stay: its lines end up marked
  // removed and p-1 reversed, which the checks further down build on. A posted run may move to
  // paid but not back to draft, and a payment may gain a reversal but not lose it.
  const Case cases[] = {
      {"UPDATE payroll_runs SET status='paid' WHERE id='" + id + "'", false},
      {"UPDATE payroll_runs SET status='draft' WHERE id='" + id + "'", true},
      {"UPDATE payroll_runs SET pay_date='2026-03-01' WHERE id='" + id + "'", true},
      {"DELETE FROM payroll_runs WHERE id='" + id + "'", true},
      {"UPDATE payroll_lines SET data_json='{}' WHERE run_id='" + id + "'", true},
      {"DELETE FROM payroll_lines WHERE run_id='" + id + "'", true},
      {"UPDATE payroll_lines SET removed_at='x' WHERE run_id='" + id + "'", false},
      {"UPDATE payroll_payments SET reversal_entry_id=NULL WHERE id='p-3'", true},
      {"UPDATE payroll_payments SET reversal_entry_id='" + entry + "' WHERE id='p-1'", false},
      {"UPDATE payroll_payments SET amount=5 WHERE id='p-2'", true},
      {"DELETE FROM payroll_payments WHERE id='p-2'", true},
  };
  for (const Case& c : cases) {
    const auto done = sql_execute(db(), c.sql);
    EXPECT_EQ(done ? "changed" : done.error().code, c.refused ? "RECORD_KEPT" : "changed") << c.sql;
  }
  // The month's totals still match the posted run, although its lines were marked removed just
  // now.
  EXPECT_EQ(ok("payrollPeriodTotals", {"2026-03"}), posted["totals"]);

  // Payments against a reversed run keep counting for its posted copy.
  Json copy_of = march_run();
  copy_of["employeeIds"] = {"e-amina", "e-baraka"};
  const std::string copy = create(copy_of)["id"];
  // An ordinary second run is turned into a copy by setting the link directly, so this case covers
  // the payment chain without the reversal method.
  exec("UPDATE payroll_runs SET copied_from='" + id + "' WHERE id='" + copy + "'");
  const std::string copy_entry = post(copy);
  exec("UPDATE payroll_runs SET reversal_entry_id='" + copy_entry + "' WHERE id='" + id + "'");
  EXPECT_EQ(ok("payrollRun", {id})["status"], "approved") << "reversed";
  EXPECT_EQ(ok("payrollRun", {copy})["status"], "approved");
  // Amina's first payment was reversed above, so nothing covered her until now. This one is booked
  // against the reversed run and still counts for the copy.
  pay(id, "p-4", "e-amina", 7'044'165, entry);
  pay(copy, "p-5", "e-baraka", 1, copy_entry);
  EXPECT_EQ(ok("payrollRun", {copy})["status"], "paid");
  // The chain lists reversed payments as well: p-1 and p-3 are in it, although they no longer
  // count towards the status.
  const auto chain = payroll_run_copy_source(books(), copy);
  ASSERT_TRUE(chain);
  std::vector<std::string> ids;
  for (const PayrollPayment& payment : *chain) ids.push_back(payment.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"p-1", "p-2", "p-3", "p-4", "p-5"}))
      << "oldest run first";

  // A posted run still shows the lines it posted, even one marked removed.
  EXPECT_EQ(ok("payrollRun", {id})["lines"].size(), 2u);
}

TEST_F(PayrollRunTest, LockDateHoldsTheRunsPayDate) {
  const Json run = create();
  const std::string id = run["id"];
  // The lock falls on the run's own pay date. That day is already closed: a pay date has to be
  // after the lock date.
  ok("setLockDate", {"2026-03-27"});
  // The new date would be open, but the draft's present one isn't, and a run held by the lock
  // can't be moved out of it.
  const std::string locked = refusal("updatePayrollDate", {id, "2026-03-30"});
  EXPECT_NE(locked.find("PERIOD_LOCKED"), std::string::npos) << locked;
  EXPECT_NE(refusal("submitPayrollRun", {id, "Wanjiru"}).find("PERIOD_LOCKED"), std::string::npos);
  Json later = march_run();
  later["payDate"] = "2026-03-27";
  EXPECT_NE(refusal("createPayrollRun", {later}).find("PERIOD_LOCKED"), std::string::npos);
  // A pay date after a lock that covers the period end posts on the pay date.
  later["payDate"] = "2026-04-02";
  later["employeeIds"] = Json::array();
  // The period's last day is now closed, so the entry can't be dated 31 March. The pay date of 2
  // April is after the lock and takes its place.
  ok("setLockDate", {"2026-03-31"});
  EXPECT_EQ(create(later)["postingDate"], "2026-04-02");
}

// Creating a March run, moving a draft's pay date and reversing a posted run
// (entry dated 2026-03-31) on a date all keep to the same reach of dates.
TEST_F(PayrollRunTest, APayDateIsKeptNearItsPeriodWhereverItIsSet) {
  const std::string kReach =
      "INVALID_INPUT: Choose a pay date from the pay period's first day to a year after its last "
      "day";
  const std::string kBeforePosting =
      "INVALID_INPUT: Choose a correction date on or after the run's posting date";
  const std::string kAnswered = "answered";
  struct Case {
    std::string date;
    std::string created, moved, reversed;
  };
  // For March 2026 the reach runs from 1 March 2026 to 31 March 2027; 28 February and 1 April 2027
  // lie one day outside. A reversal has a second bound: 1 and 30 March are within reach but before
  // the entry of 31 March, so they get the other refusal.
  const Case cases[] = {
      {"1999-01-01", kReach, kReach, kReach},
      {"2031-12-31", kReach, kReach, kReach},
      {"2026-02-28", kReach, kReach, kReach},
      {"2026-03-01", kAnswered, kAnswered, kBeforePosting},
      {"2026-03-30", kAnswered, kAnswered, kBeforePosting},
      {"2026-03-31", kAnswered, kAnswered, kAnswered},
      {"2027-03-31", kAnswered, kAnswered, kAnswered},
      {"2027-04-01", kReach, kReach, kReach},
  };
  for (const Case& c : cases) {
    Json input = march_run();
    input["payDate"] = c.date;
    input["employeeIds"] = Json::array();
    EXPECT_EQ(refusal("createPayrollRun", {input}), c.created) << c.date;
    // Each date gets a new draft and a new posted run, since an accepted date moves the one and
    // reverses the other.
    const std::string draft = create()["id"];
    EXPECT_EQ(refusal("updatePayrollDate", {draft, c.date}), c.moved) << c.date;
    const std::string posted = create()["id"];
    post(posted);
    // The run reversed here is the latest one posted, so no later posted line of the month rests
    // on its tax and the date alone decides.
    EXPECT_EQ(refusal("reversePayrollRun", {posted, c.date}), c.reversed) << c.date;
    if (c.reversed != kAnswered) {
      // A refused reversal must leave the posted run standing, without a reversal entry.
      EXPECT_EQ(ok("payrollRun", {posted})["reversalEntryId"], nullptr) << c.date;
    }
  }
  // A year after the last day of February 2028 is the last day of February 2029.
  const PayPeriodDays leap{.start = "2028-02-01", .end = "2028-02-29"};
  EXPECT_TRUE(check_pay_date_reach(leap, "2029-02-28"));
  EXPECT_FALSE(check_pay_date_reach(leap, "2029-03-01"));
}

TEST_F(PayrollRunTest, MethodsRefuseMalformedAndUnknownArguments) {
  const Json run = create();
  const std::string id = run["id"];
  const std::string line_id = line_of(run, "e-amina")["id"];
  const Json input = input_of(run, "e-amina");
  const std::string kFields = std::string("INVALID_INPUT: ") + std::string(core::kCheckFields);
  struct Case {
    std::string method;
    std::vector<Json> args;
    std::string want;
  };
  Json extra = march_run();
  extra["approver"] = "x";
  Json bad_input = input;
  // An unknown key is refused inside the line's input too, not only at the top level of an
  // argument.
  bad_input["extra"] = 1;
  // Arguments of the wrong type or shape get the check-the-fields text, while well-formed ids that
  // match nothing get a text saying what wasn't found. "2026-13" looks like a month but isn't one,
  // and gets the same answer as "2026-3".
  const Case cases[] = {
      {"payrollRun", {"nope"}, std::string(kNotFound)},
      {"payrollRun", {42}, kFields},
      {"createPayrollRun", {extra}, kFields},
      {"createPayrollRun",
       {Json{{"period", "2026-03"},
             {"frequency", "yearly"},
             {"payDate", "2026-03-27"},
             {"kind", "regular"}}},
       kFields},
      {"updatePayrollDate", {id, "27/03/2026"}, kFields},
      {"updatePayrollDate", {"nope", "2026-03-30"}, std::string(kNotFound)},
      {"previewPayrollLine", {"nope", input}, "INVALID_INPUT: Payroll line not found"},
      {"previewPayrollLine", {line_id, bad_input}, kFields},
      {"updatePayrollLine", {"nope", input}, "INVALID_INPUT: Payroll line not found"},
      {"updatePayrollLines",
       {id, Json::array()},
       "INVALID_INPUT: Change between 1 and 10,000 lines at once"},
      {"updatePayrollLines", {id, Json{{"lineId", line_id}}}, kFields},
      {"updatePayrollLines", {id, Json::array({{{"lineId", line_id}}})}, kFields},
      {"addPayrollEmployees", {id, "e-amina"}, kFields},
      {"removePayrollLine", {"nope"}, "INVALID_INPUT: Payroll line not found"},
      {"submitPayrollRun", {id, 5}, kFields},
      {"submitPayrollRun",
       {id, std::string(129, 'x')},
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
      {"discardPayrollRun", {"nope", nullptr}, std::string(kNotFound)},
      {"payrollPeriodTotals", {"2026-3"}, "INVALID_INPUT: Choose a payroll month (YYYY-MM)"},
      {"payrollPeriodTotals", {"2026-13"}, "INVALID_INPUT: Choose a payroll month (YYYY-MM)"},
      {"payrollPeriodTotals", {7}, "INVALID_INPUT: Enter a text value"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal(c.method, c.args), c.want) << c.method << " " << Json(c.args).dump();
  }
  // The only run of the month is a draft, and drafts don't count towards the period's totals.
  EXPECT_EQ(ok("payrollPeriodTotals", {"2026-03"})["gross"], 0) << "no recorded run";
  // One valid update repeated 10,001 times: the length of the list is refused, whatever it holds.
  std::vector<Json> updates(10'001, {{"lineId", line_id}, {"input", input}});
  EXPECT_EQ(refusal("updatePayrollLines", {id, updates}),
            "INVALID_INPUT: Change between 1 and 10,000 lines at once");

  // The write methods need payroll.edit; a reader may only look.
  books().session_actor = test_support::member_actor({"payroll.view"});
  EXPECT_EQ(ok("payrollRun", {id})["id"], id);
  // Only the fact of a refusal is checked here, not its text: "answered" is what the helper
  // returns when a method succeeds.
  EXPECT_NE(refusal("removePayrollLine", {line_id}), "answered");
  EXPECT_NE(refusal("createPayrollRun", {march_run()}), "answered");
  books().session_actor.reset();
  // After all these refusals the run is still exactly as it was created.
  EXPECT_EQ(ok("payrollRun", {id}), run);
}

}  // namespace
}  // namespace tavoro::db
