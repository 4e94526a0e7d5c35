// Profile change requests: what a request may hold, HR applying one through
// the employee save (its grants per field class and its audit), a rejection
// with its reason, decisions made once, and the list masked per caller; and
// the employee's own side: asking, withdrawing and their own list.
#include "db/hr/profile_requests/profile_requests.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/base/write_transaction.hpp"
#include "db/hr/testing/hr_fixture.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::member_actor;

// Starts each test with one employee, emp-1, who has an email and an M-Pesa number on file, so
// tests can tell old contact and payment details from requested ones. The helpers return plain
// text, letting one comparison cover both success ("answered") and the exact refusal.
class ProfileRequestsTest : public test_support::HrTest {
 public:
  void SetUp() override {
    HrTest::SetUp();
    EmployeeInput amina = test_support::person("Amina Otieno");
    amina.personal_email = "amina@home.example";
    amina.payment_method = MpesaPayment{.number = "0712345678"};
    put("emp-1", amina);
  }

  // Stored as the employee's request would be, through its write step.
  std::string request(const Json& changes) {
    // The transaction's callback returns only a status, so the new id is carried out through this
    // captured variable.
    std::string id;
    const auto done = write_transaction(*ctx, [&](BooksContext& books) -> core::Status {
      const StoredEmployee employee = TAVORO_TRY(load_employee(books, "emp-1"));
      // The write step is called directly, without check_profile_change_input in this helper,
      // which lets a test store changes the employee's own method would refuse. The user id is
      // given here too, so no linked member is needed.
      const ProfileChangeRequest made = TAVORO_TRY(
          write_profile_change_request(books, employee, "u-amina", changes, "New number"));
      id = made.id;
      return {};
    });
    // A failure is recorded but the helper still returns, with an empty id, because gtest's fatal
    // assertions can't be used in a function that returns a value.
    EXPECT_TRUE(done) << done.error().message;
    return id;
  }

  std::string decide(const std::string& id, bool approve, Json note = nullptr) {
    Json decision = {{"id", id}, {"approve", approve}};
    // A null note leaves the member out altogether, so decide(id, false) tests a missing note,
    // while an empty or blank one has to be passed as text.
    if (!note.is_null()) decision["note"] = note;
    return refusal("decideProfileChange", {decision});
  }

  std::string status(const std::string& id) {
    return rows_text("SELECT status FROM profile_change_requests WHERE id=?", {id});
  }
};

TEST_F(ProfileRequestsTest, ARequestHoldsOnlyWhatTheEmployeeMayChange) {
  const auto stored = load_employee(*ctx, "emp-1");
  ASSERT_TRUE(stored);
  const auto refused = [&](const Json& changes, std::string_view note = "") {
    // Runs the check on its own against the stored record, so nothing is written and the messages
    // carry no error code in front.
    const core::Status checked = check_profile_change_input(stored->data, changes, note);
    return checked ? std::string("passed") : checked.error().message;
  };
  Json fifty_one = Json::object();
  // Builds custom0 to custom50, which is 51 members and one over the limit of 50.
  for (int i = 0; i < 51; ++i) fifty_one["custom" + std::to_string(i)] = "x";
  constexpr std::string_view kHr = "Job, pay, branch and manager changes come from HR";
  // One permitted field doesn't carry a forbidden one through: the whole request is refused.
  EXPECT_EQ(refused({{"personalPhone", "0722000111"}, {"jobTitle", "Boss"}}), kHr);
  EXPECT_EQ(refused({{"id", "emp-2"}}), kHr);
  EXPECT_EQ(refused({{"resident", false}}), "Pay changes come from payroll");
  EXPECT_EQ(refused(Json::object()), "Change between 1 and 50 fields");
  EXPECT_EQ(refused(fifty_one), "Change between 1 and 50 fields");
  // The note is checked first, then the count, then each member.
  EXPECT_EQ(refused({{"jobTitle", "Boss"}}, std::string(1001, 'n')),
            "This text is too long. Shorten it and try again.");
  // Adding basicPay makes 52 members, one of them a pay field. The count message still wins, which
  // pins the order of the checks.
  Json fifty_one_with_pay = fifty_one;
  fifty_one_with_pay["basicPay"] = 1;
  EXPECT_EQ(refused(fifty_one_with_pay), "Change between 1 and 50 fields");
  // The phone number is a JSON number here, not text, so the field is permitted but its value is
  // not.
  EXPECT_EQ(refused({{"personalPhone", 722000111}}), "Check the changed fields and their values");
  // Null is a valid value: it asks for the field to be cleared.
  EXPECT_EQ(refused({{"personalPhone", "0722000111"}, {"personalEmail", nullptr}}), "passed");
}

TEST_F(ProfileRequestsTest, ApplyingStoresTheMergedRecordThroughTheSave) {
  const std::string id = request({{"personalPhone", "0722000111"}, {"personalEmail", nullptr}});
  // A stored change the request method would refuse is not applied.
  exec(
      "UPDATE profile_change_requests SET changes_json=json_set(changes_json,'$.active',"
      "json('false'),'$.endDate','2024-02-01')");
  books().session_actor = member_actor({"hr.edit"});
  // The clock is moved on after the request is stored, so decided_at below can only match if it
  // was taken at the decision.
  host->now = "2024-03-05T10:00:00.000Z";
  EXPECT_EQ(decide(id, true), "answered");
  const Json record = stored("emp-1");
  EXPECT_EQ(record["personalPhone"], "0722000111");
  // The null in the request removed the member from the stored record instead of storing a null.
  EXPECT_FALSE(record.contains("personalEmail"));
  // The two members slipped in by the SQL update had no effect: the employee is still active and
  // has no end date, although the rest of the request was applied.
  EXPECT_EQ(record["active"], true);
  EXPECT_TRUE(record["endDate"].is_null());
  // The expected text ends in a space because the fourth column, the note, prints as nothing.
  EXPECT_EQ(rows_text("SELECT status AS a,decided_by AS b,decided_at AS c,note AS d "
                      "FROM profile_change_requests"),
            "applied m-1 2024-03-05T10:00:00.000Z ");
  // The order shows that the employee save is logged before the request is marked as applied.
  EXPECT_EQ(rows_text("SELECT action FROM audit_log WHERE action LIKE 'hr.%' ORDER BY id"),
            "hr.profile_change.requested; hr.employee.saved; hr.profile_change.applied");
  // A decided request refuses a second decision whether it approves or rejects, so neither
  // repeating nor reversing it works.
  EXPECT_EQ(decide(id, true), "INVALID_INPUT: This request was already decided");
  EXPECT_EQ(decide(id, false, "late"), "INVALID_INPUT: This request was already decided");
}

TEST_F(ProfileRequestsTest, EachFieldClassNeedsItsGrantAndARefusalLeavesTheRequestPending) {
  struct Case {
    Json changes;
    std::vector<std::string> grants;
    std::string expected;
  };
  const std::string forbidden =
      "HR_FORBIDDEN: You don't have access to this. Ask the owner for the right role.";
  const Json mpesa = {{"kind", "mpesa"}, {"number", "0799000111"}};
  // Each pair changes one grant. The KRA PIN needs hr.sensitive besides hr.edit; payment details
  // need payroll.edit, and hr.sensitive doesn't stand in for it. The last case has a number for a
  // phone: the request helper stores it, so the refusal must come from a check made again at the
  // decision.
  const std::vector<Case> cases = {
      {{{"kraPin", "A123456789B"}}, {"hr.edit"}, forbidden},
      {{{"kraPin", "A123456789B"}}, {"hr.edit", "hr.sensitive"}, "answered"},
      {{{"paymentMethod", mpesa}}, {"hr.edit", "hr.sensitive"}, forbidden},
      {{{"paymentMethod", mpesa}}, {"hr.edit", "payroll.edit"}, "answered"},
      {{{"personalPhone", 722000111}},
       {"hr.edit"},
       "INVALID_INPUT: Check the changed fields and their values"},
  };
  for (const Case& c : cases) {
    const std::string id = request(c.changes);
    // The limited actor is set only after the request is stored and is reset at the end of the
    // round, so one case's grants don't reach the next.
    books().session_actor = member_actor(c.grants);
    EXPECT_EQ(decide(id, true), c.expected) << c.changes.dump();
    // A refused approval must leave the request as it was, still open for someone with the right
    // grants.
    EXPECT_EQ(status(id), c.expected == "answered" ? "applied" : "pending") << c.changes.dump();
    books().session_actor.reset();
  }
  EXPECT_EQ(stored("emp-1")["paymentMethod"]["number"], "0799000111");
  // Only the fourth case applies payment details, so exactly one row is expected, marked as coming
  // from the employee's own request.
  EXPECT_EQ(rows_text("SELECT source FROM pay_detail_changes"), "self_service");
}

TEST_F(ProfileRequestsTest, ARejectionNeedsAReason) {
  // The same request serves the whole test. Each refusal has to leave it pending, or the valid
  // rejection near the end would be answered with "already decided".
  const std::string id = request({{"personalPhone", "0722000111"}});
  EXPECT_EQ(decide(id, false), "INVALID_INPUT: Add a reason for rejecting this request");
  // Spaces alone don't count as a reason.
  EXPECT_EQ(decide(id, false, "   "), "INVALID_INPUT: Add a reason for rejecting this request");
  EXPECT_EQ(decide(id, false, std::string(1001, 'n')),
            "INVALID_INPUT: This text is too long. Shorten it and try again.");
  EXPECT_EQ(decide("missing", false, "No"), "NOT_FOUND: Change request not found");
  // The approve member has to be a boolean; the text "yes" is turned away as a malformed argument.
  EXPECT_EQ(refusal("decideProfileChange", {{{"id", id}, {"approve", "yes"}}}),
            "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor "
            "units greater than zero where required.");
  EXPECT_EQ(decide(id, false, "That is not your number"), "answered");
  EXPECT_EQ(rows_text("SELECT status AS a,note AS b FROM profile_change_requests"),
            "rejected That is not your number");
  // Rejecting must not touch the employee record, which never had a personal phone.
  EXPECT_FALSE(stored("emp-1").contains("personalPhone"));
}

TEST_F(ProfileRequestsTest, TheListHidesWhatTheCallerMayNotSee) {
  // The two requests get different days so that their order in the list is fixed: the newer one is
  // expected first.
  host->now = "2024-03-01T08:00:00.000Z";
  const std::string older = request({{"personalPhone", "0722000111"}});
  host->now = "2024-03-02T08:00:00.000Z";
  request({{"kraPin", "A123456789B"},
           {"paymentMethod", {{"kind", "mpesa"}, {"number", "0799000111"}}}});
  // With hr.view alone the field names stay visible but sensitive values are replaced by a marker,
  // so the caller can see what is being changed without seeing to what. The personal phone isn't
  // masked.
  books().session_actor = member_actor({"hr.view"});
  const Json listed = ok("profileChangeRequests", {});
  ASSERT_EQ(listed.size(), 2U);
  const Json hidden = {{"hidden", true}};
  EXPECT_EQ(listed[0]["input"]["changes"], (Json{{"kraPin", hidden}, {"paymentMethod", hidden}}));
  EXPECT_FALSE(listed[0]["previousContactNotifiedAt"].is_null());
  EXPECT_EQ(listed[1]["input"]["changes"], (Json{{"personalPhone", "0722000111"}}));
  books().session_actor.reset();
  // With the session actor reset, the same row shows its real value, so masking happens on reading
  // and the stored request stays whole.
  EXPECT_EQ(ok("profileChangeRequests", {})[0]["input"]["changes"]["kraPin"], "A123456789B");
  // Rejecting the older request leaves one pending, which lets the status filter below be checked
  // by count and by id.
  EXPECT_EQ(decide(older, false, "No"), "answered");
  const Json pending = ok("profileChangeRequests", {{{"status", "pending"}}});
  ASSERT_EQ(pending.size(), 1U);
  EXPECT_NE(pending[0]["id"], older);
  // Two requests were stored but only one notice exists: the phone change raised none.
  EXPECT_EQ(rows_text("SELECT kind FROM hr_notices"), "hr.pay_details.change_requested");
}

// The employee's own methods, as the member linked to emp-1 (m-1).
class MyProfileChangesTest : public ProfileRequestsTest {
 public:
  // Adds a second employee linked to another member, so tests can switch the actor's id between
  // m-1 and m-2 to act as either. The actor has no grants, which shows that the employee's own
  // methods need none.
  void SetUp() override {
    ProfileRequestsTest::SetUp();
    put("emp-2", test_support::person("Baraka Mwangi"));
    exec("UPDATE employees SET user_id='m-1' WHERE id='emp-1'");
    exec("UPDATE employees SET user_id='m-2' WHERE id='emp-2'");
    books().session_actor = member_actor({});
  }
};

TEST_F(MyProfileChangesTest, TheArgumentIsAnObjectOrAnArrayOfItsTwoFields) {
  const std::string fields =
      "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
      "greater than zero where required.";
  const Json phone = {{"personalPhone", "0722000111"}};
  struct Case {
    Json argument;
    std::string expected;
  };
  // The array form gives changes, then note. The refused cases are an unknown extra member, here
  // an attempt to name another employee, then changes that aren't an object, then a missing note,
  // and last a well-formed argument with a field only HR may change.
  const std::vector<Case> cases = {
      {{{"changes", phone}, {"note", "New number"}}, "answered"},
      {Json::array({phone, ""}), "answered"},
      {{{"changes", phone}, {"note", ""}, {"employeeId", "emp-2"}}, fields},
      {{{"changes", Json::array({phone})}, {"note", ""}}, fields},
      {{{"changes", phone}}, fields},
      {{{"changes", {{"personalPhone", "0722000111"}, {"managerId", "emp-2"}}}, {"note", ""}},
       "INVALID_INPUT: Job, pay, branch and manager changes come from HR"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal("requestProfileChange", {c.argument}), c.expected) << c.argument.dump();
  }
  // Two of the six cases are answered, so two rows must exist; refused cases leave nothing behind.
  EXPECT_EQ(rows_text("SELECT count(*) AS n FROM profile_change_requests WHERE employee_id='emp-1' "
                      "AND user_id='m-1' AND status='pending'"),
            "2");
  // Stored and replied in key order, whatever order they were sent in.
  const Json made =
      ok("requestProfileChange",
         {{{"changes", {{"personalPhone", "0722000111"}, {"address", "Kisumu"}}}, {"note", ""}}});
  // The text is compared rather than the parsed value, because comparing JSON objects would not
  // show the order of their keys.
  EXPECT_EQ(made["input"]["changes"].dump(),
            R"({"address":"Kisumu","personalPhone":"0722000111"})");
  EXPECT_EQ(made["employeeId"], "emp-1");
  EXPECT_TRUE(made["previousContactNotifiedAt"].is_null());
  // None of the requests touched payment details, so nobody was warned and the notified time above
  // stays null.
  EXPECT_EQ(rows_text("SELECT count(*) AS n FROM hr_notices"), "0");
}

TEST_F(MyProfileChangesTest, NewPaymentDetailsWarnTheOldContactAndOpenAPayDetailChangeOnApply) {
  host->now = "2024-03-01T08:00:00.000Z";
  const Json mpesa = {{"kind", "mpesa"}, {"number", "0799000111"}};
  const Json made =
      ok("requestProfileChange", {{{"changes", {{"paymentMethod", mpesa}}}, {"note", ""}}});
  // The notice time is reported back on the request and equals the fixed clock, the same instant
  // as its creation.
  EXPECT_EQ(made["previousContactNotifiedAt"], "2024-03-01T08:00:00.000Z");
  EXPECT_EQ(made["createdAt"], "2024-03-01T08:00:00.000Z");
  // The contact on file before the change hears of it.
  EXPECT_EQ(rows_text("SELECT kind AS a,recipient AS b FROM hr_notices"),
            "hr.pay_details.change_requested amina@home.example");
  // Asking alone opens no pay detail change; the row appears only once the request is applied
  // below.
  EXPECT_EQ(rows_text("SELECT count(*) AS n FROM pay_detail_changes"), "0");
  books().session_actor = member_actor({"hr.edit", "payroll.edit"});
  // The decider becomes a different member from m-1, who made the request.
  books().session_actor->id = "m-9";
  EXPECT_EQ(decide(made["id"].get<std::string>(), true), "answered");
  EXPECT_EQ(rows_text("SELECT employee_id AS a,source AS b FROM pay_detail_changes"),
            "emp-1 self_service");
  EXPECT_EQ(stored("emp-1")["paymentMethod"]["number"], "0799000111");
}

TEST_F(MyProfileChangesTest, OnlyTheEmployeesOwnPendingRequestIsWithdrawn) {
  host->now = "2024-03-01T08:00:00.000Z";
  const Json first = ok("requestProfileChange", {Json::array({{{"address", "Kisumu"}}, ""})});
  host->now = "2024-03-02T08:00:00.000Z";
  const Json second = ok("requestProfileChange", {Json::array({{{"address", "Nakuru"}}, ""})});
  // Switching the actor's id to m-2 files the next request for emp-2, giving the test one that
  // belongs to somebody else.
  books().session_actor->id = "m-2";
  const Json theirs = ok("requestProfileChange", {Json::array({{{"address", "Thika"}}, ""})});
  // Three requests exist by now, but m-2 sees only the one made for emp-2.
  EXPECT_EQ(ok("myProfileChanges", {}).size(), 1U);
  books().session_actor->id = "m-1";

  const auto withdraw = [&](const Json& id) {
    return refusal("withdrawProfileChange", {{{"id", id}, {"note", "Changed my mind"}}});
  };
  // Another employee's request gets the same answer as an id that doesn't exist, so the reply
  // doesn't reveal that it is there.
  const std::string missing = "NOT_FOUND: Change request not found";
  EXPECT_EQ(withdraw(theirs["id"]), missing);
  EXPECT_EQ(withdraw("no-such-request"), missing);
  // No note is sent here, so a withdrawal goes through without one.
  const Json withdrawn = ok("withdrawProfileChange", {{{"id", first["id"]}}});
  EXPECT_EQ(withdrawn["status"], "withdrawn");
  // A withdrawal isn't a decision, so no decider is recorded.
  EXPECT_TRUE(withdrawn["decidedBy"].is_null());
  EXPECT_EQ(withdraw(first["id"]), "INVALID_INPUT: Only a pending request can be withdrawn");
  EXPECT_EQ(status(theirs["id"].get<std::string>()), "pending");

  const Json mine = ok("myProfileChanges", {});
  ASSERT_EQ(mine.size(), 2U);
  // The newest comes first, and the withdrawn request stays in the employee's list.
  EXPECT_EQ(mine[0]["id"], second["id"]);
  EXPECT_EQ(mine[1]["status"], "withdrawn");
  // Four withdrawals were tried and one succeeded, so only that one may leave an audit row.
  EXPECT_EQ(
      rows_text("SELECT count(*) AS n FROM audit_log WHERE action='hr.profile_change.withdrawn'"),
      "1");
}

}  // namespace
}  // namespace tavoro::db
