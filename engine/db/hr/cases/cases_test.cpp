// Disciplinary and grievance cases: a case's way from opening through hearing,
// decision and one appeal to closing, the refusals of each move, what the
// employee sees of the trail (their list, their letter, their data export) and
// the letter's lines, on a Kenyan book whose today is Nairobi's.
#include "db/hr/cases/hr_cases.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/hr/testing/hr_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::person;

// One text for every reason an employee gets no letter, so the reply does not tell a hidden case
// from one that does not exist.
constexpr std::string_view kLetterNotFound = "NOT_FOUND: Letter not found";

// Every test starts with both modules on and two employees, each linked to a member. The helpers
// call the bound methods by name through ok, so a test covers argument reading and reply as well
// as the move itself. Who is calling is state of the fixture, kept in ctx->session_actor until the
// next switch.
class Cases : public test_support::HrTest {
 public:
  void SetUp() override {
    HrTest::SetUp();
    set_module("hr", true);
    set_module("discipline", true);
    put("e-1", person("Wanjiru Kamau"));
    put("e-2", person("Otieno"));
    // The link goes through user_id. The employees must be stored first, since an UPDATE that
    // matches no row succeeds without linking anyone.
    exec("UPDATE employees SET user_id='m-1' WHERE id='e-1'");
    exec("UPDATE employees SET user_id='m-2' WHERE id='e-2'");
  }

  // The member linked to the employee ("m-1" for e-1, "m-2" for e-2); none is
  // the book's owner, who holds every grant.
  void as_member(std::optional<std::string_view> member) {
    if (!member) {
      ctx->session_actor.reset();
      return;
    }
    // The member gets an empty grant list, so what it can read later comes from the employee link
    // alone.
    core::Actor actor = test_support::member_actor({});
    actor.id = std::string(*member);
    ctx->session_actor = actor;
  }

  // The default opening day is the lower bound for a warning's expiry: with 2024-02-01, an expiry
  // of 2024-01-31 is refused and one of 2024-02-01 passes.
  static Json opening(std::string_view employee, std::string_view kind, std::string_view category,
                      std::string_view opened_on = "2024-02-01") {
    return Json{
        {"employeeId", employee}, {"kind", kind}, {"category", category}, {"openedOn", opened_on}};
  }

  // Switches to the owner and stays there, so a test that reads as a member has to call as_member
  // after its last open. The spaces around the category are deliberate input: it is stored as
  // "Lateness_repeat", trimmed but with its capital kept.
  std::string open(std::string_view employee = "e-1") {
    as_member(std::nullopt);
    return ok("openHrCase", {opening(employee, "discipline", " Lateness_repeat ")}).value("id", "");
  }

  // Leaves out attachmentId, which the reply then shows as null. The default day lies between the
  // opening on 2024-02-01 and the book's today, 2024-03-01.
  Json step(std::string_view case_id, std::string_view kind, Json data, bool visible = true,
            std::string_view on_date = "2024-02-05") {
    return Json{{"caseId", case_id},
                {"kind", kind},
                {"onDate", on_date},
                {"data", std::move(data)},
                {"employeeVisible", visible}};
  }

  // Replies with the whole case after the step, so a caller can read the status the step led to.
  Json add(std::string_view case_id, std::string_view kind, Json data = Json::object(),
           bool visible = true) {
    return ok("addHrCaseStep", {step(case_id, kind, std::move(data), visible)});
  }

  // A null expiry leaves the key out of the request instead of sending null. No date is sent
  // either: the decision step is dated the book's today.
  Json decide(std::string_view case_id, std::string_view outcome, Json expires = nullptr) {
    Json decision = {{"id", case_id}, {"outcome", outcome}, {"note", "Late five times"}};
    if (!expires.is_null()) decision["warningExpiresOn"] = std::move(expires);
    return ok("decideHrCase", {decision});
  }

  // The spaces around the note are kept in the stored reasons, unlike those around a category,
  // though a note of nothing but spaces is refused.
  Json appeal(std::string_view case_id, std::string_view result, Json outcome = nullptr,
              Json expires = nullptr) {
    Json decision = {{"id", case_id}, {"result", result}, {"note", " Fresh evidence "}};
    if (!outcome.is_null()) decision["outcome"] = std::move(outcome);
    if (!expires.is_null()) decision["warningExpiresOn"] = std::move(expires);
    return ok("decideHrCaseAppeal", {decision});
  }

  // A case decided with a written warning and appealed.
  std::string appealed_case() {
    // Leaves the case in status "appealed" with outcome written_warning and expiry 2024-08-01, the
    // two values an upheld appeal must keep.
    const std::string id = open();
    decide(id, "written_warning", "2024-08-01");
    add(id, "appeal", {{"text", "I was on an errand"}});
    return id;
  }

  // The action is pasted into the SQL between quotes, so it has to be a literal without a quote of
  // its own.
  std::int64_t audits(std::string_view action) {
    return count("SELECT count(*) FROM audit_log WHERE action='" + std::string(action) + "'");
  }
};

// Walks a single case through open, hearing, decided, appealed, decided, decided again and closed.
// The order matters, as each expectation rests on the status and trail the lines above it left.
TEST_F(Cases, ACaseGoesFromOpeningThroughOneAppealToClosing) {
  const std::string id = open();
  Json hr_case = ok("getHrCase", {id});
  EXPECT_EQ(hr_case["input"], (Json{{"employeeId", "e-1"},
                                    {"kind", "discipline"},
                                    {"category", "Lateness_repeat"},
                                    {"openedOn", "2024-02-01"}}));
  EXPECT_EQ(hr_case["status"], "open");
  EXPECT_TRUE(hr_case["outcome"].is_null());
  EXPECT_EQ(hr_case["steps"], Json::array());

  // An allegation leaves the status as it was; a hearing moves it to "hearing", and a second
  // hearing is accepted and changes nothing there.
  EXPECT_EQ(add(id, "allegation", {{"text", "Late"}})["status"], "open");
  EXPECT_EQ(add(id, "hearing")["status"], "hearing");
  EXPECT_EQ(add(id, "hearing")["status"], "hearing");
  // The expiry equals the opening day and is already past on the book's today, 2024-03-01. Both
  // are accepted, because the bound is the opening day and not today.
  hr_case = decide(id, "final_warning", "2024-02-01");
  EXPECT_EQ(hr_case["status"], "decided");
  EXPECT_EQ(hr_case["outcome"], "final_warning");
  EXPECT_EQ(hr_case["warningExpiresOn"], "2024-02-01");
  // Deciding writes its own step to the trail. The request's note arrives there as "reasons", and
  // the step is visible to the employee without being asked for.
  EXPECT_EQ(hr_case["steps"].back(), (Json{{"caseId", id},
                                           {"kind", "decision"},
                                           {"onDate", "2024-03-01"},
                                           {"data",
                                            {{"outcome", "final_warning"},
                                             {"reasons", "Late five times"},
                                             {"warningExpiresOn", "2024-02-01"}}},
                                           {"attachmentId", nullptr},
                                           {"employeeVisible", true}}));

  EXPECT_EQ(add(id, "appeal")["status"], "appealed");
  // A varied appeal returns the case to "decided" and replaces both outcome and expiry:
  // final_warning until 2024-02-01 becomes written_warning until 2024-06-30.
  hr_case = appeal(id, "varied", "written_warning", "2024-06-30");
  EXPECT_EQ(hr_case["status"], "decided");
  EXPECT_EQ(hr_case["outcome"], "written_warning");
  EXPECT_EQ(hr_case["warningExpiresOn"], "2024-06-30");
  EXPECT_EQ(hr_case["steps"].back()["data"],
            (Json{{"title", "Appeal allowed in part: the decision is changed"},
                  {"result", "varied"},
                  {"outcome", "written_warning"},
                  {"reasons", " Fresh evidence "},
                  {"warningExpiresOn", "2024-06-30"}}));

  // One appeal per case, also once it is decided again.
  EXPECT_EQ(refusal("addHrCaseStep", {step(id, "appeal", Json::object())}),
            "INVALID_INPUT: This decision has already been appealed");
  // A decided case takes a new decision without being reopened, but that does not make room for a
  // second appeal.
  decide(id, "verbal_warning");
  EXPECT_EQ(refusal("addHrCaseStep", {step(id, "appeal", Json::object())}),
            "INVALID_INPUT: This decision has already been appealed");

  // Closing adds a step too, though hidden from the employee, with the note beside a closed flag.
  hr_case = ok("closeHrCase", {Json{{"id", id}, {"note", "Done"}}});
  EXPECT_EQ(hr_case["status"], "closed");
  EXPECT_EQ(hr_case["steps"].back()["data"], (Json{{"closed", true}, {"note", "Done"}}));
  EXPECT_EQ(hr_case["steps"].back()["employeeVisible"], false);
  // Closing a closed case succeeds and changes nothing: the reply equals the earlier one, so no
  // step was added and the first note stays, and the audit count below remains one.
  EXPECT_EQ(ok("closeHrCase", {Json{{"id", id}}}), hr_case);
  EXPECT_EQ(audits("hr.case.closed"), 1);
  EXPECT_EQ(refusal("addHrCaseStep", {step(id, "letter", Json::object())}),
            "INVALID_INPUT: This case is closed");
  EXPECT_EQ(refusal("decideHrCase", {Json{{"id", id}, {"outcome", "no_action"}, {"note", "x"}}}),
            "INVALID_INPUT: This case is closed");
  EXPECT_EQ(audits("hr.case.opened"), 1);
  // Four steps are the allegation, two hearings and the appeal. The refused appeals and the
  // refused letter leave no row, and the steps written by deciding and closing are logged under
  // their own actions.
  EXPECT_EQ(audits("hr.case.step"), 4);
  EXPECT_EQ(audits("hr.case.decided"), 2);
  EXPECT_EQ(audits("hr.case.appeal_decided"), 1);
  EXPECT_EQ(ok("hrCases", {Json{{"status", "closed"}}}).size(), 1U);
  EXPECT_EQ(ok("hrCases", {Json{{"status", "open"}}}), Json::array());
}

TEST_F(Cases, AnAppealDecisionSetsTheOutcomeByItsResult) {
  // The first three fields are what is sent, the rest what must come back. Outcome and expiry are
  // sent even where the result overrides them, to show they are ignored.
  struct Case {
    std::string_view result;
    Json outcome;
    Json expires;
    std::string_view title;
    Json want_outcome;
    Json want_expires;
  };
  for (const Case& c : {
           // The decision stands whatever the input says.
           Case{"upheld", "dismissal", "2025-01-01", "Appeal dismissed: the decision stands",
                "written_warning", "2024-08-01"},
           Case{"overturned", "dismissal", "2025-01-01",
                "Appeal allowed: the decision is withdrawn", "no_action", nullptr},
           // A varied decision without an expiry clears it.
           Case{"varied", "suspension", nullptr, "Appeal allowed in part: the decision is changed",
                "suspension", nullptr},
       }) {
    // Each row needs a fresh case, since a case takes only one appeal.
    const std::string id = appealed_case();
    const Json hr_case = appeal(id, c.result, c.outcome, c.expires);
    EXPECT_EQ(hr_case["outcome"], c.want_outcome) << c.result;
    EXPECT_EQ(hr_case["warningExpiresOn"], c.want_expires) << c.result;
    // The step must repeat the outcome and expiry now held by the case, so trail and case agree.
    // These are const lookups, which the JSON library defines only for keys that are present.
    const Json& data = hr_case["steps"].back()["data"];
    EXPECT_EQ(data["title"], c.title) << c.result;
    EXPECT_EQ(data["outcome"], c.want_outcome) << c.result;
    EXPECT_EQ(data["warningExpiresOn"], c.want_expires) << c.result;
  }
}

// Runs every refusal against two cases, one still open and one under appeal. As no row may change
// anything, the rows can share these cases and their order does not matter.
TEST_F(Cases, EachMoveRefusesWhatDoesNotFitAndWritesNothing) {
  const std::string open_id = open();
  const std::string appealed_id = appealed_case();
  // How long a text may be depends on the field: 121 characters are refused for a category, 1001
  // for a closing note and 2001 for appeal reasons, while a step's data is refused with a message
  // of its own.
  const Json long_note = std::string(2001, 'a');
  Json unknown_file = step(open_id, "letter", Json::object());
  // No file with this id was uploaded. The step fits otherwise, so the attachment alone causes the
  // refusal.
  unknown_file["attachmentId"] = "att-9";
  struct Case {
    std::string_view method;
    Json argument;
    std::string_view refusal;
  };
  // Each row has one flaw in an otherwise fitting request, so the expected text identifies the
  // check that caught it. The same impossible day, 2024-02-30, is answered differently by field:
  // the general text for openedOn, the date format text for warningExpiresOn. A varied appeal gets
  // the same answer for a missing outcome as for an unknown one.
  const Case cases[] = {
      {"openHrCase", opening("e-9", "note", "x"), "NOT_FOUND: Employee not found"},
      {"openHrCase", opening("e-1", "memo", "x"),
       "INVALID_INPUT: Choose discipline, grievance or note"},
      {"openHrCase", opening("e-1", "note", "  "), "INVALID_INPUT: Choose a category"},
      {"openHrCase", opening("e-1", "note", std::string(121, 'c')),
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
      {"openHrCase", opening("e-1", "note", "x", "2024-02-30"),
       "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
       "greater than zero where required."},
      {"openHrCase", opening("e-1", "note", "x", "2030-06-01"),
       "INVALID_INPUT: Date the case today or earlier"},
      {"addHrCaseStep", step("nope", "letter", Json::object()), "NOT_FOUND: Case not found"},
      {"addHrCaseStep", step(open_id, "decision", Json::object()),
       "INVALID_INPUT: Choose a step; record decisions with Decide"},
      {"addHrCaseStep", step(open_id, "appeal", Json::object()),
       "INVALID_INPUT: An appeal follows a decision"},
      {"addHrCaseStep", step(open_id, "note", std::string(20'000, 'n'), false),
       "INVALID_INPUT: This step holds too much text"},
      {"addHrCaseStep", unknown_file, "INVALID_INPUT: Upload the file first"},
      {"addHrCaseStep", step(open_id, "hearing", Json::object(), true, "2030-06-01"),
       "INVALID_INPUT: Date the step today or earlier"},
      {"decideHrCase", Json{{"id", open_id}, {"outcome", "warning"}, {"note", "x"}},
       "INVALID_INPUT: Choose an outcome"},
      {"decideHrCase", Json{{"id", open_id}, {"outcome", "no_action"}, {"note", " "}},
       "INVALID_INPUT: Write down the reasons for the decision"},
      {"decideHrCase",
       Json{{"id", open_id},
            {"outcome", "verbal_warning"},
            {"warningExpiresOn", "2024-01-31"},
            {"note", "x"}},
       "INVALID_INPUT: A warning expires after the case opened"},
      {"decideHrCaseAppeal", Json{{"id", open_id}, {"result", "upheld"}, {"note", "x"}},
       "INVALID_INPUT: Record the appeal first"},
      {"decideHrCaseAppeal", Json{{"id", appealed_id}, {"result", "allowed"}, {"note", "x"}},
       "INVALID_INPUT: Choose upheld, varied or overturned"},
      {"decideHrCaseAppeal", Json{{"id", appealed_id}, {"result", "upheld"}, {"note", "   "}},
       "INVALID_INPUT: Write down the reasons for the appeal decision"},
      {"decideHrCaseAppeal", Json{{"id", appealed_id}, {"result", "upheld"}, {"note", long_note}},
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
      {"decideHrCaseAppeal", Json{{"id", appealed_id}, {"result", "varied"}, {"note", "x"}},
       "INVALID_INPUT: Choose the new outcome"},
      {"decideHrCaseAppeal",
       Json{{"id", appealed_id}, {"result", "varied"}, {"outcome", "warning"}, {"note", "x"}},
       "INVALID_INPUT: Choose the new outcome"},
      {"decideHrCaseAppeal",
       Json{{"id", appealed_id},
            {"result", "varied"},
            {"outcome", "verbal_warning"},
            {"warningExpiresOn", "2024-01-31"},
            {"note", "x"}},
       "INVALID_INPUT: A warning expires after the case opened"},
      {"decideHrCaseAppeal",
       Json{{"id", appealed_id},
            {"result", "varied"},
            {"outcome", "verbal_warning"},
            {"warningExpiresOn", "2024-02-30"},
            {"note", "x"}},
       "INVALID_INPUT: Enter a valid date in YYYY-MM-DD format"},
      {"closeHrCase", Json{{"id", open_id}, {"note", std::string(1001, 'n')}},
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
  };
  // Both tables are read as text in id order, because SQL promises no order without ORDER BY and a
  // reshuffled result would look like a change.
  const std::string before = rows_text("SELECT id,status,outcome FROM hr_cases ORDER BY id") +
                             rows_text("SELECT id FROM hr_case_steps ORDER BY id");
  // Counted after both cases are set up, since opening, deciding and appealing have already
  // written audit rows.
  const std::int64_t audited = count("SELECT count(*) FROM audit_log");
  for (const Case& c : cases) {
    // The method and its argument are printed on failure, as many rows share a method or a refusal
    // text.
    EXPECT_EQ(refusal(c.method, {c.argument}), c.refusal) << c.method << " " << c.argument.dump();
  }
  EXPECT_EQ(rows_text("SELECT id,status,outcome FROM hr_cases ORDER BY id") +
                rows_text("SELECT id FROM hr_case_steps ORDER BY id"),
            before);
  EXPECT_EQ(count("SELECT count(*) FROM audit_log"), audited);
  // An expiry on the opening day passes.
  EXPECT_EQ(appeal(appealed_id, "varied", "verbal_warning", "2024-02-01")["warningExpiresOn"],
            "2024-02-01");
}

TEST_F(Cases, TheTrailCannotBeChanged) {
  // A row has to exist first: on an empty table the UPDATE and DELETE below could succeed by
  // touching nothing.
  add(open(), "note", {{"text", "Called in"}}, false);
  const std::string kept = rows_text("SELECT on_date,data_json FROM hr_case_steps");
  for (const std::string_view sql :
       {"UPDATE hr_case_steps SET on_date='2024-01-01'", "DELETE FROM hr_case_steps"}) {
    // The SQL goes straight to the database, past the case methods, so it is the database that
    // must refuse it.
    EXPECT_FALSE(sql_execute_batch(db(), sql)) << sql;
  }
  EXPECT_EQ(rows_text("SELECT on_date,data_json FROM hr_case_steps"), kept);
}

// The audit trail is read with the log's own grant; whom a case is against and
// what was alleged are read with the grant of the case, and are left out of
// the detail for everyone else.
TEST_F(Cases, TheAuditTrailListsACaseWithoutWhomItIsAgainstToThoseWithoutTheGrant) {
  // Writes exactly two audit rows for the case, the opening and the step, which is why the query
  // below asks for two.
  add(open(), "allegation", {{"text", "Late five times"}});
  // Reads the two latest rows as a user with the given grants and joins action and detail into one
  // text. The step comes before the opening, so the newest row is listed first.
  const auto trail = [&](std::vector<std::string> grants) {
    as_hr(std::move(grants));
    // Copied out of the reply, which is a temporary: a reference to its rows would dangle once
    // this statement ends.
    const Json rows = ok("auditLog", {{{"limit", 2}}})["rows"];
    std::string text;
    for (const Json& row : rows)
      text += row["action"].get<std::string>() + " " + row["detail"].dump() + "; ";
    return text;
  };
  EXPECT_EQ(trail({"reports.view"}), "hr.case.step {}; hr.case.opened {}; ");
  // Other HR and payroll grants do not open the detail; the rows stay listed with an empty object.
  EXPECT_EQ(trail({"reports.view", "hr.view", "payroll.view"}),
            "hr.case.step {}; hr.case.opened {}; ");
  const std::string seen = trail({"reports.view", "hr.sensitive"});
  // The kind can only come from the step's row and the employee id is looked for as well, so the
  // grant is seen to bring back what was withheld.
  EXPECT_NE(seen.find(R"("kind":"allegation")"), std::string::npos) << seen;
  EXPECT_NE(seen.find(R"("employeeId":"e-1")"), std::string::npos) << seen;
}

// The employee's list, their export and their letter show the same steps: the
// visible ones that are neither notes nor witness statements, with only the
// texts of the six keys they may read.
TEST_F(Cases, TheEmployeeSeesOnlyVisibleStepsOtherThanNotesAndWitnessStatements) {
  const std::string id = open();
  // Four members for four outcomes: the title is a text and stays, the number under text is
  // dropped, note is not a key the employee may read, and a null body is kept as null.
  add(id, "allegation",
      {{"title", "Lateness"}, {"text", 5}, {"note", "HR only"}, {"body", nullptr}});
  // Marked visible on purpose: for witness statements and notes the kind decides, whatever the
  // flag says. The letter below is the reverse, a permitted kind hidden by its flag.
  add(id, "witness_statement", {{"text", "Seen late"}}, true);
  add(id, "note", {{"text", "Visible note"}}, true);
  add(id, "letter", {{"body", "Hidden letter"}}, false);
  decide(id, "written_warning", "2024-08-01");
  open("e-2");
  // The id is looked up through the list filtered by employee; index 0 is enough because e-2 has
  // just this one case.
  add(ok("hrCases", {Json{{"employeeId", "e-2"}}})[0]["id"].get<std::string>(), "letter",
      {{"body", "Otieno's"}});

  // The switch comes after all the setup, which runs as the owner; this member holds no grants.
  as_member("m-1");
  const Json steps = ok("myCaseLetters", {});
  // Two of the five steps on the employee's case remain, in trail order, and nothing of the other
  // employee's case. The decision was added without a visibility flag and still shows.
  const Json want = Json::array({{{"caseId", id},
                                  {"kind", "allegation"},
                                  {"onDate", "2024-02-05"},
                                  {"data", {{"title", "Lateness"}, {"body", nullptr}}},
                                  {"attachmentId", nullptr},
                                  {"employeeVisible", true}},
                                 {{"caseId", id},
                                  {"kind", "decision"},
                                  {"onDate", "2024-03-01"},
                                  {"data",
                                   {{"outcome", "written_warning"},
                                    {"reasons", "Late five times"},
                                    {"warningExpiresOn", "2024-08-01"}}},
                                  {"attachmentId", nullptr},
                                  {"employeeVisible", true}}});
  EXPECT_EQ(steps, want);

  const Json file = ok("myDataExport", {});
  // The file's bytes arrive as a JSON array of numbers; they are gathered into a string and parsed
  // as the export's own JSON.
  const std::vector<std::uint8_t> bytes = file["bytes"];
  const Json exported = core::parse_json(std::string(bytes.begin(), bytes.end()));
  // The export writes its members in key order; the steps are the same.
  EXPECT_EQ(nlohmann::json::parse(exported["caseSteps"].dump()),
            nlohmann::json::parse(steps.dump()));

  const Json letter = ok("myCaseLetterPdf", {id});
  EXPECT_EQ(letter["name"], "case-" + id + ".pdf");
  EXPECT_EQ(letter["mime"], "application/pdf");
}

// Builds one case for each way a letter can be out of reach: another employee's case, an own case
// with its only step hidden, and an own case with nothing but a note and a witness statement. An
// unknown id is the fourth, and a readable case shows that the method does work for this member.
TEST_F(Cases, TheOwnLetterIsNotFoundAlikeForEveryCaseTheEmployeeMayNotRead) {
  const std::string others = open("e-2");
  add(others, "letter", {{"body", "Otieno's"}});
  const std::string hidden = open();
  add(hidden, "allegation", {{"text", "Late"}}, false);
  const std::string notes_only = open();
  add(notes_only, "note", {{"text", "Visible note"}}, true);
  add(notes_only, "witness_statement", {{"text", "Seen late"}}, true);
  const std::string shown = open();
  add(shown, "letter", {{"body", "Come to the hearing"}});

  as_member("m-1");
  for (const Json& id : {Json(others), Json(hidden), Json(notes_only), Json("unknown")}) {
    EXPECT_EQ(refusal("myCaseLetterPdf", {id}), kLetterNotFound) << id;
  }
  // A number is refused while the argument is being read, before any case is looked up, so this
  // text may differ from the shared one.
  EXPECT_EQ(refusal("myCaseLetterPdf", {Json(7)}), "INVALID_INPUT: Enter a text value");
  EXPECT_EQ(ok("myCaseLetterPdf", {shown})["name"], "case-" + shown + ".pdf");
  // HR prints any case, the hidden one with its heading alone.
  as_member(std::nullopt);
  EXPECT_EQ(ok("caseLetterPdf", {hidden})["name"], "case-" + hidden + ".pdf");
}

// Needs no fixture or database: the lines are made from the names and the case passed in, so the
// case is built by hand, including data the methods might not store.
TEST(CaseLetter, PrintsTheHeaderTheVisibleStepsAndTheWarning) {
  const auto seen = [](std::string kind, Json data, bool visible = true) {
    return HrCaseStepInput{.case_id = "abc",
                           .kind = std::move(kind),
                           .on_date = "2024-02-05",
                           .data = core::RawJson(std::move(data)),
                           .attachment_id = std::nullopt,
                           .employee_visible = visible};
  };
  // Each step tests one rule. The blank text and the unknown key print nothing, the hidden
  // dismissal and the visible witness statement leave no heading, and data that is not an object
  // leaves its heading alone.
  const HrCase hr_case{
      .id = "abc",
      .input = {.employee_id = "e-1",
                .kind = "discipline",
                .category = "gross_misconduct",
                .opened_on = "2024-02-01"},
      .status = CaseStatus::Decided,
      .outcome = CaseOutcome::WrittenWarning,
      .warning_expires_on = "2024-08-01",
      .steps = {seen("allegation", {{"title", "Theft"}, {"text", " "}, {"extra", "x"}}),
                seen("decision", {{"outcome", "written_warning"},
                                  {"reasons", "Admitted"},
                                  {"warningExpiresOn", "2024-08-01"}}),
                seen("decision", {{"outcome", "dismissal"}}, false),
                seen("witness_statement", {{"text", "Saw it"}}),
                seen("appeal_decision", {{"title", "Appeal dismissed: the decision stands"},
                                         {"result", "upheld"},
                                         {"reasons", "No new facts"}}),
                seen("letter", "not an object")},
  };
  // An empty line closes the header and each printed step. The outcome loses its underscore,
  // "written_warning" becoming "written warning", while the category is printed as stored. The
  // expiry in the decision's data is not printed under that step; it appears once, in the last
  // line. The appeal's result is left out too, as its title already tells it.
  EXPECT_EQ(
      case_letter_lines({.company_name = "Duka", .employee_name = "Wanjiru"}, hr_case),
      (std::vector<std::string>{
          "Duka", "To: Wanjiru", "Matter: gross_misconduct (discipline)", "Opened on 2024-02-01",
          "", "2024-02-05 - Allegation", "  Theft", "", "2024-02-05 - Decision",
          "  Outcome: written warning", "  Reasons: Admitted", "", "2024-02-05 - Appeal decision",
          "  Appeal dismissed: the decision stands", "  Reasons: No new facts", "",
          "2024-02-05 - Letter", "", "This warning expires on 2024-08-01."}));
}

// Half past midnight in Nairobi is still the day before in UTC: the decision
// and the closing note are dated the book's own day.
TEST_F(Cases, DecisionsAndClosingAreDatedTheBooksOwnDay) {
  const std::string id = open();
  // Nairobi is three hours ahead of UTC, so 21:30 on 29 February is 00:30 on 1 March there. Dating
  // by UTC would give 2024-02-29 in both checks below.
  host->now = "2024-02-29T21:30:00.000Z";
  EXPECT_EQ(decide(id, "no_action")["steps"].back()["onDate"], "2024-03-01");
  EXPECT_EQ(ok("closeHrCase", {Json{{"id", id}}})["steps"].back()["onDate"], "2024-03-01");
}

}  // namespace
}  // namespace tavoro::db
