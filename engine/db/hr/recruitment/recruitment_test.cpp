// Recruitment through the engine entry: an opening's approval and pipeline,
// scorecard averages, moving candidates, the CV, erasing a candidate's details
// on request and after the keep-until day, pay hidden without payroll.view, and
// the refusals of the commands.
#include "db/hr/recruitment/recruitment.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/approvals/testing/approval_fixture.hpp"
#include "db/hr/testing/hr_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Drives the commands by name through the fixture's ok and refusal helpers, then checks the tables
// and the audit log with SQL. The fixture's clock stands at 2024-03-01 until a test moves
// host->now, so the literal dates below are counted from that day.
class Recruitment : public test_support::HrTest {
 public:
  void SetUp() override {
    HrTest::SetUp();
    set_module("hr", true);
    set_module("recruitment", true);
  }

  // Passing nullptr makes the budget a JSON null, an opening without a stated budget. The
  // headcount of 2 matters to the approval amount, which covers the opening's total and not one
  // person's pay.
  Json opening_input(Json budget = 150000, std::uint32_t headcount = 2) {
    // The spaces around the title are deliberate: a later read expects "Shop assistant", so saving
    // has to trim it.
    return Json{{"title", "  Shop assistant "},
                {"headcount", headcount},
                {"employmentType", "permanent"},
                {"salaryBudget", std::move(budget)}};
  }

  // A new opening, sent for approval; with no policy it opens at once.
  std::string open_opening(Json budget = 150000) {
    // Saving leaves a draft. The submit that follows is needed before candidate() can be used,
    // because an opening that isn't open refuses candidates.
    const std::string id = ok("saveJobOpening", {opening_input(std::move(budget))})["id"];
    ok("submitJobOpening", {Json(id)});
    return id;
  }

  // Sends no id, so the save creates a candidate; with an id the same command edits one. The new
  // candidate starts in the applied stage.
  std::string candidate(const std::string& opening, std::string_view name) {
    return ok("saveCandidate", {Json{{"openingId", opening}, {"name", name}}})["id"];
  }

  // Saves a new scorecard on each call, since no id is sent, and returns the candidate's detail.
  // The interview date lies before the fixture's day because a future interview is refused.
  Json scorecard(const std::string& candidate_id, std::vector<int> scores) {
    Json list = Json::array();
    // Json::array keeps each entry a two-element array of criterion and score, the shape the
    // command reads, and leaves nothing to how a braced list would be interpreted.
    for (const int score : scores) list.push_back(Json::array({"Skill", score}));
    return ok("saveScorecard", {Json{{"candidateId", candidate_id},
                                     {"interviewer", "Otieno"},
                                     {"interviewOn", "2024-02-28"},
                                     {"scores", list},
                                     {"recommendation", "yes"}}});
  }

  // The note is sent with every move and may stay empty, except for a rejection, which is refused
  // without a reason.
  Json move(const std::string& id, std::string_view stage, std::string_view note = "") {
    return ok("moveCandidate", {Json{{"id", id}, {"stage", stage}, {"note", note}}});
  }

  // Orders by rowid because moves made on the same day share their date, so the date can't tell
  // them apart. The stages come back joined with "; ".
  std::string history(const std::string& id) {
    return rows_text("SELECT stage FROM candidate_stage_moves WHERE candidate_id=? ORDER BY rowid",
                     {id});
  }

  // The actions written since the row `after`, in order.
  std::string actions_after(std::int64_t after) {
    // The comparison is strict, so the marker row itself is left out and an empty string means
    // nothing was written.
    return rows_text("SELECT action FROM audit_log WHERE id>? ORDER BY id", {SqlValue(after)});
  }

  // Take this marker just before the command under test. An empty log would give a NULL maximum,
  // which stoll can't parse, hence the coalesce to 0.
  std::int64_t last_audit() {
    return std::stoll(rows_text("SELECT coalesce(max(id),0) AS n FROM audit_log"));
  }

  // Flattens the pipeline to one line in the order the engine returns it. Stages with a count of 0
  // are kept, so one comparison checks the set of stages, their order and the numbers.
  static std::string counts(const Json& opening) {
    std::string text;
    for (const Json& entry : opening["pipeline"]) {
      if (!text.empty()) text += " ";
      text += entry["stage"].get<std::string>() + "=" + std::to_string(entry["count"].get<int>());
    }
    return text;
  }

  // Inserts the row directly, so a test can give a candidate an offer in any status without
  // sending one. The candidate's stage isn't touched by this.
  void add_offer(const std::string& candidate_id, std::string_view status) {
    exec(
        "INSERT INTO job_offers(candidate_id,start_date,contract_kind,salary,terms,status,"
        "created_at,updated_at) VALUES('" +
        candidate_id + "','2024-04-01','permanent',90000,'','" + std::string(status) +
        "','x','x')");
  }
};

// Follows one opening from approval to a scored candidate, checking that the detail, the list and
// the pipeline counts agree with one another.
TEST_F(Recruitment, AnOpeningForTwoOpensWithoutAPolicyAndAveragesItsCandidatesScores) {
  const std::string opening = open_opening();
  const Json read = ok("getJobOpening", {Json(opening)});
  EXPECT_EQ(read["status"], "open");
  EXPECT_EQ(read["input"]["title"], "Shop assistant");
  EXPECT_EQ(read["input"]["salaryBudget"], 150000);
  EXPECT_EQ(read["input"]["dims"], Json::object());
  EXPECT_EQ(read["requesterId"], "device-owner");

  const std::string amina = candidate(opening, "Amina");
  const std::string brian = candidate(opening, "Brian");
  EXPECT_EQ(history(amina), "applied");
  // The second opening has to exist for this refusal: an unknown opening answers NOT_FOUND
  // instead, as the table of refusals below shows.
  const std::string other = ok("saveJobOpening", {opening_input()})["id"];
  EXPECT_EQ(refusal("saveCandidate", {Json{{"id", amina}, {"openingId", other}, {"name", "A"}}}),
            "INVALID_INPUT: A candidate stays with their opening");
  // The first card averages 9 / 2 = 4.5, kept as 45 tenths so that no fraction is stored in the
  // answer. The second holds a single 3, which gives 30.
  scorecard(amina, {4, 5});
  const Json scored = scorecard(amina, {3});
  // The scores 4, 5 and 3 add up to 12 over 3 scores, so the average is 4.0. Averaging the two
  // cards instead would give (45 + 30) / 2 = 37.5, so this value tells the two methods apart.
  EXPECT_EQ(scored["averageTenths"], 40) << "(20 x 12 + 3) / 6 over every score";
  ASSERT_EQ(scored["scorecards"].size(), 2U);
  EXPECT_EQ(scored["scorecards"][0]["averageTenths"], 45);
  EXPECT_EQ(scored["scorecards"][1]["averageTenths"], 30);
  // The first scorecard moved the candidate from applied straight to interview, without a
  // shortlisted step in the history.
  EXPECT_EQ(scored["stage"], "interview");
  EXPECT_EQ(history(amina), "applied; interview") << "the second scorecard moves nothing";

  const Json listed = ok("candidates", {Json{{"openingId", opening}}});
  ASSERT_EQ(listed.size(), 2U);
  EXPECT_EQ(listed[1]["id"], brian) << "added at the same instant: by id";
  // No scorecards gives null and not 0, so an unscored candidate can't be taken for a badly scored
  // one.
  EXPECT_EQ(listed[1]["averageTenths"], nullptr);
  EXPECT_EQ(listed[0]["averageTenths"], 40);
  // The list carries the average but leaves scorecards and history empty, even for Amina who has
  // both. Reading one candidate is what returns them.
  EXPECT_TRUE(listed[0]["scorecards"].empty() && listed[0]["history"].empty());
  EXPECT_EQ(counts(ok("getJobOpening", {Json(opening)})),
            "applied=1 shortlisted=0 interview=1 offer=0 hired=0 rejected=0");
}

// Pins the order of the audit rows as well as their presence: the opening's own status change
// comes first, then the approval's event, then the closing entry of the command. Withdrawing
// follows the same pattern.
TEST_F(Recruitment, SubmittingWritesTheStatusBeforeTheApprovalsOwnEvents) {
  const std::string draft = ok("saveJobOpening", {opening_input()})["id"];
  std::int64_t before = last_audit();
  ok("submitJobOpening", {Json(draft)});
  EXPECT_EQ(actions_after(before), "hr.opening.status; approval.submitted; hr.opening.submitted");

  // With a policy the opening waits; closing it withdraws the submission.
  exec(
      "INSERT INTO approval_policies(id,doc_kind,min_amount,steps,allow_self,active) "
      "VALUES('p-1','job_opening',0,'[{\"kind\":\"role\",\"id\":\"Owner\"}]',1,1)");
  // The policy just inserted asks for one Owner step from an amount of 0 and allows self-approval.
  // That is what lets the member who submits an opening also approve it further down.
  set_module("approvals", true);
  // The budget is null here, and the opening still waits: a policy that starts at 0 also covers an
  // opening with no budget.
  const std::string waiting = ok("saveJobOpening", {opening_input(nullptr)})["id"];
  EXPECT_EQ(ok("submitJobOpening", {Json(waiting)})["status"], "pending");
  EXPECT_EQ(refusal("saveCandidate", {Json{{"openingId", waiting}, {"name", "Amina"}}}),
            "INVALID_INPUT: Add candidates once the opening is approved and open");
  EXPECT_EQ(refusal("submitJobOpening", {Json(waiting)}),
            "INVALID_INPUT: This opening was already sent");
  before = last_audit();
  // A note of spaces is accepted and stored as an empty text. Leaving the field out altogether is
  // refused, which the "close without note" case covers.
  const Json closed = ok("closeJobOpening", {Json{{"id", waiting}, {"note", "   "}}});
  EXPECT_EQ(closed["status"], "closed");
  EXPECT_EQ(closed["closeNote"], "");
  EXPECT_EQ(actions_after(before), "hr.opening.status; approval.withdrawn; hr.opening.closed");
  // Takes a fresh marker so that the rows of the first closing don't count against the second.
  before = last_audit();
  EXPECT_EQ(ok("closeJobOpening", {Json{{"id", waiting}, {"note", ""}}})["status"], "closed");
  EXPECT_EQ(actions_after(before), "") << "closing again writes nothing";

  // The approval opens a waiting opening; a budget whose total is past the
  // safe range is refused and the opening stays a draft.
  const std::string approved = ok("saveJobOpening", {opening_input()})["id"];
  // The policy is still active, so this opening waits too. Its total is 2 x 150000 = 300000, well
  // inside the safe range.
  ok("submitJobOpening", {Json(approved)});
  ok("decideApproval", {Json("job_opening"), Json(approved), Json(true), Json("Budgeted")});
  EXPECT_EQ(ok("getJobOpening", {Json(approved)})["status"], "open");
  // 9007199254740991 is 2^53 - 1, the largest safe integer. The budget itself can be saved, but
  // submitting multiplies it by the headcount of 2 and leaves the range.
  const std::string huge = ok("saveJobOpening", {opening_input(9007199254740991)})["id"];
  EXPECT_EQ(refusal("submitJobOpening", {Json(huge)}),
            "INVALID_AMOUNT: Amount must be a safe integer of minor units");
  // Reads both columns to show that the refused submission left no part behind. The coalesce is
  // needed because joining a NULL requester would turn the whole text into NULL.
  EXPECT_EQ(rows_text("SELECT status || ' ' || coalesce(requester_id,'none') AS s FROM "
                      "job_openings WHERE id=?",
                      {huge}),
            "draft none");
}

// Takes a candidate to rejected and back, checking what a rejection sets, what the way back
// clears, and that the history only grows.
TEST_F(Recruitment, MovesKeepTheHistoryAndARejectionWithdrawsTheLiveOffer) {
  const std::string opening = open_opening();
  const std::string amina = candidate(opening, "Amina");
  // The offer is already accepted, and the rejection below still withdraws it.
  add_offer(amina, "accepted");
  move(amina, "shortlisted");
  // The spaces around the note test trimming; the note becomes the rejection reason.
  const Json rejected = move(amina, "rejected", " Chose another ");
  EXPECT_EQ(rejected["rejectionReason"], "Chose another");
  EXPECT_EQ(rejected["rejectedOn"], "2024-03-01");
  EXPECT_EQ(rejected["retainUntil"], "2024-09-01") << "six months without a setting";
  EXPECT_EQ(rejected["offer"]["status"], "withdrawn");

  // Leaving the rejected stage clears the reason and the keep-until day. With that day gone, the
  // purge has no date on which to erase a candidate who is being considered again.
  const Json back = move(amina, "shortlisted");
  EXPECT_EQ(back["rejectionReason"], nullptr);
  EXPECT_EQ(back["retainUntil"], nullptr);
  move(amina, "shortlisted");
  EXPECT_EQ(history(amina), "applied; shortlisted; rejected; shortlisted")
      << "a move to the stage it has writes nothing";
  const Json detail = ok("getCandidate", {Json(amina)});
  // Four rows are the opening entry in applied plus three real moves. The repeated move to
  // shortlisted added none, though the command itself succeeded.
  ASSERT_EQ(detail["history"].size(), 4U);
  EXPECT_EQ(detail["history"][1],
            (Json{{"stage", "shortlisted"}, {"onDate", "2024-03-01"}, {"actorName", "Owner"}}));
  // Goes past the commands with plain SQL to show that the database itself refuses to alter or
  // remove history rows.
  EXPECT_EQ(sql_execute(db(), "UPDATE candidate_stage_moves SET stage='hired'").error().code,
            "RECORD_KEPT");
  EXPECT_EQ(sql_execute(db(), "DELETE FROM candidate_stage_moves").error().code, "RECORD_KEPT");
}

// Attaches twice to check the replacement, then reads the file once to check the audit entry.
TEST_F(Recruitment, ACvIsReplacedAndEachViewingIsAudited) {
  const std::string amina = candidate(open_opening(), "Amina");
  const auto attach = [&](std::vector<int> bytes) {
    return ok("attachCandidateCv", {Json{{"candidateId", amina},
                                         {"name", " amina.pdf "},
                                         {"mime", "application/pdf"},
                                         {"bytes", bytes}}});
  };
  attach({37, 80});
  // The test has a single candidate, so no WHERE is needed. The id is kept because the second
  // attach replaces it on the candidate.
  const std::string first = rows_text("SELECT cv_attachment_id FROM candidates");
  EXPECT_EQ(attach({37, 80, 68, 70})["cvName"], "amina.pdf");
  EXPECT_EQ(rows_text("SELECT count(*) AS n FROM attachments WHERE id=?", {first}), "0")
      << "the previous file goes";
  // Taken after both attachments, so that the viewing is the one action left to find.
  const std::int64_t before = last_audit();
  const Json file = ok("candidateCv", {Json(amina)});
  EXPECT_EQ(file["bytes"], Json::array({37, 80, 68, 70}));
  EXPECT_EQ(file["mime"], "application/pdf");
  EXPECT_EQ(actions_after(before), "hr.candidate.cv_viewed");
}

// Starts from the fullest state, with a score, an email and a sent offer, so that each kind of
// detail has something to lose.
TEST_F(Recruitment, DeletingTheDetailsNowRejectsAndErasesOnce) {
  const std::string opening = open_opening();
  const std::string amina = candidate(opening, "Amina");
  scorecard(amina, {4});
  // The offer stage is set by SQL because moveCandidate refuses it as a target. This bypasses the
  // history, which is why the expected stages below go from interview to rejected with no offer
  // between them.
  exec("UPDATE candidates SET stage='offer',email='a@duka.ke' WHERE id='" + amina + "'");
  add_offer(amina, "sent");
  const Json erased = ok("deleteCandidateData", {Json(amina)});
  EXPECT_EQ(erased["input"]["name"], "Deleted candidate");
  EXPECT_EQ(erased["input"]["email"], nullptr);
  EXPECT_EQ(erased["stage"], "rejected");
  EXPECT_EQ(erased["deletedOn"], "2024-03-01");
  EXPECT_EQ(erased["offer"], nullptr);
  EXPECT_TRUE(erased["scorecards"].empty());
  EXPECT_EQ(history(amina), "applied; interview; rejected");
  // SQLite's json_extract gives 0 for a JSON false, so this entry is marked as an erasure on
  // request and not one made by the purge.
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.automatic') AS a FROM audit_log WHERE "
                      "action='hr.candidate.deleted'"),
            "0");
  // A repeat returns the same detail and adds no audit row, so a caller can safely send the
  // command again.
  const std::int64_t before = last_audit();
  EXPECT_EQ(ok("deleteCandidateData", {Json(amina)}), erased);
  EXPECT_EQ(actions_after(before), "");
  // The stage asked for is a permitted one, so the refusal comes from the erasure alone.
  EXPECT_EQ(refusal("moveCandidate", {Json{{"id", amina}, {"stage", "applied"}}}),
            "INVALID_INPUT: This candidate's details were deleted");
}

// Checks both sides of the keep-until day: the details survive that day and go on the next,
// counted in the company's local time.
TEST_F(Recruitment, ARejectedCandidateIsErasedOnlyOnceTheKeepUntilDayHasPassed) {
  // The last day of January is chosen for the month arithmetic: one month on there is no 31st, so
  // the keep-until day becomes 2025-02-28.
  host->now = "2025-01-31T09:00:00.000Z";
  ok("saveRecruitmentSettings", {Json{{"retentionMonths", 1}}});
  const std::string opening = open_opening();
  const std::string amina = candidate(opening, "Amina");
  // Brian isn't rejected and stays in applied, so the counts show that the purge leaves other
  // candidates where they are.
  candidate(opening, "Brian");
  exec("UPDATE candidates SET email='a@duka.ke',phone='0700 000000' WHERE id='" + amina + "'");
  EXPECT_EQ(move(amina, "rejected", "Too far")["retainUntil"], "2025-02-28");
  // Counted before the erasure and compared after it: an erased candidate keeps their place in the
  // pipeline, so the opening's figures don't change.
  const std::string before = counts(ok("getJobOpening", {Json(opening)}));

  // Any write purges first: on the keep-until day itself the details stay.
  host->now = "2025-02-28T09:00:00.000Z";
  // The saved opening has nothing to do with Amina; it serves as the write that sets off the
  // purge.
  ok("saveJobOpening", {opening_input()});
  EXPECT_EQ(ok("getCandidate", {Json(amina)})["deletedOn"], nullptr);

  // 00:30 in Nairobi is already the next day there.
  host->now = "2025-02-28T21:30:00.000Z";
  ok("saveJobOpening", {opening_input()});
  const Json erased = ok("getCandidate", {Json(amina)});
  // The instant is still 28 February in UTC although Nairobi is at 1 March. Local time decides
  // whether the day has passed, while this field shows the UTC date.
  EXPECT_EQ(erased["deletedOn"], "2025-02-28") << "the date of the erasure instant";
  EXPECT_EQ(erased["input"]["phone"], nullptr);
  EXPECT_EQ(erased["rejectionReason"], nullptr);
  EXPECT_EQ(counts(ok("getJobOpening", {Json(opening)})), before);
  EXPECT_EQ(before, "applied=1 shortlisted=0 interview=0 offer=0 hired=0 rejected=1");
}

// Makes 501 candidates overdue, one more than a single purge takes, so the cap and the order both
// show in which one is left.
TEST_F(Recruitment, OnePurgeErasesAtMostFiveHundredInIdOrder) {
  const std::string opening = open_opening();
  exec(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<500) "
      "INSERT INTO candidates(id,opening_id,name,stage,stage_on,rejected_on,retain_until,"
      "created_by,created_at) SELECT printf('c-%03d',i),'" +
      opening + "','P','rejected','2024-01-01','2024-01-01','2024-02-01','m','x' FROM n");
  // The zero-padded ids c-000 to c-500 sort as text in numeric order. When no row is left,
  // group_concat gives NULL, which rows_text prints as "null".
  const auto kept = [&] {
    return rows_text("SELECT group_concat(id) AS ids FROM candidates WHERE purged_at IS NULL");
  };
  // The first write erases c-000 to c-499 and the second takes the one left over, so a backlog is
  // worked off across writes.
  ok("saveJobOpening", {opening_input()});
  EXPECT_EQ(kept(), "c-500");
  ok("saveJobOpening", {opening_input()});
  EXPECT_EQ(kept(), "null");
}

// The rejection on 2024-03-01 keeps the details until 2024-09-01, so by 3 September they are
// overdue. runRecurring is the one command between moving the clock and the read.
TEST_F(Recruitment, TheDaysScheduledWorkPurgesToo) {
  const std::string amina = candidate(open_opening(), "Amina");
  move(amina, "rejected", "Too far");
  host->now = "2024-09-03T09:00:00.000Z";
  ok("runRecurring", {Json("2024-09-03")});
  EXPECT_EQ(ok("getCandidate", {Json(amina)})["input"]["name"], "Deleted candidate");
}

// Covers reading and writing without payroll.view: the budget is blanked in the detail and the
// list, and an edit can neither erase it nor set it.
TEST_F(Recruitment, AMemberWithoutPayrollViewSeesNoBudgetAndKeepsTheStoredOne) {
  const std::string draft = ok("saveJobOpening", {opening_input()})["id"];
  as_hr();
  const Json seen = ok("getJobOpening", {Json(draft)});
  EXPECT_EQ(seen["input"]["salaryBudget"], nullptr);
  EXPECT_EQ(ok("jobOpenings", {})[0]["input"]["salaryBudget"], nullptr);
  // Sends back the null that this member was shown. Taking it literally would wipe the stored
  // 150000, so the save has to keep the old value.
  Json edit = opening_input(nullptr);
  edit["id"] = draft;
  edit["title"] = "Cashier";
  ok("saveJobOpening", {edit});
  // A real number is a different matter from null: it is an attempt to set pay, and it is refused
  // even at 1.
  edit["salaryBudget"] = 1;
  EXPECT_EQ(refusal("saveJobOpening", {edit}),
            "HR_FORBIDDEN: You don't have access to this. Ask the owner for the right role.");
  // The same draft is read again with payroll.view, which shows the stored budget and also that
  // the title did change.
  as_hr({"hr.view", "hr.edit", "payroll.view"});
  const Json paid = ok("getJobOpening", {Json(draft)});
  EXPECT_EQ(paid["input"]["title"], "Cashier");
  EXPECT_EQ(paid["input"]["salaryBudget"], 150000) << "the budget they could not see stays";
}

// One row of the table below: a label, the command, its argument as JSON text and the exact
// message. The pointers aren't owned, so what they point to must outlive the test run.
struct Refusal {
  const char* what;
  const char* method;
  const char* argument;  // JSON; OPENING and CANDIDATE stand for the ids made
  const char* expected;
};

// Joins the fixture to the parameter interface, so each row runs as its own test with a fresh
// SetUp.
class RecruitmentRefusals : public Recruitment, public ::testing::WithParamInterface<Refusal> {};

// Every case gets an open opening and a candidate in applied, whether or not it uses them. The
// audit count before and after shows that the refused command logged nothing.
TEST_P(RecruitmentRefusals, AreClearAndWriteNothing) {
  const std::string opening = open_opening();
  const std::string amina = candidate(opening, "Amina");
  std::string argument = GetParam().argument;
  for (const auto& [mark, id] : {std::pair{"OPENING", opening}, std::pair{"CANDIDATE", amina}}) {
    // Replaces each occurrence until the mark is gone, which ends because an id doesn't contain
    // its own mark. The marks are in capitals, so keys such as "openingId" are left alone.
    for (std::size_t at; (at = argument.find(mark)) != std::string::npos;) {
      argument.replace(at, std::string_view(mark).size(), id);
    }
  }
  // Counted after the setup, whose own commands write audit rows.
  const std::string before = rows_text("SELECT count(*) AS n FROM audit_log");
  // The argument may be any JSON value: one case passes the number 7 and another a quoted id,
  // since some commands take a bare id and no object.
  EXPECT_EQ(refusal(GetParam().method, {core::parse_json(argument)}), GetParam().expected);
  EXPECT_EQ(rows_text("SELECT count(*) AS n FROM audit_log"), before);
}

constexpr std::string_view kRecruitmentFields =
    "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
    "greater than zero where required.";

// Refusal holds plain C strings and a string_view doesn't promise a terminator, so the text is
// copied into a std::string. It lives at namespace scope because the table keeps the c_str()
// pointers.
const std::string kFieldsText(kRecruitmentFields);

// Values sit just past a limit where there is one: 501 people, a score of 6, 37 months, an
// interview on 2 March when today is the 1st. A score of 6 meets the range rule, while 256 is
// refused earlier as a malformed field. The expected text shows which check answers, so reordering
// the checks can break cases here.
INSTANTIATE_TEST_SUITE_P(
    Commands, RecruitmentRefusals,
    ::testing::Values(
        Refusal{"blank title", "saveJobOpening",
                R"({"title":"  ","headcount":1,"employmentType":"casual"})",
                "INVALID_INPUT: Name the opening in up to 120 characters"},
        Refusal{"headcount", "saveJobOpening",
                R"({"title":"Cook","headcount":501,"employmentType":"casual"})",
                "INVALID_INPUT: Hire 1 to 500 people for one opening"},
        Refusal{"budget", "saveJobOpening",
                R"({"title":"Cook","headcount":1,"employmentType":"casual","salaryBudget":-1})",
                "INVALID_INPUT: The pay budget can't be negative"},
        Refusal{"kind", "saveJobOpening",
                R"({"title":"Cook","headcount":1,"employmentType":"contract"})",
                kFieldsText.c_str()},
        Refusal{
            "unknown dims", "saveJobOpening",
            R"({"title":"Cook","headcount":1,"employmentType":"casual","dims":{"branch":"b-9"}})",
            "INVALID_INPUT: Choose each branch, department and project from its own list"},
        Refusal{"open opening", "saveJobOpening",
                R"({"id":"OPENING","title":"Cook","headcount":1,"employmentType":"casual"})",
                "INVALID_INPUT: Only a draft or a turned-down opening can change. Close it and "
                "open a new one."},
        Refusal{"own id", "saveJobOpening",
                R"({"id":"o-9","title":"Cook","headcount":1,"employmentType":"casual"})",
                "NOT_FOUND: Opening not found"},
        Refusal{"close without note", "closeJobOpening", R"({"id":"OPENING"})",
                kFieldsText.c_str()},
        Refusal{"id as number", "getJobOpening", "7", "INVALID_INPUT: Enter a text value"},
        Refusal{"email", "saveCandidate", R"({"openingId":"OPENING","name":"B","email":"b @x"})",
                "INVALID_INPUT: Check the email address"},
        Refusal{"phone", "saveCandidate", R"({"openingId":"OPENING","name":"B","phone":"07.1"})",
                "INVALID_INPUT: Check the phone number"},
        Refusal{"blank name", "saveCandidate", R"({"openingId":"OPENING","name":" "})",
                "INVALID_INPUT: Enter the candidate's name"},
        Refusal{"other opening", "saveCandidate",
                R"({"id":"CANDIDATE","openingId":"o-9","name":"B"})",
                "NOT_FOUND: Opening not found"},
        Refusal{"move to offer", "moveCandidate", R"({"id":"CANDIDATE","stage":"offer"})",
                "INVALID_INPUT: Move to applied, shortlisted, interview or rejected. Send the "
                "offer to reach the offer stage."},
        Refusal{"no reason", "moveCandidate", R"({"id":"CANDIDATE","stage":"rejected"})",
                "INVALID_INPUT: Say why, for the record"},
        Refusal{"cv type", "attachCandidateCv",
                R"({"candidateId":"CANDIDATE","name":"cv","mime":"image/gif","bytes":[1]})",
                "INVALID_INPUT: Attach a PDF, Word document, photo or text file"},
        Refusal{"cv case", "attachCandidateCv",
                R"({"candidateId":"CANDIDATE","name":"cv","mime":"APPLICATION/PDF","bytes":[1]})",
                "INVALID_INPUT: Attach a PDF, Word document, photo or text file"},
        Refusal{"no cv", "candidateCv", R"("CANDIDATE")", "NOT_FOUND: No CV attached"},
        Refusal{"no scores", "saveScorecard",
                R"({"candidateId":"CANDIDATE","interviewer":"O","interviewOn":"2024-03-01",
                    "scores":[],"recommendation":"yes"})",
                "INVALID_INPUT: Score 1 to 20 criteria"},
        Refusal{"score 6", "saveScorecard",
                R"({"candidateId":"CANDIDATE","interviewer":"O","interviewOn":"2024-03-01",
                    "scores":[["Skill",6]],"recommendation":"yes"})",
                "INVALID_INPUT: Scores run from 1 to 5"},
        Refusal{"score 256", "saveScorecard",
                R"({"candidateId":"CANDIDATE","interviewer":"O","interviewOn":"2024-03-01",
                    "scores":[["Skill",256]],"recommendation":"yes"})",
                kFieldsText.c_str()},
        Refusal{"tomorrow", "saveScorecard",
                R"({"candidateId":"CANDIDATE","interviewer":"O","interviewOn":"2024-03-02",
                    "scores":[["Skill",3]],"recommendation":"yes"})",
                "INVALID_INPUT: Score an interview once it has happened"},
        Refusal{"recommendation", "saveScorecard",
                R"({"candidateId":"CANDIDATE","interviewer":"O","interviewOn":"2024-03-01",
                    "scores":[["Skill",3]],"recommendation":"maybe"})",
                "INVALID_INPUT: Choose a recommendation"},
        Refusal{"unknown scorecard", "saveScorecard",
                R"({"id":"s-9","candidateId":"CANDIDATE","interviewer":"O",
                    "interviewOn":"2024-03-01","scores":[["Skill",3]],"recommendation":"yes"})",
                "NOT_FOUND: Scorecard not found"},
        Refusal{"retention", "saveRecruitmentSettings", R"({"retentionMonths":37})",
                "INVALID_INPUT: Keep rejected candidates' details for 1 to 36 months"},
        Refusal{"retention as text", "saveRecruitmentSettings", R"({"retentionMonths":"6"})",
                kFieldsText.c_str()}),
    [](const ::testing::TestParamInfo<Refusal>& case_info) {
      // GoogleTest wants names without spaces, so "score 6" becomes "score6". Labels must still
      // differ once the other characters are dropped, as duplicate names are refused.
      std::string name;
      for (const char c : std::string_view(case_info.param.what)) {
        // The cast matters because isalnum is undefined for a negative char.
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) name += c;
      }
      return name;
    });

}  // namespace
}  // namespace tavoro::db
