/*
 * Drives the generated pay input of one employee through chosen attendance, leave, claims and pay
 * events, and compares the resulting items, units and snapshots with amounts worked out by hand.
 * Most cases use one fixture that keeps the HR records in memory and the employees, runs and lines
 * in a test database, so a case records HR facts first and generates afterwards. Earlier periods
 * matter only once their runs and lines are stored, because adjustments compare those lines with
 * the records as they are at the time of the call. The last two tests call the day count and the
 * weighted basic pay directly, with no database.
 */
#include "db/payroll/hr_feed/generated_input.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/sha256.hpp"
#include "db/base/testing/statement_trace.hpp"
#include "db/payroll/hr_feed/earlier_lines.hpp"
#include "db/payroll/testing/fake_hr_sources.hpp"
#include "db/payroll/testing/run_rows.hpp"

namespace tavoro::db {
namespace {

using test_support::one_of;
using test_support::pay_item;
using test_support::pay_record;

// The id is "r-mar" whatever the dates, so a test that needs another live run has to store one
// under a different id. The period is the first seven characters of the start: "2026-03-01" gives
// "2026-03".
PayrollRunContext run_of(std::string start, std::string end,
                         PayFrequency frequency = PayFrequency::Monthly,
                         PayrollRunKind kind = PayrollRunKind::Regular) {
  return PayrollRunContext{.id = "r-mar",
                           .period = start.substr(0, 7),
                           .period_start = start,
                           .period_end = end,
                           .kind = kind,
                           .frequency = frequency,
                           .settings = {}};
}

// Writes each item as id|name|amount, in order. The sign comes from the item's kind and not from
// its rate, so "-300" means a deduction whose rate is 300; an earning with a negative rate would
// show as "+-300".
std::vector<std::string> described(const PayrollLineInput& input) {
  std::vector<std::string> out;
  for (const PayrollItem& item : input.items) {
    out.push_back(item.definition.id + "|" + item.definition.name + "|" +
                  (item.definition.kind == PayItemKind::Earning ? "+" : "-") +
                  std::to_string(item.rate));
  }
  return out;
}

class GeneratedInputTest : public test_support::PayrollRunsTest {
 public:
  test_support::FakeHrSources hr;
  EmployeeInput record = pay_record("Wanjiru", 3'000'000);
  // A recurring item of the employee's own. It is not part of the pay an absence is priced on: the
  // deductions expected below divide 3,000,000 by the working days, not 3,500,000.
  PayrollItem house = one_of(
      pay_item("house", PayItemKind::Earning, PayItemTreatment::Ordinary, true, true), 500'000);

  // The item goes into the record before the record is stored, so the row read by id and the copy
  // handed out by employee() agree.
  void SetUp() override {
    PayrollRunsTest::SetUp();
    record.recurring_items = {house};
    store_employee("e-1", record);
  }

  Employee employee() const { return Employee{.id = "e-1", .data = record, .warnings = {}}; }

  // A failure is recorded and an empty input returned, so the test carries on and its later
  // comparisons fail too. The error text is streamed only when the expectation fails, so error()
  // is not read from a successful result.
  PayrollLineInput generated(const PayrollRunContext& run) {
    auto input = hr_pay_feed(books(), run, employee());
    EXPECT_TRUE(input) << input.error().message;
    return input ? *input : PayrollLineInput{};
  }

  // February 2026 posted, with her line paying her record.
  test_support::RunRow posted_february() {
    const test_support::RunRow february{.id = "r-feb",
                                        .period = "2026-02",
                                        .start = "2026-02-01",
                                        .end = "2026-02-28",
                                        .entry_id = "en-feb"};
    add_run(february);
    // The line holds neither the house item nor a snapshot. With no snapshot, its input is taken
    // as what HR generated for February: full basic pay and no deductions.
    add_line("l-feb", february, "e-1", record, PayrollLineInput{.basic_pay = 3'000'000});
    return february;
  }

  // Takes the employee by id, so it reads the stored row rather than `record`. It expects a
  // snapshot to exist and therefore suits regular runs only; on failure it gives an empty string.
  std::string fingerprint(const PayrollRunContext& run, const PayrollLineInput& input) {
    auto snapshot = serialize_hr_pay_feed(books(), run, "e-1", input);
    EXPECT_TRUE(snapshot && *snapshot) << (snapshot ? "none" : snapshot.error().message);
    return snapshot && *snapshot ? (*snapshot)->fingerprint : std::string();
  }
};

TEST_F(GeneratedInputTest, WithNothingRecordedByHrTheLineIsThePayRecord) {
  // Stays in scope to the end of the test, so the line and the fingerprint are both made with no
  // HR sources.
  const test_support::ScopedHrPaySources nothing_recorded(nullptr);
  const PayrollRunContext march = run_of("2026-03-01", "2026-03-31");
  const PayrollLineInput input = generated(march);
  EXPECT_EQ(input.basic_pay, 3'000'000);
  EXPECT_FALSE(input.basic_units_milli);
  EXPECT_EQ(described(input), std::vector<std::string>{"house|house|+500000"})
      << "no overtime, arrears, leave or attendance items";
  EXPECT_TRUE(input.overrides.empty());
  EXPECT_FALSE(input.hr_note);

  // The fingerprint is the SHA-256 of the feed, the adjustments and the HR part
  // of the generated input, written compactly.
  const std::string data =
      R"([{"daysWorkedMilli":null,"unpaidDaysMilli":0,"halfPayDaysMilli":0,"absenceDaysMilli":0,)"
      R"("overtime":[],"paySegments":[{"startDate":"2026-03-01","endDate":"2026-03-31",)"
      R"("basicPay":3000000,"workingDaysMilli":22000}],"arrears":[],"sources":[]},[],)"
      R"({"basic":3000000,"units":null,"items":[]}])";
  // The text is compared through its hash, so member order, nulls and spacing all count: a change
  // to any of them would make snapshots already stored look as if HR's figures had moved. March
  // has 22 weekdays, hence 22000, and the house item is absent from "items" because its id is not
  // one of HR's.
  EXPECT_EQ(fingerprint(march, input), core::to_hex_lower(core::sha256(data)));
}

TEST_F(GeneratedInputTest, DailyRunsCountTheirDaysBesidesSundays) {
  // Units are thousandths of a day, so Monday to Sunday is 6000. A run of a single day carries no
  // units at all. The last range has 181 days but only 1 January to 5 March is counted: 64 days
  // less 9 Sundays is 55.
  const std::vector<std::tuple<std::string, std::string, std::optional<std::uint32_t>>> cases = {
      {"2026-03-02", "2026-03-08", 6000},  // Monday to Sunday
      {"2026-03-02", "2026-03-02", std::nullopt},
      {"2026-01-01", "2026-06-30", 55'000},  // the first 64 days hold nine Sundays
  };
  for (const auto& [start, end, units] : cases) {
    EXPECT_EQ(generated(run_of(start, end, PayFrequency::Daily)).basic_units_milli, units)
        << start << " to " << end;
  }
}

TEST_F(GeneratedInputTest, HrItemsFollowTheOwnItemsInTheirOrder) {
  hr.attendance = {{"2026-03-03", "absent"}};
  // This pay is used for the overtime alone here; the absence below is still priced on the
  // record's 3,000,000.
  hr.events = {{"ev-1", "2026-02-01", 5'200'000}};
  hr.claims = {{"c-1", "2026-03-05", 2000, "weekday", 15'000}};
  // A negative arrear comes out as a deduction of its absolute amount. A first and last month that
  // are the same give one month in the label, otherwise both are named.
  hr.arrears = {{"ev-a", "2026-01", "2026-01", -300, "over-paid"},
                {"ev-b", "2026-01", "2026-03", 500, "back-dated rise"}};
  // Days leave the balance, so they are negative thousandths: -2000 is two days, paid at 100,000
  // each as 200,000.
  hr.encashments = {{"lg-1", -2000}, {"lg-2", -1000}};
  hr.leave_day_pay = 100'000;
  // Another live run already pays the second encashment.
  const test_support::RunRow other{.id = "r-other", .status = "draft"};
  add_run(other);
  PayrollLineInput paid_there{.basic_pay = 3'000'000};
  // The amount there is 1 and not the 100,000 a day would fetch, which shows that a pay-out counts
  // as paid by its item id and not by its amount. A draft run is enough to count as live.
  paid_there.items = {one_of(
      pay_item("leave:lg-2", PayItemKind::Earning, PayItemTreatment::Ordinary, true, true), 1)};
  add_line("l-other", other, "e-1", record, paid_there);

  const PayrollLineInput input = generated(run_of("2026-03-01", "2026-03-31"));
  // The order is part of what is checked: the employee's own items, then absence, overtime,
  // arrears and leave pay. The absence is 3,000,000 / 22 working days = 136,363.6, rounded to
  // 136,364.
  EXPECT_EQ(described(input),
            (std::vector<std::string>{
                "house|house|+500000",
                "absence|Unauthorised absence (1 day)|-136364",
                // 5,200,000 in force on the claim's date: x 12 x 2 h x 1.5 / (45 h x 52)
                "overtime:c-1|Overtime 2 hours at 1.5x (5 Mar 2026)|+80000",
                "arrears:ev-a|Pay arrears Jan 2026|-300",
                "arrears:ev-b|Pay arrears Jan 2026 to Mar 2026|+500",
                "leave:lg-1|Leave pay (2 days)|+200000",
            }));
}

TEST_F(GeneratedInputTest, EarlierPostedPeriodsAreSquaredWithTheRecordsNow) {
  posted_february();
  const PayrollRunContext march = run_of("2026-03-01", "2026-03-31");
  // Only the house item comes back. February's stored line lacks that item, yet no adjustment
  // follows, since only leave and attendance deductions are compared.
  EXPECT_TRUE(generated(march).items.size() == 1U) << "February as paid matches the records";

  // An absence recorded afterwards in February's 20 working days.
  hr.attendance = {{"2026-02-10", "absent"}};
  auto items = hr_adjustment_items(books(), march, *load_hr_employee(books(), "e-1", "2026-03-31"));
  ASSERT_TRUE(items) << items.error().message;
  // 3,000,000 / 20 = 150,000, where the line had deducted nothing. The item is keyed by the
  // earlier line's id, which is how another run's copy of it can be recognised.
  EXPECT_EQ(described(PayrollLineInput{.items = *items}),
            std::vector<std::string>{
                "hr_adjustment:l-feb|HR adjustment Feb 2026 (leave and attendance)|-150000"});

  // Once another live run carries the adjustment, it is not made again.
  const test_support::RunRow april{.id = "r-apr", .status = "draft"};
  add_run(april);
  // April takes over the very items made above, so 150,000 owed less 150,000 carried leaves
  // nothing, and an empty list is returned rather than an item of zero.
  add_line("l-apr", april, "e-1", record,
           PayrollLineInput{.basic_pay = 3'000'000, .items = *items});
  items = hr_adjustment_items(books(), march, *load_hr_employee(books(), "e-1", "2026-03-31"));
  ASSERT_TRUE(items);
  EXPECT_TRUE(items->empty());
}

// A run's one reading of the other runs' lines holds its own employees' lines,
// read by key: a book keeps the lines of everyone who ever left. Anyone else
// asked of while it is open is read alone, as with no reading open.
TEST_F(GeneratedInputTest, ARunsReadingOfOtherLinesHoldsItsOwnEmployeesReadByKey) {
  store_employee("e-2", pay_record("Otieno", 3'000'000));
  const test_support::RunRow february = posted_february();
  add_line("l-feb-2", february, "e-2", pay_record("Otieno", 3'000'000),
           PayrollLineInput{.basic_pay = 3'000'000});
  // The attendance row names no employee, so the same absence applies to both people and both
  // February lines owe 150,000.
  hr.attendance = {{"2026-02-10", "absent"}};
  const PayrollRunContext march = run_of("2026-03-01", "2026-03-31");
  // Tracing starts before the reading opens, so the statement that fetches the lines cannot be
  // missed.
  const test_support::StatementTrace trace(db());
  // Only e-1 is named. The loop below asks for e-2 as well while the reading is open, and must get
  // an equally complete answer.
  const EarlierLinesScope reading(books(), march, {"e-1"});
  for (const auto& [id, line] : {std::pair{"e-1", "l-feb"}, std::pair{"e-2", "l-feb-2"}}) {
    SCOPED_TRACE(id);
    auto items = hr_adjustment_items(books(), march, *load_hr_employee(books(), id, "2026-03-31"));
    ASSERT_TRUE(items) << items.error().message;
    EXPECT_EQ(described(PayrollLineInput{.items = *items}),
              std::vector<std::string>{std::string("hr_adjustment:") + line +
                                       "|HR adjustment Feb 2026 (leave and attendance)|-150000"});
  }
  const auto one_pass = std::ranges::find_if(trace.texts(), [](const std::string& text) {
    return text.contains("json_each(?)") && text.contains("FROM payroll_lines l");
  });
  ASSERT_NE(one_pass, trace.texts().end());
  // A count of one shows that neither employee's question ran the shared statement again.
  EXPECT_EQ(trace.count(*one_pass), 1U);
  EXPECT_EQ(trace.full_scan_steps(*one_pass), 0);
}

// A daily week paid by the day is squared by the day: 1,480.00 a day, raised
// to 1,550.00 from Wednesday 4 March 2026, the week of 2-8 March paid 6 days
// (9,160.00). Thursday is marked absent since: the week owes 2 x 1,480.00 +
// 3 x 1,550.00 = 7,610.00, so 1,550.00 comes back, not the 1,480.00 of a day
// at the first day's rate.
TEST_F(GeneratedInputTest, AnEarlierDailyWeekPaidByTheDayIsSquaredByTheDay) {
  test_support::FakeHrSourcesCutByPay cut;
  EmployeeInput daily = pay_record("Atieno", 1'550'00);
  daily.frequency = PayFrequency::Daily;
  store_employee("e-d", daily);
  // The pay history is written as real event rows, and before the week is generated, so that the
  // week is cut at 4 March: 2 days at 1,480.00 and 4 at 1,550.00 make the 9,160.00.
  exec(
      "INSERT INTO employee_events(id,employee_id,kind,effective_date,data_json,note,actor_id,"
      "actor_name,created_at) VALUES('ev-h','e-d','pay','2025-01-01','{\"basicPay\":148000}',"
      "'','device-owner','Owner','2025-01-01T00:00:00Z'),('ev-r','e-d','pay','2026-03-04',"
      "'{\"basicPay\":155000}','','device-owner','Owner','2026-03-01T00:00:00Z')");
  const Employee atieno{.id = "e-d", .data = daily, .warnings = {}};
  // Generated while no attendance is recorded, so the line pays all six days. Setting the marks
  // earlier would put the absence into the line itself and leave nothing to square.
  const auto paid =
      hr_pay_feed(books(), run_of("2026-03-02", "2026-03-08", PayFrequency::Daily), atieno);
  ASSERT_TRUE(paid) << paid.error().message;
  const test_support::RunRow week{
      .id = "r-wk", .start = "2026-03-02", .end = "2026-03-08", .entry_id = "en-wk"};
  add_run(week);
  add_line("l-wk", week, "e-d", daily, *paid);
  // The marks go on `cut` and not on the fixture's `hr`. Sunday 8 March has none and was not among
  // the six days paid.
  cut.attendance = {{"2026-03-02", "present"}, {"2026-03-03", "present"},
                    {"2026-03-04", "present"}, {"2026-03-05", "absent"},
                    {"2026-03-06", "present"}, {"2026-03-07", "present"}};
  const PayrollRunContext next = run_of("2026-03-09", "2026-03-15", PayFrequency::Daily);
  auto items = hr_adjustment_items(books(), next, *load_hr_employee(books(), "e-d", "2026-03-15"));
  ASSERT_TRUE(items) << items.error().message;
  EXPECT_EQ(described(PayrollLineInput{.items = *items}),
            std::vector<std::string>{
                "hr_adjustment:l-wk|HR adjustment Mar 2026 (leave and attendance)|-155000"});
}

TEST_F(GeneratedInputTest, AnEarlierPeriodIsSquaredAgainstWhatHrGeneratedForIt) {
  // February's absence was generated into the line, then edited out of its
  // input by hand; the records still show it, so nothing is owed either way.
  hr.attendance = {{"2026-02-10", "absent"}};
  const PayrollRunContext february_run = run_of("2026-02-01", "2026-02-28");
  const PayrollLineInput february_generated = generated(february_run);
  // Guards the premise: if the absence had not been generated, the empty result expected further
  // down would prove nothing.
  ASSERT_EQ(february_generated.items.size(), 2U) << "house and the absence";
  const test_support::RunRow february{
      .id = "r-feb", .period = "2026-02", .start = "2026-02-01", .end = "2026-02-28"};
  add_run(february);
  PayrollLine line = add_line("l-feb", february, "e-1", record,
                              PayrollLineInput{.basic_pay = 3'000'000, .items = {house}});
  // The snapshot keeps the 150,000 deduction that the edited input lacks. Squaring starts from the
  // snapshot: 150,000 generated against 150,000 in the records is no difference, whereas starting
  // from the input would deduct it again.
  line.hr_snapshot = HrPayrollSnapshot{.fingerprint = "f", .generated = february_generated};
  exec("UPDATE payroll_lines SET data_json='" + serialize_payroll_line(line).dump() +
       "' WHERE id='l-feb'");
  exec("UPDATE payroll_runs SET entry_id='en-feb' WHERE id='r-feb'");  // posted once stored

  const PayrollRunContext march = run_of("2026-03-01", "2026-03-31");
  auto items = hr_adjustment_items(books(), march, *load_hr_employee(books(), "e-1", "2026-03-31"));
  ASSERT_TRUE(items) << items.error().message;
  EXPECT_TRUE(items->empty());

  hr.attendance.clear();  // the absence withdrawn: February's deduction is paid back
  items = hr_adjustment_items(books(), march, *load_hr_employee(books(), "e-1", "2026-03-31"));
  ASSERT_TRUE(items) << items.error().message;
  // The records now price February at no deduction against the 150,000 generated, so the
  // difference comes back as an earning.
  EXPECT_EQ(described(PayrollLineInput{.items = *items}),
            std::vector<std::string>{
                "hr_adjustment:l-feb|HR adjustment Feb 2026 (leave and attendance)|+150000"});
}

TEST_F(GeneratedInputTest, AnEarlierLineReadsTheSameWhateverWayItsTextIsWritten) {
  // February generated an absence that was then edited out of the input; the
  // absence is withdrawn since, so what HR generated is owed back.
  hr.attendance = {{"2026-02-10", "absent"}};
  const PayrollLineInput february_generated = generated(run_of("2026-02-01", "2026-02-28"));
  hr.attendance.clear();
  const Employee paid{.id = "e-1", .data = record, .warnings = {}};
  // Computed without being stored, because the test needs the line's JSON text to rewrite before
  // any row holds it.
  auto line = compute_payroll_line("l-feb", "r-feb", paid,
                                   PayrollLineInput{.basic_pay = 3'000'000, .items = {house}},
                                   test_support::month_of("2026-02-01", "2026-02-28"));
  ASSERT_TRUE(line) << line.error().message;
  line->hr_snapshot = HrPayrollSnapshot{.fingerprint = "f", .generated = february_generated};
  const core::Json stored = serialize_payroll_line(*line);
  core::Json no_snapshot = stored;
  no_snapshot.erase("hrSnapshot");
  core::Json null_snapshot = stored;
  null_snapshot["hrSnapshot"] = nullptr;
  std::string escaped_name = stored.dump();
  // Replaces the first "id" name, four characters with its quotes, by the same name spelled with a
  // JSON escape. A parser sees no difference, but a plain search of the text for that name would.
  escaped_name.replace(escaped_name.find("\"id\""), 4, "\"\\u0069d\"");
  const std::vector<std::pair<std::string, bool>> cases = {
      {stored.dump(), true},
      {stored.dump(2), true},       // spaces and new lines between members
      {escaped_name, true},         // a name with an escape: the line is read whole
      {no_snapshot.dump(), false},  // without a snapshot its input is what was generated
      {null_snapshot.dump(), false},
  };
  const PayrollRunContext march = run_of("2026-03-01", "2026-03-31");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& [text, owed_back] = cases[i];
    // Each text on a posted February of its own, the one before taken out.
    exec("UPDATE payroll_lines SET removed_at='2026-03-01T00:00:00Z'");
    const std::string run_id = "r-feb-" + std::to_string(i);
    add_run(test_support::RunRow{.id = run_id,
                                 .period = "2026-02",
                                 .start = "2026-02-01",
                                 .end = "2026-02-28",
                                 .entry_id = "en-" + run_id});
    // The text is bound as a parameter so that it is stored character for character; building the
    // line again would lose the spacing and the escape under test.
    ASSERT_TRUE(sql_execute(db(),
                            "INSERT INTO payroll_lines(id,run_id,employee_id,data_json) "
                            "VALUES(?,?,'e-1',?)",
                            {SqlValue("l-" + run_id), SqlValue(run_id), SqlValue(text)}));
    auto items =
        hr_adjustment_items(books(), march, *load_hr_employee(books(), "e-1", "2026-03-31"));
    ASSERT_TRUE(items) << items.error().message << "\n" << text;
    // The row's id is "l-r-feb-0" and so on, yet the key says "l-feb": the id is taken from the
    // line's text and not from the column.
    EXPECT_EQ(described(PayrollLineInput{.items = *items}),
              owed_back ? std::vector<std::string>{"hr_adjustment:l-feb|HR adjustment Feb 2026 "
                                                   "(leave and attendance)|+150000"}
                        : std::vector<std::string>{})
        << text;
  }
}

TEST_F(GeneratedInputTest, TheSnapshotMovesWithHrFiguresOnlyAndStaysAsStoredOnTheLine) {
  const PayrollRunContext march = run_of("2026-03-01", "2026-03-31");
  PayrollLineInput input = generated(march);
  const std::string before = fingerprint(march, input);
  ASSERT_EQ(before.size(), 64U);

  // The line's own items and the employee's recurring items are not HR's.
  PayrollLineInput edited = input;
  // The id "bonus" is not one of HR's, so the item stays out of the hashed part.
  edited.items.push_back(one_of(
      pay_item("bonus", PayItemKind::Earning, PayItemTreatment::Ordinary, true, true), 1'000));
  EXPECT_EQ(fingerprint(march, edited), before);

  // Stored with the line, the snapshot keeps the figures it was made from.
  const test_support::RunRow run{.id = "r-mar", .status = "draft"};
  // Has the same id as `march`, so the line stored under it belongs to the run being generated and
  // not to another live run.
  add_run(run);
  PayrollLine line = add_line("l-mar", run, "e-1", record, input);
  line.hr_snapshot = *serialize_hr_pay_feed(books(), march, "e-1", input);
  exec("UPDATE payroll_lines SET data_json='" + serialize_payroll_line(line).dump() +
       "' WHERE id='l-mar'");

  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"an absent day",
       [&] {
         hr.attendance = {{"2026-03-03", "absent"}};
       }},
      {"an approved claim",
       [&] {
         hr.claims = {{"c-1", "2026-03-05", 1000, "weekday", 15'000}};
       }},
      {"a back-dated pay change",
       [&] {
         hr.events = {{"ev-1", "2026-03-16", 3'300'000}};
       }},
  };
  for (const auto& [what, change] : changes) {
    // Each change starts from no HR records, so each must move the fingerprint by itself.
    hr.attendance.clear();
    hr.claims.clear();
    hr.events.clear();
    change();
    const PayrollLineInput now = generated(march);
    EXPECT_NE(fingerprint(march, now), before) << what;
    const std::string stored =
        rows_text("SELECT data_json AS d FROM payroll_lines WHERE id='l-mar'");
    const auto read = deserialize_payroll_line(stored);
    ASSERT_TRUE(read && read->hr_snapshot) << what;
    // The line is read back from its row after the new input was generated: making a fresh input
    // does not touch the stored snapshot, and that lets the two fingerprints be compared.
    EXPECT_EQ(read->hr_snapshot->fingerprint, before) << what;
    EXPECT_EQ(read->hr_snapshot->generated, input) << what;
  }

  const auto one_off = serialize_hr_pay_feed(
      books(), run_of("2026-03-01", "2026-03-31", PayFrequency::Monthly, PayrollRunKind::OneOff),
      "e-1", input);
  ASSERT_TRUE(one_off);
  // A one-off run is a success holding no snapshot, not an error, hence the separate checks of the
  // result and of the optional inside it.
  EXPECT_FALSE(one_off->has_value()) << "one-off runs carry no snapshot";
}

TEST_F(GeneratedInputTest, TheLineAndItsSnapshotMadeTogetherMatchTheTwoMadeApart) {
  hr.attendance = {{"2026-03-03", "absent"}, {"2026-03-04", "half"}};
  hr.holidays = {"2026-03-10"};
  hr.leave = {{"2026-03-11", 1000, 0, "leave:unpaid"}};
  hr.claims = {{"c-1", "2026-03-05", 2000, "weekday", 15'000}};
  hr.events = {{"ev-1", "2026-03-16", 3'300'000}};
  posted_february();
  hr.attendance.push_back({"2026-02-10", "absent"});  // February now prices differently

  // The week of 2 to 8 March takes in the absence, the half day and the claim, but not the
  // holiday, the leave or the pay change of the 16th. The one-off run checks that both ways agree
  // on having no snapshot.
  const std::vector<PayrollRunContext> runs = {
      run_of("2026-03-01", "2026-03-31"),
      run_of("2026-03-02", "2026-03-08", PayFrequency::Weekly),
      run_of("2026-03-01", "2026-03-31", PayFrequency::Monthly, PayrollRunKind::OneOff),
  };
  for (const PayrollRunContext& run : runs) {
    const PayrollLineInput apart = generated(run);
    const auto snapshot = serialize_hr_pay_feed(books(), run, "e-1", apart);
    ASSERT_TRUE(snapshot) << snapshot.error().message;
    const auto together = hr_pay_feed_with_snapshot(books(), run, employee());
    ASSERT_TRUE(together) << together.error().message;
    EXPECT_EQ(together->generated, apart) << run.period_start << " to " << run.period_end;
    EXPECT_EQ(together->snapshot, *snapshot) << run.period_start << " to " << run.period_end;
  }
  // Without this, two equally bare inputs would match and the comparison would show little.
  EXPECT_GT(generated(runs[0]).items.size(), 3U) << "the case exercises HR's items";

  // The record passed in is complete, but no row has this id. The employee is still looked up, and
  // the call fails instead of generating from the record alone.
  const Employee gone{.id = "e-gone", .data = record, .warnings = {}};
  const auto missing = hr_pay_feed_with_snapshot(books(), runs[0], gone);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "Employee not found");
}

TEST(WorkingDays, CountsTheDaysThatAreNeitherRestDaysNorHolidays) {
  // Weekdays are numbered from Monday as 1, so 6 and 7 are Saturday and Sunday.
  const std::vector<std::uint8_t> weekend{6, 7};
  struct Case {
    const char* what;
    std::vector<std::uint8_t> rest;
    const char* from;
    const char* to;
    std::vector<std::string> holidays;
    std::uint32_t working;
  };
  // Results are thousandths of a day. March 2026 has 31 days and 5 Sundays, so 26 remain, or 22
  // without Saturdays too. In the third case the 7th is already a Saturday, the malformed date is
  // passed over and the repeated 10th counts once: 22 - 1 = 21. An end before the start gives 0,
  // not an error.
  const std::vector<Case> cases = {
      {"March 2026 without Sundays", {7}, "2026-03-01", "2026-03-31", {}, 26'000},
      {"a weekend rest and a holiday", weekend, "2026-03-01", "2026-03-31", {"2026-03-10"}, 21'000},
      {"a holiday on a rest day and one that is no date",
       weekend,
       "2026-03-01",
       "2026-03-31",
       {"2026-03-07", "2026-3-10", "2026-03-10", "2026-03-10"},
       21'000},
      {"days before 1970 and across a year", weekend, "1969-12-29", "1970-01-04", {}, 5'000},
      {"a leap February", {}, "2028-02-01", "2028-02-29", {}, 29'000},
      {"one Sunday alone", {7}, "2026-03-01", "2026-03-01", {}, 0},
      {"an end before the start", {}, "2026-03-02", "2026-03-01", {}, 0},
  };
  for (const Case& c : cases) {
    const auto working = working_days_between(c.rest, c.from, c.to, c.holidays);
    ASSERT_TRUE(working) << c.what << ": " << working.error().message;
    EXPECT_EQ(*working, c.working) << c.what;
  }
  EXPECT_FALSE(working_days_between(weekend, "2026-02-30", "2026-03-31", {})) << "not a date";
  EXPECT_FALSE(working_days_between(weekend, "9999-12-01", "9999-12-31", {}))
      << "the calendar ends there";
}

TEST(SegmentsBasicPay, WeightsThePayByWorkingDays) {
  // Comparing the result with a number also requires success, since an error equals no amount.
  EXPECT_EQ(segments_basic_pay(std::vector<PaySegment>{}), 0);
  // Neither segment has a working day to weigh by, so the first one's 900 is taken; there is no
  // division by zero and no average with the 100.
  EXPECT_EQ(segments_basic_pay(std::vector<PaySegment>{{"2026-03-07", "2026-03-08", 900, 0},
                                                       {"2026-03-09", "2026-03-09", 100, 0}}),
            900);
  // (3,000,000 x 11 + 3,300,000 x 11) / 22 = 3,150,000. The dates are mere letters because only
  // the pay and the working days enter the sum.
  EXPECT_EQ(segments_basic_pay(std::vector<PaySegment>{{"a", "b", 3'000'000, 11'000},
                                                       {"c", "d", 3'300'000, 11'000}}),
            3'150'000);
  EXPECT_EQ(segments_basic_pay(std::vector<PaySegment>{{"a", "b", 1, 2000}, {"c", "d", 2, 1000}}),
            1);  // 4/3 rounds to 1
}

}  // namespace
}  // namespace tavoro::db
