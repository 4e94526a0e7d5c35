/*
 * Runs peopleToday and peopleAlerts against one shared set of people and leave, built in SetUp
 * around 2024-06-10. The helpers turn each reply, or its refusal, into one line of text, so a case
 * checks content and order together. Tests change the actor or switch the leave module off to show
 * what drops out, and add their own documents, events and contracts where alerts need them.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "db/hr/contracts/testing/contract_fixture.hpp"
#include "db/hr/testing/hr_fixture.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kFieldsError =
    "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
    "greater than zero where required.";

// People of two branches, one who has left and one who starts later, each with
// approved leave on 2024-06-10.
class PeopleToday : public test_support::HrTest {
 public:
  void SetUp() override {
    HrTest::SetUp();
    // What matters here is the last value, health_class: 1 for sick leave hides its name from a
    // caller without hr.sensitive.
    exec(
        "INSERT INTO leave_types(id,name,unit,entitlement_milli,accrual,pay_tiers_json,"
        "requires_document,health_class) VALUES('annual','Annual leave','working_days',21000,"
        "'monthly','[]',0,0),('sick','Sick leave','working_days',14000,'upfront','[]',0,1);"
        "INSERT INTO dimensions(id,kind,code,name) VALUES('b-1','branch','B1','Westlands'),"
        "('b-2','branch','B2','Thika');");
    for (const std::string_view id : {"hr", "approvals", "leave"}) set_module(id, true);
    // On 2024-06-10 three are in service: Achieng, Baraka and Esther. Esther started on the 3rd
    // and is the month's joiner, Chebet left on the 5th and is its leaver, and Dedan starts on the
    // 20th and counts nowhere.
    hire("e-1", "Achieng", "2023-01-01", "b-1");
    hire("e-2", "Baraka", "2023-01-01", "b-2");
    hire("e-3", "Chebet", "2023-01-01", "b-1");
    record_event("e-3", EventKind::Exit, "2024-06-05");
    hire("e-4", "Dedan", "2024-06-20", "b-1");
    hire("e-5", "Esther", "2024-06-03", "b-1");
    // Achieng has two leaves covering the day and is listed for each.
    leave("l-1", "e-1", "annual", "2024-06-08", "2024-06-14", std::nullopt);
    leave("l-2", "e-1", "sick", "2024-06-10", "2024-06-11", std::nullopt);
    // The actual end overrides the planned one: Baraka's leave was over before the 10th although
    // planned to the 30th, while Esther's last day is the 10th itself and still counts.
    leave("l-3", "e-2", "annual", "2024-06-01", "2024-06-30", "2024-06-09");
    leave("l-4", "e-5", "sick", "2024-06-04", "2024-06-20", "2024-06-10");
    // Approved and covering the day, but Chebet has left and Dedan has not started, so neither may
    // be listed.
    leave("l-5", "e-3", "annual", "2024-06-09", "2024-06-12", std::nullopt);
    leave("l-6", "e-4", "annual", "2024-06-09", "2024-06-12", std::nullopt);
    // Still waiting for a decision, so it belongs in the alerts and not in the leave list.
    request("l-7", "e-2", "annual", "submitted", "2024-06-10", "2024-06-11", std::nullopt);
  }

  void hire(std::string id, std::string name, std::string start, std::string branch) {
    // The record and the Hire event take the same start; the branch comes from the event alone.
    put(id, test_support::person(name, start));
    record_event(id, EventKind::Hire, start, R"({"dims":{"branch":")" + branch + R"("}})");
  }

  void leave(std::string id, std::string employee, std::string type, std::string start,
             std::string end, std::optional<std::string> actual_end) {
    request(std::move(id), std::move(employee), std::move(type), "approved", std::move(start),
            std::move(end), std::move(actual_end));
  }

  // The reports read only the dates, the status and the type.
  void request(std::string id, std::string employee, std::string type, std::string status,
               std::string start, std::string end, std::optional<std::string> actual_end) {
    // A missing actual end is stored as null, and the leave then runs to its planned end.
    const auto done = sql_execute(
        db(),
        "INSERT INTO leave_requests(id,employee_id,type_id,start_date,end_date,actual_end_date,"
        "days_milli,split_json,status,requester_id,created_at,updated_at) "
        "VALUES(?,?,?,?,?,?,1000,'{}',?,'hr',?,?)",
        {SqlValue(id), SqlValue(employee), SqlValue(type), SqlValue(start), SqlValue(end),
         actual_end ? SqlValue(*actual_end) : SqlValue(), SqlValue(status),
         SqlValue(std::string(test_support::kFixedNow)),
         SqlValue(std::string(test_support::kFixedNow))});
    // A failed ASSERT returns from this helper alone; as the requests are made during SetUp,
    // GoogleTest then skips the test body.
    ASSERT_TRUE(done) << done.error().message;
  }

  // Null clears the actor, and the tests then see health leave by name and the health and identity
  // documents.
  void act_as(std::optional<std::vector<std::string>> grants) {
    if (grants) {
      ctx->session_actor = test_support::member_actor(*grants);
    } else {
      ctx->session_actor.reset();
    }
  }

  // "<headcount> <joiners> <leavers> | <name> <type> <until>, ..." or the refusal.
  std::string today(std::string_view options) {
    const auto reply = run(
        "peopleToday", {core::parse_json(R"({"asAt":"2024-06-10"})"), core::parse_json(options)});
    if (!reply) return reply.error().code + ": " + reply.error().message;
    std::string text = (*reply)["headcount"].dump() + " " + (*reply)["joinersThisMonth"].dump() +
                       " " + (*reply)["leaversThisMonth"].dump() + " |";
    for (const core::Json& person : (*reply)["onLeave"]) {
      text += " " + person["name"].get<std::string>() + " " +
              person["leaveType"].get<std::string>() + " " + person["until"].get<std::string>() +
              ",";
    }
    return text;
  }

  // "<date> <kind> <name> <label> <docId>; ..." or the refusal.
  std::string alerts(std::string_view query, std::string_view options = "null") {
    const auto reply = run("peopleAlerts", {core::parse_json(query), core::parse_json(options)});
    if (!reply) return reply.error().code + ": " + reply.error().message;
    std::string text;
    for (const core::Json& alert : *reply) {
      if (!text.empty()) text += "; ";
      text += alert["date"].get<std::string>() + " " + alert["kind"].get<std::string>() + " " +
              alert["name"].get<std::string>() + " " + alert["label"].get<std::string>() + " " +
              (alert["docId"].is_null() ? "-" : alert["docId"].get<std::string>());
    }
    return text;
  }
};

TEST_F(PeopleToday, ListsApprovedLeaveOfThoseInServiceOnTheDay) {
  struct Case {
    std::optional<std::vector<std::string>> grants;
    std::string options, expected;
  };
  // hr.view alone keeps the sick leave rows but names them Leave. Branch b-2 has Baraka in service
  // and no one on leave, as l-3 ended early and l-7 is undecided; b-1 has the other two, with both
  // the joiner and the leaver.
  const std::vector<Case> cases{
      {std::nullopt, "null",
       "3 1 1 | Achieng Annual leave 2024-06-14, Achieng Sick leave 2024-06-11, Esther Sick "
       "leave 2024-06-10,"},
      {std::vector<std::string>{"hr.view"}, "null",
       "3 1 1 | Achieng Annual leave 2024-06-14, Achieng Leave 2024-06-11, Esther Leave "
       "2024-06-10,"},
      {std::nullopt, R"({"filter":{"branchId":"b-2"}})", "1 0 0 |"},
      {std::nullopt, R"({"filter":{"branchId":"b-1"}})",
       "2 1 1 | Achieng Annual leave 2024-06-14, Achieng Sick leave 2024-06-11, Esther Sick "
       "leave 2024-06-10,"},
      {std::vector<std::string>{"payroll.view"}, "null",
       "HR_FORBIDDEN: You don't have access to this. Ask the owner for the right role."},
      {std::nullopt, R"({"limit":1})", std::string(kFieldsError)},
  };
  for (const Case& c : cases) {
    act_as(c.grants);
    EXPECT_EQ(today(c.options), c.expected) << c.options;
  }
  act_as(std::nullopt);
  set_module("leave", false);
  // With the leave module off the list is empty, while the counts stay as they were.
  EXPECT_EQ(today("null"), "3 1 1 |");
}

TEST_F(PeopleToday, ReadsOnlyItsOwnArguments) {
  // asAt is required, an extra field is refused, and the query must be an object, not the bare
  // date.
  for (const std::string_view query :
       {R"({})", R"({"asAt":"2024-06-10","limit":5})", R"("2024-06-10")"}) {
    const auto reply = run("peopleToday", {core::parse_json(query)});
    ASSERT_FALSE(reply) << query;
    EXPECT_EQ(reply.error().code + ": " + reply.error().message, kFieldsError) << query;
  }
}

TEST_F(PeopleToday, AlertsWhatFallsDueWithinTheHorizon) {
  // The rows name a-1, which this test does not create, so foreign keys are off for this insert
  // and back on straight after.
  exec(
      "PRAGMA foreign_keys=OFF;"
      "INSERT INTO employee_documents VALUES"
      "('d-1','e-1','medical','Fitness note','a-1','health','2024-06-15',0,0,'t'),"
      "('d-2','e-1','certificate','Food handler','a-1','general','2024-06-01',0,0,'t'),"
      "('d-3','e-2','work_permit','Permit','a-1','identity','2025-01-01',0,0,'t'),"
      "('d-4','e-1','other','Archived','a-1','general','2024-06-15',0,1,'t'),"
      "('d-5','e-3','other','Gone','a-1','general','2024-06-15',0,0,'t');"
      "PRAGMA foreign_keys=ON;");
  record_event("e-1", EventKind::Contract, "2024-01-01", R"({"contractEnd":"2024-06-20"})");
  record_event("e-1", EventKind::ProbationExtend, "2024-01-01", R"({"probationEnd":"2024-06-20"})");
  // The probation is confirmed in March, so its end on 2024-06-12 raises no alert.
  record_event("e-2", EventKind::ProbationExtend, "2024-01-01", R"({"probationEnd":"2024-06-12"})");
  record_event("e-2", EventKind::ProbationConfirm, "2024-03-01");
  // No branch, and a work permit on the record.
  EmployeeInput faith = test_support::person("Faith", "2023-01-01");
  faith.work_permit = WorkPermit{.number = "W-1", .permit_class = "G", .expires_on = "2024-06-12"};
  put("e-6", faith);
  const std::string tomorrow = R"({"asAt":"2024-06-10","horizonDays":1})";
  const std::string fortnight = R"({"asAt":"2024-06-10","horizonDays":10})";
  // One day reaches 2024-06-11, so what falls on the 12th is left out, while the document that
  // expired on the 1st is still listed.
  EXPECT_EQ(alerts(tomorrow),
            "2024-06-01 document_expiry Achieng Food handler d-2; "
            "2024-06-10 leave_request Baraka Leave request waiting l-7");
  // Ten days reaches the 20th, which counts. The two alerts of that day belong to one person, so
  // the label orders them. d-4 is archived and d-5 belongs to someone who left, so both stay out.
  EXPECT_EQ(alerts(fortnight),
            "2024-06-01 document_expiry Achieng Food handler d-2; "
            "2024-06-10 leave_request Baraka Leave request waiting l-7; "
            "2024-06-12 document_expiry Faith Work permit -; "
            "2024-06-15 document_expiry Achieng Fitness note d-1; "
            "2024-06-20 contract_end Achieng Contract ends -; "
            "2024-06-20 probation_end Achieng Probation ends -");
  // Faith has no branch, so a branch filter leaves the permit out.
  EXPECT_EQ(alerts(fortnight, R"({"filter":{"branchId":"b-2"}})"),
            "2024-06-10 leave_request Baraka Leave request waiting l-7");
  // With hr.view alone the health document d-1 and the identity document d-3 are missing, while
  // the permit on Faith's record stays.
  act_as(std::vector<std::string>{"hr.view"});
  EXPECT_EQ(alerts(R"({"asAt":"2024-06-10","horizonDays":366})"),
            "2024-06-01 document_expiry Achieng Food handler d-2; "
            "2024-06-10 leave_request Baraka Leave request waiting l-7; "
            "2024-06-12 document_expiry Faith Work permit -; "
            "2024-06-20 contract_end Achieng Contract ends -; "
            "2024-06-20 probation_end Achieng Probation ends -");
  act_as(std::nullopt);
  // Adds d-3, labelled Work permit and not by its title, Permit.
  EXPECT_EQ(alerts(R"({"asAt":"2024-06-10","horizonDays":366})"),
            alerts(fortnight) + "; 2025-01-01 document_expiry Baraka Work permit d-3");
  set_module("leave", false);
  // l-7 starts on the day itself and would fall within a horizon of 0, so its absence is due to
  // the module.
  EXPECT_EQ(alerts(R"({"asAt":"2024-06-10","horizonDays":0})"),
            "2024-06-01 document_expiry Achieng Food handler d-2");
}

// An issued contract's end reaches the alerts through the employee's state.
TEST_F(PeopleToday, AlertsTheEndOfAnIssuedFixedTermContract) {
  core::Json input = test_support::contract_input("e-2", "fixed_term", "2024-01-01");
  input["endDate"] = "2024-06-30";
  const core::Json saved = ok("saveContract", {input});
  ok("issueContract", {saved["id"]});
  EXPECT_EQ(alerts(R"({"asAt":"2024-06-10","horizonDays":30})", R"({"filter":{"branchId":"b-2"}})"),
            "2024-06-10 leave_request Baraka Leave request waiting l-7; "
            "2024-06-30 contract_end Baraka Contract ends -");
}

TEST_F(PeopleToday, RefusesAlertsOutsideTheirBounds) {
  struct Case {
    std::string query, expected;
  };
  // 367 is one past the limit and gets the horizon's own message, while a negative, fractional or
  // text horizon and an unknown field fail as malformed arguments.
  const std::vector<Case> cases{
      {R"({"asAt":"2024-06-10","horizonDays":367})",
       "INVALID_INPUT: Choose a horizon of up to 366 days"},
      {R"({"asAt":"2024-06-10","horizonDays":-1})", std::string(kFieldsError)},
      {R"({"asAt":"2024-06-10","horizonDays":1.5})", std::string(kFieldsError)},
      {R"({"asAt":"2024-06-10","horizonDays":"7"})", std::string(kFieldsError)},
      {R"({"asAt":"2024-06-10","horizonDays":7,"limit":5})", std::string(kFieldsError)},
      {R"({"asAt":"10/06/2024","horizonDays":7})",
       "INVALID_INPUT: Enter a valid date in YYYY-MM-DD format"},
  };
  for (const Case& c : cases) EXPECT_EQ(alerts(c.query), c.expected) << c.query;
  EXPECT_EQ(alerts(R"({"asAt":"2024-06-10","horizonDays":1})", R"({"limit":1})"), kFieldsError);
}

}  // namespace
}  // namespace tavoro::db
