/*
 * Runs the login methods and the self-service gate against a fixture store and checks answers,
 * stored rows, audits and notices together. Each test prepares employees, invites or links them,
 * signs a member in through session state and then asks the gate whom that member acts as. The
 * session and the clock outlive a helper call, so the order of sign-in, sign-out and clock changes
 * decides what the next call sees. Tables of cases set the clock and the fixture up again before
 * each case.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/entry/access_gates.hpp"
#include "db/hr/testing/hr_fixture.hpp"
#include "db/hr_links/employee_claim.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::member_actor;
using test_support::pay_record;
using test_support::person;
using ::testing::HasSubstr;

// Unpaid, so team.manage alone may link the person.
EmployeeInput unpaid(std::string name, std::optional<std::string> end_date = std::nullopt) {
  EmployeeInput input = person(std::move(name));
  input.end_date = std::move(end_date);
  return input;
}

class LoginsTest : public test_support::HrTest {
 public:
  // Both employees are unpaid and have no login. The table tests call this again to start a case
  // over.
  void SetUp() override {
    HrTest::SetUp();
    put("e-1", unpaid("Wanjiru"));
    put("e-2", unpaid("Otieno"));
  }

  std::string invite(std::string_view employee, std::string_view email) {
    return refusal("inviteEmployee", {Json{{"employeeId", employee}, {"email", email}}});
  }

  std::string link(std::string_view employee, std::string_view user) {
    // The note is sent because a link without that field is refused.
    return refusal("linkEmployeeUser",
                   {Json{{"employeeId", employee}, {"userId", user}, {"note", "Set up"}}});
  }

  std::string unlink(std::string_view employee) {
    return refusal("unlinkEmployeeUser", {Json{{"id", employee}, {"note", "Left the team"}}});
  }

  // The member `user` signs in with `email`, carrying an invitation claim of `employee`.
  void sign_in(std::string user, std::optional<std::string> employee,
               std::optional<std::string> email) {
    // The member has no HR permissions: taking up an invitation rests on the claim or the address,
    // not on a right.
    core::Actor actor = member_actor({});
    actor.id = std::move(user);
    ctx->session_actor = actor;
    set_session_employee_claim(*ctx, std::move(employee));
    set_session_login_email(*ctx, std::move(email));
  }

  // Later times decide which invitation is the latest and whether an end date has passed.
  void set_now(std::string now) { host->now = std::move(now); }

  // Clears the actor, the claim and the address together, so nothing of one member's session
  // reaches the next. Calls that manage the team then run as the device owner again.
  void sign_out() {
    ctx->session_actor.reset();
    set_session_employee_claim(*ctx, std::nullopt);
    set_session_login_email(*ctx, std::nullopt);
  }

  // The self-service gate's answer: the employee it acts as, or the error code.
  std::string self_service() {
    const auto employee = check_self_service_access(*ctx, SelfServiceAccess::Read);
    // An error yields the bare code, without the message that `link` and the other method helpers
    // return.
    return employee ? employee->employee.id : employee.error().code;
  }

  std::string login_of(std::string_view employee) {
    return rows_text("SELECT user_id FROM employees WHERE id=?", {std::string(employee)});
  }

  // Several rows come back joined in one text, so parsing the result as JSON works only when
  // exactly one row matches.
  std::string audits(std::string_view action) {
    return rows_text("SELECT detail FROM audit_log WHERE action=? ORDER BY id",
                     {std::string(action)});
  }
};

TEST_F(LoginsTest, AnInvitedMemberClaimsTheRecordWithTheInvitedAddress) {
  // The spaces around the address are dropped and its capitals are kept. The sign-in below uses
  // lower case and still matches.
  EXPECT_EQ(invite("e-1", "  Wanjiru@Example.com "), "answered");
  // `rows_text` gives the values in the order of the column names, not of the SELECT: email,
  // employee_id, invited_by.
  EXPECT_EQ(rows_text("SELECT employee_id,email,invited_by FROM employee_invitations"),
            "Wanjiru@Example.com e-1 device-owner");
  EXPECT_EQ(Json::parse(audits("hr.employee.invited"))["email"], "Wanjiru@Example.com");

  // The gate claims before any self-service method answers, whatever it answers.
  sign_in("m-1", "e-1", "wanjiru@example.com");
  static_cast<void>(run("myProfile", {}));
  EXPECT_EQ(login_of("e-1"), "m-1");
  EXPECT_EQ(rows_text("SELECT claimed_by FROM employee_invitations"), "m-1");
  const Json linked = Json::parse(audits("hr.employee.linked"));
  EXPECT_EQ(linked["userId"], "m-1");
  // The claim supplies this note itself, as the member sends none.
  EXPECT_EQ(linked["note"], "Invite accepted");
  // Once linked, the claim is an ordinary link.
  EXPECT_EQ(self_service(), "e-1");
  // The second pass through the gate finds the login already set and writes no further link.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action='hr.employee.linked'"), 1);
}

// A session that names no employee takes up the invitation sent to the address
// the member signed in with: only the latest, unclaimed one of a record
// without a login, and nobody's when the address was invited to nobody.
TEST_F(LoginsTest, ASignedInAddressTakesUpTheInvitationSentToIt) {
  struct Case {
    std::string name;
    std::function<void(LoginsTest&)> before;
    std::string email;
    std::string outcome;  // the gate's answer for m-1, then e-1's and e-2's logins
  };
  const std::vector<Case> cases = {
      {"invited at that address", [](LoginsTest& t) { t.invite("e-1", "Wanjiru@Example.com"); },
       " wanjiru@example.com", "e-1 m-1 null"},
      {"invited nowhere", [](LoginsTest&) {}, "wanjiru@example.com", "NOT_LINKED null null"},
      {"another address invited", [](LoginsTest& t) { t.invite("e-1", "w.k@example.com"); },
       "wanjiru@example.com", "NOT_LINKED null null"},
      {"the invitation moved to another address since",
       [](LoginsTest& t) {
         t.invite("e-1", "wanjiru@example.com");
         // The clock moves so that the second invitation is clearly the later one. The first
         // address then no longer opens the record.
         t.set_now("2024-03-01T10:00:00.000Z");
         t.invite("e-1", "w.k@example.com");
       },
       "wanjiru@example.com", "NOT_LINKED null null"},
      {"the record got a login meanwhile",
       [](LoginsTest& t) {
         t.invite("e-1", "wanjiru@example.com");
         // An explicit link to m-7 leaves the invitation unclaimed, but a record that has a login
         // is not offered to the address. m-1 gets NOT_LINKED and m-7 stays.
         EXPECT_EQ(t.link("e-1", "m-7"), "answered");
       },
       "wanjiru@example.com", "NOT_LINKED m-7 null"},
      {"the latest of two records invited there",
       [](LoginsTest& t) {
         t.invite("e-1", "wanjiru@example.com");
         t.set_now("2024-03-01T10:00:00.000Z");
         // Both records were invited at one address. The later invitation wins, so m-1 becomes e-2
         // and e-1 stays without a login.
         t.invite("e-2", "wanjiru@example.com");
       },
       "wanjiru@example.com", "e-2 null m-1"},
  };
  for (const Case& c : cases) {
    // Cases may have moved the clock, so it goes back before the fixture is set up again.
    set_now(test_support::kFixedNow);
    SetUp();
    c.before(*this);
    sign_in("m-1", std::nullopt, c.email);
    const std::string gate = self_service();
    sign_out();
    EXPECT_EQ(gate + " " + login_of("e-1") + " " + login_of("e-2"), c.outcome) << c.name;
  }
  // An address that leads nowhere is an ordinary NOT_LINKED, not a refused claim, so it leaves no
  // refusal in the audit.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action='hr.employee.claim_refused'"), 0);
}

// A claim names an employee; only an unclaimed latest invitation to the address
// the member signed in with lets it take the record. Every refusal is audited
// and links nothing.
TEST_F(LoginsTest, AClaimNoInvitationBacksIsRefusedAndAudited) {
  struct Case {
    std::string name;
    std::function<void(LoginsTest&)> before;
    // The default matches the usual invitation, so a case states an address only when the address
    // is the point.
    std::optional<std::string> email = "wanjiru@example.com";
  };
  const std::vector<Case> cases = {
      {"no invitation recorded", [](LoginsTest&) {}},
      {"invited another address", [](LoginsTest& t) { t.invite("e-1", "w.k@example.com"); }},
      {"the host gave no address", [](LoginsTest& t) { t.invite("e-1", "wanjiru@example.com"); },
       std::nullopt},
      {"the address was corrected since",
       [](LoginsTest& t) {
         t.invite("e-1", "wanjiru@example.com");
         t.set_now("2024-03-01T10:00:00.000Z");
         t.invite("e-1", "w.k@example.com");
       }},
      {"another login took the invitation",
       [](LoginsTest& t) {
         t.invite("e-1", "wanjiru@example.com");
         t.sign_in("m-2", "e-1", "wanjiru@example.com");
         EXPECT_EQ(t.self_service(), "e-1");
         // m-2 has no team.manage, so the session must end before the unlink. e-1 then has no
         // login, yet its invitation stays taken, and m-1 cannot use it.
         t.sign_out();
         EXPECT_EQ(t.unlink("e-1"), "answered");
       }},
      {"the member is linked to another employee",
       [](LoginsTest& t) {
         t.invite("e-1", "wanjiru@example.com");
         // m-1 already acts for e-2. A claim that names e-1 is refused rather than answered as
         // e-2.
         EXPECT_EQ(t.link("e-2", "m-1"), "answered");
       }},
  };
  for (const Case& c : cases) {
    set_now(test_support::kFixedNow);
    SetUp();
    c.before(*this);
    sign_in("m-1", "e-1", c.email);
    EXPECT_EQ(self_service(), "HR_FORBIDDEN") << c.name;
    EXPECT_EQ(login_of("e-1"), "null") << c.name;
    const std::string refused = audits("hr.employee.claim_refused");
    EXPECT_THAT(refused, HasSubstr(R"("employeeId":"e-1")")) << c.name;
    EXPECT_THAT(refused, HasSubstr(R"("userId":"m-1")")) << c.name;
  }
}

TEST_F(LoginsTest, AnUnlinkedLoginCannotReuseItsInvitationButAnExplicitLinkRestoresIt) {
  invite("e-1", "wanjiru@example.com");
  sign_in("m-1", "e-1", "wanjiru@example.com");
  EXPECT_EQ(self_service(), "e-1");
  sign_out();
  EXPECT_EQ(unlink("e-1"), "answered");
  // The new invitation is accepted, but it does not lift the revocation the unlink left on this
  // pair.
  EXPECT_EQ(invite("e-1", "wanjiru@example.com"), "answered");

  sign_in("m-1", "e-1", "wanjiru@example.com");
  // A revoked pair gets NOT_LINKED, not the HR_FORBIDDEN of a claim without an invitation.
  EXPECT_EQ(self_service(), "NOT_LINKED");
  sign_out();
  // An explicit link does not consult the revocations, so someone who manages the team can restore
  // the pair.
  EXPECT_EQ(link("e-1", "m-1"), "answered");
  sign_in("m-1", "e-1", "wanjiru@example.com");
  EXPECT_EQ(self_service(), "e-1");
  // The revocation row remains after the restore. Access now comes from the login on the employee
  // record.
  EXPECT_EQ(rows_text("SELECT employee_id,user_id FROM employee_link_revocations"), "e-1 m-1");
}

TEST_F(LoginsTest, ALinkedMemberReachesSelfServiceWithoutAnyClaim) {
  EXPECT_EQ(link("e-1", "m-1"), "answered");
  sign_in("m-1", std::nullopt, std::nullopt);
  EXPECT_EQ(self_service(), "e-1");
  sign_in("m-9", std::nullopt, std::nullopt);
  EXPECT_EQ(self_service(), "NOT_LINKED");
}

// Linking a paid person (pay in the record now, or in any event it ever had)
// needs payroll.edit besides team.manage.
TEST_F(LoginsTest, LinkingAPaidPersonNeedsPayrollEdit) {
  // The digit groups read as 50,000.00; the value is 5,000,000 minor units.
  put("e-paid", pay_record("Kamau", 50'000'00));
  put("e-was-paid", unpaid("Njeri"));
  // The record shows no pay, and the later event sets it to zero. The January event alone makes
  // payroll.edit necessary.
  record_event("e-was-paid", EventKind::Pay, "2024-01-01", R"({"basicPay":100})");
  record_event("e-was-paid", EventKind::Pay, "2024-02-01", R"({"basicPay":0})");
  const std::string kForbidden =
      "HR_FORBIDDEN: You don't have access to this. Ask the owner for the right role.";
  ctx->session_actor = member_actor({"team.manage"});
  EXPECT_EQ(link("e-paid", "m-2"), kForbidden);
  EXPECT_EQ(link("e-was-paid", "m-2"), kForbidden);
  // Inviting follows the same rule as linking, since the invitation can end in a link.
  EXPECT_EQ(invite("e-paid", "k@example.com"), kForbidden);
  EXPECT_EQ(link("e-1", "m-2"), "answered");
  ctx->session_actor = member_actor({"team.manage", "payroll.edit"});
  EXPECT_EQ(link("e-was-paid", "m-3"), "answered");
  ctx->session_actor = member_actor({"payroll.edit"});
  // payroll.edit without team.manage is not enough. e-2 has no login, so this also shows that the
  // rights are checked before the early success for nothing to unlink.
  EXPECT_EQ(unlink("e-2"), kForbidden);
}

TEST_F(LoginsTest, LinkAndUnlinkChangeOnlyWhatTheyMust) {
  EXPECT_EQ(link("e-1", "m-1"), "answered");
  // Repeating the same pair returns the profile as usual, and the count below stays at one audit
  // row.
  const Json reply =
      ok("linkEmployeeUser", {Json{{"employeeId", "e-1"}, {"userId", "m-1"}, {"note", "again"}}});
  EXPECT_EQ(reply["directory"]["id"], "e-1");
  EXPECT_EQ(reply["userId"], "m-1");
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action='hr.employee.linked'"), 1);

  EXPECT_EQ(link("e-2", "m-1"),
            "INVALID_INPUT: This login is already linked to Wanjiru. Unlink it there first.");
  EXPECT_EQ(link("e-1", "m-2"),
            "INVALID_INPUT: This person is linked to another login. Unlink it first.");
  // Blank text counts as no user id at all.
  EXPECT_EQ(link("e-1", "   "), "INVALID_INPUT: Choose a team member");
  // One byte over the limit of 128.
  EXPECT_EQ(link("e-1", std::string(129, 'm')),
            "INVALID_INPUT: This text is too long. Shorten it and try again.");
  EXPECT_EQ(link("e-none", "m-5"), "NOT_FOUND: Employee not found");
  // The note is missing here. The next call sends the fields as an array with an empty note and is
  // accepted, so only the absence is refused.
  EXPECT_EQ(refusal("linkEmployeeUser", {Json{{"employeeId", "e-2"}, {"userId", "m-5"}}}),
            "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor "
            "units greater than zero where required.");
  EXPECT_EQ(refusal("linkEmployeeUser", {Json::array({"e-2", "m-5", ""})}), "answered");

  EXPECT_EQ(unlink("e-1"), "answered");
  EXPECT_EQ(login_of("e-1"), "null");
  EXPECT_EQ(link("e-1", "m-1"), "answered");
  EXPECT_EQ(unlink("e-1"), "answered");
  // The pair was unlinked twice, and the insert that ignores a conflict keeps it to one row.
  EXPECT_EQ(count("SELECT COUNT(*) FROM employee_link_revocations WHERE employee_id='e-1'"), 1);
  // Two unlinks are on record by now, and LIMIT 1 leaves a single JSON text to parse.
  const Json unlinked = Json::parse(
      rows_text("SELECT detail FROM audit_log WHERE action='hr.employee.unlinked' LIMIT 1"));
  EXPECT_EQ(unlinked["userId"], "m-1");
  EXPECT_EQ(unlinked["note"], "Left the team");

  const std::int64_t audited = count("SELECT COUNT(*) FROM audit_log");
  EXPECT_EQ(unlink("e-1"), "answered") << "no login: nothing to do";
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log"), audited);
  // 1001 bytes is one over the limit. e-1 has no login at this point, so the length is checked
  // before the unlink finds nothing to do.
  EXPECT_EQ(refusal("unlinkEmployeeUser", {Json{{"id", "e-1"}, {"note", std::string(1001, 'n')}}}),
            "INVALID_INPUT: This text is too long. Shorten it and try again.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM employee_link_revocations WHERE employee_id='e-1'"), 1);
}

TEST_F(LoginsTest, TheEmployeeIsToldOfALinkAndAnUnlinkAtTheirOwnContact) {
  EmployeeInput reachable = unpaid("Chebet");
  // The person has a phone and a work email; the expected rows show one notice for each change,
  // sent by email.
  reachable.personal_phone = "0711000111";
  reachable.work_email = "chebet@duka.co.ke";
  put("e-3", reachable);
  EXPECT_EQ(link("e-3", "m-3"), "answered");
  EXPECT_EQ(unlink("e-3"), "answered");
  // The aliases a to d fix the order of the values, which follows the column names. The clock
  // stands still, so sorting by kind puts the link before the unlink.
  EXPECT_EQ(rows_text("SELECT kind AS a,channel AS b,recipient AS c,text AS d FROM hr_notices "
                      "WHERE employee_id='e-3' ORDER BY created_at,kind"),
            "hr.employee.linked email chebet@duka.co.ke A Tavoro login was linked to your "
            "employee record. If this wasn't you, tell HR.; hr.employee.unlinked email "
            "chebet@duka.co.ke Your Tavoro login was unlinked from your employee record.");

  // e-1 has no contact to write to. The link still succeeds, no notice is stored, and the audit
  // records that nobody could be told.
  EXPECT_EQ(link("e-1", "m-1"), "answered");
  EXPECT_EQ(count("SELECT COUNT(*) FROM hr_notices WHERE employee_id='e-1'"), 0);
  EXPECT_THAT(audits("hr.notice.no_contact"), HasSubstr(R"("kind":"hr.employee.linked")"));
}

TEST_F(LoginsTest, OnlyCurrentStaffWithoutALoginCanBeInvitedAtAValidAddress) {
  // The end dates lie one day apart: at the fixture's time the first person has left and the
  // second can still be invited.
  put("e-left", unpaid("Achieng", "2024-02-29"));
  put("e-leaving", unpaid("Baraka", "2024-03-01"));
  EXPECT_EQ(link("e-2", "m-2"), "answered");
  const std::string kInvalid = "INVALID_INPUT: Enter a valid email address";
  struct Case {
    std::string employee;
    std::string email;
    std::string outcome;
  };
  const std::vector<Case> cases = {
      {"e-1", "wanjiru at example.com", kInvalid},
      {"e-1", "wanjiru.example.com", kInvalid},
      {"e-1", std::string(245, 'w') + "@example.com", kInvalid},
      {"e-1", std::string(244, 'w') + "@example.com", "answered"},
      {"e-none", "x@example.com", "NOT_FOUND: Employee not found"},
      {"e-2", "o@example.com", "INVALID_INPUT: This person already has a linked login"},
      {"e-left", "a@example.com",
       "INVALID_INPUT: This person has left. Invite only current staff."},
      {"e-leaving", "b@example.com", "answered"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(invite(c.employee, c.email), c.outcome) << c.employee << " " << c.email;
  }
  // The two rows are e-1's longest accepted address and e-leaving's; the refused calls stored
  // nothing.
  EXPECT_EQ(count("SELECT COUNT(*) FROM employee_invitations"), 2);
  EXPECT_EQ(ok("inviteEmployee", {Json::array({"e-1", "w@example.com"})}), Json("e-1"));
}

// The invitation and its claim ask the same question at their write: a person
// invited while at work who has left by the day they sign in is not linked.
TEST_F(LoginsTest, AnInvitationTakenUpAfterThePersonLeftLinksNobody) {
  put("e-3", unpaid("Baraka", "2024-03-01"));
  EXPECT_EQ(invite("e-3", "baraka@example.com"), "answered");
  // The day after the end date. The invitation was valid when it was sent, so the refusal must
  // come from the check made at the claim.
  set_now("2024-03-02T08:00:00.000Z");
  sign_in("m-3", std::nullopt, "baraka@example.com");
  EXPECT_EQ(self_service(), "NOT_LINKED");
  // Naming the employee changes nothing: the answer is NOT_LINKED as for the address alone, and
  // the invitation stays unclaimed.
  sign_in("m-3", "e-3", "baraka@example.com");
  EXPECT_EQ(self_service(), "NOT_LINKED");
  EXPECT_EQ(login_of("e-3"), "null");
  EXPECT_EQ(rows_text("SELECT claimed_by FROM employee_invitations"), "null");
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action='hr.employee.linked'"), 0);
}

TEST_F(LoginsTest, AWithdrawnInvitationIsTakenUpByNobody) {
  const auto withdraw = [this](std::string_view employee) {
    return refusal("withdrawEmployeeInvite", {Json{{"id", employee}, {"note", "Wrong address"}}});
  };
  EXPECT_EQ(withdraw("e-1"), "INVALID_INPUT: No invitation is waiting for this person");
  invite("e-1", "old@example.com");
  // The second address replaces the first as the one the profile shows and the withdrawal returns.
  invite("e-1", "Wanjiru@Example.com");
  EXPECT_EQ(ok("employeeProfile", {"e-1"})["invitedEmail"], "Wanjiru@Example.com");
  // The note may be left out here, unlike in a link. The answer is the address the invitation went
  // to.
  EXPECT_EQ(ok("withdrawEmployeeInvite", {Json{{"id", "e-1"}}}), Json("Wanjiru@Example.com"));
  // One withdrawal leaves neither address behind, so the older invitation cannot come back into
  // force.
  EXPECT_EQ(count("SELECT COUNT(*) FROM employee_invitations"), 0);
  EXPECT_EQ(Json::parse(audits("hr.employee.invite_withdrawn"))["email"], "Wanjiru@Example.com");
  EXPECT_EQ(ok("employeeProfile", {"e-1"})["invitedEmail"], nullptr);
  EXPECT_EQ(withdraw("e-1"), "INVALID_INPUT: No invitation is waiting for this person");

  // Neither the address nor a claim naming the record takes it up now.
  sign_in("m-1", std::nullopt, "wanjiru@example.com");
  // Without a named employee the address simply finds nothing. The claim below names e-1 with no
  // invitation behind it and is refused as forbidden.
  EXPECT_EQ(self_service(), "NOT_LINKED");
  sign_in("m-1", "e-1", "wanjiru@example.com");
  EXPECT_EQ(self_service(), "HR_FORBIDDEN");
  EXPECT_EQ(login_of("e-1"), "null");

  // A taken-up invitation is the history of a link: nothing waits to withdraw.
  sign_out();
  invite("e-2", "otieno@example.com");
  sign_in("m-2", std::nullopt, "otieno@example.com");
  EXPECT_EQ(self_service(), "e-2");
  sign_out();
  EXPECT_EQ(withdraw("e-2"), "INVALID_INPUT: No invitation is waiting for this person");
  // The refused withdrawal leaves the taken-up invitation in place.
  EXPECT_EQ(count("SELECT COUNT(*) FROM employee_invitations WHERE employee_id='e-2'"), 1);
}

// Where an invitation went is for those who manage the team.
TEST_F(LoginsTest, OnlyTeamManagersSeeWhereAnInvitationWent) {
  // Sent before the HR roles are set, because inviting needs team.manage and the first role lacks
  // it.
  invite("e-1", "wanjiru@example.com");
  as_hr({"hr.view", "hr.edit"});
  // The profile itself still opens; the address is null instead of the whole call being refused.
  EXPECT_EQ(ok("employeeProfile", {"e-1"})["invitedEmail"], nullptr);
  as_hr({"hr.view", "team.manage"});
  EXPECT_EQ(ok("employeeProfile", {"e-1"})["invitedEmail"], "wanjiru@example.com");
}

}  // namespace
}  // namespace tavoro::db
