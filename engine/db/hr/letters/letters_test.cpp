// Employment letters: the wording fixed at issue, the employee's request and
// withdrawal of their own letters only, HR's decisions on waiting requests
// only, and the printed file's name.
#include "db/hr/letters/employment_letters.hpp"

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

// The refusal helper gives errors as "CODE: message", so these constants pin both the code and the
// wording.
constexpr std::string_view kTooLong =
    "INVALID_INPUT: This text is too long. Shorten it and try again.";
constexpr std::string_view kUnknownLetter = "NOT_FOUND: Letter request not found";
// Expected for a request that was issued and also for one its employee withdrew: to HR, both are
// past deciding.
constexpr std::string_view kDecided = "INVALID_INPUT: This request was already decided";

// Gives the tests two linked employees who differ on purpose: e-1 (m-1) has a contact, a workplace
// and a hire event with a job title, while e-2 (m-2) is left with what person() fills in. Tests
// about notices and wording depend on that difference.
class Letters : public test_support::HrTest {
 public:
  void SetUp() override {
    HrTest::SetUp();
    set_module("hr", true);
    EmployeeInput wanjiru = person("Wanjiru Kamau", "2022-05-01");
    wanjiru.usual_place_of_work = "Moi Avenue shop";
    wanjiru.personal_email = "wanjiru@home.example";
    put("e-1", wanjiru);
    record_event("e-1", EventKind::Hire, "2022-05-01", R"({"jobTitle":"Cashier"})");
    put("e-2", person("Otieno"));
    // The links are set straight in the table, so these tests do not pass through the invitation
    // and claim of a login.
    exec("UPDATE employees SET user_id='m-1' WHERE id='e-1'");
    exec("UPDATE employees SET user_id='m-2' WHERE id='e-2'");
  }

  // Files a request as the member and returns the new letter's id. The session stays with that
  // member afterwards, so a test that goes on as HR has to call as_hr again.
  std::string ask(std::string_view member, std::string_view addressee = "",
                  std::string_view purpose = "A bank loan") {
    as_employee(member);
    return ok("requestEmploymentLetter", {Json{{"addressee", addressee}, {"purpose", purpose}}})
        .value("id", "");
  }

  Json action(std::string_view id, Json note = nullptr) {
    Json out = {{"id", id}};
    // The key is left out when no note is given, so action(id) exercises an absent note and
    // action(id, "  ") a blank one.
    if (!note.is_null()) out["note"] = std::move(note);
    return out;
  }

  // Puts the columns a decision writes into one comparable text, with '-' for null: an untouched
  // request reads "requested - - -". Comparing it before and after a refused call shows that the
  // refusal wrote nothing to them.
  std::string letter_row(const std::string& id) {
    return rows_text(
        "SELECT status AS a,coalesce(issued_on,'-') AS b,coalesce(decided_by,'-') AS c,"
        "coalesce(lines_json,'-') AS d FROM employment_letters WHERE id=?",
        {id});
  }
};

TEST(LetterWording, TheLinesFollowWhatTheRecordHoldsOnTheDayOfIssue) {
  struct Case {
    LetterFacts facts;
    std::vector<std::string> lines;
  };
  // The raw values are untidy so the expected lines prove the cleaning: the spaces around the
  // addressee go, and "A car loan..." ends in a single full stop.
  const LetterFacts full{.today = "2024-03-01",
                         .addressee = "  The Manager, Duka Bank ",
                         .purpose = "A car loan...",
                         .employee_name = "Wanjiru",
                         .company_name = "Duka",
                         .service_from = "2022-05-01",
                         .job_title = "Cashier",
                         .place_of_work = "Nairobi"};
  // Here the optional facts are blank or absent. A blank addressee becomes "To whom it may
  // concern", while the job title, workplace and purpose drop out together with the words around
  // them instead of leaving gaps.
  LetterFacts bare = full;
  bare.addressee = "   ";
  bare.purpose = " ";
  bare.job_title.reset();
  bare.place_of_work.reset();
  const std::string signature = "Signature: " + std::string(20, '_');
  for (const Case& c : {
           Case{full,
                {"Date: 2024-03-01", "", "To: The Manager, Duka Bank", "",
                 "This confirms that Wanjiru has been employed by Duka since 2022-05-01 and "
                 "works as Cashier.",
                 "Their usual place of work is Nairobi.",
                 "This letter was requested for: A car loan.", "", "For Duka", "", signature}},
           Case{bare,
                {"Date: 2024-03-01", "", "To whom it may concern", "",
                 "This confirms that Wanjiru has been employed by Duka since 2022-05-01.", "",
                 "For Duka", "", signature}},
       }) {
    EXPECT_EQ(compose_letter_lines(c.facts), c.lines) << c.facts.addressee;
  }
}

// The wording is stored at issue; renaming the employee or the business later
// prints the letter as it was handed out.
TEST_F(Letters, AnIssuedLetterKeepsItsWordingWhenTheEmployeeOrBusinessIsRenamed) {
  // The addressee is padded here and the note below as well; the reply must show both trimmed.
  const std::string id = ask("m-1", " Duka Bank ", "A car loan.");
  as_hr();
  const Json issued = ok("issueEmploymentLetter", {action(id, " Signed by the owner ")});
  EXPECT_EQ(issued["status"], "issued");
  EXPECT_EQ(issued["issuedOn"], "2024-03-01");
  EXPECT_EQ(issued["decidedBy"], "Njeri");
  EXPECT_EQ(issued["note"], "Signed by the owner");
  // The whole object is compared, so a further field appearing in the input would fail here as
  // well.
  EXPECT_EQ(issued["input"], (Json{{"addressee", "Duka Bank"}, {"purpose", "A car loan."}}));
  // The stored wording is internal and must not travel in the reply.
  EXPECT_FALSE(issued.contains("linesJson"));
  // Who decided is kept by id: a name alone would not say which member it was.
  EXPECT_EQ(rows_text("SELECT decided_by AS a,decided_by_name AS b FROM employment_letters"),
            "m-9 Njeri");
  // Index 4 is the fifth line: date, blank, addressee and blank come before the sentence on
  // employment.
  EXPECT_EQ(rows_text("SELECT json_extract(lines_json,'$[4]') FROM employment_letters"),
            "This confirms that Wanjiru Kamau has been employed by Duka since 2022-05-01 and "
            "works as Cashier.");
  // Taken before the changes below, as the reference for the later prints.
  const Json before = ok("employmentLetterPdf", {Json(id)});
  EXPECT_EQ(before["name"], "employment-letter-" + id + ".pdf");
  EXPECT_EQ(before["mime"], "application/pdf");

  exec("UPDATE employees SET data_json=json_set(data_json,'$.name','Wanjiru Otieno')");
  // Dated before the issue day of 2024-03-01, so even a print that worked the wording out again
  // for that day would now say Supervisor and fail the comparison.
  record_event("e-1", EventKind::Job, "2024-02-01", R"({"jobTitle":"Supervisor"})");
  exec("UPDATE meta SET value=json_set(value,'$.name','Duka Holdings') WHERE key='company'");
  EXPECT_EQ(ok("employmentLetterPdf", {Json(id)}), before);
  as_employee("m-1");
  // The employee's own print goes through a different body, yet must give the same bytes as HR's.
  EXPECT_EQ(ok("myEmploymentLetterPdf", {Json(id)})["bytes"], before["bytes"]);
  const std::vector<std::uint8_t> bytes = before["bytes"].get<std::vector<std::uint8_t>>();
  const std::string text(bytes.begin(), bytes.end());
  // Equal prints alone could both be wrong, so the old name is also looked for in the raw bytes.
  // The search needs the phrase to lie there as plain, unbroken text.
  EXPECT_NE(text.find("Wanjiru Kamau has been employed by Duka since"), std::string::npos);
}

TEST_F(Letters, ARequestIsCheckedTrimmedAndToldToTheMembersHoldingHrEdit) {
  const std::string fields_error =
      "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
      "greater than zero where required.";
  struct Case {
    Json input;
    std::string expected;
  };
  as_employee("m-1");
  for (const Case& c : {
           // The first two cases exceed the limits of each field, 201 characters for the addressee
           // and 301 for the purpose. The last two show that the addressee must be present even
           // when empty, and that an extra key is refused, so a request cannot name another
           // employee.
           Case{{{"addressee", std::string(201, 'a')}, {"purpose", "Visa"}}, std::string(kTooLong)},
           Case{{{"addressee", ""}, {"purpose", std::string(301, 'p')}}, std::string(kTooLong)},
           Case{{{"addressee", ""}, {"purpose", "  \t "}},
                "INVALID_INPUT: Say what the letter is for"},
           Case{{{"purpose", "Visa"}}, fields_error},
           Case{{{"addressee", ""}, {"purpose", "Visa"}, {"employeeId", "e-2"}}, fields_error},
       }) {
    EXPECT_EQ(refusal("requestEmploymentLetter", {c.input}), c.expected) << c.input.dump();
  }
  // None of the refusals above may have left a row.
  EXPECT_EQ(rows_text("SELECT count(*) FROM employment_letters"), "0");

  // The fields are given as an array in their order instead of by name. A purpose of exactly 300
  // characters is the longest accepted, since 301 was refused above.
  const Json made = ok("requestEmploymentLetter", {Json::array({"  ", std::string(300, 'p')})});
  EXPECT_EQ(made["status"], "requested");
  EXPECT_EQ(made["employeeId"], "e-1");
  EXPECT_TRUE(made["decidedBy"].is_null());
  // One waiting request at a time: the earlier one must be withdrawn or answered first.
  EXPECT_EQ(refusal("requestEmploymentLetter", {Json{{"addressee", ""}, {"purpose", "Visa"}}}),
            "INVALID_INPUT: You already have a letter request waiting for HR. Withdraw it to ask "
            "again.");
  // Length 0 shows that the blank addressee is stored as empty text; a null would have no length.
  EXPECT_EQ(rows_text("SELECT user_id AS a,length(addressee) AS b FROM employment_letters"),
            "m-1 0");
  // One notice, addressed to holders of the hr.edit grant and not to a named person.
  EXPECT_EQ(rows_text("SELECT kind AS a,channel AS b,recipient AS c,text AS d,employee_id AS e "
                      "FROM hr_notices"),
            "hr.letter.requested members hr.edit Wanjiru Kamau asked for an employment letter. "
            "e-1");
  // A single row also shows that the refused requests were not logged under a letter action.
  EXPECT_EQ(rows_text("SELECT action AS a,json_extract(detail,'$.id') AS b,"
                      "json_extract(detail,'$.employeeId') AS c FROM audit_log "
                      "WHERE action LIKE 'hr.letter%'"),
            "hr.letter.requested " + made["id"].get<std::string>() + " e-1");
  // After HR's answer a new request may be made.
  as_hr();
  ok("declineEmploymentLetter", {action(made["id"].get<std::string>(), "Too long")});
  EXPECT_NE(ask("m-1"), "");
}

// An employee reaches only their own letters: another's is answered exactly
// as one that does not exist.
TEST_F(Letters, AnEmployeeWithdrawsAndPrintsOnlyTheirOwnLetters) {
  // The order matters: the last ask leaves the session with m-1, who then tries to reach the
  // letter of m-2.
  const std::string theirs = ask("m-2");
  const std::string mine = ask("m-1");
  for (const std::string& id : {theirs, std::string("no-such")}) {
    EXPECT_EQ(refusal("withdrawEmploymentLetter", {action(id)}), kUnknownLetter) << id;
    EXPECT_EQ(refusal("myEmploymentLetterPdf", {Json(id)}), kUnknownLetter) << id;
  }
  // The refused withdrawal must not have changed the other employee's letter.
  EXPECT_EQ(letter_row(theirs), "requested - - -");
  const Json listed = ok("myEmploymentLetters", {});
  ASSERT_EQ(listed.size(), 1U);
  EXPECT_EQ(listed[0]["id"], mine);
  // For their own letter the caller does learn the real reason, which shows that the ownership
  // check comes before the check on status.
  EXPECT_EQ(refusal("myEmploymentLetterPdf", {Json(mine)}),
            "INVALID_INPUT: This letter has not been issued");

  const Json withdrawn = ok("withdrawEmploymentLetter", {action(mine)});
  EXPECT_EQ(withdrawn["status"], "withdrawn");
  // A withdrawal is the employee's act and not a decision, so the decision time stays empty.
  EXPECT_TRUE(withdrawn["decidedAt"].is_null());
  EXPECT_EQ(refusal("withdrawEmploymentLetter", {action(mine)}),
            "INVALID_INPUT: Only a waiting request can be withdrawn");
  as_hr();
  ok("issueEmploymentLetter", {action(theirs)});
  as_employee("m-2");
  // An issued letter is refused with the same message as a withdrawn one: only a waiting request
  // can leave by this way.
  EXPECT_EQ(refusal("withdrawEmploymentLetter", {action(theirs)}),
            "INVALID_INPUT: Only a waiting request can be withdrawn");
  // A single row, from the one withdrawal that succeeded; the refused attempts wrote none.
  EXPECT_EQ(rows_text("SELECT action FROM audit_log WHERE action='hr.letter.withdrawn'"),
            "hr.letter.withdrawn");
}

TEST_F(Letters, TheOwnListShowsTheNewest200AndTheExportHoldsEveryLetter) {
  // Writes 201 letters, one more than the list shows. The seconds are i%60, so l-59, l-119 and
  // l-179 share the latest instant, :59. Sorted by id text l-59 would lead; expecting l-179 proves
  // that the order of writing breaks the tie.
  exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<201) "
      "INSERT INTO employment_letters(id,employee_id,user_id,purpose,status,created_at) "
      "SELECT 'l-'||i,'e-1','m-1','Visa','withdrawn',printf('2024-01-01T00:00:%02d.000Z',i%60) "
      "FROM n");
  as_employee("m-1");
  const Json shown = ok("myEmploymentLetters", {});
  ASSERT_EQ(shown.size(), 200U);
  EXPECT_EQ(shown[0]["id"], "l-179");  // the latest instant, the last written of it first
  // Called directly with no limit, the way to get beyond the 200 that the method returns.
  const auto every = employee_employment_letters(*ctx, "e-1", std::nullopt);
  ASSERT_TRUE(every) << every.error().message;
  EXPECT_EQ(every->size(), 201U);
}

TEST_F(Letters, HrDecidesOnlyAWaitingRequest) {
  const std::string issued = ask("m-1");
  // The view grant alone lets HR read but not decide.
  as_hr({"hr.view"});
  EXPECT_EQ(refusal("issueEmploymentLetter", {action(issued)}),
            "HR_FORBIDDEN: You don't have access to this. Ask the owner for the right role.");
  as_hr();
  EXPECT_EQ(refusal("issueEmploymentLetter", {action(issued, std::string(1001, 'n'))}), kTooLong);
  // Declining needs a reason, and blanks do not count as one; issuing works without a note, as it
  // does below.
  EXPECT_EQ(refusal("declineEmploymentLetter", {action(issued, "  ")}),
            "INVALID_INPUT: Add a reason for declining this request");
  EXPECT_EQ(refusal("issueEmploymentLetter", {action("no-such")}), kUnknownLetter);
  EXPECT_EQ(letter_row(issued), "requested - - -");

  ok("issueEmploymentLetter", {action(issued)});
  // The clock and the name are moved after this snapshot, so a second issue that went through
  // would show up as a new date or new wording.
  const std::string stored = letter_row(issued);
  host->now = "2024-04-02T08:00:00.000Z";
  exec("UPDATE employees SET data_json=json_set(data_json,'$.name','Wanjiru Otieno')");
  EXPECT_EQ(refusal("issueEmploymentLetter", {action(issued)}), kDecided);
  EXPECT_EQ(refusal("declineEmploymentLetter", {action(issued, "Late")}), kDecided);
  EXPECT_EQ(letter_row(issued), stored);

  // ask switches the session to m-2, so the withdrawal on the next line runs as the employee;
  // as_hr then switches back.
  const std::string withdrawn = ask("m-2");
  ok("withdrawEmploymentLetter", {action(withdrawn)});
  as_hr();
  EXPECT_EQ(refusal("declineEmploymentLetter", {action(withdrawn, "No")}), kDecided);
  EXPECT_EQ(refusal("employmentLetterPdf", {Json(withdrawn)}),
            "INVALID_INPUT: This letter has not been issued");

  // A withdrawn request no longer counts as waiting, so the same employee may ask again.
  const std::string declined = ask("m-2");
  as_hr();
  const Json answer = ok("declineEmploymentLetter", {action(declined, " Ask payroll instead ")});
  EXPECT_EQ(answer["note"], "Ask payroll instead");
  EXPECT_EQ(answer["decidedAt"], "2024-04-02T08:00:00.000Z");
  // Each answer is told to the employee at the contact on file; Otieno has none.
  EXPECT_EQ(rows_text("SELECT kind AS a,channel AS b,recipient AS c FROM hr_notices WHERE "
                      "kind IN ('hr.letter.issued','hr.letter.declined')"),
            "hr.letter.issued email wanjiru@home.example");
  // A missing contact does not block the decision: the decline succeeds, and the notice that could
  // not be sent is recorded in the audit log.
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.kind') FROM audit_log WHERE "
                      "action='hr.notice.no_contact'"),
            "hr.letter.declined");
  // By now the three letters are issued, withdrawn and declined, so the filter for waiting ones
  // finds nothing, while the list without an argument below returns them all.
  const Json waiting = ok("employmentLetterRequests", {Json{{"status", "requested"}}});
  EXPECT_TRUE(waiting.empty());
  const Json all = ok("employmentLetterRequests", {});
  ASSERT_EQ(all.size(), 3U);
  // The request made last comes first.
  EXPECT_EQ(all[0]["id"], declined);
}

// A letter id comes from wherever the book's rows came from; the file name
// made of it must never be a path.
TEST_F(Letters, ThePrintedFileNameIsCleanedOfItsId) {
  // Inserted directly to give the letter an id holding slashes, a backslash and double dots. It is
  // already issued and has its lines, so it can be printed.
  exec(
      "INSERT INTO employment_letters(id,employee_id,user_id,purpose,status,lines_json,"
      "created_at) VALUES('../../x\\y','e-1','m-1','Visa','issued','[\"Date: 2024-03-01\"]',"
      "'2024-03-01T09:30:00.000Z')");
  as_hr();
  // The letter is still found by its raw id; only the file name is cleaned. Each pair of dots
  // shrinks to one and each slash or backslash becomes a dash, so ../../x\y turns into .-.-x-y.
  EXPECT_EQ(ok("employmentLetterPdf", {Json("../../x\\y")})["name"],
            "employment-letter-.-.-x-y.pdf");
}

}  // namespace
}  // namespace tavoro::db
