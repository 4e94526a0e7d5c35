/*
 * Checks how an employee's state on a date follows from the stored record and the events, then how
 * the event history behaves in the database and how event JSON is read. StateOnADate works in
 * memory: a test adjusts record_, adds events through add or reverse, and asks on for the state of
 * a day, so boundary days can be probed without a database. StoredHistory builds on the HR fixture
 * instead, where put stores a person and record_event an event, and reads back through
 * employee_events_of and headcount_on. The last test needs neither fixture and calls the event
 * readers directly.
 */
#include "db/hr/events/employee_state.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/hr/testing/hr_fixture.hpp"

namespace tavoro::db {
namespace {

using test_support::person;

// Events made in memory: created in order, so their time order is their list
// order within a date.
class StateOnADate : public ::testing::Test {
 protected:
  // Id and time both follow from the number of events already held: the first is ev-1 at second
  // 00, the second ev-2 at second 01. The single digit keeps the time well formed for up to ten
  // events. The reference points into events_ and holds until the next add, so tests copy the id
  // out at once.
  EmployeeEvent& add(EventKind kind, std::string date, std::string_view data = "{}") {
    EmployeeEvent event;
    event.id = "ev-" + std::to_string(events_.size() + 1);
    event.input = {.employee_id = "e-1",
                   .kind = kind,
                   .effective_date = std::move(date),
                   .data = core::parse_json(data),
                   .note = ""};
    event.created_at = "2024-01-01T00:00:0" + std::to_string(events_.size()) + "Z";
    return events_.emplace_back(std::move(event));
  }

  // The reversal is dated 2024-01-01 whatever it reverses, so an exit of 31 March is undone by an
  // event dated before it: reverses_id makes the link, not the date.
  void reverse(const std::string& id) { add(EventKind::Reversal, "2024-01-01").reverses_id = id; }

  DerivedState on(std::string_view date, bool show_pay = true) {
    return derive_employee_state("e-1", record_, events_, date, show_pay);
  }

  EmployeeInput record_ = person("Wanjiru", "2024-01-01");
  std::vector<EmployeeEvent> events_;
};

// The record's end date is the last day in service, so 31 May is still active and 1 June is the
// first exited day. With no events, the one spell is built from the record's own start and end.
TEST_F(StateOnADate, WithoutEventsTheRecordGivesTheSpell) {
  record_.end_date = "2024-05-31";
  EXPECT_EQ(on("2024-05-31").view.status, EmployeeStatus::Active);
  const DerivedState after = on("2024-06-01");
  EXPECT_EQ(after.view.status, EmployeeStatus::Exited);
  EXPECT_FALSE(after.has_events);
  EXPECT_EQ(after.spells, (std::vector<ServiceSpell>{{"2024-01-01", "2024-05-31"}}));
}

TEST_F(StateOnADate, AnExitOnTheDayIsStillToComeAndTakesEffectTheNextDay) {
  add(EventKind::Hire, "2024-01-01");
  add(EventKind::Exit, "2024-04-30", R"({"reason":"resignation"})");
  const DerivedState last_day = on("2024-04-30");
  EXPECT_EQ(last_day.view.status, EmployeeStatus::Active);
  // The end of the spell is known on the last day itself, while the status is still active and the
  // exit still pending.
  EXPECT_EQ(last_day.spell_end, "2024-04-30");
  ASSERT_EQ(last_day.view.pending.size(), 1U);
  EXPECT_EQ(last_day.view.pending[0].description, "From 2024-04-30: Last day");
  const DerivedState next_day = on("2024-05-01");
  EXPECT_EQ(next_day.view.status, EmployeeStatus::Exited);
  EXPECT_TRUE(next_day.view.pending.empty());
  EXPECT_EQ(next_day.exit_reason, "resignation");
}

// The rehire opens a second spell and continuous service counts from it, not from 2024-01-01. The
// reason of the earlier exit belongs to the closed spell and must not show in the new one.
TEST_F(StateOnADate, ARehireStartsANewSpellAndAReversedExitReopensTheOld) {
  add(EventKind::Hire, "2024-01-01", R"({"jobTitle":"Cook"})");
  const std::string exit = add(EventKind::Exit, "2024-03-31", R"({"reason":"redundancy"})").id;
  add(EventKind::Rehire, "2024-06-01", R"({"jobTitle":"Chef"})");
  const DerivedState rehired = on("2024-07-01");
  EXPECT_EQ(rehired.spells.size(), 2U);
  EXPECT_EQ(rehired.view.spell_start, "2024-06-01");
  EXPECT_EQ(rehired.view.continuous_service_from, "2024-06-01");
  EXPECT_EQ(rehired.view.job.title, "Chef");
  EXPECT_FALSE(rehired.exit_reason);
  EXPECT_EQ(rehired.view.status, EmployeeStatus::Active);

  // The rehire is dropped before the reversal is appended, because pop_back takes whatever is
  // last. What stands is then the hire alone, so its spell is open again and has no end.
  events_.pop_back();
  reverse(exit);
  const DerivedState kept = on("2024-07-01");
  EXPECT_EQ(kept.view.status, EmployeeStatus::Active);
  EXPECT_FALSE(kept.spell_end);
}

// On 1 August no spell has begun, so spells is empty, yet the view still needs a start to show and
// takes it from the record.
TEST_F(StateOnADate, AFutureHireLeavesTheRecordStandingInAndIsPending) {
  record_.start_date = "2024-09-01";
  const std::string hire = add(EventKind::Hire, "2024-09-01").id;
  const DerivedState before = on("2024-08-01");
  EXPECT_TRUE(before.spells.empty());
  EXPECT_EQ(before.view.spell_start, "2024-09-01");
  ASSERT_EQ(before.view.pending.size(), 1U);
  EXPECT_EQ(before.view.pending[0].id, hire);
  EXPECT_EQ(before.view.pending[0].description, "From 2024-09-01: Start");
}

// Each case starts from the same cook with a pay of 50000, a manager and a confirmed probation,
// adds one event, and looks at 1 March.
TEST_F(StateOnADate, EventsApplyByKindUpToTheDate) {
  struct Case {
    const char* name;
    EventKind kind;
    const char* data;
    std::function<void(const DerivedState&)> check;
  };
  const std::vector<Case> cases = {
      {"a pay change tomorrow stays pending", EventKind::Pay, R"({"basicPay":90000})",
       [](const DerivedState& s) {
         EXPECT_EQ(s.pay.basic_pay, 50000);
         ASSERT_EQ(s.view.pending.size(), 1U);
         EXPECT_EQ(s.view.pending[0].description, "From 2024-03-02: Pay change");
       }},
      {"a manager event without a manager removes him", EventKind::Manager, "{}",
       [](const DerivedState& s) { EXPECT_FALSE(s.view.manager_id); }},
      {"a job event without a title keeps it", EventKind::Job, R"({"employmentType":"intern"})",
       [](const DerivedState& s) {
         EXPECT_EQ(s.view.job.title, "Cook");
         EXPECT_EQ(s.view.job.employment_type, ContractKind::Intern);
       }},
      {"a status other than suspended in letter case does not suspend", EventKind::StatusChange,
       R"({"status":"Suspended"})",
       [](const DerivedState& s) { EXPECT_EQ(s.view.status, EmployeeStatus::Active); }},
      {"a suspension suspends", EventKind::StatusChange, R"({"status":"suspended"})",
       [](const DerivedState& s) { EXPECT_EQ(s.view.status, EmployeeStatus::Suspended); }},
      {"an extension after a confirmation is probation again", EventKind::ProbationExtend,
       R"({"probationEnd":"2024-06-30"})",
       [](const DerivedState& s) { EXPECT_EQ(s.view.status, EmployeeStatus::Probation); }},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    // The cases share one fixture object, so the events of the case before must go; otherwise its
    // changes would carry over and the ids would not restart at ev-1.
    events_.clear();
    add(EventKind::Hire, "2024-01-01",
        R"({"jobTitle":"Cook","basicPay":50000,"managerId":"e-0","probationEnd":"2024-03-31"})");
    // Probation would run to 31 March, so without this confirmation the case that expects active
    // on 1 March would find probation instead.
    add(EventKind::ProbationConfirm, "2024-02-01");
    // The pay change is dated one day after the day asked and must wait; the other kinds are dated
    // on that day and must already count.
    const bool tomorrow = one.kind == EventKind::Pay;
    add(one.kind, tomorrow ? "2024-03-02" : "2024-03-01", one.data);
    one.check(on("2024-03-01"));
  }
}

// The probation end is the first day off probation: 30 March is still probation, 31 March is
// active. This differs from the last day of service, which is still served.
TEST_F(StateOnADate, ProbationEndsOnItsLastDayAndPayMayBeHidden) {
  add(EventKind::Hire, "2024-01-01", R"({"probationEnd":"2024-03-31"})");
  EXPECT_EQ(on("2024-03-30").view.status, EmployeeStatus::Probation);
  EXPECT_EQ(on("2024-03-31").view.status, EmployeeStatus::Active);
  const core::Json shown = employee_state_view_to_json(on("2024-03-01", false).view);
  EXPECT_EQ(shown["pay"].dump(), R"({"kind":"hidden"})");
  EXPECT_EQ(shown["status"], "probation");
}

// The copy is taken on 1 March, the day after the exit (2024 is a leap year), so the record turns
// inactive and gets the exit's date as its end. The event word fixed_term has to land on payroll's
// own Contract type.
TEST_F(StateOnADate, TheCopyBringsTheRecordToTheState) {
  add(EventKind::Hire, "2024-01-01",
      R"({"jobTitle":"Cook","employmentType":"fixed_term","basicPay":50000,"contractEnd":"2024-12-31"})");
  add(EventKind::Exit, "2024-02-29");
  EmployeeInput copy = record_;
  copy_state_into_record(on("2024-03-01"), copy);
  EXPECT_EQ(copy.job_title, "Cook");
  EXPECT_EQ(copy.employment_type, EmploymentType::Contract);
  EXPECT_EQ(copy.basic_pay, 50000);
  EXPECT_EQ(copy.contract_end, "2024-12-31");
  EXPECT_EQ(copy.end_date, "2024-02-29");
  EXPECT_FALSE(copy.active);
}

class StoredHistory : public test_support::HrTest {};

// Both statements go straight to SQL, past the event functions, so the refusal has to come from
// the database layer itself. Reading the event back afterwards shows that it kept its id, actor
// and empty note.
TEST_F(StoredHistory, CannotBeChangedOrDeleted) {
  put("e-1", person("Wanjiru"));
  const std::string id = record_event("e-1", EventKind::Hire, "2024-01-01");
  for (const char* sql : {"UPDATE employee_events SET note='x'", "DELETE FROM employee_events"}) {
    const auto refused = sql_execute(db(), sql, {});
    ASSERT_FALSE(refused) << sql;
    EXPECT_EQ(refused.error().code, "RECORD_KEPT");
  }
  const auto events = employee_events_of(*ctx, "e-1");
  ASSERT_TRUE(events);
  ASSERT_EQ(events->size(), 1U);
  EXPECT_EQ((*events)[0].id, id);
  EXPECT_EQ((*events)[0].actor_id, "device-owner");
  EXPECT_EQ((*events)[0].input.note, "");
}

TEST_F(StoredHistory, EventsOfOneDateComeInRecordingOrder) {
  put("e-1", person("Wanjiru"));
  record_event("e-1", EventKind::Hire, "2024-01-01");
  host->now = "2024-03-01T09:31:00.000Z";
  const std::string later = record_event("e-1", EventKind::StatusChange, "2024-02-01");
  // The clock goes back thirty seconds, so the event inserted last carries the earlier time.
  // Within 1 February it must be listed first: the recorded time decides, not the order of
  // insertion. Index 0 is the hire of January.
  host->now = "2024-03-01T09:30:30.000Z";
  const std::string earlier = record_event("e-1", EventKind::StatusChange, "2024-02-01");
  const auto events = employee_events_of(*ctx, "e-1");
  ASSERT_TRUE(events);
  EXPECT_EQ((*events)[1].id, earlier);
  EXPECT_EQ((*events)[2].id, later);
}

// On 1 March Otieno has left and Kamau has not started, which leaves two. On 15 February Otieno is
// on his last day and still counts, giving three. On 1 June Kamau's first day counts, giving three
// again without Otieno.
TEST_F(StoredHistory, HeadcountCountsThePeopleInServiceOfTheFilter) {
  EmployeeInput branched = person("Wanjiru");
  branched.dims.branch = "b-1";
  EmployeeInput left = person("Otieno");
  left.end_date = "2024-02-15";
  exec("INSERT INTO dimensions(id,kind,code,name) VALUES('b-1','branch','NRB','Nairobi')");
  put("e-1", branched);
  put("e-2", person("Achieng"));
  put("e-3", left);
  put("e-4", person("Kamau", "2024-06-01"));
  record_event("e-4", EventKind::Hire, "2024-06-01");
  EXPECT_EQ(headcount_on(*ctx, "2024-03-01"), 2U);
  EXPECT_EQ(headcount_on(*ctx, "2024-02-15"), 3U);
  core::Dims nairobi;
  nairobi.branch = "b-1";
  EXPECT_EQ(headcount_on(*ctx, "2024-03-01", nairobi), 1U);
  EXPECT_EQ(headcount_on(*ctx, "2024-06-01"), 3U);
}

// The null contractEnd is dropped on writing, and status moves from first to last because the
// output follows the field order of the record, not that of the input.
TEST(EventRecords, ReadRefusingUnknownFieldsAndWriteBackInOrder) {
  const auto data = read_event_data(core::parse_json(
      R"({"status":"active","jobTitle":"Cook","dims":{"branch":"b-1"},"contractEnd":null})"));
  ASSERT_TRUE(data);
  EXPECT_EQ(event_data_to_json(*data).dump(),
            R"({"jobTitle":"Cook","dims":{"branch":"b-1"},"status":"active"})");
  EXPECT_FALSE(read_event_data(core::parse_json(R"({"salary":1})")));
  // An array is read by position: the first entry is the job title, the second the employment
  // type. A shorter array leaves the remaining fields unset, while one of sixteen entries is
  // refused even if all are null.
  const auto listed = read_event_data(core::parse_json(R"(["Cook","intern"])"));
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->employment_type, ContractKind::Intern);
  core::Json too_many = core::Json::array();
  for (int i = 0; i < 16; ++i) too_many.push_back(nullptr);
  EXPECT_FALSE(read_event_data(too_many));
  // The date has the right shape but 30 February does not exist, so the calendar is checked as
  // well as the format.
  EXPECT_FALSE(read_event_data(core::parse_json(R"({"probationEnd":"2024-02-30"})")));
  // The kind decides what the data must hold: an empty object is refused for a pay event, while a
  // transfer with empty dims is accepted below.
  EXPECT_FALSE(read_employee_event_input(core::parse_json(
      R"({"employeeId":"e-1","kind":"pay","effectiveDate":"2024-01-01","data":{}})")));
  const auto input = read_employee_event_input(
      core::parse_json(R"(["e-1","transfer","2024-01-01",{"dims":{}},""])"));
  ASSERT_TRUE(input);
  EXPECT_EQ(input->kind, EventKind::Transfer);
}

}  // namespace
}  // namespace tavoro::db
