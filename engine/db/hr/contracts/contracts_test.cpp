/*
 * Runs the contract methods against a test database and checks replies, stored rows, the audit log
 * and the error text. Most tests save a draft with saved(), issue it, and mark it signed with a
 * copy from upload(), since signing is refused before issue or without a stored file. The calls
 * share ctx, whose session_actor decides who is asking: unset means the device owner, so tests set
 * it for a member and reset it before acting as the owner again. ok() and refusal() go through the
 * dispatcher, while body() skips its gates to reach rules that the method itself applies.
 */
#include "db/hr/contracts/contracts.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/compact_json.hpp"
#include "core/stable_id.hpp"
#include "db/entry/bound_methods.hpp"
#include "db/hr/contracts/testing/contract_fixture.hpp"
#include "db/hr/testing/hr_fixture.hpp"
#include "db/hr_links/hr_access.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::contract_input;
using test_support::member_actor;
using test_support::person;

// Two employees stand ready for each test, e-1 and e-2, so that a rule about one person's
// contracts can be checked against another's. Neither has a contract or a linked user at the
// start; tests that need the employee as caller set employees.user_id themselves.
class Contracts : public test_support::HrTest {
 public:
  // The base set-up has to run first, because put() writes the two employees into the database it
  // prepares.
  void SetUp() override {
    HrTest::SetUp();
    put("e-1", person("Wanjiru"));
    put("e-2", person("Otieno"));
  }

  // Goes through the dispatcher and keeps only the id. An input without an id makes a new version;
  // one that carries a draft's id updates that draft, and the same id comes back.
  std::string saved(const Json& input) { return ok("saveContract", {input}).value("id", ""); }

  // Stores a new small attachment on every call and returns its id, so two calls give two copies
  // that a test can tell apart.
  std::string upload() {
    const Json reply =
        ok("addHrAttachment", {Json{{"mime", "application/pdf"}, {"bytes", {37, 80, 68, 70}}}});
    return reply.value("id", "");
  }

  // The default method is HR's own record. Tests pass "self" when they need to see that a later
  // signature does not overwrite how the first one was acknowledged.
  Json signature(std::string_view id, std::string_view copy,
                 std::string_view method = "recorded_by_hr") {
    return Json{{"id", id}, {"signedAttachmentId", copy}, {"ackMethod", method}};
  }

  // Gives one employee's versions in number order, as in "1 superseded; 2 issued", and an empty
  // text when there are none. Comparing the whole text shows both the change expected and that the
  // other versions were left alone.
  std::string statuses(std::string_view employee = "e-1") {
    return rows_text(
        "SELECT version||' '||status AS s FROM employee_contracts WHERE employee_id=? "
        "ORDER BY version",
        {std::string(employee)});
  }

  // A method body called straight, past the dispatcher's gates (the
  // self-service gate, the grant of the method) to show the body's own rules.
  core::Result<Json> body(std::string_view method, std::vector<Json> args) {
    // Returns the raw result, so a caller must test it before reading the value. The session actor
    // in ctx still applies, and the body's own checks on grants and on being the employee are what
    // decide the answer.
    return bound_body(method)(*ctx, method, args);
  }
};

// Follows two versions through their whole life for one employee, then tries the steps that their
// states rule out.
TEST_F(Contracts, ADraftIsIssuedSupersedingTheLiveVersionAndSignedOnce) {
  Json input = contract_input("e-1");
  const std::string first = saved(input);
  // The last version number used is kept in meta under a key for each employee, so numbering for
  // e-1 does not depend on e-2.
  EXPECT_EQ(rows_text("SELECT value FROM meta WHERE key='hr.version:contract:e-1'"), "1");
  // With the id set, the next save is an update of version 1 and not a new version, so the counter
  // stays where it is and the later contract becomes version 2.
  input["id"] = first;
  input["particulars"]["placeOfWork"] = "Mombasa";
  EXPECT_EQ(saved(input), first);  // a draft changes in place
  ok("issueContract", {Json(first)});
  const std::string copy = upload();
  ok("markContractSigned", {signature(first, copy)});

  Json next = contract_input("e-1", "fixed_term", "2025-01-01");
  next["endDate"] = "2025-12-31";
  const std::string second = saved(next);
  // Version 1 is already signed here, so this shows that issuing replaces a signed version as well
  // as an issued one.
  const Json issued = ok("issueContract", {Json(second)});
  EXPECT_EQ(issued["status"], "issued");
  EXPECT_EQ(statuses(), "1 superseded; 2 issued");
  EXPECT_EQ(statuses("e-2"), "");
  // One contract event from the contract's start, not the day of issue.
  EXPECT_EQ(rows_text("SELECT effective_date,note,data_json FROM employee_events "
                      "WHERE kind='contract' AND employee_id='e-1' ORDER BY effective_date"),
            "{\"contractEnd\":null,\"employmentType\":\"permanent\",\"contractId\":\"" + first +
                "\"} 2024-01-01 Contract version 1 issued; "
                "{\"contractEnd\":\"2025-12-31\",\"employmentType\":\"fixed_term\","
                "\"contractId\":\"" +
                second + "\"} 2025-01-01 Contract version 2 issued");

  // Signed twice: the first signature and acknowledgement stay, the copy is replaced.
  ok("markContractSigned", {signature(second, copy, "self")});
  // A fixed time in the past replaces the real one. Without it, a second signature that wrongly
  // wrote a new time could fall so close to the first that the check below would miss it.
  exec("UPDATE employee_contracts SET signed_at='2025-01-02T00:00:00Z' WHERE version=2");
  const std::string later = upload();
  // This call uses the default "recorded_by_hr", so finding "self" in the reply proves that the
  // first method was kept and not merely sent again.
  const Json resigned = ok("markContractSigned", {signature(second, later)});
  EXPECT_EQ(resigned["signedAt"], "2025-01-02T00:00:00Z");
  EXPECT_EQ(resigned["ackMethod"], "self");
  EXPECT_EQ(resigned["signedAttachmentId"], later);

  // At this point version 1 is superseded, version 2 signed and version 3 a draft, which gives the
  // refusals below one contract in each of those states.
  const std::string draft = saved(contract_input("e-1"));
  struct Case {
    const char* method;
    Json argument;
    const char* outcome;
  };
  // Version 2 is signed by now, and the refusal speaks of an issued contract: the rule covers what
  // has left draft, not the issued status alone.
  Json over_issued = contract_input("e-1");
  over_issued["id"] = second;
  // The draft itself could still change, so the only thing wrong is the employee: the id belongs
  // to e-1 while the input names e-2. A draft can't be moved to another person by saving it.
  Json of_other = contract_input("e-2");
  of_other["id"] = draft;
  // A superseded version answers like a signed one when issued again, and like a draft when
  // signed, so only the version now in force can take a signature.
  const Case refusals[] = {
      {"issueContract", Json(second), "INVALID_INPUT: This contract is already issued"},
      {"issueContract", Json(first), "INVALID_INPUT: This contract is already issued"},
      {"issueContract", Json("no-such"), "NOT_FOUND: Contract not found"},
      {"markContractSigned", signature(draft, copy),
       "INVALID_INPUT: Issue the contract before marking it signed"},
      {"markContractSigned", signature(first, copy),
       "INVALID_INPUT: Issue the contract before marking it signed"},
      {"markContractSigned", signature(second, "no-such"),
       "INVALID_INPUT: Upload the signed copy first"},
      {"saveContract", over_issued,
       "INVALID_INPUT: An issued contract can't change. Save a new version instead."},
      {"saveContract", of_other, "INVALID_INPUT: This contract belongs to someone else"},
  };
  for (const Case& c : refusals) {
    EXPECT_EQ(refusal(c.method, {c.argument}), c.outcome) << c.method << " " << c.argument;
  }
  // The refused calls changed no status, and the draft is still version 3.
  EXPECT_EQ(statuses(), "1 superseded; 2 signed; 3 draft");
  // The nine actions match the nine calls that succeeded, in order. Saving a draft again and
  // signing again are logged each time, while the eight refusals add nothing.
  EXPECT_EQ(rows_text("SELECT group_concat(action,' ') FROM (SELECT action FROM audit_log WHERE "
                      "action LIKE 'hr.contract.%' ORDER BY rowid)"),
            "hr.contract.saved hr.contract.saved hr.contract.issued hr.contract.signed "
            "hr.contract.saved hr.contract.issued hr.contract.signed hr.contract.signed "
            "hr.contract.saved");
}

// Each case breaks one rule in an otherwise good input, and the checks at the end show that no
// trace of the refused saves remains.
TEST_F(Contracts, SavingRefusesBadTermsAndWritesNothing) {
  // Replaces a field of the contract itself, such as endDate; particular() below does the same one
  // level down, inside the written particulars.
  const auto with = [](const char* key, Json value) {
    Json input = contract_input("e-1");
    input[key] = std::move(value);
    return input;
  };
  const auto particular = [](const char* key, Json value) {
    Json input = contract_input("e-1");
    input["particulars"][key] = std::move(value);
    return input;
  };
  // The limits differ by field: 513 characters are too many for the employer's name, whereas the
  // notice terms are tried with 4001.
  const std::string too_long(513, 'a');
  const std::string long_agreement(4001, 'a');
  Json twenty_one = Json::array();
  for (int i = 0; i < 21; ++i) twenty_one.push_back(long_agreement);
  // A key the particulars do not know is refused and not dropped, so a misspelt field can't be
  // lost silently.
  Json unknown = contract_input("e-1");
  unknown["particulars"]["bonus"] = 1;
  struct Case {
    Json input;
    std::vector<std::string> grants;  // empty: the device owner
    const char* outcome;
  };
  // The pay case differs from the others in its caller: hr.edit without payroll.view may save a
  // contract but not put pay in it, even an amount of 1. The last case has the right date format
  // but names a day that does not exist in February 2024.
  const Case cases[] = {
      {contract_input("e-9"), {}, "NOT_FOUND: Employee not found"},
      {with("probationMonths", 13), {}, "INVALID_INPUT: Probation is at most 12 months"},
      {with("noticeDays", 366), {}, "INVALID_INPUT: Notice is at most 365 days"},
      {with("endDate", "2023-12-31"),
       {},
       "INVALID_INPUT: The end date must be on or after the start date"},
      {particular("employerName", too_long),
       {},
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
      {particular("noticeTerms", long_agreement),
       {},
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
      // The count is checked before any agreement's length.
      {particular("collectiveAgreements", twenty_one),
       {},
       "INVALID_INPUT: Too many collective agreements"},
      {particular("remuneration", 1),
       {"hr.edit"},
       "HR_FORBIDDEN: You don't have access to this. Ask the owner for the right role."},
      {unknown,
       {},
       "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be "
       "whole minor units greater than zero where required."},
      {particular("startDate", "2024-02-30"), {}, "INVALID_DATE"},
  };
  for (const Case& c : cases) {
    if (!c.grants.empty()) ctx->session_actor = member_actor(c.grants);
    const std::string outcome = refusal("saveContract", {c.input});
    // Only the start is compared, because the invalid date case lists the error code without its
    // message.
    EXPECT_TRUE(outcome.starts_with(c.outcome)) << outcome;
    // Without this the cases after the pay case would run with hr.edit alone and could be refused
    // for the wrong reason.
    ctx->session_actor.reset();
  }
  EXPECT_EQ(rows_text("SELECT count(*) FROM employee_contracts"), "0");
  // The version counter is checked too: a refused save must not use up a number, or the first good
  // contract would not be version 1.
  EXPECT_EQ(rows_text("SELECT count(*) FROM meta WHERE key LIKE 'hr.version:%'"), "0");

  // What passes at the limits: 20 agreements, an end on the start day, pay 0 without payroll.view.
  Json twenty = Json::array();
  for (int i = 0; i < 20; ++i) twenty.push_back("CBA");
  Json edge = particular("collectiveAgreements", twenty);
  edge["endDate"] = "2024-01-01";
  ctx->session_actor = member_actor({"hr.edit"});
  // refusal() returns "answered" when the call succeeds, so this asserts that the save went
  // through.
  EXPECT_EQ(refusal("saveContract", {edge}), "answered");
}

// The counter says 3 while versions 4 and 5 already exist, as rows written past the counter would
// leave it. Taking counter plus one would give 4 and collide with a stored version.
TEST_F(Contracts, ANewVersionTakesTheNextFreeNumberAboveTheCounter) {
  exec("INSERT INTO meta(key,value) VALUES('hr.version:contract:e-1','3')");
  for (const char* version : {"4", "5"}) {
    exec(std::string("INSERT INTO employee_contracts(id,employee_id,version,kind,start_date,"
                     "particulars_json,status,created_at) VALUES('c-") +
         version + "','e-1'," + version + ",'permanent','2024-01-01','" +
         core::compact_json(test_support::filled_particulars()) + "','draft','2024-01-01')");
  }
  // From 3 the save has to pass over 4 and 5 and settle on 6. The counter then moves straight to
  // 6, so the next save starts from there.
  const Json reply = ok("saveContract", {contract_input("e-1")});
  EXPECT_EQ(reply["version"], 6);
  // The id is derived from the employee and the version number, so a reused number would also mean
  // a reused id.
  EXPECT_EQ(reply["id"], core::stable_id("contract|e-1|6"));
  EXPECT_EQ(rows_text("SELECT value FROM meta WHERE key='hr.version:contract:e-1'"), "6");
  // A counter that is not a number stops the save with a storage error. Treating it as zero would
  // hide the damage and restart the numbering. The first 13 characters are exactly the error code.
  exec("UPDATE meta SET value='x' WHERE key='hr.version:contract:e-1'");
  EXPECT_EQ(refusal("saveContract", {contract_input("e-1")}).substr(0, 13), "STORAGE_ERROR");
}

// Plain SQL is used here to show that the database itself keeps issued contracts fixed, even for
// code that does not go through the contract methods.
TEST_F(Contracts, IssuedVersionsArePermanentAtTheTable) {
  const std::string id = saved(contract_input("e-1"));
  exec("UPDATE employee_contracts SET notice_days=30");  // a draft changes freely
  ok("issueContract", {Json(id)});
  // The whole row is kept as text, so a change in any column would show in the comparison after
  // the refused statements.
  const std::string before = rows_text("SELECT * FROM employee_contracts");
  // The books report a refused statement in their own words; the row is what shows.
  for (const char* sql :
       {"UPDATE employee_contracts SET particulars_json='{}'",
        "UPDATE employee_contracts SET end_date='2030-01-01'",
        "UPDATE employee_contracts SET notice_days=NULL", "DELETE FROM employee_contracts",
        "UPDATE employee_contracts SET status='draft'"}) {
    // These statements touch the terms, try to delete the row and try to take the status back to
    // draft. Each must fail as a statement; the comparison after the loop then shows that none had
    // a partial effect.
    EXPECT_FALSE(sql_execute_batch(db(), sql)) << sql;
  }
  EXPECT_EQ(rows_text("SELECT * FROM employee_contracts"), before);
  // An issued row is not frozen completely: the employee's acknowledgement can still be added, and
  // writing the status it already has is accepted.
  exec("UPDATE employee_contracts SET status='issued', employee_ack_at='2024-03-02T00:00:00Z'");
  // From here the status moves forward from issued to signed to superseded, and each step back is
  // refused.
  exec("UPDATE employee_contracts SET status='signed'");
  EXPECT_FALSE(sql_execute_batch(db(), "UPDATE employee_contracts SET status='issued'"));
  exec("UPDATE employee_contracts SET status='superseded'");
  EXPECT_FALSE(sql_execute_batch(db(), "UPDATE employee_contracts SET status='signed'"));
}

TEST_F(Contracts, EveryReadCarriesTheParticularsWarnings) {
  // Joins the warning codes in the order they were given, so the checks cover order as well as
  // presence. No warnings give an empty text.
  const auto codes = [](const Json& contract) {
    std::string found;
    for (const Json& warning : contract["warnings"]) {
      found += (found.empty() ? "" : " ") + warning["code"].get<std::string>();
    }
    return found;
  };
  // Blanks the text particulars but keeps the two dates, because an invalid date refuses the save
  // and no warning would be seen. The employer's name becomes a space and a tab, which shows that
  // white space alone counts as missing.
  Json empty = contract_input("e-2");
  for (auto& [key, value] : empty["particulars"].items()) {
    if (value.is_string())
      value = key == "startDate" || key == "continuousServiceFrom"
                  ? Json("2024-01-01")
                  : Json(key == "employerName" ? " \t" : "");
  }
  // A contract with gaps is saved with a warning, not refused. The pay of 0 counts as missing,
  // whereas age and sex are empty here too and are not in the list.
  const Json missing = ok("saveContract", {empty});
  EXPECT_EQ(missing["warnings"][0]["text"],
            "Add the missing particulars: employer's name, employer's postal address, employee's "
            "name, permanent address, job description, duration, place of work, hours of work, "
            "payment interval, leave terms, sickness terms, pension terms, notice terms, "
            "remuneration.");
  EXPECT_EQ(missing["warnings"][0]["law"], "Employment Act s.10(2)");

  // Any pay above zero completes the particulars, so this input is the one that should give no
  // warnings as a permanent contract.
  Json paid = contract_input("e-2");
  paid["particulars"]["remuneration"] = 1;
  Json probation = contract_input("e-2");
  Json clause = contract_input("e-2");
  clause["particulars"]["writtenProbationClause"] = "Six months";
  struct Case {
    const char* name;
    Json input;
    const char* probation_months;  // null: absent
    const char* kind;
    const char* codes;
  };
  // Two rules cross here. Length: 6 months pass and 7 are warned about, clause or not. Clause: it
  // is needed when there are probation months or the kind is probationary, so 0 months on a
  // permanent contract ask for nothing. The missing particulars warning comes from the pay of 0 in
  // every case but the first.
  const Case cases[] = {
      {"paid, all present", paid, nullptr, "permanent", ""},
      {"probation 6 with a clause", clause, "6", "permanent", "contract_particulars_missing"},
      {"probation 7 with a clause", clause, "7", "permanent",
       "contract_particulars_missing probation_over_six_months"},
      {"probation 7 without a clause", probation, "7", "permanent",
       "contract_particulars_missing probation_over_six_months probation_clause_missing"},
      {"permanent with 0 months", probation, "0", "permanent", "contract_particulars_missing"},
      {"probationary without months", probation, nullptr, "probationary",
       "contract_particulars_missing probation_clause_missing"},
  };
  for (const Case& c : cases) {
    Json input = c.input;
    input["kind"] = c.kind;
    // The months are held as text so that null can mean the field is left out, which is not the
    // same case as 0.
    if (c.probation_months) input["probationMonths"] = std::stoi(c.probation_months);
    if (std::string_view(c.name) != "paid, all present") input["particulars"]["remuneration"] = 0;
    EXPECT_EQ(codes(ok("saveContract", {input})), c.codes) << c.name;
  }

  // Fixed terms in a row, drafts included: the third carries the renewal warning.
  Json fixed = paid;
  fixed["kind"] = "fixed_term";
  fixed["endDate"] = "2024-12-31";
  Json open_fixed = fixed;
  open_fixed.erase("endDate");
  const char* expected[] = {"", "", "fixed_term_renewal_expectation",
                            "fixed_term_without_end fixed_term_renewal_expectation"};
  // The renewal warning depends on the contracts already stored, so a new employee is needed for
  // the count to begin at one.
  put("e-3", person("Achieng"));
  fixed["employeeId"] = "e-3";
  open_fixed["employeeId"] = "e-3";
  EXPECT_EQ(codes(ok("saveContract", {fixed})), expected[0]);
  EXPECT_EQ(codes(ok("saveContract", {fixed})), expected[1]);
  EXPECT_EQ(codes(ok("saveContract", {fixed})), expected[2]);
  // Leaving out the end date adds its own warning ahead of the renewal one, and the contract still
  // counts as the fourth fixed term.
  EXPECT_EQ(codes(ok("saveContract", {open_fixed})), expected[3]);
  const Json listed = ok("employeeContracts", {Json("e-3")});
  EXPECT_EQ(codes(listed[1]), "");  // version 2 counts itself and version 1 only

  // Outside the Kenyan pack there are no warnings.
  exec("UPDATE meta SET value=json_set(value,'$.packId','za') WHERE key='company'");
  set_module("hr", true);
  // This is the same blank input that listed fourteen missing particulars above, so the empty
  // result comes from the changed pack and not from better terms.
  EXPECT_EQ(codes(ok("saveContract", {empty})), "");
}

// One stored contract is read by four callers. What a caller may not see comes back as 0 for pay
// and null for sex and the signed copy, not as an error.
TEST_F(Contracts, ACallerSeesPaySexAndTheSignedCopyByTheirGrantsOrAsTheEmployee) {
  Json input = contract_input("e-1");
  input["particulars"]["remuneration"] = 5'000'000;
  const std::string id = saved(input);
  ok("issueContract", {Json(id)});
  ok("markContractSigned", {signature(id, upload())});
  // Linking the user m-1 to e-1 is what makes that caller the employee in the first case; m-2 is
  // linked to nobody in this test.
  exec("UPDATE employees SET user_id='m-1' WHERE id='e-1'");
  struct Case {
    const char* name;
    const char* actor_id;
    std::vector<std::string> grants;
    std::int64_t remuneration;
    bool sex;
    bool copy;
  };
  // hr.sensitive opens sex, but the signed copy needs payroll.view as well, as the scan would show
  // the pay that is hidden in the fields. The employee sees all three with no grants.
  const Case cases[] = {
      {"the employee, no grants", "m-1", {}, 5'000'000, true, true},
      {"another member, hr.view only", "m-2", {"hr.view"}, 0, false, false},
      {"hr.sensitive only", "m-2", {"hr.view", "hr.sensitive"}, 0, true, false},
      {"both grants", "m-2", {"hr.view", "hr.sensitive", "payroll.view"}, 5'000'000, true, true},
  };
  for (const Case& c : cases) {
    ctx->session_actor = member_actor(c.grants);
    ctx->session_actor->id = c.actor_id;
    // The employee here has no grants at all, so the call goes to the body, where being the
    // employee counts.
    const auto listed = body("employeeContracts", {Json("e-1")});
    ASSERT_TRUE(listed) << listed.error().message;
    const Json& contract = (*listed)[0];
    EXPECT_EQ(contract["input"]["particulars"]["remuneration"], c.remuneration) << c.name;
    EXPECT_EQ(!contract["input"]["particulars"]["sex"].is_null(), c.sex) << c.name;
    EXPECT_EQ(!contract["signedAttachmentId"].is_null(), c.copy) << c.name;
  }
}

// The book's own file methods keep a signed copy as evidence, whoever asks,
// and open it, like a sick note kept on a leave request, only with the grants
// of its record.
TEST_F(Contracts, TheBooksFileMethodsKeepTheSignedCopyAndOpenSensitiveFilesByTheirRecord) {
  const std::string id = saved(contract_input("e-1"));
  ok("issueContract", {Json(id)});
  const std::string copy = upload();
  ok("markContractSigned", {signature(id, copy)});
  // The sick note is an ordinary upload until the leave request below names it in attachment_id;
  // that link is what ties it to a sensitive record.
  const std::string sick_note = upload();
  exec(
      "INSERT INTO leave_types(id,name,unit,entitlement_milli,accrual,pay_tiers_json,"
      "requires_document,health_class) VALUES('sick','Sick leave','working_days',14000,'none',"
      "'[]',1,1)");
  ASSERT_TRUE(sql_execute(db(),
                          "INSERT INTO leave_requests(id,employee_id,type_id,start_date,end_date,"
                          "days_milli,split_json,attachment_id,status,requester_id,created_at,"
                          "updated_at) VALUES('l-1','e-1','sick','2024-02-05','2024-02-07',3000,"
                          "'[]',?,'approved','m-9','2024-02-08','2024-02-08')",
                          {SqlValue(sick_note)}));
  const std::string kept =
      "INVALID_INPUT: Signed contract evidence is kept. Record a new version instead.";
  const std::string forbidden = "HR_FORBIDDEN: " + std::string(kHrForbiddenMessage);
  struct Case {
    const char* name;
    // An absent list and an empty one differ: without a list no session actor is set and the owner
    // asks, while an empty list would be a member with no grants.
    std::optional<std::vector<std::string>> grants;  // none: the device owner
    const char* method;
    std::vector<Json> args;
    std::string outcome;
  };
  const std::vector<std::string> all_hr = {"money.view", "money.edit",   "hr.view",
                                           "hr.edit",    "hr.sensitive", "payroll.view"};
  // This is the full HR list without hr.sensitive, so the refusals below can only come from that
  // one missing grant.
  const std::vector<std::string> accountant = {"money.view", "money.edit", "hr.view", "hr.edit",
                                               "payroll.view"};
  // The link case names an entry that does not exist and is still told that evidence is kept, so
  // that rule is applied before the entry is looked up. The owner gets the same refusal as HR.
  const Case cases[] = {
      {"the owner deletes the copy", std::nullopt, "deleteAttachment", {Json(copy)}, kept},
      {"the owner links it to an entry",
       std::nullopt,
       "linkAttachment",
       {Json(copy), Json("no-such-entry")},
       kept},
      {"HR deletes the copy", all_hr, "deleteAttachment", {Json(copy)}, kept},
      {"HR opens the copy", all_hr, "getAttachment", {Json(copy)}, "answered"},
      {"without hr.sensitive, the copy", accountant, "getAttachment", {Json(copy)}, forbidden},
      {"without hr.sensitive, the sick note",
       accountant,
       "getAttachment",
       {Json(sick_note)},
       forbidden},
      {"HR opens the sick note", all_hr, "getAttachment", {Json(sick_note)}, "answered"},
  };
  for (const Case& c : cases) {
    if (c.grants) ctx->session_actor = member_actor(*c.grants);
    EXPECT_EQ(refusal(c.method, c.args), c.outcome) << c.name;
    ctx->session_actor.reset();
  }
  // Both files are still there and neither was linked to an entry, so the refused calls had no
  // effect.
  EXPECT_EQ(count("SELECT count(*) FROM attachments WHERE entry_id IS NULL"), 2);
}

TEST_F(Contracts, ThePrintedContractListsTheParticularsAndPayOnlyForThoseWhoMaySeeIt) {
  // The contract is built in memory and never saved, which tests the wording alone. Its status is
  // left at the default, which prints as Draft.
  EmployeeContract contract;
  contract.version = 1;
  contract.input.particulars = *read_contract_particulars(test_support::filled_particulars());
  // A reference, so the changes made through p below, including the later full replacement, alter
  // the contract that is printed.
  ContractParticulars& p = contract.input.particulars;
  p.collective_agreements = {"A", "B"};
  p.written_probation_clause = "Three months";
  p.overseas_terms = "None";
  const PaperMoney shillings(core::currency_style("KES"));
  const std::vector<std::string> lines = contract_text_lines(contract, &shillings);
  const std::vector<std::string> expected{"Version 1 (Draft)",
                                          "",
                                          "Employer: Duka Ltd, P.O. Box 1, Nairobi",
                                          "Employee: Wanjiru Kamau",
                                          "Permanent address: Thika",
                                          "Job: Cook",
                                          "Start date: 2024-01-01",
                                          "Continuous employment from: 2024-01-01",
                                          "Duration: Permanent",
                                          "Place of work: Nairobi",
                                          "Hours of work: 45 hours a week",
                                          "Remuneration: KSh 0.00 paid Monthly",
                                          "Leave: 21 days a year",
                                          "Sickness: As the Act provides",
                                          "Pension: NSSF",
                                          "Notice: One month",
                                          "Collective agreements: A; B",
                                          "Probation: Three months",
                                          "Work outside Kenya: None"};
  EXPECT_EQ(lines, expected);
  // Amounts are whole minor units: 5 prints as 0.05 and 15,443,077 as 154,430.77, with grouping.
  // Index 11 is the pay line in the list above and moves if a line is added before it.
  for (const auto& [amount, text] :
       {std::pair{5, "KSh 0.05"}, {100'000, "KSh 1,000.00"}, {15'443'077, "KSh 154,430.77"}}) {
    p.remuneration = amount;
    EXPECT_EQ(contract_text_lines(contract, &shillings)[11],
              std::string("Remuneration: ") + text + " paid Monthly");
  }
  // Reading the particulars afresh clears the agreements, the probation clause and the overseas
  // terms set above.
  p = *read_contract_particulars(test_support::filled_particulars());
  contract.status = ContractStatus::Superseded;
  // A null money format means the reader may not see pay, and the line is left out entirely. The
  // 19 lines above lose that line and the three optional ones, which leaves 15.
  const std::vector<std::string> bare = contract_text_lines(contract, nullptr);
  EXPECT_EQ(bare.front(), "Version 1 (Superseded)");
  EXPECT_EQ(bare.back(), "Notice: One month");
  EXPECT_EQ(bare.size(), 15U);  // no pay line, no optional lines

  // Through the method: the pay line follows payroll.view or being the employee.
  const std::string id = saved(contract_input("e-1"));
  // Prints the saved draft as the given caller and returns the file's bytes as text. The searches
  // below work only while the PDF holds its words as readable bytes; if they were compressed, the
  // check that pay is absent would prove nothing.
  const auto pdf_text = [&](std::string_view actor, std::vector<std::string> grants) {
    ctx->session_actor = member_actor(std::move(grants));
    ctx->session_actor->id = actor;
    const auto file = body("contractPdf", {Json(id)});
    EXPECT_TRUE(file) << file.error().message;
    // Reset before the early return, so a failed print does not leave this caller in place for
    // what follows.
    ctx->session_actor.reset();
    if (!file) return std::string();
    EXPECT_EQ((*file)["name"], "contract-v1.pdf");
    EXPECT_EQ((*file)["mime"], "application/pdf");
    const std::vector<std::uint8_t> bytes = (*file)["bytes"];
    return std::string(bytes.begin(), bytes.end());
  };
  exec("UPDATE employees SET user_id='m-1' WHERE id='e-1'");
  EXPECT_EQ(pdf_text("m-2", {"hr.view", "payroll.view"}).find("Remuneration") != std::string::npos,
            true);
  EXPECT_EQ(pdf_text("m-2", {"hr.view"}).find("Remuneration"), std::string::npos);
  EXPECT_NE(pdf_text("m-1", {"hr.view"}).find("Remuneration"), std::string::npos);
}

TEST_F(Contracts, TheEmployeeSeesAndAcknowledgesOnlyTheirOwnVersionsThatLeftDraft) {
  const std::string first = saved(contract_input("e-1"));
  ok("issueContract", {Json(first)});
  const std::string second = saved(contract_input("e-1"));
  ok("issueContract", {Json(second)});
  const std::string draft = saved(contract_input("e-1"));
  const std::string theirs = saved(contract_input("e-2"));
  ok("issueContract", {Json(theirs)});
  exec("UPDATE employees SET user_id='m-1' WHERE id='e-1'");
  // No id is set here, so the test relies on the one member_actor() gives being m-1, the user just
  // linked to e-1.
  ctx->session_actor = member_actor({});

  const auto listed = body("myContracts", {});
  ASSERT_TRUE(listed) << listed.error().message;
  // Three contracts exist for e-1 and two are listed, because the draft stays hidden until it is
  // issued.
  ASSERT_EQ(listed->size(), 2U);
  EXPECT_EQ((*listed)[0]["status"], "superseded");
  EXPECT_TRUE(body("myContractPdf", {Json(first)}));
  const auto refused = [&](std::string_view method, const std::string& id) {
    const auto reply = body(method, {Json(id)});
    return reply ? std::string("answered") : reply.error().code + ": " + reply.error().message;
  };
  // A draft, another person's contract and an unknown id get the same answer, so the employee
  // can't learn from it that a hidden contract exists.
  for (const std::string& id : {draft, theirs, std::string("no-such")}) {
    EXPECT_EQ(refused("myContractPdf", id), "NOT_FOUND: Contract not found") << id;
    EXPECT_EQ(refused("acknowledgeContract", id), "NOT_FOUND: Contract not found") << id;
  }
  // The superseded version can be printed, as shown above, but no longer acknowledged.
  EXPECT_EQ(refused("acknowledgeContract", first), "NOT_FOUND: Contract not found");

  EXPECT_EQ(refused("acknowledgeContract", second), "answered");
  // A fixed time makes it visible whether the second acknowledgement, or HR's signature later,
  // writes a new one. Repeating the call succeeds and changes nothing.
  exec("UPDATE employee_contracts SET employee_ack_at='2024-01-05T00:00:00Z' WHERE id='" + second +
       "'");
  EXPECT_EQ(refused("acknowledgeContract", second), "answered");
  ctx->session_actor.reset();
  const Json signed_copy = ok("markContractSigned", {signature(second, upload())});
  EXPECT_EQ(signed_copy["employeeAckAt"], "2024-01-05T00:00:00Z");
  // HR's signature arrives as "recorded_by_hr", yet the employee's own earlier acknowledgement
  // stands.
  EXPECT_EQ(signed_copy["ackMethod"], "self");
  // Two calls were answered, but only the first changed the contract, so one entry is logged.
  EXPECT_EQ(rows_text("SELECT count(*) FROM audit_log WHERE action='hr.contract.acknowledged'"),
            "1");
}

// The hire keeps its first contract as a draft, in the same write: a contract
// that does not save leaves no person behind.
TEST_F(Contracts, AHireSavesItsFirstContractAsADraftOrNothingAtAll) {
  // Uses run() so that a refusal can be examined. The ids in the terms are placeholders: the
  // contract is found later under the id the hire gave the new person.
  const auto hire = [this](Json particulars) {
    Json employee = employee_input_to_json(person("Achieng", "2024-02-01"));
    Json terms{{"id", "ignored"},        {"employeeId", "ignored"},
               {"kind", "probationary"}, {"startDate", "2024-02-01"},
               {"probationMonths", 3},   {"particulars", std::move(particulars)}};
    return run("hireEmployee", {Json{{"employee", employee}, {"contract", terms}}});
  };
  Json too_long = test_support::filled_particulars();
  too_long["duration"] = std::string(513, 'a');
  const auto refused = hire(too_long);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "This text is too long. Shorten it and try again.");
  // Still just e-1 and e-2 from the set-up, so the refused contract took the new person with it.
  EXPECT_EQ(rows_text("SELECT count(*) FROM employees"), "2");

  const auto hired = hire(test_support::filled_particulars());
  ASSERT_TRUE(hired) << hired.error().message;
  const std::string id = (*hired)["directory"]["id"];
  // Joining with || gives NULL if any part is NULL, so this text also proves that the probation
  // months were stored.
  EXPECT_EQ(rows_text("SELECT version||' '||kind||' '||status||' '||probation_months AS s FROM "
                      "employee_contracts WHERE employee_id=?",
                      {id}),
            "1 probationary draft 3");
  // The first contract is part of the hire and gets no contract entry of its own in the audit log.
  EXPECT_EQ(rows_text("SELECT count(*) FROM audit_log WHERE action LIKE 'hr.contract.%'"), "0");
}

}  // namespace
}  // namespace tavoro::db
