/*
 * Checks pay changes from the stored event to the amount paid. Events are inserted directly into
 * the history table, and the tests then read back segments, arrears items or a run's input.
 * Amounts are in cents, so 5'000'000 is 50,000.00. Table-driven tests store a fresh employee for
 * each case, which keeps one case's events out of the next.
 */
#include "db/payroll/hr_feed/pay_history.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/dates.hpp"
#include "db/payroll/hr_feed/daily_pay_changes.hpp"
#include "db/payroll/hr_feed/generated_input.hpp"
#include "db/payroll/hr_feed/hr_pay_feed.hpp"
#include "db/payroll/testing/fake_hr_sources.hpp"
#include "db/payroll/testing/posted_run.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Pay events as HR records them, written straight into its history table.
class PayHistoryTest : public test_support::PostedRunTest {
 public:
  // Stores the monthly employee e-m, whom the helpers below use by default, once the base fixture
  // is set up.
  void SetUp() override {
    PostedRunTest::SetUp();
    store_employee("e-m", test_support::pay_record("Wanjiru", 5'000'000));
  }

  // Writes an event that holds nothing but basicPay. The recording instant is a parameter because
  // it decides between two events on one date.
  void pay_event(std::string_view id, std::string_view date, core::Amount basic_pay,
                 std::string_view created_at, std::string_view employee = "e-m") {
    pay_event_text(id, date, Json{{"basicPay", basic_pay}}.dump(), created_at, employee);
  }

  // Takes the JSON as raw text, so a test can store duplicate members or values that a Json object
  // would not produce.
  void pay_event_text(std::string_view id, std::string_view date, std::string_view data,
                      std::string_view created_at, std::string_view employee) {
    const auto done = sql_execute(
        db(),
        "INSERT INTO employee_events(id,employee_id,kind,effective_date,data_json,note,actor_id,"
        "actor_name,created_at) VALUES(?,?,'pay',?,?,'','device-owner','Owner',?)",
        {SqlValue(std::string(id)), SqlValue(std::string(employee)), SqlValue(std::string(date)),
         SqlValue(std::string(data)), SqlValue(std::string(created_at))});
    // A fatal assertion leaves only this helper; the calling test carries on after a failed
    // insert.
    ASSERT_TRUE(done) << done.error().message;
  }

  Json feed_of(std::string_view start, std::string_view end, std::string_view employee = "e-m") {
    return ok("hrPayFeed", {Json(employee), Json(start), Json(end)});
  }

  // Reads the items from the stored line and not from a feed, so it shows what the run really
  // holds. The LIKE pattern matches the "arrears:" prefix that history_pay_arrears puts before its
  // event id.
  std::string arrears_items(std::string_view run) {
    return rows_text(
        "SELECT json_extract(i.value,'$.definition.name')||' '||json_extract(i.value,'$.rate') "
        "FROM payroll_lines l, json_each(l.data_json,'$.input.items') i WHERE l.run_id=? AND "
        "json_extract(i.value,'$.definition.id') LIKE 'arrears:%'",
        {std::string(run)});
  }
};

TEST_F(PayHistoryTest, APeriodIsCutWhereThePayChangesInsideIt) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, core::Amount>> events;
    Json segments;
  };
  // March 2026: ten working days before the 16th, eleven from it (Friday the
  // 20th is Idd ul Fitr).
  const std::vector<Case> cases = {
      {"a rise on the 16th",
       {{"2026-03-16", 5'500'000}},
       Json::array({{{"startDate", "2026-03-01"},
                     {"endDate", "2026-03-15"},
                     {"basicPay", 5'000'000},
                     {"workingDaysMilli", 10'000}},
                    {{"startDate", "2026-03-16"},
                     {"endDate", "2026-03-31"},
                     {"basicPay", 5'500'000},
                     {"workingDaysMilli", 11'000}}})},
      {"a change on the first day",
       {{"2026-03-01", 6'000'000}},
       Json::array({{{"startDate", "2026-03-01"},
                     {"endDate", "2026-03-31"},
                     {"basicPay", 6'000'000},
                     {"workingDaysMilli", 21'000}}})},
      {"two on one date: the later recorded",
       {{"2026-03-16", 7'000'000}, {"2026-03-16", 5'200'000}},
       Json::array({{{"startDate", "2026-03-01"},
                     {"endDate", "2026-03-15"},
                     {"basicPay", 5'000'000},
                     {"workingDaysMilli", 10'000}},
                    {{"startDate", "2026-03-16"},
                     {"endDate", "2026-03-31"},
                     {"basicPay", 5'200'000},
                     {"workingDaysMilli", 11'000}}})},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string employee = "e-" + std::to_string(++n);
    store_employee(employee, test_support::pay_record("Case " + employee, 5'000'000));
    int recorded = 0;
    for (const auto& [date, pay] : c.events) {
      ++recorded;
      // The counter gives the instants 00:00:01, 00:00:02 and so on, making the later entry in the
      // list the later recorded. It fills a single digit, so a case can hold at most nine events.
      pay_event(employee + "-" + std::to_string(recorded), date, pay,
                "2026-01-01T00:00:0" + std::to_string(recorded) + "Z", employee);
    }
    EXPECT_EQ(feed_of("2026-03-01", "2026-03-31", employee)["paySegments"], c.segments) << c.what;
  }
  const HrEmployeeView view{.id = "e-m", .basic_pay = 5'000'000, .rest_days = {6, 7}};
  // Called directly with no holidays, so Friday the 20th counts and the second piece has twelve
  // working days, not the eleven of the cases above.
  const auto segments =
      history_pay_segments(view, {{"ev", "2026-03-16", 5'500'000}}, "2026-03-01", "2026-03-31", {});
  ASSERT_TRUE(segments);
  // Adding 11, half of the 22 days, before the whole-number division rounds half up: 116,000,011 /
  // 22 gives 5,272,727.
  EXPECT_EQ(segments_basic_pay(*segments), (10 * 5'000'000 + 12 * 5'500'000 + 11) / 22)
      << "weighted by working days, half up";
}

// The pay is read from the event's own member: one of the same name inside
// a copied record counts for nothing, and a value that is no safe whole number
// still fails the feed.
TEST_F(PayHistoryTest, AnEventsPayIsItsOwnMemberAndAnyOtherValueFails) {
  struct Case {
    const char* data;
    const char* outcome;  // the pay from the 16th, or the refusal's code
  };
  // A repeated member makes the quick reading give up, and the full parse keeps the last value,
  // 5600000. The last case is 2^53 + 1, a whole number just past the safe range, so it fails as an
  // amount and not as unreadable storage.
  const std::vector<Case> cases = {
      {R"({"record":{"basicPay":1,"name":"W"},"basicPay":5500000,"note":"rise"})", "5500000"},
      {R"({"basicPay":-0})", "0"},
      {R"({"basicPay":5500000,"basicPay":5600000})", "5600000"},
      {R"({"basicPay":1.5})", "STORAGE_ERROR"},
      {R"({"basicPay":"5500000"})", "STORAGE_ERROR"},
      {R"({"basicPay":9007199254740993})", "INVALID_AMOUNT"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string employee = "e-" + std::to_string(++n);
    store_employee(employee, test_support::pay_record("Case " + employee, 5'000'000));
    pay_event_text(employee + "-rise", "2026-03-16", c.data, "2026-01-01T00:00:01Z", employee);
    const auto fed = run("hrPayFeed", {Json(employee), Json("2026-03-01"), Json("2026-03-31")});
    // The event on the 16th splits March in two, so the last segment carries the event's pay; a
    // failed feed gives its error code instead, which lets one column hold both outcomes.
    const std::string outcome =
        fed ? (*fed)["paySegments"].back()["basicPay"].dump() : fed.error().code;
    EXPECT_EQ(outcome, c.outcome) << c.data;
  }
}

TEST_F(PayHistoryTest, ABackDatedRiseIsPaidOnceInTheNextRun) {
  // March and April must be posted before the rise is recorded, or they would already be paid at
  // the new rate and nothing would be owed.
  const std::string march = create("2026-03", "2026-03-27");
  post(march);
  const std::string april = create("2026-04", "2026-04-27");
  post(april);
  // Recorded in May, effective from 1 March: two posted months at the old pay.
  pay_event("ev-rise", "2026-03-01", 5'500'000, "2026-05-02T08:00:00Z");

  // Created after the event, so its line picks up the arrears: 500,000 for each of two months.
  const std::string may = create("2026-05", "2026-05-27");
  EXPECT_EQ(arrears_items(may), "Pay arrears Mar 2026 to Apr 2026 1000000");
  // This request names no run, so the May line counts as another run's and its 1,000,000 settles
  // the whole debt.
  const Json may_feed = feed_of("2026-05-01", "2026-05-31");
  EXPECT_EQ(may_feed["arrears"], Json::array()) << "outside the May run its item settles them";
  EXPECT_EQ(may_feed["paySegments"][0]["basicPay"], 5'500'000);

  const auto view = load_hr_employee(books(), "e-m", "2026-05-31");
  ASSERT_TRUE(view);
  const auto history = read_pay_history(books(), "e-m");
  ASSERT_TRUE(history);
  // The same question asked on behalf of the May run itself. Its own line is left out of the
  // settled sum, so the full amount is still owed and working the run out again keeps the item.
  const auto owed =
      history_pay_arrears(books(), hr_pay_sources(), *view, *history, "2026-05-01", may);
  ASSERT_TRUE(owed);
  // Must be fatal, since front() on an empty vector is undefined.
  ASSERT_EQ(owed->size(), 1U);
  EXPECT_EQ(owed->front(),
            (ArrearsFeed{.event_id = "pay:e-m",
                         .from_period = "2026-03",
                         .to_period = "2026-04",
                         .amount = 1'000'000,
                         .basis = "Pay arrears Mar 2026 to Apr 2026: effective pay less posted "
                                  "basic and settled arrears"}));
}

// A week's run pays each working day at the pay in force on it, as a month's
// does: 10,500.00 a week raised to 11,550.00 from Wednesday 4 March 2026 (the
// record holding the raised pay, as recording the change leaves it).
TEST_F(PayHistoryTest, AWeeksRunPaysAChangeInsideItByTheDay) {
  // The record already holds the raised pay, so only the hire-time event below can supply the old
  // one. Without it, days before 4 March would fall back to 11,550.00.
  EmployeeInput weekly = test_support::pay_record("Otieno", 1'155'000);
  weekly.frequency = PayFrequency::Weekly;
  store_employee("e-w", weekly);
  pay_event("ev-hired", "2025-01-01", 1'050'000, "2025-01-01T08:00:00Z", "e-w");
  pay_event("ev-raise", "2026-03-04", 1'155'000, "2026-03-01T08:00:00Z", "e-w");
  const Employee employee{.id = "e-w", .data = weekly, .warnings = {}};
  struct Case {
    const char* start;
    const char* end;
    core::Amount basic;
  };
  // The weeks before, around and after the change. In the middle one Monday and Tuesday are at the
  // old pay and Wednesday to Friday at the new: (2,100,000 + 3,465,000) / 5 = 1,113,000.
  const Case cases[] = {
      {"2026-02-23", "2026-03-01", 1'050'000},
      {"2026-03-02", "2026-03-08", (2 * 1'050'000 + 3 * 1'155'000) / 5},  // 11,130.00
      {"2026-03-09", "2026-03-15", 1'155'000},
  };
  for (const Case& c : cases) {
    // The run is only described here and never stored; hr_pay_feed gets its dates, kind and
    // frequency from this context.
    const PayrollRunContext run{.id = "r-week",
                                .period = std::string(c.start).substr(0, 7),
                                .period_start = c.start,
                                .period_end = c.end,
                                .kind = PayrollRunKind::Regular,
                                .frequency = PayFrequency::Weekly,
                                .settings = {}};
    const auto input = hr_pay_feed(books(), run, employee);
    ASSERT_TRUE(input) << input.error().message;
    EXPECT_EQ(input->basic_pay, c.basic) << c.start;
  }
}

// A day's run pays each of its days at the pay in force on it, exact to the
// cent: the week of Mon 2 to Sun 8 March 2026, six days paid, hired at
// 1,480.00 a day; its units at the first day's rate and one item for each
// change inside the week. Marked days are priced as they are marked.
TEST_F(PayHistoryTest, ADaysRunPaysEachDayAtThePayInForceOnIt) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, core::Amount>> changes;
    std::vector<const char*> marks;  // Monday to Saturday, when attendance is kept
    // The pay in force on the period's first day, which prices all the units, including those
    // after a change.
    core::Amount rate;
    std::uint32_t units_milli;
    std::vector<std::string> items;
    // The basic amount and the signed change items together, which must equal pricing each day at
    // its own rate.
    core::Amount paid;
  };
  // Each item is measured against the first day's rate and not the rate just before it. In the
  // case of two changes, three days at 70.00 more give 21000 and two days at 120.00 more give
  // 24000; added to 6 x 1,480.00 = 8,880.00 they make 9,330.00. A change on the unpaid Sunday has
  // no day to price and makes no item.
  const std::vector<Case> cases = {
      {"a change on the first day", {{"2026-03-02", 1'550'00}}, {}, 1'550'00, 6'000, {}, 9'300'00},
      {"a raise on Wednesday",
       {{"2026-03-04", 1'550'00}},
       {},
       1'480'00,
       6'000,
       {"hr_adjustment:pay:2026-03-04|Pay change from 4 Mar 2026 (4 days at 1,550.00)|+28000"},
       9'160'00},
      {"a raise on the last day paid",
       {{"2026-03-07", 1'550'00}},
       {},
       1'480'00,
       6'000,
       {"hr_adjustment:pay:2026-03-07|Pay change from 7 Mar 2026 (1 day at 1,550.00)|+7000"},
       8'950'00},
      {"a change on the Sunday that ends it",
       {{"2026-03-08", 1'550'00}},
       {},
       1'480'00,
       6'000,
       {},
       8'880'00},
      {"two changes",
       {{"2026-03-03", 1'550'00}, {"2026-03-06", 1'600'00}},
       {},
       1'480'00,
       6'000,
       {"hr_adjustment:pay:2026-03-03|Pay change from 3 Mar 2026 (3 days at 1,550.00)|+21000",
        "hr_adjustment:pay:2026-03-06|Pay change from 6 Mar 2026 (2 days at 1,600.00)|+24000"},
       1'480'00 + 3 * 1'550'00 + 2 * 1'600'00},
      {"a cut",
       {{"2026-03-05", 1'400'00}},
       {},
       1'480'00,
       6'000,
       {"hr_adjustment:pay:2026-03-05|Pay change from 5 Mar 2026 (3 days at 1,400.00)|-24000"},
       3 * 1'480'00 + 3 * 1'400'00},
      // 1 day at 1,480.01; 2.5 days at 1,550.01 = 3,875.025, rounded once.
      {"marked days, a half among them",
       {{"2026-03-02", 1'480'01}, {"2026-03-04", 1'550'01}},
       {"present", "absent", "half", "present", "present", "absent"},
       1'480'01,
       3'500,
       {"hr_adjustment:pay:2026-03-04|Pay change from 4 Mar 2026 (2.5 days at 1,550.01)|+17500"},
       1'480'01 + 3'875'03},
  };
  test_support::FakeHrSourcesCutByPay hr;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string id = "e-d" + std::to_string(++n);
    // The record takes the last change's pay, as it would stand once the changes are recorded,
    // while the event dated 2025-01-01 gives the hiring rate of 1,480.00.
    EmployeeInput daily = test_support::pay_record("Daily " + id, c.changes.back().second);
    daily.frequency = PayFrequency::Daily;
    store_employee(id, daily);
    pay_event(id + "-hired", "2025-01-01", 1'480'00, "2025-01-01T08:00:00Z", id);
    int recorded = 0;
    for (const auto& [date, pay] : c.changes) {
      const std::string at = std::to_string(++recorded);
      pay_event(id + "-" + at, date, pay, "2026-03-0" + at + "T08:00:00Z", id);
    }
    // The fake is shared by all cases, so marks left from an earlier one would change this one's
    // units. Cases without marks run on an empty attendance list.
    hr.attendance.clear();
    // Marks are laid on consecutive days from Monday, so six of them end on Saturday the 7th.
    std::string day = "2026-03-02";
    for (const char* mark : c.marks) {
      hr.attendance.push_back(HrAttendanceDay{.date = day, .status = mark});
      day = *core::add_days(day, 1);
    }
    const PayrollRunContext run{.id = "r-day",
                                .period = "2026-03",
                                .period_start = "2026-03-02",
                                .period_end = "2026-03-08",
                                .kind = PayrollRunKind::Regular,
                                .frequency = PayFrequency::Daily,
                                .settings = {}};
    const auto input = hr_pay_feed(books(), run, Employee{.id = id, .data = daily, .warnings = {}});
    ASSERT_TRUE(input) << input.error().message;
    EXPECT_EQ(input->basic_pay, c.rate);
    EXPECT_EQ(input->basic_units_milli, c.units_milli);
    std::vector<std::string> items;
    for (const PayrollItem& item : input->items) {
      // The feed may carry items of other kinds; only those with the pay-change prefix are
      // compared.
      if (!item.definition.id.starts_with(kPayChangeItemPrefix)) continue;
      // The rate holds the size of the change and the item's kind its direction, so the sign is
      // written from the kind.
      items.push_back(item.definition.id + "|" + item.definition.name + "|" +
                      (item.definition.kind == PayItemKind::Earning ? "+" : "-") +
                      std::to_string(item.rate));
    }
    EXPECT_EQ(items, c.items);
    const auto basic = line_basic_amount(*input);
    const auto changes = pay_change_total(input->items);
    // Both results must hold before they are dereferenced below.
    ASSERT_TRUE(basic && changes);
    // For the marked days, 3.5 x 1,480.01 = 5,180.035 rounds to 5,180.04, and the 175.00 item
    // brings it to 5,355.04. That equals 1,480.01 + 3,875.03, so splitting the pay into units and
    // items loses no cent.
    EXPECT_EQ(*basic + *changes, c.paid);
  }
}

}  // namespace
}  // namespace tavoro::db
