// HR policies through the engine: a draft saved and saved again in place, the
// refusals of a save in their order, issuing once and for good, HR's
// acknowledgements from a signed copy absorbed when repeated, and the privacy
// notice the HR settings name; and the employee's side: the current policies
// and the privacy notice with their acknowledgements, and acknowledging them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "db/hr/testing/hr_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// The refusal for input that cannot be read into the record at all, as opposed to the specific
// messages for values that were read and then failed a check.
constexpr std::string_view kPolicyFieldsMessage =
    "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
    "greater than zero where required.";

// The input with each member of `extra` laid over it, a null removing the member.
Json overlaid(Json input, const Json& extra) {
  for (const auto& [key, value] : extra.items()) {
    if (value.is_null()) {
      input.erase(key);
    } else {
      input[key] = value;
    }
  }
  return input;
}

class PoliciesTest : public test_support::HrTest {
 public:
  void SetUp() override {
    HrTest::SetUp();
    put("emp-1", test_support::person("Amina Otieno"));
    // The one uploaded file the tests can refer to. Saves and acknowledgements check that an
    // attachment exists, so att-1 passes where att-9 is refused.
    exec(
        "INSERT INTO attachments(id,mime,bytes,created_at,scope) VALUES"
        "('att-1','application/pdf',x'25',  '2024-03-01T09:30:00.000Z','hr')");
  }

  // A valid input without an id, so each save of it makes a new row unless `extra` gives one. The
  // spaces around the title are there to show that it is stored trimmed.
  static Json draft(Json extra = Json::object()) {
    Json input = {{"kind", "handbook"},
                  {"title", " Staff handbook "},
                  {"version", 1},
                  {"bodyMd", "# Hours\nWe open at eight."}};
    return overlaid(std::move(input), extra);
  }

  // Saves and issues a version 1 policy at the host's current time and returns the id the engine
  // gave it.
  std::string issued(std::string_view kind = "handbook") {
    const Json saved = ok("savePolicy", {draft({{"kind", kind}})});
    const std::string id = saved["id"].get<std::string>();
    ok("issuePolicy", {id});
    return id;
  }

  // An acknowledgement that passes every check when `policy` is an issued version 1; the cases
  // below each spoil it through `extra`.
  static Json ack(std::string_view policy, Json extra = Json::object()) {
    Json input = {{"policyId", policy},
                  {"version", 1},
                  {"employeeId", "emp-1"},
                  {"method", "recorded_by_hr"},
                  {"evidenceAttachmentId", "att-1"}};
    return overlaid(std::move(input), extra);
  }

  // The count comes back as text, so it is compared with "1" and not with the number.
  std::string audit_count(std::string_view action) {
    return rows_text("SELECT count(*) AS n FROM audit_log WHERE action=?", {std::string(action)});
  }
};

TEST_F(PoliciesTest, ADraftIsSavedInPlaceUntilItIsIssuedThenStaysAsIssued) {
  host->now = "2024-03-01T08:00:00.000Z";
  const Json saved = ok("savePolicy", {draft({{"id", "pol-handbook"}})});
  // The whole reply is compared, so a member added to the serializer has to be added here too.
  // Optional values that were not given appear as null instead of being left out.
  EXPECT_EQ(saved, (Json{{"id", "pol-handbook"},
                         {"input",
                          {{"id", "pol-handbook"},
                           {"kind", "handbook"},
                           {"title", "Staff handbook"},
                           {"version", 1},
                           {"supersedesId", nullptr},
                           {"bodyMd", "# Hours\nWe open at eight."},
                           {"attachmentId", nullptr}}},
                         {"issuedOn", nullptr},
                         {"archived", false},
                         {"acknowledgedAt", nullptr}}));
  host->now = "2024-03-01T09:00:00.000Z";
  // Only a file, and a body of spaces kept as given beside it.
  const Json again = ok(
      "savePolicy",
      {draft(
          {{"id", "pol-handbook"}, {"bodyMd", "  "}, {"attachmentId", "att-1"}, {"version", 2}})});
  EXPECT_EQ(again["input"]["bodyMd"], "  ");
  // One row with the new version and the first save's 08:00 creation time shows that the 09:00
  // save updated the row and did not replace it.
  EXPECT_EQ(rows_text("SELECT version AS a,created_at AS b FROM hr_policies"),
            "2 2024-03-01T08:00:00.000Z");
  // No id is given, so this is a second row, at version 1, and not another save of pol-handbook.
  // The null takes bodyMd out of the input, and the attachment alone is enough content.
  const Json file_only =
      ok("savePolicy", {draft({{"bodyMd", nullptr}, {"attachmentId", "att-1"}})});
  EXPECT_EQ(file_only["input"]["bodyMd"], nullptr);

  const Json first = ok("issuePolicy", {"pol-handbook"});
  EXPECT_EQ(first["issuedOn"], "2024-03-01");
  // Issuing again answers with the policy as first issued and adds no audit entry, so a retry does
  // no harm.
  EXPECT_EQ(ok("issuePolicy", {"pol-handbook"}), first);
  EXPECT_EQ(audit_count("hr.policy.issued"), "1");
  EXPECT_EQ(refusal("savePolicy", {draft({{"id", "pol-handbook"}})}),
            "INVALID_INPUT: An issued policy can't change. Save a new version instead.");
  // These statements skip savePolicy, so the refusal comes from the database itself and holds for
  // any code that writes to the table.
  EXPECT_EQ(
      sql_execute(db(), "UPDATE hr_policies SET title='x' WHERE id='pol-handbook'").error().code,
      "RECORD_KEPT");
  EXPECT_EQ(sql_execute(db(), "DELETE FROM hr_policies WHERE id='pol-handbook'").error().code,
            "RECORD_KEPT");
  // The new version names the one it replaces; the list keeps both.
  ok("savePolicy", {draft({{"version", 3}, {"supersedesId", "pol-handbook"}})});
  std::vector<Json> versions;
  for (const Json& policy : ok("hrPolicies", {})) versions.push_back(policy["input"]["version"]);
  // All three share a kind and title, so only the version orders them: 1 is the file-only draft, 2
  // is pol-handbook, last saved at that version before it was issued, and 3 is its successor.
  EXPECT_EQ(versions, (std::vector<Json>{1, 2, 3}));
  EXPECT_EQ(refusal("issuePolicy", {"nope"}), "NOT_FOUND: Policy not found");
  // A number is stopped by the argument reader, before any policy is looked for.
  EXPECT_EQ(refusal("issuePolicy", {7}), "INVALID_INPUT: Enter a text value");
}

TEST_F(PoliciesTest, ASaveIsRefusedAtItsFirstFailingCheckAndWritesNothing) {
  // This policy serves the cases that save over an issued row. It also accounts for the single
  // hr.policy.saved entry expected at the end.
  ok("issuePolicy", {ok("savePolicy", {draft({{"id", "pol-issued"}})})["id"]});
  const std::string issued_rows = rows_text("SELECT id FROM hr_policies");
  // `changes` is laid over a valid draft. The order of the cases is the order of the checks: when
  // a case breaks two rules, the expected message shows which is tested first, as with a missing
  // superseded policy being reported before the issued row. The last two fail in the reader
  // instead. Version 0 can be read and gets its own message, while -1 does not fit the unsigned
  // field and gets the fields error, as does the unknown member `archived`.
  struct Case {
    Json changes;
    std::string expected;
  };
  // Each case also breaks every later check.
  const std::vector<Case> cases = {
      {{{"kind", "rules"}, {"title", ""}, {"version", 0}}, "INVALID_INPUT: Choose a policy kind"},
      {{{"title", std::string(201, 'x')}, {"version", 0}},
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
      {{{"title", "   "}, {"version", 0}}, "INVALID_INPUT: Enter the policy title"},
      {{{"version", 0}, {"bodyMd", "   "}}, "INVALID_INPUT: Number policy changes from 1"},
      {{{"bodyMd", std::string(200'001, 'x')}},
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
      {{{"bodyMd", " \n "}, {"supersedesId", "missing"}},
       "INVALID_INPUT: Write the policy or attach a file"},
      {{{"attachmentId", "att-9"}, {"supersedesId", "missing"}},
       "INVALID_INPUT: Upload the file first"},
      {{{"supersedesId", "missing"}, {"id", "pol-issued"}}, "NOT_FOUND: Policy not found"},
      {{{"id", "pol-issued"}},
       "INVALID_INPUT: An issued policy can't change. Save a new version instead."},
      {{{"id", std::string(129, 'p')}}, "INVALID_INPUT: Invalid policy id"},
      {{{"version", -1}}, std::string(kPolicyFieldsMessage)},
      {{{"archived", true}}, std::string(kPolicyFieldsMessage)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal("savePolicy", {draft(c.changes)}), c.expected) << c.changes.dump();
  }
  // Unchanged ids show that no refused case left a row behind, and the audit count shows that none
  // was logged as a save.
  EXPECT_EQ(rows_text("SELECT id FROM hr_policies"), issued_rows);
  EXPECT_EQ(audit_count("hr.policy.saved"), "1");
}

TEST_F(PoliciesTest, HrRecordsAnAcknowledgementOnceFromASignedCopy) {
  const std::string policy = issued();
  host->now = "2024-03-02T10:00:00.000Z";
  const Json first = ok("recordPolicyAck", {ack(policy)});
  // A signed copy recorded by HR fills recordedBy with the person at the device and leaves userId
  // null; an employee's own acknowledgement stores their user id instead.
  EXPECT_EQ(first, (Json{{"input",
                          {{"policyId", policy},
                           {"version", 1},
                           {"employeeId", "emp-1"},
                           {"method", "recorded_by_hr"},
                           {"evidenceAttachmentId", "att-1"}}},
                         {"acknowledgedAt", "2024-03-02T10:00:00.000Z"},
                         {"userId", nullptr},
                         {"recordedBy", "device-owner"}}));
  // The clock moves a day so that a rewritten row would show: the repeat must still answer with
  // the instant of 2 March.
  host->now = "2024-03-03T10:00:00.000Z";
  EXPECT_EQ(ok("recordPolicyAck", {ack(policy)}), first);
  // The repeat is audited although it adds no row: two calls give two entries but one
  // acknowledgement. Issuing differs, as its repeat is not audited.
  EXPECT_EQ(audit_count("hr.policy.acknowledged"), "2");
  EXPECT_EQ(ok("hrPolicyAcks", {policy}), Json::array({first}));
  EXPECT_EQ(sql_execute(db(), "DELETE FROM hr_policy_acks").error().code, "RECORD_KEPT");
}

TEST_F(PoliciesTest, AnAcknowledgementIsRefusedAtItsFirstFailingCheck) {
  const std::string policy = issued();
  const std::string draft_id = ok("savePolicy", {draft()})["id"].get<std::string>();
  struct Case {
    Json input;
    std::string expected;
  };
  // The checks run in this order: employee, policy, method, evidence given, evidence uploaded,
  // version. The first case breaks both employee and policy and reports the employee. A draft gets
  // the same message as a wrong version, even though version 1 is the draft's own number. The
  // unknown method `paper` fails in the reader.
  const std::vector<Case> cases = {
      {ack("missing", {{"employeeId", "emp-9"}}), "NOT_FOUND: Employee not found"},
      {ack("missing", {{"method", "self"}}), "NOT_FOUND: Policy not found"},
      {ack(policy, {{"method", "self"}}),
       "INVALID_INPUT: Staff acknowledge for themselves in self-service"},
      {ack(policy, {{"evidenceAttachmentId", nullptr}, {"version", 2}}),
       "INVALID_INPUT: Attach the signed paper copy"},
      {ack(policy, {{"evidenceAttachmentId", "att-9"}, {"version", 2}}),
       "INVALID_INPUT: Upload the signed copy first"},
      {ack(policy, {{"version", 2}}),
       "INVALID_INPUT: This policy has changed. Read the latest one and acknowledge it"},
      {ack(draft_id),
       "INVALID_INPUT: This policy has changed. Read the latest one and acknowledge it"},
      {ack(policy, {{"method", "paper"}}), std::string(kPolicyFieldsMessage)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal("recordPolicyAck", {c.input}), c.expected) << c.input.dump();
  }
  EXPECT_EQ(rows_text("SELECT count(*) AS n FROM hr_policy_acks"), "0");
  // An unknown policy is refused, while a known one with no acknowledgements gives an empty list.
  EXPECT_EQ(refusal("hrPolicyAcks", {"missing"}), "NOT_FOUND: Policy not found");
  EXPECT_EQ(ok("hrPolicyAcks", {policy}), Json::array());
}

TEST_F(PoliciesTest, TheHrSettingsNameAPrivacyNoticePolicyOnly) {
  Json settings = ok("seedHrDefaults", {});
  // Changes the one settings object in place and tries to save it. `refusal` gives "answered" when
  // the call succeeds, which is how the last expectation below tests acceptance.
  const auto naming = [&](const std::string& id) {
    settings["privacyNoticePolicyId"] = id;
    return refusal("saveHrSettings", {settings});
  };
  EXPECT_EQ(naming("missing"), "NOT_FOUND: Policy not found");
  EXPECT_EQ(naming(issued("handbook")), "INVALID_INPUT: Choose a privacy notice policy");
  EXPECT_EQ(naming(issued("privacy_notice")), "answered");
}

// The employee's own methods, as the member linked to emp-1 (m-1).
class MyPoliciesTest : public PoliciesTest {
 public:
  void SetUp() override {
    PoliciesTest::SetUp();
    // The base set-up must run first, since it creates emp-1; without that row the update would
    // link nobody.
    exec("UPDATE employees SET user_id='m-1' WHERE id='emp-1'");
  }

  // A call of the employee's own; every other call is the device owner's.
  Json own(std::string_view method, std::vector<Json> args = {}) {
    // The actor is set for this one call and reset straight after. If it stayed, the HR calls that
    // follow, such as saving and issuing, would run as the employee.
    books().session_actor = test_support::member_actor({});
    Json reply = ok(method, std::move(args));
    books().session_actor.reset();
    return reply;
  }

  std::string own_refusal(std::string_view method, const Json& argument) {
    books().session_actor = test_support::member_actor({});
    std::string reply = refusal(method, {argument});
    books().session_actor.reset();
    return reply;
  }

  // Moves the host's clock to `now` and leaves it there, so the policy is issued on that date and
  // later calls in the test run at that time unless they set their own.
  std::string issued_on(std::string_view now, std::string_view kind, Json extra = Json::object()) {
    host->now = std::string(now);
    const Json saved = ok("savePolicy", {draft(overlaid({{"kind", kind}}, extra))});
    const std::string id = saved["id"].get<std::string>();
    ok("issuePolicy", {id});
    return id;
  }

  // "id version acknowledgedAt" of each current policy.
  std::string mine() {
    // dump() keeps JSON form, so an instant appears in quotes and a missing acknowledgement as the
    // bare word null, which the expected strings have to match.
    std::string out;
    for (const Json& policy : own("myPolicies")) {
      if (!out.empty()) out += "; ";
      out += policy["id"].get<std::string>() + " " + policy["input"]["version"].dump() + " " +
             policy["acknowledgedAt"].dump();
    }
    return out;
  }

  std::string notice() {
    const Json shown = own("myPrivacyNotice");
    return shown.is_null() ? "none" : shown["id"].get<std::string>();
  }
};

TEST_F(MyPoliciesTest, OnlyAnIssuedPolicyInUseIsAcknowledgedAndThePrivacyNoticeOnlyAsSuch) {
  const std::string handbook = issued("handbook");
  const std::string privacy = issued("privacy_notice");
  const std::string draft_id = ok("savePolicy", {draft()})["id"].get<std::string>();
  const std::string archived = issued("safety");
  // Set straight in the table. Archiving an issued policy is allowed, although changing its title
  // is refused.
  exec("UPDATE hr_policies SET archived=1 WHERE id='" + archived + "'");
  struct Case {
    std::string method;
    Json argument;
    std::string expected;
  };
  const std::string missing = "NOT_FOUND: Policy not found";
  // The archived policy is not a privacy notice either, yet it is reported as not found, so being
  // current is checked before the kind. An argument may be an object or a [policyId, version]
  // array, but an array without the version is refused, as is an employeeId, since staff cannot
  // name whom they acknowledge for. The two accepted cases come last.
  const std::vector<Case> cases = {
      {"acknowledgePrivacyNotice",
       {{"policyId", handbook}, {"version", 1}},
       "INVALID_INPUT: This is not the privacy notice"},
      {"acknowledgePrivacyNotice", {{"policyId", archived}, {"version", 1}}, missing},
      {"acknowledgePolicy", {{"policyId", draft_id}, {"version", 1}}, missing},
      {"acknowledgePolicy", {{"policyId", archived}, {"version", 1}}, missing},
      {"acknowledgePolicy", {{"policyId", "no-such-policy"}, {"version", 1}}, missing},
      {"acknowledgePolicy",
       {{"policyId", handbook}, {"version", 2}},
       "INVALID_INPUT: This policy has changed. Read the latest one and acknowledge it"},
      {"acknowledgePolicy",
       {{"policyId", handbook}, {"version", 1}, {"employeeId", "emp-1"}},
       std::string(kPolicyFieldsMessage)},
      {"acknowledgePolicy", Json::array({handbook}), std::string(kPolicyFieldsMessage)},
      {"acknowledgePolicy", Json::array({handbook, 1}), "answered"},
      {"acknowledgePrivacyNotice", {{"policyId", privacy}, {"version", 1}}, "answered"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(own_refusal(c.method, c.argument), c.expected)
        << c.method << " " << c.argument.dump();
  }
  // Exactly two rows show that the refused cases wrote nothing. Ids are made by the engine and
  // have no known order, so the comparison, which is 1 for the handbook and 0 otherwise, puts the
  // handbook first.
  EXPECT_EQ(rows_text("SELECT policy_id AS a,employee_id AS b,method AS c,user_id AS d "
                      "FROM hr_policy_acks ORDER BY policy_id='" +
                      handbook + "' DESC"),
            handbook + " emp-1 self m-1; " + privacy + " emp-1 self m-1");
}

TEST_F(MyPoliciesTest, TheListShowsTheCurrentVersionsWithTheEmployeesOwnAcknowledgement) {
  const std::string v1 = issued_on("2024-03-01T08:00:00.000Z", "handbook");
  const std::string safety = issued_on("2024-03-01T08:00:00.000Z", "safety");
  host->now = "2024-03-02T08:00:00.000Z";
  own("acknowledgePolicy", {{{"policyId", v1}, {"version", 1}}});
  own("acknowledgePolicy", {{{"policyId", safety}, {"version", 1}}});
  // A draft of the next version leaves the first one current.
  host->now = "2024-03-03T08:00:00.000Z";
  const std::string v2 =
      ok("savePolicy", {draft({{"version", 2}, {"supersedesId", v1}})})["id"].get<std::string>();
  // Version 2 exists only as a draft, so version 1 is still listed with its acknowledgement of 2
  // March.
  EXPECT_EQ(mine(),
            v1 + " 1 \"2024-03-02T08:00:00.000Z\"; " + safety + " 1 \"2024-03-02T08:00:00.000Z\"");
  ok("issuePolicy", {v2});
  // Issuing version 2 takes version 1 off the list. The acknowledgement does not carry over, so
  // the employee is asked again, while the safety policy keeps its own.
  EXPECT_EQ(mine(), v2 + " 2 null; " + safety + " 1 \"2024-03-02T08:00:00.000Z\"");
}

TEST_F(MyPoliciesTest, ThePrivacyNoticeIsTheNamedOneWhileCurrentElseTheLatestIssued) {
  EXPECT_EQ(notice(), "none");
  const std::string older = issued_on("2024-03-01T08:00:00.000Z", "privacy_notice");
  const std::string later = issued_on("2024-04-01T08:00:00.000Z", "privacy_notice");
  // The handbook has the latest issue date of the three, so the next expectation also shows that
  // other kinds are passed over.
  issued_on("2024-05-01T08:00:00.000Z", "handbook");
  EXPECT_EQ(notice(), later);
  Json settings = ok("seedHrDefaults", {});
  settings["privacyNoticePolicyId"] = older;
  ok("saveHrSettings", {settings});
  // The settings win over the dates: the notice of 1 March is shown although another was issued on
  // 1 April.
  EXPECT_EQ(notice(), older);
  exec("UPDATE hr_policies SET archived=1 WHERE id='" + older + "'");
  // The settings still name the archived notice, so the choice falls back to the latest current
  // one.
  EXPECT_EQ(notice(), later);
  own("acknowledgePrivacyNotice", {Json::array({later, 1})});
  EXPECT_FALSE(own("myPrivacyNotice")["acknowledgedAt"].is_null());
}

}  // namespace
}  // namespace tavoro::db
