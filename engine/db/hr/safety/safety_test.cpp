// Workplace safety on a Kenyan book whose clock reads 09:30 UTC on 2024-03-01
// (12:30 in Nairobi): the officer's notice due on an incident, closing held up
// by open actions, the committee the headcount asks for, checklist due dates,
// the figures of the safety screen, and an employee's own reports.
#include "db/hr/safety/safety.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/hr/testing/hr_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::member_actor;
using test_support::person;

// Each test starts from a book with three modules on and two employees, each linked to a user. The
// helpers build input that is accepted as it stands, so a test changes only the fields its rule is
// about.
class Safety : public test_support::HrTest {
 public:
  void SetUp() override {
    HrTest::SetUp();
    // The switches are set again for each test, so a test may turn one off, as the self-service
    // test does with safety, without affecting the others.
    for (const std::string_view module : {"hr", "safety", "self_service"}) set_module(module, true);
    put("e-1", person("Wanjiru"));
    put("e-2", person("Otieno"));
    // These links decide whom as_employee acts as: "m-1" is Wanjiru (e-1) and "m-2" is Otieno
    // (e-2).
    exec("UPDATE employees SET user_id='m-1' WHERE id='e-1'");
    exec("UPDATE employees SET user_id='m-2' WHERE id='e-2'");
  }

  // The defaults describe an incident that owes the officer a notice: an injury needing first aid
  // on 2024-02-28. Tests that count notices or warnings rely on this, so changing a default here
  // changes what they expect.
  static Json incident(Json changes = Json::object()) {
    Json out = {{"occurredOn", "2024-02-28"},
                {"location", "Store room"},
                {"kind", "injury"},
                {"severity", "first_aid"},
                {"description", "Slipped on a wet floor"}};
    // A change replaces the whole value under its key, and a key the defaults lack, such as "id"
    // or "daysLost", is added. Passing an "id" turns the new report into an edit of a saved one.
    for (const auto& [key, value] : changes.items()) out[key] = value;
    return out;
  }

  std::string save_incident(Json changes = Json::object()) {
    return ok("saveSafetyIncident", {incident(std::move(changes))}).value("id", "");
  }

  // The start date is the fixture's today, so a checklist saved without changes is due at once.
  // Its two item texts are the ones passed_inspection answers.
  std::string save_checklist(Json changes = Json::object()) {
    Json input = {{"name", "Fire exits"},
                  {"items", {"Exits clear", "Extinguisher charged"}},
                  {"every", "week"},
                  {"startsOn", "2024-03-01"}};
    for (const auto& [key, value] : changes.items()) input[key] = value;
    return ok("saveInspectionTemplate", {input}).value("id", "");
  }

  // One check passes and one fails, and the failing one carries the note it needs, so recording
  // this counts one issue. The failing check must stay second, because a test blanks the note at
  // index 1.
  static Json passed_inspection(std::string_view checklist, std::string_view day) {
    return {{"templateId", checklist},
            {"doneOn", day},
            {"inspector", "Njeri"},
            {"results",
             {{{"item", "Extinguisher charged"}, {"ok", true}},
              {{"item", "Exits clear"}, {"ok", false}, {"note", "Boxes by the back door"}}}}};
  }
};

// Every object of a reply has its members in ascending byte order of their keys.
bool keys_ascend(const Json& value) {
  if (value.is_array()) {
    for (const Json& item : value) {
      if (!keys_ascend(item)) return false;
    }
  }
  // An array has had its items checked by now, and a plain value has no keys, so both end here as
  // in order.
  if (!value.is_object()) return true;
  std::string previous;
  for (const auto& [key, member] : value.items()) {
    // The comparison is strict and by byte, so capitals sort before small letters. An empty
    // `previous` means no key has been seen yet, which lets the first member through.
    if (!previous.empty() && key <= previous) return false;
    if (!keys_ascend(member)) return false;
    previous = key;
  }
  return true;
}

// Whether a notice is owed depends on kind and severity together: a serious dangerous occurrence
// owes one, while a near miss or property damage of the same severity does not.
TEST_F(Safety, TheOfficerIsToBeToldWithinAWeekOrADayAfterADeath) {
  struct Case {
    Json changes;
    std::string due;  // empty: no notice owed
  };
  // The week is counted in calendar days: 2023-12-28 plus 7 is 2024-01-04, over the year end, and
  // 2024-02-28 plus 7 is 2024-03-06, because 2024 has a 29 February. A death on 2023-12-28 leaves
  // one day, until 2023-12-29. A notice already sent leaves nothing due.
  const Case cases[] = {
      {{{"occurredOn", "2023-12-28"}, {"severity", "lost_time"}}, "2024-01-04"},
      {{{"occurredOn", "2023-12-28"}, {"severity", "fatal"}}, "2023-12-29"},
      {{{"kind", "dangerous_occurrence"}, {"severity", "serious"}}, "2024-03-06"},
      {{{"kind", "illness"}}, "2024-03-06"},
      {{{"severity", "none"}}, ""},
      {{{"kind", "near_miss"}, {"severity", "serious"}}, ""},
      {{{"kind", "property_damage"}, {"severity", "serious"}}, ""},
      {{{"authorityNotifiedOn", "2024-02-28"}}, ""},
  };
  for (const Case& c : cases) {
    const Json saved = ok("saveSafetyIncident", {incident(c.changes)});
    // The whole warnings array is compared, so an extra warning or a changed word in the text
    // fails the case as surely as a wrong date.
    const Json expected =
        c.due.empty() ? Json::array()
                      : Json::array({Json{{"code", "safety_notice_due"},
                                          {"law", "OSHA 2007 s.21"},
                                          {"overridable", true},
                                          {"text",
                                           "Send the written notice to the area occupational "
                                           "safety and health officer by " +
                                               c.due + "."}}});
    EXPECT_EQ(saved["warnings"], expected) << c.changes.dump();
  }
}

// The steps must run in this order, since each refusal depends on what has not been done yet:
// first no findings, then findings with an action still open, then neither obstacle.
TEST_F(Safety, AnIncidentClosesOnceInvestigatedAndItsActionsAreFinished) {
  const std::string id = save_incident();
  const Json close = {{"id", id}, {"note", "All done"}};
  EXPECT_EQ(refusal("closeSafetyIncident", {close}),
            "INVALID_INPUT: Write down what the investigation found first");
  ok("investigateSafetyIncident", {Json{{"id", id},
                                        {"rootCause", "Leaking pipe"},
                                        {"findings", "The floor was wet"},
                                        {"investigator", "Njeri"}}});
  // The source kind and id tie the action to the incident. That tie makes it hold up the closing
  // and appear in the incident's own reply.
  const Json action = ok("saveSafetyAction", {Json{{"sourceKind", "incident"},
                                                   {"sourceId", id},
                                                   {"title", "Fix the pipe"},
                                                   {"dueOn", "2024-03-05"}}});
  EXPECT_EQ(refusal("closeSafetyIncident", {close}),
            "INVALID_INPUT: Finish or cancel the open actions first");
  // Reading the incident after the refused close shows that the refusal changed nothing: it is
  // still "investigating", with its one action open.
  const Json open = ok("getSafetyIncident", {Json(id)});
  EXPECT_EQ(open["openActions"], 1);
  EXPECT_EQ(open["actions"][0]["id"], action["id"]);
  EXPECT_EQ(open["status"], "investigating");

  // The note is sent with spaces around it and is expected back as "Fixed", so text is trimmed
  // before it is stored.
  ok("finishSafetyAction", {Json{{"id", action["id"]}, {"note", "  Fixed  "}}});
  const Json closed = ok("closeSafetyIncident", {close});
  EXPECT_EQ(closed["status"], "closed");
  // The closing day is not sent by the caller; it is the book's own today.
  EXPECT_EQ(closed["closedOn"], "2024-03-01");
  EXPECT_EQ(closed["actions"][0]["status"], "done");
  EXPECT_EQ(closed["actions"][0]["input"]["note"], "Fixed");
  EXPECT_TRUE(keys_ascend(closed)) << closed.dump();

  // Closing again changes nothing; a closed incident is final.
  const std::int64_t audits = count("SELECT count(*) FROM audit_log");
  // The second close must return the same reply as the first, and the audit count taken just
  // before it must not move. A repeated request is therefore harmless and leaves no second trace.
  EXPECT_EQ(ok("closeSafetyIncident", {close}), closed);
  EXPECT_EQ(count("SELECT count(*) FROM audit_log"), audits);
  // The "id" makes this save an edit of the closed incident. Without it the same input would be a
  // new report and would be accepted.
  EXPECT_EQ(refusal("saveSafetyIncident", {incident({{"id", id}})}),
            "INVALID_INPUT: This incident is closed");
}

TEST_F(Safety, AReportIsRefusedForTheFirstRuleItBreaksAndLeavesNothing) {
  struct Case {
    Json changes;
    std::string refusal;
  };
  // The 300 spaces break two rules, too long and blank, and the length rule answers, so length is
  // checked before the text is trimmed. Two spaces reach the blank rule instead. The time needs
  // two digits for the hour, at most 23, and at most 59 for the minutes. 2024-03-02 is the day
  // after the book's today.
  const Case cases[] = {
      {{{"kind", "fall"}}, "INVALID_INPUT: Choose what happened"},
      {{{"location", std::string(300, ' ')}},
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
      {{{"location", "  "}}, "INVALID_INPUT: Say where it happened"},
      {{{"occurredTime", "7:30"}}, "INVALID_INPUT: Enter the time as HH:MM"},
      {{{"occurredTime", "24:00"}}, "INVALID_INPUT: Enter the time as HH:MM"},
      {{{"occurredTime", "07:60"}}, "INVALID_INPUT: Enter the time as HH:MM"},
      {{{"daysLost", 367}}, "INVALID_INPUT: Days lost is at most 366"},
      {{{"daysLost", -1}},
       "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
       "greater than zero where required."},
      {{{"occurredOn", "2024-03-02"}}, "INVALID_INPUT: Report incidents that have happened"},
      {{{"insurerNotifiedOn", "2024-02-27"}},
       "INVALID_INPUT: A notice comes on or after the incident date"},
      {{{"employeeId", "e-404"}}, "NOT_FOUND: Employee not found"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal("saveSafetyIncident", {incident(c.changes)}), c.refusal) << c.changes.dump();
  }
  // Without the health grant nobody may put health details on a new report.
  as_hr();
  // The input is otherwise valid, so the refusal can only come from the injury text and the
  // actor's missing grant.
  EXPECT_EQ(refusal("saveSafetyIncident", {incident({{"injury", "Sprained wrist"}})}),
            "HR_FORBIDDEN: Injury and treatment details are health data. Ask someone with "
            "access to health details to add them.");
  // Incidents and safety audit lines are added into one figure, so zero proves that none of the
  // refusals above left either of them behind.
  EXPECT_EQ(count("SELECT (SELECT count(*) FROM safety_incidents)+"
                  "(SELECT count(*) FROM audit_log WHERE action LIKE 'hr.safety.%')"),
            0);
  // These are the last accepted values next to the refused ones: 23:59 against 24:00, and 366 days
  // against 367. The actor still lacks the health grant, which does not matter for a report
  // without health details.
  ok("saveSafetyIncident", {incident({{"occurredTime", "23:59"}, {"daysLost", 366}})});
}

TEST_F(Safety, AReaderWithoutTheHealthGrantSeesNoInjuryUnlessTheyRecordedIt) {
  // The report is saved before the switch to as_hr, so the reader below is not the one who
  // recorded it.
  const std::string id = save_incident({{"injury", "Sprained wrist"}, {"treatment", "Ice"}});
  as_hr();
  const Json hidden = ok("getSafetyIncident", {Json(id)});
  // The flag tells a reader that details exist but are withheld. Without it the empty injury text
  // would look like an incident with no injury recorded.
  EXPECT_TRUE(hidden["healthHidden"]);
  EXPECT_EQ(hidden["input"]["injury"], "");
  // A correction by such a reader keeps the stored health details.
  ok("saveSafetyIncident", {incident({{"id", id}, {"injury", ""}, {"location", "Yard"}})});
  // The edit sent an empty injury and a new location. Only the location may change, or a reader
  // who cannot see the details would wipe them by saving.
  EXPECT_EQ(rows_text("SELECT injury,location FROM safety_incidents"), "Sprained wrist Yard");

  // A blank injury does not count as health data, so this save passes without the grant. The same
  // actor then reads the report back as its recorder and has nothing hidden.
  const std::string own = save_incident({{"injury", " "}});
  EXPECT_FALSE(ok("getSafetyIncident", {Json(own)})["healthHidden"]);
}

TEST_F(Safety, TheCommitteeIsNeededFromTheHeadcountThePackNames) {
  // Eighteen people, p3 to p20, join the two from SetUp, which makes exactly 20, one below the
  // headcount at which a committee is required.
  for (int n = 3; n <= 20; ++n) put("p" + std::to_string(n), person("p" + std::to_string(n)));
  const Json at20 = ok("safetyCommittee", {});
  EXPECT_EQ(at20["headcount"], 20);
  EXPECT_EQ(at20["requiredFrom"], 21);
  EXPECT_EQ(at20["warnings"], Json::array());
  // With no committee needed and no members, no meeting is due, and the date is null rather than
  // today.
  EXPECT_EQ(at20["nextMeetingDue"], nullptr);

  // The twenty-first person reaches the limit itself, so the rule starts at 21 and not above it.
  put("p21", person("p21"));
  const Json at21 = ok("safetyCommittee", {});
  EXPECT_EQ(at21["headcount"], 21);
  // The size is asserted, not just expected, because the next line reads the first element.
  ASSERT_EQ(at21["warnings"].size(), 1U);
  EXPECT_EQ(at21["warnings"][0]["code"], "safety_committee_missing");
  EXPECT_TRUE(ok("safetyOverview", {})["committeeNeeded"]);

  // One current member of any role answers it, and the first meeting is due today.
  const Json member = ok("saveSafetyMember", {Json{{"employeeId", "e-2"},
                                                   {"role", "member"},
                                                   {"represents", "workers"},
                                                   {"fromOn", "2024-01-01"}}});
  EXPECT_TRUE(member["current"]);
  EXPECT_EQ(member["name"], "Otieno");
  const Json seated = ok("safetyCommittee", {});
  EXPECT_EQ(seated["warnings"], Json::array());
  EXPECT_EQ(seated["nextMeetingDue"], "2024-03-01");

  // Three months after a meeting of the last day of November is the last of February.
  ok("saveSafetyMeeting", {Json{{"heldOn", "2023-11-30"}, {"attendeeIds", {member["id"]}}}});
  const Json late = ok("safetyCommittee", {});
  // Three months after 2023-11-30 would be 30 February, so the date falls back to the month's last
  // day, 2024-02-29. That is one day before the book's today, which is why the meeting warning
  // follows.
  EXPECT_EQ(late["nextMeetingDue"], "2024-02-29");
  ASSERT_EQ(late["warnings"].size(), 1U);
  EXPECT_EQ(late["warnings"][0]["code"], "safety_meeting_due");
  EXPECT_TRUE(keys_ascend(late)) << late.dump();
}

// This calls the date function directly and needs no book, so it uses a plain TEST without the
// fixture.
TEST(SafetyChecklist, IsNextDueFromItsStartThenFromItsLatestInspection) {
  struct Case {
    std::string every;
    std::optional<std::string> last;
    std::string due;
  };
  // With no inspection the due date is the start date itself, not one interval later. After one,
  // the start no longer counts and the interval runs from the last inspection, cut to the end of a
  // shorter month: 2024-01-31 gives 2024-02-29, and 2024-02-29 plus a year gives 2025-02-28.
  const Case cases[] = {
      {"week", std::nullopt, "2024-01-01"},    {"week", "2024-02-26", "2024-03-04"},
      {"month", "2024-01-31", "2024-02-29"},   {"month", "2023-01-31", "2023-02-28"},
      {"quarter", "2024-11-30", "2025-02-28"}, {"year", "2024-02-29", "2025-02-28"},
  };
  for (const Case& c : cases) {
    const auto due = inspection_next_due(c.every, "2024-01-01", c.last);
    // A missing result must stop the test here, since the next line dereferences it.
    ASSERT_TRUE(due) << c.every;
    EXPECT_EQ(*due, c.due) << c.every << " " << c.last.value_or("-");
  }
}

TEST_F(Safety, AChecklistIsDueOnItsDayUntilAnInspectionIsRecorded) {
  // The three checklists cover the three answers: one starting today is due, one starting tomorrow
  // is not yet, and an archived one is not due although its start has passed.
  const std::string today = save_checklist();
  const std::string tomorrow = save_checklist({{"name", "Kitchen"}, {"startsOn", "2024-03-02"}});
  const std::string archived =
      save_checklist({{"name", "Old store"}, {"startsOn", "2024-01-01"}, {"archived", true}});
  const Json before = ok("safetyInspections", {});
  ASSERT_EQ(before["templates"].size(), 3U);
  EXPECT_EQ(before["templates"][0]["id"], today);  // active ones by name, then archived
  EXPECT_TRUE(before["templates"][0]["due"]);
  EXPECT_EQ(before["templates"][1]["id"], tomorrow);
  EXPECT_FALSE(before["templates"][1]["due"]);
  EXPECT_EQ(before["templates"][2]["id"], archived);
  EXPECT_FALSE(before["templates"][2]["due"]);
  // The overview must agree with the list: only the checklist that starts today counts.
  EXPECT_EQ(ok("safetyOverview", {})["inspectionsDue"], 1);

  Json unnoted = passed_inspection(today, "2024-03-01");
  // A note of one space counts as no note, so the failed check is refused as unexplained.
  unnoted["results"][1]["note"] = " ";
  EXPECT_EQ(refusal("recordInspection", {unnoted}),
            "INVALID_INPUT: Add a note for each check that failed");
  EXPECT_EQ(refusal("recordInspection", {passed_inspection(archived, "2024-03-01")}),
            "INVALID_INPUT: This checklist is archived");

  const Json inspection = ok("recordInspection", {passed_inspection(today, "2024-03-01")});
  EXPECT_EQ(inspection["issues"], 1);
  EXPECT_EQ(inspection["templateName"], "Fire exits");
  const Json after = ok("safetyInspections", {});
  EXPECT_EQ(after["templates"][0]["lastDoneOn"], "2024-03-01");
  // The weekly checklist moves on from the day the inspection was done: 2024-03-01 plus 7 days is
  // 2024-03-08, so it is no longer due today.
  EXPECT_EQ(after["templates"][0]["nextDueOn"], "2024-03-08");
  EXPECT_FALSE(after["templates"][0]["due"]);
  EXPECT_EQ(after["recent"][0]["id"], inspection["id"]);
  EXPECT_TRUE(keys_ascend(after)) << after.dump();
  // What was recorded is kept as it was.
  EXPECT_FALSE(sql_execute(db(), "UPDATE safety_inspections SET inspector='Otieno'"));
}

TEST_F(Safety, TheOverviewCountsWhatTheScreenShows) {
  const Json empty = ok("safetyOverview", {});
  // The whole reply is compared, so a figure added to the overview has to be added here too. Two
  // employees are too few to need a committee.
  EXPECT_EQ(empty, Json::parse(R"({"committeeNeeded":false,"inspectionsDue":0,
    "nextMeetingDue":null,"noticesDue":0,"openActions":0,"openIncidents":0,"overdueActions":0})"));

  // A closed notifiable incident still owes its notice; an open near miss owes none.
  const std::string closed = save_incident();
  // Findings alone are enough to allow the closing; the root cause and the investigator may stay
  // empty, and so may the closing note below.
  ok("investigateSafetyIncident",
     {Json{{"id", closed}, {"rootCause", ""}, {"findings", "Wet floor"}, {"investigator", ""}}});
  ok("closeSafetyIncident", {Json{{"id", closed}, {"note", ""}}});
  save_incident({{"kind", "near_miss"}});
  // One action is due today and one yesterday. Both are open, but only yesterday's is overdue,
  // since an action may still be finished on its due day.
  for (const std::string_view due : {"2024-03-01", "2024-02-29"}) {
    ok("saveSafetyAction",
       {Json{{"sourceKind", "other"}, {"title", "Mark the step"}, {"dueOn", due}}});
  }
  const Json figures = ok("safetyOverview", {});
  // Only the near miss is still open, while the one notice due belongs to the closed incident, so
  // the two figures count different reports.
  EXPECT_EQ(figures["openIncidents"], 1);
  EXPECT_EQ(figures["noticesDue"], 1);
  EXPECT_EQ(figures["openActions"], 2);
  EXPECT_EQ(figures["overdueActions"], 1);
}

TEST_F(Safety, AnEmployeeSeesOnlyTheReportsTheyMadeThemselves) {
  // Wanjiru is the person involved here but not the reporter, so this record must stay out of her
  // own list.
  save_incident({{"employeeId", "e-1"}});  // HR's record about Wanjiru
  // Otieno's report is there to be left out: Wanjiru's list below must hold her two reports and
  // not this one.
  as_employee("m-2");
  ok("reportMyIncident", {Json{{"occurredOn", "2024-02-20"},
                               {"location", "Gate"},
                               {"kind", "near_miss"},
                               {"description", "A lorry reversed without a banksman"}}});
  as_employee("m-1");
  const Json own = ok("reportMyIncident", {Json{{"occurredOn", "2024-02-27"},
                                                {"location", "Kitchen"},
                                                {"kind", "injury"},
                                                {"description", "Burnt a hand"},
                                                {"injured", true},
                                                {"injury", "Burn"}}});
  ok("reportMyIncident", {Json{{"occurredOn", "2024-02-26"},
                               {"location", "Yard"},
                               {"kind", "near_miss"},
                               {"description", "Loose cable"},
                               {"injury", "None really"}}});
  const Json mine = ok("myIncidents", {});
  ASSERT_EQ(mine.size(), 2U);
  EXPECT_EQ(mine[0], own);
  // The exact comparison also shows what the employee's view leaves out: severity, injury text and
  // the employee involved are stored but not returned.
  EXPECT_EQ(own, Json::parse(R"({"description":"Burnt a hand","id":")" + own.value("id", "") +
                             R"(","kind":"injury","location":"Kitchen",
    "occurredOn":"2024-02-27","reportedOn":"2024-03-01","status":"reported"})"));
  // An injury makes the report first aid with the employee involved; without
  // the injured flag its injury text is dropped.
  EXPECT_EQ(rows_text("SELECT location AS a,severity AS b,coalesce(employee_id,'-') AS c,"
                      "injury AS d FROM safety_incidents WHERE reporter_employee_id='e-1' "
                      "ORDER BY location"),
            "Kitchen first_aid e-1 Burn; Yard none - ");
  EXPECT_EQ(refusal("reportMyIncident", {Json{{"occurredOn", "2024-03-02"},
                                              {"location", "Yard"},
                                              {"kind", "other"},
                                              {"description", "Tomorrow"}}}),
            "INVALID_INPUT: Report incidents that have happened");
  set_module("safety", false);
  // Searching backwards from position 0 can only match at the start, so this checks the refusal's
  // code and leaves its wording free.
  EXPECT_EQ(refusal("reportMyIncident", {Json{{"occurredOn", "2024-02-29"},
                                              {"location", "Yard"},
                                              {"kind", "other"},
                                              {"description", "While switched off"}}})
                .rfind("MODULE_OFF: ", 0),
            0U);
  // The future-dated report and the one made while safety was off were both refused, so Wanjiru
  // still has just the two she made before.
  EXPECT_EQ(count("SELECT count(*) FROM safety_incidents WHERE reporter_employee_id='e-1'"), 2);
}

TEST_F(Safety, AReportAnswersWithItselfHoweverManyLaterReportsTheEmployeeHas) {
  // All 200 earlier reports occurred on 2024-02-20, later than the one reported next. They are
  // written straight to the table to fill the employee's list.
  exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<200) "
      "INSERT INTO safety_incidents(id,occurred_on,location,kind,severity,description,"
      "reported_by_id,reported_by_name,reporter_employee_id,reported_on,status,created_at) "
      "SELECT 'old-'||i,'2024-02-20','Yard','other','none','Earlier','m-1','Wanjiru','e-1',"
      "'2024-02-20','reported','2024-02-20T08:00:00Z' FROM n");
  as_employee("m-1");
  // Its incident date, 2024-01-05, is older than those of the 200 rows, so a reply looked up in a
  // list that puts later incidents first and stops at 200 would miss it.
  const Json report = ok("reportMyIncident", {Json{{"occurredOn", "2024-01-05"},
                                                   {"location", "Stairs"},
                                                   {"kind", "near_miss"},
                                                   {"description", "A loose tread"}}});
  ASSERT_TRUE(report.is_object());
  EXPECT_EQ(report["location"], "Stairs");
  EXPECT_EQ(report["occurredOn"], "2024-01-05");
  // The employee now has 201 reports and the list returns 200, so the list is capped and cannot be
  // relied on to hold the report just made.
  EXPECT_EQ(ok("myIncidents", {}).size(), 200U);
}

TEST_F(Safety, TodayIsTheBooksOwnDayInNairobiAtHalfPastMidnight) {
  const Json member = ok("saveSafetyMember", {Json{{"employeeId", "e-1"},
                                                   {"role", "chair"},
                                                   {"represents", "management"},
                                                   {"fromOn", "2024-01-01"}}});
  const std::string checklist = save_checklist({{"startsOn", "2024-01-01"}});
  // The clock moves only after the member and the checklist are saved. Nairobi is three hours
  // ahead, so 21:30 UTC on 29 February is already the next day there, and a rule using the UTC
  // date would refuse 1 March.
  host->now = "2024-02-29T21:30:00.000Z";  // 00:30 on 1 March in Nairobi
  struct Case {
    std::string method;
    // A plain function pointer takes only lambdas without captures, so the member and the
    // checklist are passed in as arguments, and each case uses the one it needs.
    Json (*argument)(std::string_view day, const Json& member, const std::string& checklist);
    std::string refusal;
  };
  const Case cases[] = {
      {"saveSafetyIncident",
       [](std::string_view day, const Json&, const std::string&) {
         return incident({{"occurredOn", day}});
       },
       "INVALID_INPUT: Report incidents that have happened"},
      {"saveSafetyMeeting",
       [](std::string_view day, const Json& seat, const std::string&) {
         return Json{{"heldOn", day}, {"attendeeIds", {seat["id"]}}};
       },
       "INVALID_INPUT: Record a meeting once it has been held"},
      {"recordInspection",
       [](std::string_view day, const Json&, const std::string& list) {
         return passed_inspection(list, day);
       },
       "INVALID_INPUT: Record an inspection once it is done"},
  };
  for (const Case& c : cases) {
    // The two days stand on either side of the limit: 1 March is the book's today and is accepted,
    // 2 March is still to come and is refused.
    ok(c.method, {c.argument("2024-03-01", member, checklist)});
    EXPECT_EQ(refusal(c.method, {c.argument("2024-03-02", member, checklist)}), c.refusal)
        << c.method;
  }
  as_employee("m-2");
  // The employee's own report must follow the same Nairobi day as the office methods above.
  ok("reportMyIncident", {Json{{"occurredOn", "2024-03-01"},
                               {"location", "Gate"},
                               {"kind", "other"},
                               {"description", "Just after midnight"}}});
}

}  // namespace
}  // namespace tavoro::db
