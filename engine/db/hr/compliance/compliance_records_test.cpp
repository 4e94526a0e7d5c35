/*
 * Drives the compliance calls by name through the HR test fixture, with JSON arguments, and checks
 * the replies and the rows left in the tables. The first tests save, refuse and list records. The
 * later ones use saved records and policies as evidence and look at what hrCompliance prompts and
 * what hireEmployee warns of. A test about one duty first saves records that settle the others, so
 * that only the prompts it is about remain.
 */
#include "db/hr/compliance/compliance_records.hpp"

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

// Expected both for a field the record does not know and for a required one left out. The
// comparison is on the whole text, so a change of wording in the engine must be made here too.
constexpr std::string_view kFields =
    "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
    "greater than zero where required.";

// Entries in `more` replace the defaults or add to them, so a case changes only the field it is
// about. No id is set, so each save makes a new record unless the caller adds one.
Json wiba(Json more = Json::object()) {
  Json record = {{"kind", "wiba"}, {"provider", "Jubilee"}, {"archived", false}};
  for (const auto& [key, value] : more.items()) record[key] = value;
  return record;
}

class ComplianceTest : public test_support::HrTest {
 public:
  // Hires `count` people who started on 2024-01-01, named p1, p2, ...
  void hire_people(int count) {
    // The names double as employee ids: the acknowledgement test writes p1 to p19 straight into
    // hr_policy_acks and relies on them matching.
    for (int n = 1; n <= count; ++n) put("p" + std::to_string(n), person("p" + std::to_string(n)));
  }

  // Keeps the codes in reply order, so comparing with an array checks which prompts came, how many
  // and in what order.
  Json prompt_codes(std::string_view day) {
    Json codes = Json::array();
    const Json reply = ok("hrCompliance", {Json(day)});
    for (const Json& prompt : reply["prompts"]) {
      codes.push_back(prompt["code"]);
    }
    return codes;
  }
};

TEST_F(ComplianceTest, SavingWithoutAnIdCreatesAndSavingAgainUpdatesKeepingTheFirstSave) {
  const Json created = ok("saveComplianceRecord", {wiba({{"expiresOn", "2026-12-31"}})});
  const std::string id = created["id"];
  // The id is made by the save, so it is spliced into the expected text. Comparing the whole
  // object also pins that fields not given come back as null rather than being left out.
  EXPECT_EQ(created, Json::parse(R"({"id":")" + id +
                                 R"(","kind":"wiba","provider":"Jubilee","number":null,)"
                                 R"("startsOn":null,"expiresOn":"2026-12-31","attachmentId":null,)"
                                 R"("archived":false})"));
  // The clock moves on before the second save. The updated row must still show kFixedNow as
  // created_at, while the record first saved after this point shows the new time.
  host->now = "2024-03-02T09:30:00.000Z";
  // The list form carries the same eight values in order.
  ok("saveComplianceRecord",
     {Json::array({id, "wiba", "Jubilee", "P-1", "2026-01-01", "2026-12-31", nullptr, true})});
  // An id the caller chose and the table does not hold yet creates a record under that id.
  ok("saveComplianceRecord", {Json{{"id", "chosen"}, {"kind", "other"}, {"archived", false}}});
  // Columns in name order: archived, created_at, id, number.
  EXPECT_EQ(
      rows_text("SELECT id,number,archived,created_at FROM hr_compliance_records ORDER BY id"),
      "0 2024-03-02T09:30:00.000Z chosen null; 1 " + std::string(test_support::kFixedNow) + " " +
          id + " P-1");
  // Each save of the same id leaves its own audit row: the first with archived false, read by
  // json_extract as 0, the second with true, read as 1.
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.archived') AS a FROM audit_log WHERE "
                      "action='hr.compliance.saved' AND json_extract(detail,'$.id')=?",
                      {id}),
            "0; 1");
  // The order is by kind first: "other" comes before "wiba" although it was saved later. The
  // archived record is still listed.
  const Json listed = ok("hrComplianceRecords", {});
  ASSERT_EQ(listed.size(), 2U);
  EXPECT_EQ(listed[0]["kind"], "other");
  EXPECT_EQ(listed[1]["archived"], true);
}

TEST_F(ComplianceTest, EachRefusalNamesItsFaultAndWritesNothing) {
  const std::string long_text(256, 'x');
  // 128 letters of two bytes each: 256 bytes, so one more byte is too many.
  std::string accented;
  for (int n = 0; n < 128; ++n) accented += "\xc3\xa9";
  struct Case {
    Json record;
    std::string refusal;
  };
  // Each case starts from an acceptable record and breaks one rule, so the message can only come
  // from that rule. The bare kind is refused because archived is required; provider is not, as the
  // save with a chosen id above shows.
  const std::vector<Case> cases = {
      {wiba({{"kind", "fire"}}), "INVALID_INPUT: Choose a compliance record type"},
      {wiba({{"startsOn", "2026-01-02"}, {"expiresOn", "2026-01-01"}}),
       "INVALID_INPUT: Expiry must be on or after the start date"},
      {wiba({{"provider", long_text + "x"}}),
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
      {wiba({{"number", accented + "x"}}),
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
      {wiba({{"attachmentId", "missing"}}), "INVALID_INPUT: Attachment not found"},
      {wiba({{"note", "x"}}), std::string(kFields)},
      {Json{{"kind", "wiba"}}, std::string(kFields)},
      // The table checks only the shape; these are no calendar days.
      {wiba({{"expiresOn", "2026-02-30"}}),
       "INVALID_INPUT: Enter a valid date in YYYY-MM-DD format"},
      {wiba({{"startsOn", "2026-13-01"}}),
       "INVALID_INPUT: Enter a valid date in YYYY-MM-DD format"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record.dump());
    EXPECT_EQ(refusal("saveComplianceRecord", {c.record}), c.refusal);
  }
  // Counts cannot be negative, so a sum of 0 means that both are 0: no record was kept and no
  // audit row was left behind by a refused save.
  EXPECT_EQ(count("SELECT (SELECT count(*) FROM hr_compliance_records)+"
                  "(SELECT count(*) FROM audit_log WHERE action='hr.compliance.saved')"),
            0);
}

// The accepting side of the refusals above: 256 bytes pass where 257 fail, and an expiry on the
// start day passes where one a day earlier fails.
TEST_F(ComplianceTest, TheEdgesOfEachLimitAreAccepted) {
  // The attachment must be there before the save, which refuses an id it cannot find. It is
  // inserted directly with a single byte as content.
  exec(
      "INSERT INTO attachments(id,mime,bytes,created_at,scope) VALUES('a-1','application/pdf',"
      "x'25',  '2026-01-01T00:00:00Z','hr')");
  ok("saveComplianceRecord", {wiba({{"startsOn", "2026-01-01"},
                                    {"expiresOn", "2026-01-01"},
                                    {"provider", std::string(256, 'x')},
                                    {"attachmentId", "a-1"}})});
  EXPECT_EQ(count("SELECT count(*) FROM hr_compliance_records WHERE attachment_id='a-1'"), 1);
}

TEST_F(ComplianceTest, AStoredDayThatIsNoDateFailsTheListWhole) {
  ok("saveComplianceRecord", {wiba()});
  // Written past the save, which would refuse this day. The list must then fail as a whole instead
  // of dropping the row or showing the bad date.
  exec("UPDATE hr_compliance_records SET expires_on='2026-02-30'");
  EXPECT_EQ(refusal("hrComplianceRecords", {}),
            "INVALID_INPUT: Enter a valid date in YYYY-MM-DD format");
}

TEST_F(ComplianceTest, TheDutiesFromTwentyPeopleStartAtTwenty) {
  // These two records settle the insurance and registration duties, so neither can add a prompt at
  // 19 or at 20 people.
  ok("saveComplianceRecord", {wiba()});
  ok("saveComplianceRecord", {Json{{"kind", "doshs_registration"}, {"archived", false}}});
  hire_people(19);
  const Json at19 = ok("hrCompliance", {Json("2026-01-15")});
  EXPECT_EQ(at19["headcount"], 19);
  EXPECT_EQ(at19["prompts"], Json::array());
  EXPECT_EQ(at19["outstandingAcknowledgements"], 0);

  put("p20", person("p20"));
  const Json at20 = ok("hrCompliance", {Json("2026-01-15")});
  EXPECT_EQ(at20["headcount"], 20);
  // The quota duty is tied to no record or policy, so reaching the headcount is enough to prompt
  // it. The harassment text carries no count, because a count is added only when a policy is in
  // force.
  EXPECT_EQ(at20["prompts"], Json::parse(R"([
    {"code":"harassment","employeeId":null,"dueOn":"2026-01-15",
     "text":"Issue the harassment policy and record acknowledgements","law":"EA s.6"},
    {"code":"disability_quota","employeeId":null,"dueOn":"2026-01-15",
     "text":"Check the 5% disability employment requirement. Check this default",
     "law":"PWD Act 2025; commencement uncertain"}])"));
  // No harassment policy issued: everyone in service still has to acknowledge one.
  EXPECT_EQ(at20["outstandingAcknowledgements"], 20);
}

TEST_F(ComplianceTest,
       TheHarassmentPromptCountsThoseWhoHaveNotAcknowledgedTheIssuedVersionByTheDay) {
  // The policy tables as HR policies keep them, where they have not landed yet.
  exec(
      "CREATE TABLE IF NOT EXISTS hr_policies(id TEXT PRIMARY KEY,kind TEXT NOT NULL,title TEXT "
      "NOT NULL,version INTEGER NOT NULL,supersedes_id TEXT,body_md TEXT,attachment_id TEXT,"
      "issued_on TEXT,archived INTEGER NOT NULL DEFAULT 0,created_at TEXT NOT NULL)");
  exec(
      "CREATE TABLE IF NOT EXISTS hr_policy_acks(policy_id TEXT NOT NULL,version INTEGER NOT "
      "NULL,employee_id TEXT NOT NULL,acknowledged_at TEXT NOT NULL,user_id TEXT,method TEXT NOT "
      "NULL,evidence_attachment_id TEXT,recorded_by TEXT,PRIMARY KEY(policy_id,version,"
      "employee_id))");
  ok("saveComplianceRecord", {wiba()});
  ok("saveComplianceRecord", {Json{{"kind", "doshs_registration"}, {"archived", false}}});
  hire_people(20);
  // Version 2 is issued after the day asked about, so version 1 is the one in force on 2026-01-15
  // even though 2 is higher.
  exec(
      "INSERT INTO hr_policies(id,kind,title,version,body_md,issued_on,created_at) VALUES"
      "('h1','harassment','Harassment',1,'x','2026-01-01','2026-01-01T08:00:00Z'),"
      "('h2','harassment','Harassment',2,'x','2026-03-01','2026-03-01T08:00:00Z')");
  // Of the 20 people, p1 to p18 acknowledge in time, p19 a day late and p20 not at all, which
  // leaves 20 - 18 = 2 outstanding.
  for (int n = 1; n <= 19; ++n) {
    // The last acknowledgement comes after the day and does not count for it.
    const std::string on = n == 19 ? "2026-01-16" : "2026-01-10";
    exec(
        "INSERT INTO hr_policy_acks(policy_id,version,employee_id,acknowledged_at,method) "
        "VALUES('h1',1,'p" +
        std::to_string(n) + "','" + on + "T09:00:00Z','self')");
  }
  const Json reply = ok("hrCompliance", {Json("2026-01-15")});
  EXPECT_EQ(reply["prompts"][0]["text"],
            "Issue the harassment policy and record acknowledgements: 2 acknowledgements "
            "outstanding");
  EXPECT_EQ(reply["outstandingAcknowledgements"], 2);
}

TEST_F(ComplianceTest, CoverCountsOnlyWhileItHasBegunAndNotExpired) {
  hire_people(1);
  // Settles the registration duty, so that wiba is the only code the cases have to reckon with.
  ok("saveComplianceRecord", {Json{{"kind", "doshs_registration"}, {"archived", false}}});
  struct Case {
    const char* name;
    Json record;
    bool covered;
  };
  const std::vector<Case> cases = {
      {"no expiry", wiba(), true},
      {"expiring on the day", wiba({{"expiresOn", "2026-01-15"}}), true},
      {"expired the day before", wiba({{"expiresOn", "2026-01-14"}}), false},
      {"starting the day after", wiba({{"startsOn", "2026-01-16"}}), false},
      {"archived", wiba({{"archived", true}}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json record = c.record;
    // The fixed id makes each case replace the record of the one before. With separate records,
    // the open-ended cover of the first case would satisfy all the later ones.
    record["id"] = "w";
    ok("saveComplianceRecord", {record});
    EXPECT_EQ(prompt_codes("2026-01-15"), c.covered ? Json::array() : Json::array({"wiba"}));
  }
}

TEST_F(ComplianceTest, AHireWarnsOfMissingWorkInjuryCoverUntilARecordCoversItsStart) {
  const auto hire_codes = [&](std::string_view name) {
    EmployeeInput record = person(std::string(name), "2026-03-01");
    const Json hire = {{"employee", employee_input_to_json(record)},
                       {"contract",
                        {{"kind", "permanent"},
                         {"startDate", "2026-03-01"},
                         {"particulars", test_support::filled_particulars()}}}};
    Json codes = Json::array();
    const Json reply = ok("hireEmployee", {hire});
    for (const Json& warning : reply["warnings"]) {
      // A hire may bring other warnings as well; only the one under test is kept.
      if (warning["code"] == "wiba_missing") codes.push_back(warning["code"]);
    }
    return codes;
  };
  // The cover ends the day before the start on 2026-03-01, so the hire is warned. Saving the same
  // id again with an expiry on the start day is enough to clear it, since the last day still
  // counts.
  ok("saveComplianceRecord", {wiba({{"id", "w"}, {"expiresOn", "2026-02-28"}})});
  EXPECT_EQ(hire_codes("Achieng"), Json::array({"wiba_missing"}));
  ok("saveComplianceRecord", {wiba({{"id", "w"}, {"expiresOn", "2026-03-01"}})});
  EXPECT_EQ(hire_codes("Baraka"), Json::array());
}

}  // namespace
}  // namespace tavoro::db
