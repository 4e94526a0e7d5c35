// Training: completing a session and the certificates it issues, which
// certificate of a person's course is the latest, the cost report's shares and
// period, the employee's own training, the reminders of expiring certificates
// and the book's own today.
#include "db/hr/training/training.hpp"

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

// Exercises training through the named methods callers use, and looks into the tables where a
// reply does not show enough. The fixture gives each test a book with the needed modules on and
// four employees, and its helpers create courses, sessions, attendance and certificates and return
// their ids. Successful calls go through ok and refused ones through refusal, which yields the
// code and message as one text. Several tests depend on the order of their steps, since a
// completed or cancelled session no longer accepts the earlier moves.
constexpr std::string_view kTrainingArgumentRefusal =
    "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
    "greater than zero where required.";

class Training : public test_support::HrTest {
 public:
  // The base fixture is set up first, as the modules and employees are added to what it prepares.
  // One name starts with a small letter, which lets the tests tell an order that ignores case from
  // one by bytes.
  void SetUp() override {
    HrTest::SetUp();
    set_module("hr", true);
    set_module("training", true);
    put("e-1", person("Achieng"));
    put("e-2", person("baraka"));
    put("e-3", person("Chebet"));
    put("e-4", person("Duma"));
  }

  // Without a validity the course sends null, and certificates from its sessions then have no
  // expiry.
  std::string course(std::string_view title, Json validity = nullptr) {
    // Returns an empty id if the reply has none.
    return ok("saveTrainingCourse", {Json{{"title", title}, {"validityMonths", validity}}})
        .value("id", "");
  }

  std::string session(const std::string& course_id, std::string_view starts, std::string_view ends,
                      core::Amount cost = 0) {
    return ok("saveTrainingSession",
              {Json{
                  {"courseId", course_id}, {"startsOn", starts}, {"endsOn", ends}, {"cost", cost}}})
        .value("id", "");
  }

  // The status applies to everyone named in the call, so a test with mixed attendance calls this
  // once per status.
  Json mark(const std::string& session_id, std::vector<std::string> ids, std::string_view status) {
    return ok("setTrainingAttendance",
              {Json{{"sessionId", session_id}, {"employeeIds", ids}, {"status", status}}});
  }

  Json complete(const std::string& session_id, bool certificates) {
    return ok("completeTrainingSession",
              {Json{{"id", session_id}, {"issueCertificates", certificates}}});
  }

  // Saves a certificate by hand, outside any session. A null course leaves the title alone to say
  // what the certificate is for.
  std::string certificate(std::string_view employee, Json course_id, std::string_view title,
                          std::string_view issued, Json expires = nullptr) {
    return ok("saveTrainingCertificate", {Json{{"employeeId", employee},
                                               {"courseId", std::move(course_id)},
                                               {"title", title},
                                               {"issuedOn", issued},
                                               {"expiresOn", std::move(expires)}}})
        .value("id", "");
  }

  // "id superseded" of each certificate of the list, in its order.
  static std::vector<std::string> flags(const Json& certificates) {
    std::vector<std::string> out;
    for (const Json& c : certificates) {
      // Keeping the id beside the flag lets one comparison check both the order of the list and
      // which entries are superseded.
      out.push_back(c["id"].get<std::string>() + (c["superseded"].get<bool>() ? " old" : " new"));
    }
    return out;
  }
};

// Follows one session from invitation to certificates, with one person in each outcome, then tries
// moves that a completed session refuses.
TEST_F(Training, CompletionMarksTheInvitedAbsentAndCertifiesThoseWhoAttended) {
  const std::string first_aid = course("First aid", 12);
  const std::string s = session(first_aid, "2024-02-26", "2024-02-29", 30'000);
  // Everyone is invited first, so the later marks overwrite existing rows and do not create new
  // ones.
  mark(s, {"e-1", "e-2", "e-3", "e-4"}, "invited");
  mark(s, {"e-1", "e-2"}, "attended");
  mark(s, {"e-3"}, "absent");
  // The row must survive as removed, which the query further down confirms, while the person is
  // gone from the attendee list.
  mark(s, {"e-4"}, "removed");

  const Json done = complete(s, true);
  EXPECT_EQ(done["status"], "completed");
  std::vector<std::string> attendees;
  for (const Json& a : done["attendees"]) {
    attendees.push_back(a["name"].get<std::string>() + " " + a["status"].get<std::string>());
  }
  // baraka stands between Achieng and Chebet because the attendees are sorted without regard to
  // case; a byte order would put the small b last.
  EXPECT_EQ(attendees,
            (std::vector<std::string>{"Achieng attended", "baraka attended", "Chebet absent"}));
  // A validity of 12 months from the last day of a leap February ends on the
  // last day of the next February.
  EXPECT_EQ(rows_text("SELECT id,session_id,title,issued_on,expires_on FROM "
                      "training_certificates ORDER BY id"),
            "2025-02-28 " + s + ":e-1 2024-02-29 " + s + " First aid; 2025-02-28 " + s +
                ":e-2 2024-02-29 " + s + " First aid");
  // Two of the four attended, and only those two are counted as issued.
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.certificates') FROM audit_log WHERE "
                      "action='hr.training.session.completed'"),
            "2");
  EXPECT_EQ(rows_text("SELECT status FROM training_attendance WHERE employee_id='e-4'"), "removed");
  // The first completion changed the status, so a second one fails on the check for planned and
  // cannot issue again.
  EXPECT_EQ(refusal("completeTrainingSession", {Json{{"id", s}, {"issueCertificates", true}}}),
            "INVALID_INPUT: Only a planned session can be completed");
  EXPECT_EQ(refusal("setTrainingAttendance",
                    {Json{{"sessionId", s}, {"employeeIds", {"e-3"}}, {"status", "invited"}}}),
            "INVALID_INPUT: This session is over. Mark people attended or absent.");

  // Without certificates a completion issues none, and a course without a
  // validity gives certificates that never expire.
  const std::string induction = course("Induction");
  const std::string quiet = session(induction, "2024-02-01", "2024-02-01");
  mark(quiet, {"e-3"}, "attended");
  // The person attended, yet no certificate may appear; the query below finds only the one from
  // the second session.
  complete(quiet, false);
  const std::string open_ended = session(induction, "2024-02-02", "2024-02-02");
  mark(open_ended, {"e-3"}, "attended");
  complete(open_ended, true);
  // The aliases a and b fix the printed order, because the helper sorts by column name. A missing
  // expiry is turned into a visible word.
  EXPECT_EQ(rows_text("SELECT id AS a,coalesce(expires_on,'never') AS b FROM "
                      "training_certificates WHERE employee_id='e-3'"),
            open_ended + ":e-3 never");
}

// Supersession is decided per person and per course, or per title where no course is given. It is
// worked out when the list is read, as archiving a certificate later in the test shows.
TEST_F(Training, TheLatestCurrentCertificateOfAPersonsCourseOrTitleSupersedesTheOthers) {
  const std::string forklift = course("Forklift");
  // Both belong to the same person and course, and the one issued on 2024-01-10 wins over the one
  // from 2023-01-10.
  const std::string older = certificate("e-1", forklift, "Forklift", "2023-01-10", "2024-01-10");
  const std::string newer = certificate("e-1", forklift, "Forklift", "2024-01-10", "2025-01-10");
  // No course: the title without regard to case is what is held, per person.
  const std::string lower = certificate("e-2", nullptr, "fire warden", "2023-06-01", "2024-06-01");
  const std::string upper = certificate("e-2", nullptr, "Fire Warden", "2023-06-01", "2024-06-02");
  // The same title again but for another person, so it neither replaces the two above nor is
  // replaced by them, although it was issued earlier.
  const std::string other = certificate("e-3", nullptr, "FIRE WARDEN", "2022-01-01", "2024-04-01");

  const Json all = ok("trainingCertificates", {});
  // The list runs from the latest issue day to the earliest. The two issued on 2023-06-01 follow
  // in the order of their ids.
  EXPECT_EQ(flags(all), (std::vector<std::string>{newer + " new", lower + " old", upper + " new",
                                                  older + " old", other + " new"}));
  // Equal issue days go to the greater id; one read by id never compares.
  ASSERT_GT(upper, lower);
  // The same certificate was flagged as old in the list. The reply to a save carries one
  // certificate read by its id, so it shows false.
  EXPECT_EQ(ok("saveTrainingCertificate", {Json{{"id", lower},
                                                {"employeeId", "e-2"},
                                                {"title", "fire warden"},
                                                {"issuedOn", "2023-06-01"},
                                                {"expiresOn", "2024-06-01"}}})["superseded"],
            false);

  // Expiring by a day: current, unsuperseded, with an expiry, soonest first.
  EXPECT_EQ(flags(ok("trainingCertificates", {Json{{"expiringBy", "2024-06-30"}}})),
            (std::vector<std::string>{other + " new", upper + " new"}));

  ok("archiveTrainingCertificate", {Json{{"id", newer}, {"note", "Lost"}}});
  // Once the newer one is archived it no longer supersedes anything, so the older one counts as
  // the latest again. The archived one stays in the list and is not flagged either.
  EXPECT_EQ(flags(ok("trainingCertificates", {Json{{"employeeId", "e-1"}}})),
            (std::vector<std::string>{newer + " new", older + " new"}));
  // Archiving twice succeeds, and the audit count below shows that the repeat recorded nothing.
  EXPECT_EQ(ok("archiveTrainingCertificate", {Json{{"id", newer}, {"note", ""}}})["archived"],
            true);
  EXPECT_EQ(rows_text("SELECT count(*) FROM audit_log WHERE "
                      "action='hr.training.certificate.archived'"),
            "1");
  // The certificate was made for e-1; a save may not move it to another employee.
  EXPECT_EQ(refusal("saveTrainingCertificate", {Json{{"id", older},
                                                     {"employeeId", "e-2"},
                                                     {"title", "Forklift"},
                                                     {"issuedOn", "2023-01-10"}}}),
            "INVALID_INPUT: This certificate belongs to someone else");
}

// The file is one employee document, general and shown to the employee, which a
// later file replaces; a save without a file keeps it, and what a session issued
// stays issued by it.
TEST_F(Training, ACertificatesFileIsKeptAsOneDocumentOfTheEmployee) {
  // Each call stores a new attachment and returns its id, so the first file and the replacement
  // can be told apart.
  const auto upload = [&] {
    return ok("addHrAttachment",
              {Json{{"mime", "application/pdf"}, {"bytes", std::vector<int>{37, 80, 68, 70}}}})
        .value("id", "");
  };
  const std::string c = course("Welding");
  const std::string s = session(c, "2024-02-01", "2024-02-01");
  mark(s, {"e-1"}, "attended");
  complete(s, true);
  // The id a completion gives its certificate, built from the session and the employee. Saving
  // with it edits the issued certificate instead of adding one.
  const std::string id = s + ":e-1";
  Json input{{"id", id},
             {"employeeId", "e-1"},
             {"courseId", c},
             {"title", " Welding, level 1 "},
             {"issuedOn", "2024-02-01"},
             {"attachmentId", upload()}};
  const Json first = ok("saveTrainingCertificate", {input});
  EXPECT_EQ(first["title"], "Welding, level 1");
  // The input names no session, so this value can only come from the stored certificate.
  EXPECT_EQ(first["sessionId"], s);
  EXPECT_EQ(first["attachmentId"], input["attachmentId"]);
  const std::string document = first["documentId"];

  // With the key gone the save says nothing about a file, and the document made earlier must
  // remain attached.
  input.erase("attachmentId");
  EXPECT_EQ(ok("saveTrainingCertificate", {input})["documentId"], document);
  input["attachmentId"] = upload();
  const Json replaced = ok("saveTrainingCertificate", {input});
  // The document keeps its id while the attachment inside it changes, so a new file does not leave
  // a second document behind.
  EXPECT_EQ(replaced["documentId"], document);
  EXPECT_EQ(replaced["attachmentId"], input["attachmentId"]);
  // Exactly one row may exist after two uploads. The values are printed by column name again, so
  // the visible flag and the field class come before the kind. The title was saved without its
  // outer spaces.
  EXPECT_EQ(rows_text("SELECT employee_id,kind,title,field_class,employee_visible FROM "
                      "employee_documents"),
            "e-1 1 general certificate Welding, level 1");
}

// Covers the split of a cost that does not divide evenly and the choice of the sessions that
// count. None of the sessions is completed, so planned ones count towards the report.
TEST_F(Training, ASessionsCostIsSharedAmongThoseWhoAttendedTheFirstByNameCarryingTheRest) {
  const std::string safety = course("Safety");
  const std::string excel = course("Excel");
  // 100 shared by three people gives 33 each with 1 left over. Achieng, the first by name, carries
  // it and pays 34.
  const std::string shared = session(safety, "2024-01-10", "2024-01-10", 100);
  mark(shared, {"e-3", "e-2", "e-1"}, "attended");
  // An absent person bears no share and does not appear among the people.
  mark(shared, {"e-4"}, "absent");
  session(safety, "2024-01-31", "2024-01-31", 100);  // no one attended
  session(excel, "2024-01-20", "2024-01-20", 200);
  // Started before the period, cancelled, or of no cost: none of them changes a figure.
  session(excel, "2023-12-31", "2024-01-05", 5'000);
  ok("cancelTrainingSession",
     {Json{{"id", session(excel, "2024-01-15", "2024-01-15", 7'000)}, {"note", ""}}});

  const Json report =
      ok("trainingCostReport", {Json{{"startDate", "2024-01-01"}, {"endDate", "2024-01-31"}}});
  // Two safety sessions of 100 and one Excel session of 200. The session of 5,000 and the
  // cancelled one of 7,000 are left out.
  EXPECT_EQ(report["total"], 400);
  // The attended figure counts people, 3 over both safety sessions, while the cost includes the
  // session no one came to. Excel shows its 200 with nobody attending.
  EXPECT_EQ(report["courses"], (Json::array({Json{{"attended", 0},
                                                  {"cost", 200},
                                                  {"courseId", excel},
                                                  {"courseTitle", "Excel"},
                                                  {"sessions", 1}},
                                             Json{{"attended", 3},
                                                  {"cost", 200},
                                                  {"courseId", safety},
                                                  {"courseTitle", "Safety"},
                                                  {"sessions", 2}}})));
  std::vector<std::string> people;
  for (const Json& p : report["people"]) {
    people.push_back(p["name"].get<std::string>() + " " + p["cost"].dump());
  }
  // The shares add up to 100, not to the total of 400, because the other 300 had no attendees to
  // bear it. Chebet comes before baraka here, unlike in the attendee list.
  EXPECT_EQ(people, (std::vector<std::string>{"Achieng 34", "Chebet 33", "baraka 33"}));

  struct Case {
    Json query;
    std::string expected;
  };
  // Covers a null argument, a missing end, a period that runs backwards and a date that is not in
  // the calendar.
  for (const Case& c : {
           Case{nullptr, std::string(kTrainingArgumentRefusal)},
           Case{Json{{"startDate", "2024-01-01"}}, "INVALID_INPUT: Choose the period"},
           Case{Json{{"startDate", "2024-02-01"}, {"endDate", "2024-01-31"}},
                "INVALID_INPUT: The period ends after it starts"},
           Case{Json{{"startDate", "2024-02-30"}, {"endDate", "2024-03-01"}},
                "INVALID_DATE: Enter a valid date in YYYY-MM-DD format"},
       }) {
    // The query is printed on failure, since the cases share this one line.
    EXPECT_EQ(refusal("trainingCostReport", {c.query}), c.expected) << c.query.dump();
  }
}

// The period is the report's own condition: a book holding many later
// sessions still counts every session of an earlier period.
TEST_F(Training, TheCostReportCountsEverySessionOfThePeriodHoweverManyFollowIt) {
  const std::string c = course("Induction");
  // Inserts 1,200 rows directly. The first 1,150 start in 2024, and the last 50 start on
  // 2023-06-01 but end in 2024, so they belong to 2023 by their start day alone.
  exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1200) "
      "INSERT INTO training_sessions(id,course_id,starts_on,ends_on,cost,status,created_at,"
      "updated_at) SELECT printf('s-%04d',i),'" +
      c +
      "',CASE WHEN i<=1150 THEN '2024-02-01' ELSE '2023-06-01' END,'2024-02-01',10,'planned',"
      "'t','t' FROM n");
  const Json year =
      ok("trainingCostReport", {Json{{"startDate", "2023-01-01"}, {"endDate", "2023-12-31"}}});
  // 50 sessions at 10 each. If the report worked from the bounded session list, the later 1,150
  // would fill it and the total would be 0.
  EXPECT_EQ(year["total"], 500);
  ASSERT_EQ(year["courses"].size(), 1U);
  EXPECT_EQ(year["courses"][0]["sessions"], 50);
  // The session list stays bounded at the latest 1,000.
  EXPECT_EQ(ok("trainingSessions", {}).size(), 1000U);
}

// Checks the self-service view, where the employee comes from the signed-in user and not from an
// argument.
TEST_F(Training, AnEmployeeReadsOnlyTheirOwnTraining) {
  // Links each employee to a user by the part of the id after the dash: e-1 belongs to m-1.
  exec("UPDATE employees SET user_id='m-'||substr(id,3)");
  const std::string c = course("Hygiene", 24);
  const std::string kept = session(c, "2024-02-01", "2024-02-01");
  mark(kept, {"e-1", "e-2"}, "attended");
  complete(kept, true);
  const std::string removed = session(c, "2024-02-05", "2024-02-05");
  // A session the person was taken off and one that was cancelled must both be missing from the
  // view.
  mark(removed, {"e-1"}, "removed");
  const std::string cancelled = session(c, "2024-02-06", "2024-02-06");
  mark(cancelled, {"e-1"}, "invited");
  ok("cancelTrainingSession", {Json{{"id", cancelled}, {"note", "Trainer ill"}}});
  // Belongs to another employee and must not show up for m-1.
  certificate("e-2", nullptr, "Barista", "2024-01-01");

  // From here on the calls are made as e-1's own user.
  as_employee("m-1");
  const Json mine = ok("myTraining", {});
  // Only the attended session remains of the three.
  EXPECT_EQ(mine["sessions"], (Json::array({Json{{"attendance", "attended"},
                                                 {"courseTitle", "Hygiene"},
                                                 {"endsOn", "2024-02-01"},
                                                 {"sessionId", kept},
                                                 {"sessionStatus", "completed"},
                                                 {"startsOn", "2024-02-01"}}})));
  ASSERT_EQ(mine["certificates"].size(), 1U);
  EXPECT_EQ(mine["certificates"][0]["id"], kept + ":e-1");
  // 24 months after the session's last day, 2024-02-01.
  EXPECT_EQ(mine["certificates"][0]["expiresOn"], "2026-02-01");
  // Naming another employee is refused outright, so the method cannot be pointed at someone else's
  // training.
  EXPECT_EQ(refusal("myTraining", {Json("e-2")}),
            "INVALID_INPUT: Unexpected self-service arguments");

  set_module("training", false);
  // With the module off the answer is two empty lists and not a refusal, although the rows are
  // still stored.
  EXPECT_EQ(ok("myTraining", {}),
            (Json{{"certificates", Json::array()}, {"sessions", Json::array()}}));
}

// Sets up three situations: one certificate close to its expiry, one close to it but replaced by a
// later certificate, and one without an expiry.
TEST_F(Training, ExpiringCertificatesAreRemindedUnlessALaterOneReplacesThem) {
  const std::string c = course("Food handling");
  certificate("e-1", c, "Food handling", "2023-03-01", "2024-04-15");
  certificate("e-2", c, "Food handling", "2023-03-01", "2024-04-20");
  // Makes the certificate expiring on 2024-04-20 superseded. Without this line e-2 would have a
  // current certificate expiring only five days after e-1's.
  certificate("e-2", c, "Food handling", "2024-02-01", "2025-02-01");
  certificate("e-3", nullptr, "Driving", "2023-03-01");

  const auto expiring = [&](const Json& reminders) {
    std::vector<std::string> out;
    for (const Json& r : reminders) {
      // The reminder list carries other kinds as well, so the rest are skipped.
      if (r["code"] != "training_expiring") continue;
      out.push_back(r["dueOn"].get<std::string>() + " " + r["text"].get<std::string>());
    }
    return out;
  };
  const std::vector<std::string> achieng{
      "2024-02-15 Achieng's Food handling certificate expires on 2024-04-15."};
  EXPECT_EQ(expiring(ok("hrReminders", {Json{{"asAt", "2024-03-01"}}})), achieng);
  // The home view shows the same reminder without being given a date.
  EXPECT_EQ(expiring(ok("homePeople", {})["reminders"]), achieng);
  // After the expiry the due day stays the same and only the wording changes, from expires to
  // expired.
  EXPECT_EQ(expiring(ok("hrReminders", {Json{{"asAt", "2024-05-01"}, {"employeeId", "e-1"}}})),
            (std::vector<std::string>{
                "2024-02-15 Achieng's Food handling certificate expired on 2024-04-15."}));
  EXPECT_TRUE(expiring(ok("hrReminders", {Json{{"employeeId", "e-2"}}})).empty());
}

// Half past midnight in Nairobi is still the day before in UTC: the session
// that ended yesterday UTC ends today on the book's clock.
TEST_F(Training, TodayIsTheBooksOwnDayInItsTimeZone) {
  // Nairobi is three hours ahead of UTC, so this moment is 00:30 on 2024-03-01 there.
  host->now = "2024-02-29T21:30:00.000Z";
  const std::string c = course("Fire drill");
  const std::string s = session(c, "2024-03-01", "2024-03-01");
  mark(s, {"e-1"}, "attended");
  // Would be refused if the day were taken from UTC, where it is still 2024-02-29 and the session
  // has not yet ended.
  EXPECT_EQ(complete(s, true)["status"], "completed");
  // Issued on the book's today, which is the latest day allowed; the next day is refused below.
  EXPECT_NE(certificate("e-2", c, "Fire drill", "2024-03-01"), "");
  EXPECT_EQ(
      refusal("saveTrainingCertificate",
              {Json{{"employeeId", "e-2"}, {"title", "Fire drill"}, {"issuedOn", "2024-03-02"}}}),
      "INVALID_INPUT: A certificate is issued today or earlier");
  // Starts tomorrow by the book's clock, so it can be neither completed nor marked as attended.
  const std::string later = session(c, "2024-03-02", "2024-03-03");
  EXPECT_EQ(refusal("completeTrainingSession", {Json{{"id", later}, {"issueCertificates", false}}}),
            "INVALID_INPUT: This session runs until 2024-03-03");
  EXPECT_EQ(refusal("setTrainingAttendance",
                    {Json{{"sessionId", later}, {"employeeIds", {"e-1"}}, {"status", "attended"}}}),
            "INVALID_INPUT: Mark attendance once the session has started");
}

// Runs many refused saves against one book and then shows that the tables and the audit log did
// not change.
TEST_F(Training, TheFirstFailingCheckOfASaveIsReportedAndNothingIsWritten) {
  const std::string c = course("Sales");
  const std::string s = session(c, "2024-02-01", "2024-02-02");
  // Taken after the course and session were made, because those saves write audit entries of their
  // own.
  const std::string audits = rows_text("SELECT count(*) FROM audit_log");
  // One more than the limit. The same valid employee is repeated, so only the number of ids can be
  // the reason for refusal.
  std::vector<std::string> thousand_and_one(1001, "e-1");
  struct Case {
    std::string method;
    Json input;
    std::string expected;
  };
  // Some inputs break two rules at once. The first session case has both reversed dates and a cost
  // of -1 and must report the dates; the next keeps the cost and corrects the dates, so the cost
  // is reported. An unknown key and a missing cost are refused earlier, with the general message
  // about the fields.
  for (const Case& k : {
           Case{"saveTrainingCourse", Json{{"title", " "}}, "INVALID_INPUT: Name the course"},
           Case{"saveTrainingCourse", Json{{"title", "A"}, {"validityMonths", 241}},
                "INVALID_INPUT: A certificate stays valid for between 1 and 240 months"},
           Case{"saveTrainingCourse", Json{{"title", "A"}, {"validityMonths", 0}},
                "INVALID_INPUT: A certificate stays valid for between 1 and 240 months"},
           Case{"saveTrainingCourse", Json{{"id", "no-such"}, {"title", "A"}},
                "NOT_FOUND: Course not found"},
           Case{"saveTrainingCourse", Json{{"title", "A"}, {"colour", "red"}},
                std::string(kTrainingArgumentRefusal)},
           Case{"saveTrainingSession",
                Json{{"courseId", c},
                     {"startsOn", "2024-02-02"},
                     {"endsOn", "2024-02-01"},
                     {"cost", -1}},
                "INVALID_INPUT: The session ends on or after the day it starts"},
           Case{"saveTrainingSession",
                Json{{"courseId", c},
                     {"startsOn", "2024-02-01"},
                     {"endsOn", "2024-02-01"},
                     {"cost", -1}},
                "INVALID_INPUT: Enter a cost of zero or more"},
           Case{"saveTrainingSession",
                Json{{"courseId", c}, {"startsOn", "2024-02-01"}, {"endsOn", "2024-02-01"}},
                std::string(kTrainingArgumentRefusal)},
           Case{"setTrainingAttendance",
                Json{{"sessionId", s}, {"employeeIds", thousand_and_one}, {"status", "attended"}},
                "INVALID_INPUT: Choose between 1 and 1000 people"},
           Case{"setTrainingAttendance",
                Json{{"sessionId", s}, {"employeeIds", {"e-1", "e-9"}}, {"status", "attended"}},
                "NOT_FOUND: Employee not found"},
           Case{"cancelTrainingSession", Json{{"id", s}}, std::string(kTrainingArgumentRefusal)},
           Case{"saveTrainingCertificate",
                Json{{"employeeId", "e-1"},
                     {"title", "A"},
                     {"issuedOn", "2024-02-02"},
                     {"expiresOn", "2024-02-01"}},
                "INVALID_INPUT: A certificate expires after it was issued"},
           Case{"saveTrainingCertificate",
                Json{{"employeeId", "e-1"},
                     {"title", "A"},
                     {"issuedOn", "2024-02-01"},
                     {"attachmentId", "no-such"}},
                "INVALID_INPUT: Upload the file first"},
       }) {
    // The method and input are printed on failure, as the cases share this one check.
    EXPECT_EQ(refusal(k.method, {k.input}), k.expected) << k.method << " " << k.input.dump();
  }
  EXPECT_EQ(rows_text("SELECT count(*) FROM audit_log"), audits);
  // One refused list held e-1, who exists, before e-9, who does not. No row for e-1 shows that the
  // whole list is checked before anything is written.
  EXPECT_EQ(rows_text("SELECT count(*) FROM training_attendance"), "0");
  EXPECT_EQ(rows_text("SELECT count(*) FROM training_certificates"), "0");
  // The array of a record's values in order reads as its object.
  EXPECT_EQ(ok("saveTrainingSession",
               {Json::array({s, c, "2024-02-01", "2024-02-03", " Hall ", "", 5, ""})})["place"],
            "Hall");
}

}  // namespace
}  // namespace tavoro::db
