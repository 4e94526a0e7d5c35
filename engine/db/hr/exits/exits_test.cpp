/*
 * Drives the exit methods by name against a test database and compares replies, refusals and
 * stored rows with expected text. The fixture's ok returns the reply of a call that must succeed,
 * while refusal returns the error as code and message, or "answered" when the call went through.
 * States that the methods do not produce here, such as a settled exit or a prepared run, are set
 * up with direct SQL through exec. Access is tested by changing the session actor, and redaction
 * by calling redact_exit directly on an exit built in memory.
 */
#include "db/hr/exits/exits.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "core/stable_id.hpp"
#include "db/base/write_transaction.hpp"
#include "db/hr/checklists/checklists.hpp"
#include "db/hr/exits/testing/exit_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::exit_input;
using test_support::figure_override;
using test_support::member_actor;

// Joins the warning codes with spaces in the order they came, so one comparison checks which
// warnings appear and in what order. No warnings gives an empty string.
std::string codes(const Json& warnings) {
  std::string out;
  for (const Json& warning : warnings) {
    if (!out.empty()) out += " ";
    out += warning["code"].get<std::string>();
  }
  return out;
}

// Adds nothing to the fixture; it gives these tests their suite name.
class Exits : public test_support::ExitTest {};

// Starts one exit per case and compares the warning codes in the reply. The cases run from no
// facts recorded to facts that satisfy the check, with dates placed on the edges of the rules.
TEST_F(Exits, ProcedureWarningsFollowTheReasonInTheirOrder) {
  struct Case {
    const char* name;
    std::string reason;
    Json procedure;              // merged over the bare procedure
    std::string case_opened_on;  // a grievance of the leaver, when given
    std::string warnings;
  };
  // The facts that quiet the reason, language and hearing warnings. The probation case uses them
  // alone, which leaves just the warning about the unwritten clause.
  const Json heard = {{"reasonGiven", true},
                      {"language", "Kiswahili"},
                      {"hearingOn", "2024-03-10"},
                      {"representativeAllowed", true}};
  // Adds the three notices and the selection basis to the hearing facts, enough for a redundancy
  // to start without warnings.
  Json redundancy_in_time = heard;
  redundancy_in_time.update(Json{{"labourOfficerNotifiedOn", "2024-02-01"},
                                 {"unionNotifiedOn", "2024-02-01"},
                                 {"employeeNotifiedOn", "2024-02-01"},
                                 {"selectionBasis", "Last in, first out"}});
  Json redundancy_late = redundancy_in_time;
  // Only the labour notice moves, to the last day itself, so the other notices stay in time and a
  // single warning is expected.
  redundancy_late["labourOfficerNotifiedOn"] = "2024-03-31";
  // The two grievance dates sit on either side of the window's edge. From 2024-01-01 to the last
  // day, 2024-03-31, is 90 days and the protected matter is raised; from 2023-12-31 it is 91 days,
  // as 2024 is a leap year, and nothing is raised.
  const std::vector<Case> cases = {
      {"a resignation asks nothing", "resignation", Json::object(), "", ""},
      {"a termination without facts", "termination", Json::object(), "",
       "exit_reason_language exit_hearing"},
      {"a language of spaces is not recorded",
       "termination",
       {{"reasonGiven", true},
        {"language", "  "},
        {"hearingOn", "2024-03-10"},
        {"representativeAllowed", true}},
       "",
       "exit_reason_language"},
      {"a redundancy without facts, then the protected matter", "redundancy", Json::object(),
       "2024-01-01",
       "exit_reason_language exit_hearing exit_labour_notice exit_union_notice "
       "exit_employee_notice exit_selection exit_protected_reason"},
      {"a redundancy noticed in time", "redundancy", redundancy_in_time, "", ""},
      {"a labour notice on the last day is late", "redundancy", redundancy_late, "",
       "exit_labour_notice"},
      {"abandonment with attempts but no show-cause",
       "abandonment",
       {{"contactAttempts", {"Called twice"}}},
       "",
       "abandonment_contact"},
      {"a grievance 91 days before is outside the window", "mutual", Json::object(), "2023-12-31",
       ""},
      {"probation end without a written clause", "probation_end", heard, "",
       "probation_not_written"},
  };
  for (const Case& c : cases) {
    // Removes the grievance of the case before, which would otherwise add its warning to later
    // cases and clash on the id c-1.
    exec("DELETE FROM hr_cases");
    if (!c.case_opened_on.empty()) {
      exec(
          "INSERT INTO hr_cases(id,employee_id,kind,category,opened_on,status,created_by,"
          "created_at) VALUES('c-1','e-1','grievance','pay','" +
          c.case_opened_on + "','open','owner','2024-01-01T00:00:00Z')");
    }
    Json input = exit_input(c.reason);
    // Merges over the fixture's procedure, so a case lists only the facts it changes and the
    // members that must be present stay there.
    input["procedure"].update(c.procedure);
    // The drafts of earlier cases are still stored at this point, so the loop relies on a draft
    // not blocking another start for the same employee.
    const Json reply = ok("startExit", {input});
    EXPECT_EQ(codes(reply["warnings"]), c.warnings) << c.name;
  }
}

// Checks which source sets the notice days: the default for the pay frequency, the contract, a
// rule of the reason, or an override. Each case has its own employee, so no contract or frequency
// carries over.
TEST_F(Exits, TheNoticeThatAppliesFollowsTheReasonThePayAndTheContract) {
  struct Case {
    const char* name;
    bool weekly;
    std::string reason;
    Json overrides;
    std::string contract_notice;  // an issued contract's notice, when given
    std::uint32_t notice_days;
  };
  // A contract counts when it is longer than the default: 30 beats the weekly 7, while 14 loses to
  // the monthly 28. Summary dismissal stays at 0 and the end of probation at 7 although their
  // contracts say 30. The override of 3650 is the largest value shown to pass; 3651 is refused in
  // the test of bad terms.
  const std::vector<Case> cases = {
      {"a monthly-paid resignation", false, "resignation", Json::array(), "", 28},
      {"a weekly-paid resignation", true, "resignation", Json::array(), "", 7},
      {"a longer contract prevails", true, "resignation", Json::array(), "30", 30},
      {"a shorter contract leaves the default", false, "resignation", Json::array(), "14", 28},
      {"summary dismissal whatever the contract", false, "summary_dismissal", Json::array(), "30",
       0},
      {"death", false, "death", Json::array(), "", 0},
      {"the probation rule even below the contract", false, "probation_end", Json::array(), "30",
       7},
      {"an override of ten years", false, "resignation",
       Json::array({figure_override("noticeDays", 3650)}), "", 3650},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::string employee = "e-n" + std::to_string(i);
    EmployeeInput record = test_support::person("Leaver " + std::to_string(i));
    if (c.weekly) record.frequency = PayFrequency::Weekly;
    put(employee, record);
    // An empty notice means no contract row at all. The value goes into the SQL without quotes, so
    // it must be written as a whole number.
    if (!c.contract_notice.empty()) {
      exec(
          "INSERT INTO employee_contracts(id,employee_id,version,kind,start_date,notice_days,"
          "particulars_json,status,created_at) VALUES('k-" +
          employee + "','" + employee + "',1,'permanent','2024-01-01'," + c.contract_notice +
          ",'{}','issued','2024-01-01T00:00:00Z')");
    }
    Json input = exit_input(c.reason);
    input["employeeId"] = employee;
    input["overrides"] = c.overrides;
    EXPECT_EQ(ok("startExit", {input})["noticeDays"], c.notice_days) << c.name;
  }
  // The list, narrowed by employee and by status.
  EXPECT_EQ(ok("exits", {Json::object()}).size(), cases.size());
  // The second case belongs to e-n1, so exactly one exit is left. None was cancelled, so the
  // status filter below finds nothing.
  EXPECT_EQ(ok("exits", {Json{{"employeeId", "e-n1"}}}).size(), 1U);
  EXPECT_EQ(ok("exits", {Json{{"status", "cancelled"}}}).size(), 0U);
  EXPECT_EQ(codes(ok("exitDefaults", {})["warnings"]), "unverified_hr_defaults");
}

// Follows the clearance list from the first draft through clearing one item to the rebuild on
// update.
TEST_F(Exits, ClearanceListsWhatTheLeaverHoldsAndAnItemIsDoneOnce) {
  const std::string id = started(exit_input());
  const Json clearance = exit_view(id)["clearance"];
  std::string sources;
  for (const Json& item : clearance) {
    sources += item["source"].get<std::string>() + " ";
    // The item id is derived from the exit and the source, not drawn at random. An item therefore
    // keeps its id when the list is rebuilt, which the last check of this test relies on.
    EXPECT_EQ(item["id"],
              core::stable_id("exit-clearance|" + id + "|" + item["source"].get<std::string>()));
    EXPECT_EQ(item["status"], "open");
  }
  EXPECT_EQ(sources, "asset:a-1 advance request:r-1 offboarding ");
  EXPECT_EQ(clearance[0]["title"], "Hand over asset LAP-07");
  // Amounts are in minor units: 5'000'00 is 500000, or 5,000.00 in the currency.
  EXPECT_EQ(clearance[1]["amount"], 5'000'00);

  const std::string laptop = clearance[0]["id"];
  const auto clear = [&](std::string_view item, std::string_view note) {
    return Json{{"exitId", id}, {"itemId", item}, {"note", note}};
  };
  // An unknown item is refused before its note is looked at, and a note of spaces counts as
  // missing.
  EXPECT_EQ(refusal("completeClearanceItem", {clear("nothing", "Done")}),
            "NOT_FOUND: Clearance item not found");
  EXPECT_EQ(refusal("completeClearanceItem", {clear(laptop, " ")}),
            "INVALID_INPUT: Record how the item was cleared");
  const Json done = ok("completeClearanceItem", {clear(laptop, "Returned to IT")});
  EXPECT_EQ(done["clearance"][0]["status"], "done");
  EXPECT_EQ(done["clearance"][0]["note"], "Returned to IT");
  // The second call succeeds but writes nothing, so the history still holds one clearance action.
  ok("completeClearanceItem", {clear(laptop, "Again")});
  EXPECT_EQ(rows_text("SELECT count(*) AS n FROM exit_actions WHERE kind='clearance'"), "1");

  // The list is built again from the facts of the day the draft is saved.
  exec("UPDATE assets SET custodian_employee_id=NULL");
  // With the laptop no longer held its item disappears, and the death reason adds the succession
  // documents at the end. The advance moves up to first place.
  const Json updated = ok("updateExit", {Json{{"id", id}, {"input", exit_input("death")}}});
  sources.clear();
  for (const Json& item : updated["clearance"]) sources += item["source"].get<std::string>() + " ";
  EXPECT_EQ(sources, "advance request:r-1 offboarding succession_documents ");
  // The same advance, now at index 0 instead of 1, still has its old id.
  EXPECT_EQ(updated["clearance"][0]["id"], clearance[1]["id"]);
}

// Works out from stock moves what the leaver still has to return. Boots and gloves stay on the
// list; the helmet came back and the vest's claim was lost.
TEST_F(Exits, StockStillHeldIsToBeReturnedUnlessItCameBackOrItsClaimLost) {
  // The rows the moves refer to: a branch as their location, four items, and one claim of each
  // standing. The item id doubles as its key.
  exec(R"(INSERT INTO dimensions(id,kind,code,name) VALUES('nbo','branch','NBO','Nairobi');
          INSERT INTO stock_items(id,key,name,created_at,updated_at)
            SELECT column1,column1,column2,'2024-01-01T00:00:00Z','2024-01-01T00:00:00Z'
            FROM (VALUES('boots','Safety boots'),('helmet','Helmet'),('vest','Vest'),
                        ('gloves','Gloves'));
          INSERT INTO doc_claims(id,node,action,effect_json,created_at,standing)
            VALUES('lost-1','n','post','{}','2024-02-01T00:00:00Z','lost'),
                  ('won-1','n','post','{}','2024-02-01T00:00:00Z','won');)");
  struct Move {
    const char* item;
    const char* kind;
    const char* date;
    const char* claim;  // empty: none
  };
  // Boots have an issue without a claim, so they count. The helmet's issue on 2024-02-01 is offset
  // by its return on 2024-03-10. The vest's issue hangs on the lost claim. Gloves have two issues:
  // the one on 2024-04-02 falls after the last day, and the one on 2024-02-01 carries the won
  // claim.
  const Move moves[] = {
      {"boots", "issue", "2024-02-01", ""},      {"helmet", "issue", "2024-02-01", ""},
      {"helmet", "return_in", "2024-03-10", ""}, {"vest", "issue", "2024-02-01", "lost-1"},
      {"gloves", "issue", "2024-04-02", ""},     {"gloves", "issue", "2024-02-01", "won-1"},
  };
  int seq = 0;
  for (const Move& m : moves) {
    ++seq;
    // An empty claim is written as NULL rather than as empty text. The boots comparison wraps the
    // literal in a std::string so that the letters are compared and not the pointers. Only the
    // boots carry a request.
    exec(std::string("INSERT INTO stock_moves(location_id,claim_id,id,employee_id,request_id,seq,"
                     "item_id,date,kind,quantity,unit_cost,balance,created_at) VALUES('nbo',") +
         (*m.claim ? "'" + std::string(m.claim) + "'" : std::string("NULL")) + ",'m-" +
         std::to_string(seq) + "','e-1'," + (m.item == std::string("boots") ? "'r-1'" : "NULL") +
         "," + std::to_string(seq) + ",'" + m.item + "','" + m.date + "','" + m.kind +
         "',1,0,0,'2024-02-01T00:00:00Z')");
  }
  const Json clearance = ok("startExit", {exit_input()})["clearance"];
  std::string held;
  for (const Json& item : clearance) {
    const std::string source = item["source"];
    // The leaver has other clearance items as well, so the stock ones are picked out by their
    // prefix.
    if (source.starts_with("stock:"))
      held += source + " " + item["title"].get<std::string>() + "; ";
  }
  // Gloves issued after the last day wait for the claim that won to count.
  EXPECT_EQ(held, "stock:boots:r-1 Return Safety boots; stock:gloves: Return Gloves; ");
}

// The terms sent carry no dimensions, so what the exit holds comes from the employee's record. The
// missing project is left out of the reply rather than sent as null.
TEST_F(Exits, AnExitTakesTheLeaversBranchDepartmentAndProject) {
  exec(R"(INSERT INTO dimensions(id,kind,code,name) VALUES('msa','branch','MSA','Mombasa'),
          ('ops','department','OPS','Operations'))");
  EmployeeInput record = test_support::person("Baraka");
  record.dims = core::Dims{.branch = "msa", .department = "ops", .project = std::nullopt};
  put("e-3", record);
  Json input = exit_input();
  input["employeeId"] = "e-3";
  EXPECT_EQ(ok("startExit", {input})["dims"], (Json{{"branch", "msa"}, {"department", "ops"}}));
  EXPECT_EQ(rows_text("SELECT branch_id||' '||department_id AS d FROM exits"), "msa ops");
}

// Each case breaks one thing in otherwise good terms and expects its exact refusal. The second
// half shows what a good draft stores and which updates it refuses.
TEST_F(Exits, BadTermsAreRefusedAndNothingIsStored) {
  struct Case {
    const char* name;
    std::function<void(Json&)> change;
    std::string refusal;
  };
  // The general refusal for terms whose shape does not read: an unknown member, or a required one
  // left out. The contact attempts must be present even when there are none.
  const std::string fields =
      "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
      "greater than zero where required.";
  const std::vector<Case> cases = {
      {"an unknown member", [](Json& in) { in["extra"] = 1; }, fields},
      {"a procedure without its attempts",
       [](Json& in) { in["procedure"].erase("contactAttempts"); }, fields},
      {"an estate without documents",
       [](Json& in) {
         in["payee"] = Json{{"kind", "estate"}, {"representative", "Kamau"}};
       },
       fields},
      {"no employee", [](Json& in) { in["employeeId"] = " "; },
       "INVALID_INPUT: Choose an employee"},
      {"an unknown employee", [](Json& in) { in["employeeId"] = "e-9"; },
       "NOT_FOUND: Employee not found"},
      {"a last day before the start", [](Json& in) { in["lastDay"] = "2023-12-31"; },
       "INVALID_INPUT: The last day must be on or after this employment spell began"},
      {"notice after the last day", [](Json& in) { in["noticeGivenOn"] = "2024-04-01"; },
       "INVALID_INPUT: Notice must be given on or before the last day"},
      {"a consent that is not on file",
       [](Json& in) { in["procedure"]["writtenConsentAttachmentId"] = "att-9"; },
       "INVALID_INPUT: Written consent attachment not found"},
      {"two overrides of one figure",
       [](Json& in) {
         // The two notes differ, which shows that the figure alone decides what counts as a
         // duplicate.
         in["overrides"] = {figure_override("salary", 1), figure_override("salary", 2, "Other")};
       },
       "INVALID_INPUT: Use one override per figure"},
      {"an override of a figure in capitals",
       [](Json& in) { in["overrides"] = {figure_override("Salary", 1)}; },
       "INVALID_INPUT: Choose a listed final-dues figure or recovery"},
      {"an unlisted flag",
       [](Json& in) { in["overrides"] = {figure_override("salary.pensionable", true)}; },
       "INVALID_INPUT: Choose a listed final-dues figure or recovery"},
      {"an override without a note",
       [](Json& in) { in["overrides"] = {figure_override("severance", 0, " ")}; },
       "INVALID_INPUT: Add a note for every changed figure"},
      {"notice days past ten years",
       [](Json& in) { in["overrides"] = {figure_override("noticeDays", 3651)}; },
       "INVALID_INPUT: Check the override's whole-number value and unit"},
      {"a procedure override without its warning",
       [](Json& in) { in["procedure"]["overrides"] = {figure_override("", true)}; },
       "INVALID_INPUT: Name the procedure warning"},
      {"an estate with 51 documents",
       [](Json& in) {
         in["payee"] = Json{{"kind", "estate"},
                            {"representative", "Kamau"},
                            {"documents", std::vector<std::string>(51, "att-1")}};
       },
       "INVALID_INPUT: Check the representative and succession documents"},
  };
  for (const Case& c : cases) {
    // Built afresh for each case, so the change of one case cannot cause the refusal of the next.
    Json input = exit_input();
    c.change(input);
    EXPECT_EQ(refusal("startExit", {input}), c.refusal) << c.name;
  }
  // Counts the audit log too, since a refused start must leave no trace there either.
  EXPECT_EQ(rows_text("SELECT count(*) AS n FROM exits"), "0");
  EXPECT_EQ(rows_text("SELECT count(*) AS n FROM audit_log WHERE action LIKE 'hr.exit.%'"), "0");

  // What a draft stores, and what it may not become.
  Json terms = exit_input();
  terms["overrides"] = {figure_override("noticeDays", 3650)};
  const Json draft = ok("startExit", {terms});
  EXPECT_EQ(draft["noticeDays"], 3650);
  EXPECT_EQ(draft["input"]["payee"], nullptr);
  // Read while the first draft is the only exit stored. An exit with no payee and no dues keeps an
  // empty object in both columns, not NULL.
  EXPECT_EQ(rows_text("SELECT payee_json||' '||dues_json AS s FROM exits"), "{} {}");
  // The terms may also come as their values in order, the payee's tag first.
  const Json listed =
      ok("startExit",
         {Json::array({"e-1", "mutual", nullptr, "2024-03-31", "none",
                       Json::array({false, nullptr, nullptr, false, nullptr, nullptr, nullptr,
                                    nullptr, Json::array(), nullptr, nullptr, nullptr, false,
                                    nullptr, nullptr, nullptr, Json::array()}),
                       Json::array({"employee"}), Json::array()})});
  EXPECT_EQ(listed["input"]["payee"], (Json{{"kind", "employee"}}));
  EXPECT_EQ(listed["input"]["reason"], "mutual");
  Json other = exit_input();
  other["employeeId"] = "e-2";
  // The employee must exist before the update is tried; otherwise the refusal would be the one for
  // an unknown employee.
  put("e-2", test_support::person("Otieno"));
  EXPECT_EQ(refusal("updateExit", {Json{{"id", draft["id"]}, {"input", other}}}),
            "INVALID_INPUT: An exit's employee cannot change");
  // The same update now breaks two rules. The refusal about submitted terms shows that the status
  // is checked before the employee.
  exec("UPDATE exits SET status='submitted'");
  EXPECT_EQ(refusal("updateExit", {Json{{"id", draft["id"]}, {"input", other}}}),
            "INVALID_INPUT: Cancel this exit and start another to change submitted terms");
}

// Sends the same override under different actors. The refusal changes from the missing grant to
// one's own pay once payroll.edit is added, so both checks are seen at work.
TEST_F(Exits, NobodyChangesTheirOwnFinalPayButTheOwnerWithANote) {
  Json input = exit_input();
  input["overrides"] = {figure_override("severance", 0)};
  ctx->session_actor = member_actor({"hr.view", "hr.edit"});
  EXPECT_EQ(refusal("startExit", {input}),
            "HR_FORBIDDEN: You don't have access to this. Ask the owner for the right role.");
  ctx->session_actor = member_actor({"hr.view", "hr.edit", "payroll.edit"});
  EXPECT_EQ(refusal("startExit", {input}),
            "HR_FORBIDDEN: You can't change your own pay. Ask another person with payroll access.");
  // Only the role changes; the owner passes the own-pay guard because the override carries a note.
  ctx->session_actor->role = "OWNER";
  EXPECT_EQ(refusal("startExit", {input}), "answered");
  // Another member changes Wanjiru's final pay freely; without figures nobody is stopped.
  as_hr({"hr.view", "hr.edit", "payroll.edit"});
  EXPECT_EQ(refusal("startExit", {input}), "answered");
}

// Prepares an exit with offboarding tasks, one of them done, and a recorded exit event, then
// checks what cancelling does to each.
TEST_F(Exits, CancellingSkipsTheOpenOffboardingAndReversesTheExitEvent) {
  const std::string id = started(exit_input());
  const auto tasks = write_transaction(*ctx, [&](BooksContext& books) -> core::Status {
    TAVORO_TRY(start_exit_offboarding(books, "e-1", id, "2024-03-31"));
    return {};
  });
  ASSERT_TRUE(tasks) << tasks.error().message;
  // Finishes just the first task, so the cancellation meets both a done task and open ones.
  exec("UPDATE hr_tasks SET status='done' WHERE rowid=(SELECT min(rowid) FROM hr_tasks)");
  // The event names the exit in its data, which ties it to the exit being cancelled.
  record_event("e-1", EventKind::Exit, "2024-03-31",
               R"({"exitId":")" + id + R"(","reason":"resignation"})");

  // The id is unknown as well, yet the note is what gets refused, so the note is checked before
  // the exit is loaded.
  EXPECT_EQ(refusal("cancelExit", {Json{{"id", "nothing"}, {"note", ""}}}),
            "INVALID_INPUT: Add a reason for cancelling the exit");
  exec("UPDATE exits SET payroll_run_id='run-1'");
  EXPECT_EQ(refusal("cancelExit", {Json{{"id", id}, {"note", "Stays on"}}}),
            "INVALID_INPUT: Discard the prepared final-pay run before cancelling the exit");
  // Taken away again because an exit with a prepared run cannot be cancelled.
  exec("UPDATE exits SET payroll_run_id=NULL");

  const Json cancelled = ok("cancelExit", {Json{{"id", id}, {"note", "Stays on"}}});
  EXPECT_EQ(cancelled["status"], "cancelled");
  // The done task keeps its empty note, while the open ones are skipped and take the cancellation
  // note.
  EXPECT_EQ(rows_text("SELECT DISTINCT status||':'||note AS s FROM hr_tasks ORDER BY s"),
            "done:; skipped:Stays on");
  EXPECT_EQ(rows_text("SELECT count(*) AS n FROM employee_events WHERE kind='reversal'"), "1");
  // The repeat succeeds, but the history below still holds one action with the first note.
  // Starting the draft wrote no action of its own.
  ok("cancelExit", {Json{{"id", id}, {"note", "Twice"}}});
  EXPECT_EQ(rows_text("SELECT kind||' '||data_json AS a FROM exit_actions"),
            R"(cancelled {"id":")" + id + R"(","note":"Stays on"})");
}

// Builds an exit with something in each guarded part and flattens what redact_exit leaves into one
// line per set of grants.
TEST_F(Exits, WhatACallerSeesFollowsTheirPayAndSensitiveGrants) {
  Exit full{};
  full.input.overrides = {ExitOverride{.field = "severance", .value = {}, .note = "Agreed"}};
  full.input.procedure.contact_attempts = {"Called"};
  full.input.procedure.selection_basis = "Skills";
  full.input.procedure.medical_report_on_file = true;
  full.input.procedure.language = "English";
  full.input.payee =
      ExitPayee{.kind = PayeeKind::Estate, .representative = "Kamau", .documents = {"att-1"}};
  full.clearance = {ClearanceItem{.id = "i",
                                  .title = "t",
                                  .source = "advance",
                                  .status = "done",
                                  .amount = 500,
                                  .note = "Paid back"}};
  full.dues = FinalDues{};
  full.dues->payee = *full.input.payee;
  full.warnings = {overridable_warning("exit_hearing", "h"),
                   overridable_warning("deductions_cap", "c")};
  struct Case {
    std::vector<std::string> grants;
    std::string seen;
  };
  // Pay access shows the dues, overrides, amount and the deductions warning; sensitive access
  // shows the contact attempts and the payee. The estate's name inside the dues and the note on
  // the advance appear only with both grants.
  const std::vector<Case> cases = {
      {{"hr.view", "hr.sensitive"},
       "dues:no overrides:0 amount:no note: attempts:1 payee:estate "
       "warnings:exit_hearing"},
      {{"hr.view", "payroll.view"},
       "dues:estate overrides:1 amount:yes note: attempts:0 payee:- "
       "warnings:exit_hearing deductions_cap"},
      {{"hr.view"}, "dues:no overrides:0 amount:no note: attempts:0 payee:- warnings:exit_hearing"},
      {{"hr.view", "payroll.view", "hr.sensitive"},
       "dues:estateKamau overrides:1 amount:yes note:Paid back attempts:1 payee:estate "
       "warnings:exit_hearing deductions_cap"},
  };
  for (const Case& c : cases) {
    as_hr(c.grants);
    const Exit seen = redact_exit(*ctx, full);
    // The name is appended to the word, so "estate" alone means the dues were shown with the
    // representative blanked.
    const std::string dues =
        seen.dues ? "estate" + seen.dues->payee.representative : std::string("no");
    std::string warnings;
    for (const HrWarning& warning : seen.warnings) warnings += " " + warning.code;
    // The substr drops the leading space of the joined codes. It needs at least one warning, which
    // holds because exit_hearing is visible in each case.
    EXPECT_EQ(
        "dues:" + dues + " overrides:" + std::to_string(seen.input.overrides.size()) + " amount:" +
            (seen.clearance[0].amount ? "yes" : "no") + " note:" + seen.clearance[0].note +
            " attempts:" + std::to_string(seen.input.procedure.contact_attempts.size()) +
            " payee:" + (seen.input.payee ? "estate" : "-") + " warnings:" + warnings.substr(1),
        c.seen);
    // The language is shown under each set of grants, so redaction takes out single members of the
    // procedure and not the whole.
    EXPECT_EQ(seen.input.procedure.language, "English");
  }
  // With no session actor there is nobody to redact for, and the exit comes back equal to the
  // original.
  ctx->session_actor.reset();
  EXPECT_EQ(redact_exit(*ctx, full), full);
}

// Checks two guards on stored data: text that does not read is reported as a storage error, and
// the database itself refuses changes to settled exits and their history.
TEST_F(Exits, StoredRowsThatDoNotReadFailAndASettledExitKeepsItsTerms) {
  const std::string id = started(exit_input());
  // Differs from the stored form for no dues by a single space, and that is enough to make the row
  // unreadable.
  exec("UPDATE exits SET dues_json='{ }'");
  EXPECT_EQ(refusal("getExit", {Json(id)}).substr(0, 14), "STORAGE_ERROR:");
  exec("UPDATE exits SET dues_json='{}',status='settled',certificate_issued_on='2024-04-02'");
  // Shows that items can still be cleared after settlement. It also leaves a row in exit_actions,
  // which the last two statements below need: a trigger fires per row, so on an empty table they
  // would succeed.
  ok("completeClearanceItem", {Json{{"exitId", id},
                                    {"itemId", exit_view(id)["clearance"][0]["id"]},
                                    {"note", "Handed over"}}});
  struct Case {
    const char* sql;
    const char* message;
  };
  for (const Case& c : {
           Case{"UPDATE exits SET note='x'",
                "Reverse the payroll run and exit event to correct a settled exit."},
           Case{"DELETE FROM exits",
                "Reverse the payroll run and exit event to correct a settled exit."},
           Case{"UPDATE exits SET status='approved'",
                "Reverse the payroll run before reopening an exit."},
           Case{"UPDATE exits SET certificate_issued_on=NULL",
                "The certificate issue date is permanent."},
           Case{"UPDATE exit_actions SET kind='approved'", "Exit history cannot be changed."},
           Case{"DELETE FROM exit_actions", "Exit history cannot be deleted."},
       }) {
    // Goes straight to SQLite, past the exit methods, so the refusal comes from the schema. The
    // message is read right after the failure, before another call on the connection can replace
    // it.
    EXPECT_NE(sqlite3_exec(db().handle(), c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(std::string(sqlite3_errmsg(db().handle())), c.message) << c.sql;
  }
  // The method refuses a settled exit with its own message, before any write reaches the triggers.
  EXPECT_EQ(refusal("cancelExit", {Json{{"id", id}, {"note", "Stays"}}}),
            "INVALID_INPUT: Reverse the payroll run before cancelling this exit");
}

}  // namespace
}  // namespace tavoro::db
