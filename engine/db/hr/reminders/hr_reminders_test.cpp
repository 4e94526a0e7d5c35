/*
 * Checks the hrReminders method through its reply: people are hired or stored with the fixture,
 * some rows are then changed directly in SQL, and the reminders are compared as lines of text,
 * order included. The day is fixed, so the results don't move with the clock. Several dates sit in
 * pairs around the 90-day horizon, one falling due on its last day and the other a day later,
 * which pins down the lead times. The acting member and the company's country pack are switched
 * inside a test to show what depends on them.
 */
#include "db/hr/reminders/hr_reminders.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/hr/contracts/testing/contract_fixture.hpp"
#include "db/hr/testing/hr_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::person;

constexpr std::string_view kDay = "2026-01-01";

// A Kenyan book on 2026-01-01 (horizon 2026-04-01): two people on probation,
// ending 120 and 121 days ahead, and one on a fixed-term contract ending 60
// days ahead.
class RemindersTest : public test_support::HrTest {
 public:
  // Sets the start to 2025-12-01 in both the record and the contract, over whatever terms held,
  // and returns the new person's id. The contract isn't signed here, so a hire in a Kenyan book
  // also brings a contract_unsigned reminder.
  std::string hire(std::string_view name, Json terms, std::optional<std::string> probation_end) {
    EmployeeInput record = person(std::string(name), "2025-12-01");
    record.probation_end = std::move(probation_end);
    terms["startDate"] = "2025-12-01";
    terms["particulars"] = test_support::filled_particulars();
    const Json reply = ok(
        "hireEmployee", {Json{{"employee", employee_input_to_json(record)}, {"contract", terms}}});
    return reply["directory"]["id"];
  }

  // Achieng's id.
  std::string hire_fixture() {
    // Probation is reminded 30 days ahead. An end on 2026-05-01 falls due on 2026-04-01, the last
    // day of the horizon; 2026-05-02 falls due on 2026-04-02, a day too late, so Baraka is in none
    // of the expected lists.
    const std::string achieng = hire("Achieng", {{"kind", "permanent"}}, "2026-05-01");
    hire("Baraka", {{"kind", "permanent"}}, "2026-05-02");
    hire("Chebet", {{"kind", "fixed_term"}, {"endDate", "2026-03-02"}}, std::nullopt);
    return achieng;
  }

  // "dueOn code: text" of each reminder, leaving out the codes given.
  std::vector<std::string> lines(Json query = Json::object(),
                                 const std::vector<std::string>& left_out = {"contract_unsigned"}) {
    // Without a day the books' today would apply and the expected dates would drift.
    if (!query.contains("asAt")) query["asAt"] = kDay;
    std::vector<std::string> found;
    for (const Json& reminder : ok("hrReminders", {query})) {
      const std::string code = reminder["code"];
      if (std::ranges::find(left_out, code) != left_out.end()) continue;
      found.push_back(std::string(reminder["dueOn"]) + " " + code + ": " +
                      std::string(reminder["text"]));
    }
    return found;
  }
};

TEST_F(RemindersTest, AKenyanBookIsRemindedOfProbationContractsAndWorkInjuryCover) {
  hire_fixture();
  // Chebet's contract is reminded 60 days ahead, which is the day itself. The two employer
  // reminders have no date of their own to count from and fall due on the day asked about.
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "2026-01-01 contract_ending: Chebet's contract ends on 2026-03-02: renew "
                         "or plan the exit.",
                         "2026-01-01 doshs_missing: Register the workplace with DOSHS.",
                         "2026-01-01 wiba_missing: Record the WIBA work-injury cover. It is "
                         "required from the first employee.",
                         "2026-04-01 probation_ending: Achieng's probation ends on 2026-05-01: "
                         "confirm, extend or end it.",
                     }));
  // Read again in full, because lines() drops both the law and the contract_unsigned reminder.
  const Json all = ok("hrReminders", {Json{{"asAt", kDay}}});
  const auto law_of = [&](std::string_view code) {
    for (const Json& reminder : all) {
      if (reminder["code"] == code) return reminder["law"];
    }
    // A text that no law equals, so a reminder that is missing can't pass for one whose law is
    // null.
    return Json("absent");
  };
  EXPECT_EQ(law_of("wiba_missing"), "WIBA s.7");
  EXPECT_EQ(law_of("probation_ending"), "Employment Act s.42");
  EXPECT_EQ(law_of("contract_unsigned"), "Employment Act s.10");
  EXPECT_EQ(law_of("contract_ending"), nullptr);
}

TEST_F(RemindersTest, WorkInjuryCoverOnFileEndsTheReminderUntilItIsArchivedOrExpiring) {
  // Asked before the first hire, since the employer's reminders depend on somebody being in
  // service.
  EXPECT_EQ(lines(), std::vector<std::string>{}) << "nobody in service, no employer reminders";
  hire("Achieng", {{"kind", "permanent"}}, std::nullopt);
  const std::vector<std::string> employer = {"contract_unsigned", "doshs_missing"};
  const std::string missing =
      "2026-01-01 wiba_missing: Record the WIBA work-injury cover. It is required from the first "
      "employee.";
  struct Step {
    const char* name;
    Json record;
    std::vector<std::string> expected;
  };
  // Cover is reminded 60 days ahead: 2026-05-31 gives 2026-04-01, inside the horizon, and
  // 2026-06-01 gives 2026-04-02, outside it. Cover that has already expired counts as no cover, so
  // it brings back wiba_missing and not wiba_expiring.
  const std::vector<Step> steps = {
      {"open-ended cover", Json{{"expiresOn", nullptr}}, {}},
      {"expiring past the horizon", Json{{"expiresOn", "2026-06-01"}}, {}},
      {"expiring within 60 days of the horizon",
       Json{{"expiresOn", "2026-05-31"}},
       {"2026-04-01 wiba_expiring: The WIBA cover record expires on 2026-05-31."}},
      {"expired", Json{{"expiresOn", "2025-12-31"}}, {missing}},
      {"archived", Json{{"archived", true}}, {missing}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // Built afresh for each step under the same id, so a step states the whole record: the
    // archived one carries no expiresOn over from the expired one before it.
    Json record = {{"id", "w"}, {"kind", "wiba"}, {"archived", false}};
    for (const auto& [key, value] : step.record.items()) record[key] = value;
    ok("saveComplianceRecord", {record});
    EXPECT_EQ(lines(Json::object(), employer), step.expected);
  }
}

TEST_F(RemindersTest, OnePersonsRemindersLeaveOutOthersAndTheEmployers) {
  const std::string achieng = hire_fixture();
  // Chebet's contract and the DOSHS and WIBA reminders, present for the whole book, must be gone
  // here.
  EXPECT_EQ(lines(Json{{"employeeId", achieng}}),
            (std::vector<std::string>{"2026-04-01 probation_ending: Achieng's probation ends on "
                                      "2026-05-01: confirm, extend or end it."}));
}

TEST_F(RemindersTest, TheContractVersionsGiveTheProbationTheSignatureAndTheAcknowledgement) {
  // The record has no probation end, so the date expected below comes from the contract: three
  // months from 2025-12-01 is 2026-03-01, reminded 30 days before, on 2026-01-30.
  hire("Achieng", {{"kind", "permanent"}}, std::nullopt);
  // The hire's first contract, a draft, issued with three months' probation.
  exec(
      "UPDATE employee_contracts SET probation_months=3,status='issued',"
      "issued_at='2025-12-05T08:00:00Z'");
  // This list replaces the default one, so contract_unsigned is shown here.
  const std::vector<std::string> issued = lines(Json::object(), {"doshs_missing", "wiba_missing"});
  EXPECT_EQ(issued, (std::vector<std::string>{
                        "2025-12-05 contract_ack_pending: Achieng hasn't acknowledged their "
                        "contract.",
                        "2026-01-30 probation_ending: Achieng's probation ends on 2026-03-01: "
                        "confirm, extend or end it.",
                        "2026-02-01 contract_unsigned: Achieng has no signed contract. Written "
                        "particulars are due within 2 months of starting.",
                    }));
  // Stops the test before issued[1] is read from a list that is too short.
  ASSERT_EQ(issued.size(), 3U);
  // Signing and acknowledging clear one reminder each; the probation of a signed contract still
  // counts.
  exec("UPDATE employee_contracts SET status='signed',employee_ack_at='2025-12-06T08:00:00Z'");
  EXPECT_EQ(lines(Json::object(), {"doshs_missing", "wiba_missing"}),
            std::vector<std::string>{issued[1]});
}

TEST_F(RemindersTest, DocumentsPermitsAndRetirementAreRemindedAheadAndHealthTitlesStayHidden) {
  EmployeeInput record = person("Achieng", "2020-01-01");
  record.work_permit =
      WorkPermit{.number = "WP-1", .permit_class = "G", .expires_on = "2026-06-30"};
  record.date_of_birth = "1966-09-15";  // 60 on 2026-09-15, reminded from 2026-03-15
  put("e1", record);
  exec(
      "INSERT INTO attachments(id,mime,bytes,created_at,scope) VALUES('a','image/png',x'00',"
      "'2025-01-01T00:00:00Z','hr')");
  // One expiring inside the lead time, one after it, one already expired, one archived.
  const auto document = [&](std::string_view id, std::string_view title, std::string_view cls,
                            std::string_view expires, int archived) {
    // The id's digit becomes the day of created_at, d3 giving 2025-01-03, so an id has to be one
    // letter and a digit from 1 to 9.
    exec(
        "INSERT INTO employee_documents(id,employee_id,kind,title,attachment_id,field_class,"
        "expires_on,employee_visible,archived,created_at) VALUES('" +
        std::string(id) + "','e1','other','" + std::string(title) + "','a','" + std::string(cls) +
        "','" + std::string(expires) + "',0," + std::to_string(archived) + ",'2025-01-0" +
        std::string(id.substr(1)) + "T00:00:00Z')");
  };
  document("d1", "Medical fitness", "health", "2026-06-30", 0);
  document("d2", "Driving licence", "general", "2026-07-01", 0);
  document("d3", "First aid", "general", "2025-12-01", 0);
  document("d4", "Old licence", "general", "2026-01-15", 1);
  const std::vector<std::string> employee_codes = {"contract_unsigned", "doshs_missing",
                                                   "wiba_missing"};
  // Documents and the permit are reminded 90 days ahead: 2026-06-30 gives 2026-04-01, while
  // 2026-07-01 gives 2026-04-02 and drops out. First aid has already expired and is still listed,
  // with a due day in the past.
  const std::vector<std::string> expected = {
      "2025-09-02 document_expiring: First aid for Achieng expires on 2025-12-01.",
      "2026-03-15 retirement_due: Achieng reaches retirement age 60 on 2026-09-15.",
      "2026-04-01 document_expiring: Medical fitness for Achieng expires on 2026-06-30.",
      "2026-04-01 work_permit_expiring: Achieng's work permit expires on 2026-06-30.",
  };
  EXPECT_EQ(lines(Json::object(), employee_codes), expected);
  // Switched after the data is stored, so just the reading is done with hr.view alone. The health
  // document keeps its line and its dates and loses its title; the general one keeps its title.
  ctx->session_actor = test_support::member_actor({"hr.view"});
  std::vector<std::string> hidden = expected;
  hidden[2] = "2026-04-01 document_expiring: A document for Achieng expires on 2026-06-30.";
  EXPECT_EQ(lines(Json::object(), employee_codes), hidden);
}

TEST_F(RemindersTest, OutsideKenyaThereAreNoContractOrEmployerRemindersAndNoLaw) {
  hire("Achieng", {{"kind", "permanent"}}, "2026-02-01");
  // Changed after the hire, so the person and the contract are set up as in the other tests and
  // the pack accounts for the difference.
  exec("UPDATE meta SET value=json_set(value,'$.packId','za') WHERE key='company'");
  const Json all = ok("hrReminders", {Json{{"asAt", kDay}}});
  // Counted without leaving out any code, so this also shows that contract_unsigned, doshs_missing
  // and wiba_missing are absent.
  ASSERT_EQ(all.size(), 1U);
  EXPECT_EQ(all[0]["code"], "probation_ending");
  EXPECT_EQ(all[0]["law"], nullptr);
}

}  // namespace
}  // namespace tavoro::db
