// Offers and hiring through the engine entry: an offer written, sent and
// accepted becomes an employee with a draft contract, documents and onboarding;
// the last place of an opening fills it; pay stays with those who may see it;
// and each step refuses what the offer's state does not allow.
#include "db/hr/hiring/hiring.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/hr/testing/hr_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// The brackets are those a PDF puts round a text string, so this is looked for in the raw bytes of
// the file. It is the pay of offer(): 5,000,000 minor units is KSh 50,000.00.
constexpr std::string_view kPayLine = "(Basic pay: KSh 50,000.00 a month)";

// Starts each test with one open opening of two places and three candidates at interview, one more
// than can be hired. The helpers write openings and candidates straight to the tables, so a test
// can begin in any state; offers and hires go through the engine.
class Hiring : public test_support::HrTest {
 public:
  void SetUp() override {
    HrTest::SetUp();
    set_module("hr", true);
    set_module("recruitment", true);
    opening("o-1", 2);
    for (const char* id : {"c-1", "c-2", "c-3"}) candidate(id, "o-1");
  }

  // A direct insert, so the opening can be given a status such as "closed" without the steps that
  // lead to it. A failed ASSERT leaves only this helper, and the test itself runs on.
  void opening(std::string_view id, int headcount, std::string_view status = "open") {
    const auto done = sql_execute(
        db(),
        "INSERT INTO job_openings(id,title,description,headcount,employment_type,status,"
        "created_by,created_at) VALUES(?,'Cashier','',?,'permanent',?,'device-owner',?)",
        {SqlValue(std::string(id)), SqlValue(std::int64_t{headcount}),
         SqlValue(std::string(status)), SqlValue(std::string(test_support::kFixedNow))});
    ASSERT_TRUE(done) << done.error().message;
  }

  // Sets the stage on the row without recording a move, so the candidate's history starts empty
  // and tests can count the moves that the commands add.
  void candidate(std::string_view id, std::string_view opening_id,
                 std::string_view stage = "interview") {
    const auto done = sql_execute(
        db(),
        "INSERT INTO candidates(id,opening_id,name,email,phone,stage,stage_on,created_by,"
        "created_at) VALUES(?,?,?,'amina@example.com','+254700000001',?,'2024-02-20',"
        "'device-owner',?)",
        {SqlValue(std::string(id)), SqlValue(std::string(opening_id)),
         SqlValue("Amina " + std::string(id)), SqlValue(std::string(stage)),
         SqlValue(std::string(test_support::kFixedNow))});
    ASSERT_TRUE(done) << done.error().message;
  }

  // A valid offer with no end date, answer-by date or terms. Refusal cases change one field of it
  // at a time.
  static Json offer(std::string_view id) {
    return Json{{"candidateId", id},    {"startDate", "2024-04-01"}, {"contractKind", "permanent"},
                {"probationMonths", 3}, {"noticeDays", 30},          {"salary", 5'000'000}};
  }

  // Takes a candidate from no offer to an accepted one and returns the last reply. Custom terms
  // must name the same id, which the later two calls use. The caller needs pay rights to save the
  // offer, so tests run this before as_hr takes them away.
  Json accepted(std::string_view id, Json terms = Json()) {
    ok("saveJobOffer", {terms.is_null() ? offer(id) : std::move(terms)});
    ok("sendJobOffer", {Json(id)});
    return ok("recordOfferResponse", {Json{{"candidateId", id}, {"accepted", true}}});
  }

  Json hire(std::string_view id) { return ok("hireCandidate", {Json{{"candidateId", id}}}); }

  // Reads the table directly, past every access check, so it shows what was stored and not what a
  // caller may see. A missing row or a value that is not a blob gives an empty string, and a
  // search in it then fails the test without a crash.
  std::string stored_file(std::string_view attachment_id) {
    const auto bytes = query_scalar(db(), "SELECT bytes FROM attachments WHERE id=?",
                                    {SqlValue(std::string(attachment_id))});
    EXPECT_TRUE(bytes);
    const Blob* blob = bytes ? std::get_if<Blob>(&*bytes) : nullptr;
    return blob ? std::string(blob->begin(), blob->end()) : std::string();
  }

  // Expects one offer letter for the employee; two would give a joined list of ids that matches no
  // attachment.
  std::string letter_of(std::string_view employee_id) {
    return stored_file(rows_text(
        "SELECT attachment_id FROM employee_documents WHERE employee_id=? AND kind='offer_letter'",
        {std::string(employee_id)}));
  }
};

// The opening and its candidates come through recruitment's own commands.
TEST_F(Hiring, AnAcceptedOfferBecomesAnEmployeeAndTheLastPlaceFillsTheOpening) {
  // This local hides the fixture's opening() helper for the rest of the test.
  const std::string opening = ok(
      "saveJobOpening",
      {Json{{"title", "Till operator"}, {"headcount", 2}, {"employmentType", "permanent"}}})["id"];
  EXPECT_EQ(ok("submitJobOpening", {Json(opening)})["status"], "open");
  std::vector<std::string> ids;
  // The order matters: Amina has the CV and is hired first, Baraka takes the last place and Chebet
  // is left over.
  for (const char* name : {"Amina", "Baraka", "Chebet"}) {
    ids.push_back(ok("saveCandidate", {Json{{"openingId", opening},
                                            {"name", name},
                                            {"email", "people@example.com"},
                                            {"phone", "+254700000001"}}})["id"]);
  }
  ok("attachCandidateCv", {Json{{"candidateId", ids[0]},
                                {"name", "cv.pdf"},
                                {"mime", "application/pdf"},
                                {"bytes", {37, 80, 68, 70}}}});
  // All three accept before anyone is hired, so the third refusal below can come only from the
  // lack of a place.
  for (const std::string& id : ids) {
    EXPECT_EQ(accepted(id)["offer"]["status"], "accepted") << id;
  }
  // Used as an offset below to skip the events of the setup. SQLite takes OFFSET only after a
  // LIMIT, and -1 means no limit.
  const std::size_t audit_before =
      static_cast<std::size_t>(count("SELECT count(*) FROM audit_log"));

  const Json first = hire(ids[0]);
  const std::string employee = first["employeeId"];
  EXPECT_EQ(first["candidate"]["stage"], "hired");
  EXPECT_EQ(first["candidate"]["employeeId"], employee);
  EXPECT_EQ(first["candidate"]["history"].back()["stage"], "hired");
  EXPECT_TRUE(first["warnings"].is_array());
  // rows_text puts a space between columns and "; " between rows. The pay is stored in full
  // because this caller has the pay rights.
  EXPECT_EQ(rows_text("SELECT json_extract(data_json,'$.name') AS a,"
                      "json_extract(data_json,'$.jobTitle') AS b,"
                      "json_extract(data_json,'$.basicPay') AS c FROM employees WHERE id=?",
                      {employee}),
            "Amina Till operator 5000000");
  EXPECT_EQ(rows_text("SELECT status AS a,kind AS b,probation_months AS c,notice_days AS d,"
                      "json_extract(particulars_json,'$.duration') AS e,"
                      "json_extract(particulars_json,'$.remuneration') AS f "
                      "FROM employee_contracts WHERE employee_id=?",
                      {employee}),
            "draft permanent 3 30 Permanent 5000000");
  // Sorted by kind, "offer_letter" comes before "other". The 1 and 0 are the employee's right to
  // see each document: the letter yes, the CV no.
  EXPECT_EQ(rows_text("SELECT kind AS a,field_class AS b,employee_visible AS c,title AS d "
                      "FROM employee_documents WHERE employee_id=? ORDER BY kind",
                      {employee}),
            "offer_letter pay 1 Offer of employment: Till operator; other general 0 CV");
  EXPECT_NE(letter_of(employee).find(kPayLine), std::string::npos);
  // Asks only for some tasks, since the hire named no checklist and their number is not this
  // test's concern.
  EXPECT_GT(count("SELECT count(*) FROM hr_tasks WHERE employee_id='" + employee +
                  "' AND source='onboarding'"),
            0);
  // The hire's own events, one per stored document, and the hire of the candidate last.
  const std::string actions = rows_text(
      "SELECT action FROM (SELECT action,rowid FROM audit_log ORDER BY rowid LIMIT -1 OFFSET ?) "
      "WHERE action LIKE 'hr.%'",
      {SqlValue(static_cast<std::int64_t>(audit_before))});
  // The order is that of the write: the employee, the letter, the CV, then the candidate. A
  // candidate without a CV would give one saved document.
  EXPECT_EQ(actions, "hr.employee.hired; hr.document.saved; hr.document.saved; hr.candidate.hired");
  // One of two places is taken, so the opening still takes hires.
  EXPECT_EQ(ok("getJobOpening", {Json(opening)})["status"], "open");

  // The second hire takes the last of two places; a third is refused and writes nothing.
  ok("hireCandidate", {Json{{"candidateId", ids[1]}, {"checklistTemplateId", nullptr}}});
  // The second hire sent a null checklist id where the first left the key out, and both are
  // accepted.
  EXPECT_EQ(ok("getJobOpening", {Json(opening)})["status"], "filled");
  const std::int64_t people = count("SELECT count(*) FROM employees");
  EXPECT_EQ(refusal("hireCandidate", {Json{{"candidateId", ids[2]}}}),
            "INVALID_INPUT: Every place on this opening is filled");
  // The count and the stage show that the refusal came before any write: no employee was added,
  // and the candidate waits at the offer stage with the acceptance intact.
  EXPECT_EQ(count("SELECT count(*) FROM employees"), people);
  EXPECT_EQ(rows_text("SELECT stage FROM candidates WHERE id=?", {ids[2]}), "offer");
}

// A fixed term carries its end to the contract; without pay rights the offer's
// salary is hidden, its letter refused, and the hire stores the person unpaid
// while the letter filed for them still states the pay, under pay's class.
TEST_F(Hiring, PayStaysWithThoseWhoMaySeeIt) {
  Json fixed = offer("c-1");
  fixed["contractKind"] = "fixed_term";
  fixed["endDate"] = "2025-03-31";
  // Zero is sent for both, to show that it is accepted in an offer and then left out of the
  // written terms.
  fixed["probationMonths"] = 0;
  fixed["noticeDays"] = 0;
  accepted("c-1", fixed);
  // From here the caller has no pay rights. The offer was saved and accepted before, as this
  // caller could not have written it.
  as_hr({"hr.view", "hr.edit"});
  // Null and not 0, so a hidden salary cannot be mistaken for a pay of nothing.
  EXPECT_TRUE(ok("getCandidate", {Json("c-1")})["offer"]["salary"].is_null());
  EXPECT_EQ(refusal("saveJobOffer", {offer("c-2")}),
            "HR_FORBIDDEN: You don't have access to this. Ask the owner for the right role.");
  EXPECT_EQ(refusal("offerLetterPdf", {Json("c-1")}),
            "HR_FORBIDDEN: You don't have access to this. Ask the owner for the right role.");

  const std::string employee = hire("c-1")["employeeId"];
  // The end date reaches the employee's record as well as the contract, and the pay is 0 although
  // the offer holds 5,000,000.
  EXPECT_EQ(rows_text("SELECT json_extract(data_json,'$.basicPay') AS a,"
                      "json_extract(data_json,'$.contractEnd') AS b FROM employees WHERE id=?",
                      {employee}),
            "0 2025-03-31");
  // The fields are the end date, the duration, a remuneration of 0, empty notice terms, which
  // leave two spaces in a row, and "-" for a missing probation clause.
  EXPECT_EQ(rows_text("SELECT end_date AS a,json_extract(particulars_json,'$.duration') AS b,"
                      "json_extract(particulars_json,'$.remuneration') AS c,"
                      "json_extract(particulars_json,'$.noticeTerms') AS d,"
                      "coalesce(json_extract(particulars_json,'$.writtenProbationClause'),'-') AS e"
                      " FROM employee_contracts WHERE employee_id=?",
                      {employee}),
            "2025-03-31 Until 2025-03-31 0  -");
  // letter_of goes round the access checks, so the stored letter can be read here even though the
  // list below hides it from the caller.
  EXPECT_NE(letter_of(employee).find(kPayLine), std::string::npos);
  EXPECT_EQ(ok("employeeDocuments", {Json(employee)}), Json::array())
      << "the letter states pay this caller may not see";

  // With payroll.edit but not payroll.view the person is paid, the particulars not.
  ctx->session_actor.reset();
  // Saving an offer takes pay rights, which is why the restricted actor is cleared before this
  // line and a new one is set after it.
  accepted("c-2");
  as_hr({"hr.view", "hr.edit", "payroll.edit"});
  const std::string paid = hire("c-2")["employeeId"];
  // One hire, two rights: basic pay follows payroll.edit and is stored, while the remuneration
  // follows payroll.view and is 0.
  EXPECT_EQ(rows_text("SELECT json_extract(e.data_json,'$.basicPay') AS a,"
                      "json_extract(c.particulars_json,'$.remuneration') AS b FROM employees e "
                      "JOIN employee_contracts c ON c.employee_id=e.id WHERE e.id=?",
                      {paid}),
            "5000000 0");
}

TEST_F(Hiring, TheOfferLetterIsDatedWhenSentAndNamedForTheCandidate) {
  ok("saveJobOffer", {offer("c-1")});
  // A draft can be printed too; with no sent date the letter carries the book's current day.
  const Json unsent = ok("offerLetterPdf", {Json("c-1")});
  EXPECT_EQ(unsent["name"], "offer-c-1.pdf");
  EXPECT_EQ(unsent["mime"], "application/pdf");
  // The reply holds the file as an array of numbers; this joins them into a string that can be
  // searched.
  const auto text = [](const Json& file) {
    const std::vector<std::uint8_t> bytes = file["bytes"];
    return std::string(bytes.begin(), bytes.end());
  };
  EXPECT_NE(text(unsent).find("(Date: 2024-03-01)"), std::string::npos);
  EXPECT_NE(text(unsent).find(kPayLine), std::string::npos);
  // Sent at 00:30 in Nairobi on the 1st: the book's day, not the clock's.
  host->now = "2024-02-29T21:30:00.000Z";
  // 21:30 UTC on 29 February is 00:30 on 1 March three hours ahead, so a date cut from the clock's
  // text would give 2024-02-29 here.
  EXPECT_EQ(ok("sendJobOffer", {Json("c-1")})["offer"]["sentOn"], "2024-03-01");
  // The sent day equals today until this moves it back, so only now can the letter show which of
  // the two it prints.
  exec("UPDATE job_offers SET sent_on='2024-02-27'");
  EXPECT_NE(text(ok("offerLetterPdf", {Json("c-1")})).find("(Date: 2024-02-27)"),
            std::string::npos);
}

// Needs no book: offer_letter_lines works from the facts alone, so whole letters can be compared
// line by line.
TEST(OfferLetter, TheLinesFollowTheTermsOfTheOffer) {
  // The shortest letter: no pay text, no notice and a probation of 0, none of which may leave a
  // line behind.
  const OfferLetterFacts base{.company_name = "Duka",
                              .letter_date = "2024-03-01",
                              .candidate_name = "Amina",
                              .opening_title = "Cashier",
                              .offer = JobOffer{.start_date = "2024-04-01",
                                                .contract_kind = EmploymentKind::Permanent,
                                                .probation_months = 0},
                              .pay_text = std::nullopt};
  // The same facts with every optional term filled in, so each extra line in the second case comes
  // from a field set here.
  OfferLetterFacts full = base;
  full.offer.contract_kind = EmploymentKind::FixedTerm;
  full.offer.end_date = "2025-03-31";
  full.offer.probation_months = 6;
  full.offer.notice_days = 30;
  full.offer.respond_by = "2024-03-15";
  // Windows line ends, a blank line in the middle and a line end at the close: the letter must
  // drop the carriage returns, keep the blank line and add no empty line for the last one.
  full.offer.terms = "Lunch provided\r\n\r\nUniform issued\n";
  full.pay_text = "KSh 50,000.00";
  // The opening and closing lines are the same in both cases, so each case below lists only what
  // stands between them.
  const std::vector<std::string> head{"Duka",
                                      "",
                                      "Date: 2024-03-01",
                                      "To: Amina",
                                      "",
                                      "Offer of employment: Cashier",
                                      "",
                                      "We are pleased to offer you the position of Cashier on "
                                      "the following terms.",
                                      ""};
  const std::vector<std::string> tail{"For Duka", "",
                                      "Accepted by the candidate: ____________________   Date: "
                                      "__________"};
  const std::string contract_follows =
      "A written contract with the full particulars of employment follows on acceptance.";
  struct Case {
    const char* name;
    OfferLetterFacts facts;
    std::vector<std::string> middle;
  };
  // Together the cases fix the order of the terms as well as their presence. The terms text and
  // the answer-by line appear only when given, and without terms a single blank line stands before
  // the sentence about the contract.
  const Case cases[] = {
      {"permanent, probation 0, no notice, no terms",
       base,
       {"Type of employment: Permanent", "Start date: 2024-04-01", "", contract_follows, ""}},
      {"every term",
       full,
       {"Type of employment: Fixed term", "Start date: 2024-04-01", "End date: 2025-03-31",
        "Basic pay: KSh 50,000.00 a month", "Probation: 6 months", "Notice: 30 days", "",
        "Lunch provided", "", "Uniform issued", "", contract_follows,
        "Please let us know your answer by 2024-03-15.", ""}},
  };
  for (const Case& row : cases) {
    std::vector<std::string> lines = head;
    lines.insert(lines.end(), row.middle.begin(), row.middle.end());
    lines.insert(lines.end(), tail.begin(), tail.end());
    EXPECT_EQ(offer_letter_lines(row.facts), lines) << row.name;
  }
}

TEST_F(Hiring, ADeclinedOfferRejectsTheCandidateAndARewrittenOfferIsADraftAgain) {
  ok("saveJobOffer", {offer("c-1")});
  ok("sendJobOffer", {Json("c-1")});
  // Saving over a sent offer is allowed and takes it back to a draft with no sent date.
  const Json redrafted = ok("saveJobOffer", {offer("c-1")});
  EXPECT_EQ(redrafted["offer"]["status"], "draft");
  EXPECT_TRUE(redrafted["offer"]["sentOn"].is_null());
  // The candidate is still at the offer stage, so it is the draft status, not the stage, that
  // refuses the answer.
  EXPECT_EQ(refusal("recordOfferResponse", {Json{{"candidateId", "c-1"}, {"accepted", true}}}),
            "INVALID_INPUT: Send the offer before recording the answer");
  // A resend finds the candidate at the offer stage: no second history row.
  ok("sendJobOffer", {Json("c-1")});
  // The single row comes from the first send, as the fixture inserts the candidate without one.
  EXPECT_EQ(count("SELECT count(*) FROM candidate_stage_moves WHERE candidate_id='c-1'"), 1);

  struct Case {
    const char* candidate;
    const char* note;
    const char* reason;
  };
  // The first note shows that spaces round it are trimmed; the second is blank once trimmed, so
  // the reason has neither a colon nor an empty tail.
  const Case cases[] = {{"c-1", "  Too far to travel  ", "Declined the offer: Too far to travel"},
                        {"c-2", "   ", "Declined the offer"}};
  // c-1 was sent again above, so only c-2 still needs an offer that can be answered.
  ok("saveJobOffer", {offer("c-2")});
  ok("sendJobOffer", {Json("c-2")});
  for (const Case& row : cases) {
    const Json declined =
        ok("recordOfferResponse",
           {Json{{"candidateId", row.candidate}, {"accepted", false}, {"note", row.note}}});
    EXPECT_EQ(declined["stage"], "rejected") << row.candidate;
    EXPECT_EQ(declined["rejectionReason"], row.reason) << row.candidate;
    // Six months after the refusal, which falls on the fixture's day of 2024-03-01.
    EXPECT_EQ(declined["retainUntil"], "2024-09-01") << row.candidate;
    // Rejecting the candidate must not touch the offer, which goes on saying how it ended.
    EXPECT_EQ(declined["offer"]["status"], "declined") << row.candidate;
    EXPECT_EQ(declined["history"].back()["stage"], "rejected") << row.candidate;
  }
  // Three pairs of saved and sent, two for c-1 and one for c-2, then one answer each. The refused
  // acceptance left no event.
  EXPECT_EQ(rows_text("SELECT action FROM audit_log WHERE action LIKE 'hr.offer.%' ORDER BY rowid"),
            "hr.offer.saved; hr.offer.sent; hr.offer.saved; hr.offer.sent; hr.offer.saved; "
            "hr.offer.sent; hr.offer.answered; hr.offer.answered");
}

// Each refusal leaves the offers, candidates and audit trail as they were.
TEST_F(Hiring, EachStepRefusesWhatTheOffersStateDoesNotAllow) {
  // Each candidate stands for one state: c-hired is hired below, c-gone has had the details
  // deleted, and c-turned is rejected with the details kept, which separates the two messages.
  candidate("c-hired", "o-1", "offer");
  candidate("c-gone", "o-1", "rejected");
  exec(
      "UPDATE candidates SET email=NULL,phone=NULL,purged_at='2024-02-01T00:00:00Z',"
      "retain_until='2099-01-01' WHERE id='c-gone'");
  candidate("c-turned", "o-1", "rejected");
  // c-hired takes one of the two places of o-1, so the opening stays open and the later refusals
  // on it come from the candidates' offers and not from a lack of places.
  accepted("c-hired");
  const std::string hired = hire("c-hired")["employeeId"];
  accepted("c-1");
  // c-2 keeps a draft that is not sent, c-1 an accepted offer with no hire, and c-3 has no offer
  // at all.
  ok("saveJobOffer", {offer("c-2")});
  // Three places and nobody hired, so the closed status alone can refuse the hire of c-4.
  opening("o-closed", 3, "closed");
  candidate("c-4", "o-closed");
  // The accepted offer is written straight to the table with only the columns it needs; the update
  // after it sets the stage that sending would have set.
  exec(
      "INSERT INTO job_offers(candidate_id,start_date,contract_kind,salary,terms,status,"
      "created_at,updated_at) VALUES('c-4','2024-04-01','permanent',1,'','accepted','t','t')");
  exec("UPDATE candidates SET stage='offer' WHERE id='c-4'");
  // A closed opening whose one place was taken before it closed.
  opening("o-full", 1, "closed");
  candidate("c-5", "o-full");
  candidate("c-6", "o-full", "offer");
  // Takes the only place of o-full by hand and borrows the employee made for c-hired, so no
  // further hire is needed.
  exec("UPDATE candidates SET stage='hired',employee_id='" + hired + "' WHERE id='c-5'");
  exec(
      "INSERT INTO job_offers(candidate_id,start_date,contract_kind,salary,terms,status,"
      "created_at,updated_at) VALUES('c-6','2024-04-01','permanent',1,'','accepted','t','t')");

  // Changes one field of a valid offer, so a refusal can only be about that field.
  const auto with = [](std::string_view id, std::string_view key, Json value) {
    Json input = offer(id);
    input[std::string(key)] = std::move(value);
    return input;
  };
  // The base offer has no end date, so changing the kind is enough to make one missing.
  Json fixed_without_end = offer("c-3");
  fixed_without_end["contractKind"] = "fixed_term";
  // The answer to a value of the wrong shape, such as a salary of 2.5 or a candidate id that is a
  // number; the rules on the offer's terms have messages of their own.
  const std::string kHireFields =
      "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
      "greater than zero where required.";
  struct Case {
    const char* method;
    Json argument;
    std::string outcome;
  };
  // The limits are tried one step past their edge: 13 months, 366 days, 4001 characters, and an
  // end date one day before the start. The note of 1001 characters goes to c-9, who does not
  // exist, and is refused for its length, which shows that the input is read before the candidate
  // is looked up.
  const Case cases[] = {
      {"saveJobOffer", with("c-3", "salary", 0), "INVALID_INPUT: Enter the monthly pay"},
      {"saveJobOffer", with("c-3", "probationMonths", 13),
       "INVALID_INPUT: Probation is at most 12 months"},
      {"saveJobOffer", with("c-3", "noticeDays", 366), "INVALID_INPUT: Notice is at most 365 days"},
      {"saveJobOffer", fixed_without_end, "INVALID_INPUT: A fixed-term offer needs an end date"},
      {"saveJobOffer", with("c-3", "endDate", "2024-03-31"),
       "INVALID_INPUT: The end date must be on or after the start date"},
      {"saveJobOffer", with("c-3", "terms", std::string(4001, 'x')),
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
      {"saveJobOffer", with("c-3", "startDate", "2024-02-30"),
       "INVALID_DATE: Enter a valid date in YYYY-MM-DD format"},
      {"saveJobOffer", with("c-3", "salary", 2.5), kHireFields},
      {"saveJobOffer", offer("c-1"),
       "INVALID_INPUT: The candidate accepted this offer. Hire them, or reject and start again."},
      {"saveJobOffer", offer("c-hired"),
       "INVALID_INPUT: Offers are for candidates still in the running"},
      {"saveJobOffer", offer("c-turned"),
       "INVALID_INPUT: Offers are for candidates still in the running"},
      {"saveJobOffer", offer("c-gone"), "INVALID_INPUT: This candidate's details were deleted"},
      {"sendJobOffer", Json("c-gone"), "INVALID_INPUT: This candidate's details were deleted"},
      {"recordOfferResponse", Json{{"candidateId", "c-gone"}, {"accepted", true}},
       "INVALID_INPUT: This candidate's details were deleted"},
      {"hireCandidate", Json{{"candidateId", "c-gone"}},
       "INVALID_INPUT: This candidate's details were deleted"},
      {"saveJobOffer", offer("c-9"), "NOT_FOUND: Candidate not found"},
      {"sendJobOffer", Json("c-3"), "INVALID_INPUT: Write the offer first"},
      {"sendJobOffer", Json("c-1"), "INVALID_INPUT: This offer was already sent"},
      {"sendJobOffer", Json(7), "INVALID_INPUT: Enter a text value"},
      {"recordOfferResponse", Json{{"candidateId", "c-2"}, {"accepted", true}},
       "INVALID_INPUT: Send the offer before recording the answer"},
      {"recordOfferResponse",
       Json{{"candidateId", "c-9"}, {"accepted", false}, {"note", std::string(1001, 'x')}},
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
      {"offerLetterPdf", Json("c-3"), "INVALID_INPUT: Write the offer first"},
      {"offerLetterPdf", Json("c-gone"), "INVALID_INPUT: This candidate's details were deleted"},
      {"hireCandidate", Json{{"candidateId", "c-hired"}},
       "INVALID_INPUT: This person is already hired"},
      {"hireCandidate", Json{{"candidateId", "c-3"}},
       "INVALID_INPUT: Send an offer and record the candidate's acceptance first"},
      {"hireCandidate", Json{{"candidateId", "c-2"}},
       "INVALID_INPUT: Record the candidate's acceptance of the offer first"},
      {"hireCandidate", Json{{"candidateId", "c-turned"}},
       "INVALID_INPUT: This candidate was turned down"},
      {"hireCandidate", Json{{"candidateId", "c-4"}}, "INVALID_INPUT: Hire from an open opening"},
      {"hireCandidate", Json{{"candidateId", "c-6"}},
       "INVALID_INPUT: Every place on this opening is filled"},
      {"hireCandidate", Json{{"candidateId", 7}}, kHireFields},
  };
  // One string for all that a refused call might have changed. The audit count is part of it, so a
  // refusal that left only an event would show up too.
  const auto state = [this] {
    return rows_text("SELECT candidate_id,status,coalesce(sent_on,'-') FROM job_offers") + " | " +
           rows_text("SELECT id,stage FROM candidates ORDER BY id") + " | " +
           std::to_string(count("SELECT count(*) FROM audit_log")) + " " +
           std::to_string(count("SELECT count(*) FROM employees"));
  };
  const std::string before = state();
  // The method and the start of its argument are printed on a failure, as many cases share a
  // method; the cut keeps the long texts out of the output.
  for (const Case& row : cases) {
    EXPECT_EQ(refusal(row.method, {row.argument}), row.outcome)
        << row.method << " " << row.argument.dump(-1).substr(0, 80);
  }
  // Compared once after the whole list, so a difference means that at least one of the calls wrote
  // something.
  EXPECT_EQ(state(), before);

  // Each limit itself is accepted.
  Json limits = offer("c-3");
  // These are the values just inside the refusals above: an end date on the start day, a salary of
  // 1, 12 months, 365 days and 4000 characters. Sent together, they also show that no limit
  // depends on another being lower.
  limits.update(Json{{"contractKind", "fixed_term"},
                     {"endDate", "2024-04-01"},
                     {"salary", 1},
                     {"probationMonths", 12},
                     {"noticeDays", 365},
                     {"terms", std::string(4000, 'x')}});
  EXPECT_EQ(ok("saveJobOffer", {limits})["offer"]["status"], "draft");
}

}  // namespace
}  // namespace tavoro::db
