// Workflow runs through the engine entry on a block installed through the
// install history: runs that record events and public operations start inside
// the caller's write, their budgets, pausing, a manual start and a failing step.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "db/base/testing/before_write_lock.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/money/testing/journal_rows.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"
#include "db/entry/testing/shared_file_fixture.hpp"
#include "db/ext/ext.hpp"
#include "db/ext/testing/record_fixture.hpp"
#include "db/workflows/workflows.hpp"

namespace tavoro::db {
namespace {

// Installs extension manifests written as JSON into a test book, drives them with dispatcher calls
// such as xrCreate, xrTransition and wfStartRun, and checks the rows and replies that result.
// Control runs from a person's write to the workflows its event triggers, and on to the records,
// notices, contacts or ledger lines their steps write. WorkflowRunsTest installs the trips block,
// and the rights, money and acts fixtures add a block of their own on top, so their queries
// usually narrow by extension, workflow or record. Tests switch the caller through session_actor,
// and resetting it goes back to the owner. The race tests open two contexts on one shared book
// file instead.
constexpr std::string_view kTripsBlock = R"({
  "manifest": 1, "id": "x.trips", "version": "1.0.0", "catalogue": 44,
  "name": "Trips", "summary": "Trips and their log.", "place": "Stock",
  "scopes": ["contacts.create@1"],
  "permissions": [{"id": "x.trips.edit", "label": "Record trips"}],
  "params": [{"id": "limit", "type": "money", "label": "Limit", "default": "100.00"}],
  "records": [
    {"type": "x.trips.trip", "label": {"one": "Trip", "many": "Trips"},
     "permissions": {"view": "x.trips.edit", "edit": "x.trips.edit"},
     "fields": [{"key": "destination", "type": "text"}, {"key": "cost", "type": "money"}],
     "states": {"initial": "draft", "list": ["draft", "sent", "done"], "editableIn": ["draft"],
                "transitions": [{"from": "draft", "action": "send", "to": "sent"},
                                {"from": "sent", "action": "close", "to": "done"}]},
     "display": "destination"},
    {"type": "x.trips.log", "label": {"one": "Log line", "many": "Log lines"},
     "permissions": {"view": "x.trips.edit", "edit": "x.trips.edit"},
     "fields": [{"key": "note", "type": "text"}], "display": "note"}],
  "workflows": [
    {"id": "log_dear", "label": "Log dear trips",
     "trigger": {"record": "x.trips.trip", "created": true},
     "when": {"gte": ["$record.cost", "$param.limit"]},
     "steps": [{"id": "line", "create": {"record": "x.trips.log",
                                         "fields": {"note": "$record.destination"}}}]},
    {"id": "tell_sent", "label": "Tell of sent trips",
     "trigger": {"record": "x.trips.trip", "transitioned": "sent"},
     "steps": [{"id": "note", "notify": {"to": [{"creator": "$record"}],
                                         "text": "{{record.destination}} was sent"}},
               {"id": "customer", "call": "contacts.create@1",
                "args": {"kind": "customer", "name": "$record.destination"}}]},
    {"id": "log_contact", "label": "Log new contacts",
     "trigger": {"after": "contacts.create@1"},
     "steps": [{"id": "line", "create": {"record": "x.trips.log",
                                         "fields": {"note": "$record.name"}}}]},
    {"id": "check_renamed", "label": "Check renamed trips",
     "trigger": {"record": "x.trips.trip", "updated": ["destination"]},
     "when": {"add": ["$record.destination", 1]}, "steps": []},
    {"id": "close_by_hand", "label": "Close a trip",
     "trigger": {"manual": {"record": "x.trips.trip"}},
     "steps": [{"id": "line", "create": {"record": "x.trips.log", "fields": {"note": "closing"}}},
               {"id": "close", "transition": {"record": "$record", "action": "close"},
                "onError": "stop"}]}]
})";

// Stores the block's manifest and switches it on, as the install history does,
// with the role grants given.
core::Status install_block(BooksContext& books, const core::Json& block,
                           const core::Json& roles = core::Json::object()) {
  // The block is turned back into text because the manifest reader takes text, so a manifest that
  // a test has altered in memory is parsed in full like a fixed one. A manifest it can't read
  // comes back as invalid input with the reader's finding.
  auto manifest = ext::read_manifest_text(block.dump());
  if (!manifest) return std::unexpected(core::invalid_input(manifest.error().found));
  // The version and both history events are written through the one inner context. The version
  // goes first, since the events that follow name it, and a step that fails ends the function with
  // its error.
  return write_transaction(books, [&](BooksContext& inner) -> core::Status {
    TAVORO_TRY(store_ext_version(inner, *manifest));
    // Installed has to be recorded before Enabled, so that the history ends with the extension
    // switched on. Both events carry the same role grants in their detail.
    for (InstallAction action : {InstallAction::Installed, InstallAction::Enabled}) {
      TAVORO_TRY(insert_ext_install_event(inner, {.ext_id = manifest->id,
                                                  .version = manifest->version,
                                                  .action = action,
                                                  .decision_id = std::nullopt,
                                                  .detail = {{"roles", roles}},
                                                  .note = std::nullopt}));
    }
    return {};
  });
}

class WorkflowRunsTest : public test_support::DispatchTest {
 protected:
  // The base set-up comes first because the book used by the other lines is made there. Both
  // modules are switched on before the block goes in, and the fixtures derived from this one rely
  // on that and don't switch them on again.
  void SetUp() override {
    DispatchTest::SetUp();
    set_module("approvals", true);
    set_module("extensions", true);
    install(core::parse_json(kTripsBlock));
  }

  // A fatal assertion here ends only this helper, not the test that called it. After a failed
  // install the test is marked as failed but still runs on, so the first message is the one to
  // read.
  void install(const core::Json& block, const core::Json& roles = core::Json::object()) {
    ASSERT_TRUE(install_block(books(), block, roles));
  }

  // The caller picks the id, so that a later transition, update or query can name the trip. The
  // cost is decimal text such as "250.00", the same form as the default of the limit parameter it
  // is compared with.
  core::Json trip(std::string_view id, std::string_view destination, std::string_view cost) {
    return core::Json{{"id", id},
                      {"type", "x.trips.trip"},
                      {"fields", {{"destination", destination}, {"cost", cost}}}};
  }

  // Gives the notes in the order they were inserted, with "; " between rows, or an empty string
  // when no log line exists. An empty result is therefore how the tests show that no run left a
  // line behind.
  std::string log_notes() {
    return rows_text(
        "SELECT json_extract(input_json,'$.note') AS note FROM xr_records WHERE "
        "type='x.trips.log' ORDER BY rowid");
  }

  // One run reads as depth, status and workflow, for example "1 done log_dear", and the runs stand
  // in the order of their seq. A run started by a person's write has depth 1, and one started by a
  // step of that run has depth 2.
  std::string runs() {
    return rows_text("SELECT depth,status,workflow_id FROM ext_run_states ORDER BY seq");
  }
};

TEST_F(WorkflowRunsTest, ARecordEventRunsItsWorkflowInsideTheSameWriteWhenTheConditionHolds) {
  ok("xrCreate", {trip("t1", "Nakuru", "40.00")});
  EXPECT_EQ(log_notes(), "") << "below the limit: the condition does not hold, no run";
  ok("xrCreate", {trip("t2", "Mombasa", "250.00")});
  EXPECT_EQ(log_notes(), "Mombasa");
  EXPECT_EQ(runs(), "1 done log_dear");
  // The author of a line made by a step is written as "ext:", the extension id, a slash and the
  // workflow id. It doesn't name the person whose write set the workflow off.
  EXPECT_EQ(rows_text("SELECT created_by_id FROM xr_records WHERE type='x.trips.log'"),
            "ext:x.trips/log_dear")
      << "the workflow acts as itself";
  const core::Json listed = ok("wfRuns", {"x.trips"});
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["workflowId"], "log_dear");
  EXPECT_EQ(listed[0]["recordId"], "t2");
}

// The cost of 10.00 stays under the limit, so log_dear adds no run and the depths show only the
// chain under test: tell_sent at 1, then log_contact at 2, started by the contact that the second
// step of tell_sent made.
TEST_F(WorkflowRunsTest, ATransitionPostsANoticeAndCallsAPublicOperationThatStartsANestedRun) {
  ok("xrCreate", {trip("t1", "Kisumu", "10.00")});
  // The trace is an optional that is dereferenced below, so it must hold a vector before the
  // transition. Setting it after the create also keeps that earlier write out of the trace.
  books().state<WorkflowSession>().workflow_trace = std::vector<core::Json>{};
  ok("xrTransition", {core::Json{{"id", "t1"}, {"action", "send"}}});
  const core::Json notices = ok("wfNotices", {});
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0]["text"], "Kisumu was sent");
  EXPECT_EQ(rows_text("SELECT name FROM contacts"), "Kisumu");
  EXPECT_EQ(log_notes(), "Kisumu") << "the operation the step called started its own workflow";
  EXPECT_EQ(runs(), "1 done tell_sent; 2 done log_contact");
  std::string traced;
  for (const core::Json& event : *books().state<WorkflowSession>().workflow_trace)
    traced += event["step"].get<std::string>() + ":" + event["kind"].get<std::string>() + " ";
  // The nested run's line step stands after the call that caused it, so the trace gives the order
  // of execution across both runs and not one workflow's steps alone.
  EXPECT_EQ(traced, "note:notify customer:call line:create ");
}

// A run about a built-in document (a contact a public operation made) shows,
// with its notices, to a member who may view the extension's lists and make
// such a document, as to the device owner; to no one else.
TEST_F(WorkflowRunsTest, ARunAboutABuiltInDocumentShowsToAMemberWhoMayMakeIt) {
  // Making the contact through the entry method starts the same workflow as the contacts.create@1
  // step does, here at depth 1 because a person made the call and no run stands above it.
  ok("upsertContact", {core::Json{{"kind", "customer"}, {"name", "Mkulima"}}});
  ASSERT_EQ(runs(), "1 done log_contact");
  // Signs a member in for a single listing and resets the actor before returning, so that the next
  // call in the test acts as the owner again. The grants are moved in, so each use passes a list
  // of its own.
  const auto listed = [this](std::vector<std::string> grants) {
    books().session_actor = test_support::member_actor(std::move(grants));
    const std::size_t count = ok("wfRuns", {"x.trips"}).size();
    books().session_actor.reset();
    return count;
  };
  EXPECT_EQ(ok("wfRuns", {"x.trips"}).size(), 1u);
  EXPECT_EQ(listed({"ext.use", "x.trips.edit", "people.edit"}), 1u)
      << "a member who may make the contact and view the trips";
  EXPECT_EQ(listed({"ext.use", "x.trips.edit"}), 0u) << "one who may not make contacts";
  EXPECT_EQ(listed({"ext.use", "people.edit"}), 0u) << "one who may view none of the lists";
}

// A package with one list of its own and a task on the built-in invoice.
constexpr std::string_view kInvoiceWatchBlock = R"({
  "manifest": 1, "id": "x.wr", "version": "1.0.0", "catalogue": 44,
  "name": "Watch", "summary": "Tells of new invoices.", "place": "Sales",
  "scopes": ["notify.inApp@1"],
  "permissions": [{"id": "x.wr.view", "label": "View"}, {"id": "x.wr.edit", "label": "Edit"}],
  "records": [
    {"type": "x.wr.note", "label": {"one": "Note", "many": "Notes"},
     "permissions": {"view": "x.wr.view", "edit": "x.wr.edit"},
     "fields": [{"key": "text", "type": "text"}], "display": "text"}],
  "workflows": [
    {"id": "tell_invoice", "label": "Tell of new invoices",
     "trigger": {"record": "sales.invoice", "created": true},
     "steps": [{"id": "note", "notify": {"to": [{"creator": "$record"}],
                                         "text": "{{record.number}}"}}]}]
})";

// The value is an array with one object because this form of call takes the method's whole
// argument list as JSON text. The company goes in before the chart and the invoice that depend on
// it.
constexpr std::string_view kInvoiceCompany = R"([{
  "name": "Duka", "packId": "ke", "packVersion": "1", "currency": "KES",
  "fiscalYearStart": "01-01", "startDate": "2024-01-01",
  "accounts": [
    {"code": "1100", "name": "Receivables", "type": "asset", "role": "receivables"},
    {"code": "2100", "name": "VAT output", "type": "liability", "role": "vatOutput"},
    {"code": "3900", "name": "Opening balances", "type": "equity", "role": "openingBalances"}
  ],
  "rules": []
}])";

// A run about a built-in record, and its notices, are read with the record's
// own read grant, whatever the package's lists allow: every trigger on a
// built-in record, for members with and without that grant.
TEST_F(WorkflowRunsTest, ARunAboutABuiltInRecordFollowsTheRecordsOwnGrant) {
  install(core::parse_json(kInvoiceWatchBlock));
  ASSERT_TRUE(call("setupCompany", kInvoiceCompany));
  test_support::insert_money_chart(db());
  ok("upsertContact", {core::Json{{"kind", "customer"}, {"name", "Baraka"}}});
  // A query for one column of one row gives the bare value, so the text can be used directly as
  // the contact id. That holds only while a single contact has this name.
  const std::string customer = rows_text("SELECT id FROM contacts WHERE name='Baraka'");
  ok("createInvoice",
     {{{"contactId", customer},
       {"issueDate", "2024-02-01"},
       {"dueDate", "2024-03-01"},
       {"lines",
        {{{"description", "Salt"}, {"quantity", 1}, {"unitPrice", 15'000}, {"taxRateBps", 0}}}}}});
  // The owner's counts are the measure for the members below, so the test doesn't fix how many
  // runs or notices an invoice yields. Both must be above zero, or a member who reads nothing
  // would match the owner and the table would prove nothing.
  const std::size_t all_runs = ok("wfRuns", {"x.wr"}).size();
  ASSERT_GT(all_runs, 0u) << "the owner reads the invoice's runs";
  const core::Json owner_notices = ok("wfNotices", {"x.wr"});
  ASSERT_FALSE(owner_notices.empty());
  // A member either reads all that the owner reads or nothing, so one flag covers the runs and the
  // notices together.
  struct Member {
    std::vector<std::string> grants;
    bool reads;
  };
  // The first row holds both of the package's own grants and still reads nothing, while the second
  // holds none of them and reads everything through sales.view. The third shows that adding a
  // package grant changes nothing, and the last that ext.use alone isn't enough.
  const Member members[] = {
      {{"ext.use", "x.wr.view", "x.wr.edit"}, false},
      {{"ext.use", "sales.view"}, true},
      {{"ext.use", "sales.view", "x.wr.view"}, true},
      {{"ext.use"}, false},
  };
  for (const Member& member : members) {
    books().session_actor = test_support::member_actor(member.grants);
    const core::Json runs = ok("wfRuns", {"x.wr"});
    const core::Json notices = ok("wfNotices", {"x.wr"});
    books().session_actor.reset();
    const std::string who = core::Json(member.grants).dump();
    EXPECT_EQ(runs.size(), member.reads ? all_runs : 0u) << who;
    EXPECT_EQ(notices.size(), member.reads ? owner_notices.size() : 0u) << who;
  }
}

TEST_F(WorkflowRunsTest, AnOperationsWorkflowIsRolledBackWithTheCallThatFails) {
  ok("upsertContact", {core::Json{{"kind", "supplier"}, {"name", "Mkulima"}}});
  EXPECT_EQ(log_notes(), "Mkulima");
  // The argument list holds one argument, itself a list of calls, hence the doubled brackets. The
  // first call is valid and would start log_contact on its own. The second names a kind that
  // doesn't exist, and its failure takes the whole batch back, so the run rows still show only the
  // earlier Mkulima run.
  const auto failed = call("batch", R"([[
    {"method": "upsertContact", "args": [{"kind": "supplier", "name": "Shamba"}]},
    {"method": "upsertContact", "args": [{"kind": "nobody", "name": "Nobody"}]}]])");
  ASSERT_FALSE(failed);
  EXPECT_EQ(log_notes(), "Mkulima") << "the run of the undone call is undone with it";
  EXPECT_EQ(runs(), "1 done log_contact");
}

// The condition of check_renamed adds 1 to a text field, which has no result. Its trigger is an
// update of destination, so the create passes and only the rename meets it. Unlike a condition
// that is merely false, this one stops the person's own write, and the stored name stays Thika.
TEST_F(WorkflowRunsTest, AConditionThatCannotBeWorkedOutRefusesTheChange) {
  ok("xrCreate", {trip("t1", "Thika", "10.00")});
  EXPECT_EQ(refusal("xrUpdate", {core::Json{{"id", "t1"}, {"fields", {{"destination", "Embu"}}}}}),
            "CONDITION_UNREADABLE: The condition of this automatic task could not be worked out.");
  EXPECT_EQ(rows_text("SELECT json_extract(input_json,'$.destination') FROM xr_records"), "Thika");
}

// Both trips cost 500.00, well over the 100.00 limit, so only the pause can explain the missing
// line. Resuming doesn't make up for what was missed: the log then reads "Meru" and not "Nyeri;
// Meru".
TEST_F(WorkflowRunsTest, APausedWorkflowStartsNoRunUntilItIsResumed) {
  EXPECT_EQ(ok("wfSetPaused", {"x.trips", "log_dear", true})["paused"], true);
  ok("xrCreate", {trip("t1", "Nyeri", "500.00")});
  EXPECT_EQ(log_notes(), "");
  ok("wfSetPaused", {"x.trips", "log_dear", false});
  ok("xrCreate", {trip("t2", "Meru", "500.00")});
  EXPECT_EQ(log_notes(), "Meru");
  // An id that isn't among the extension's workflows is refused, so a mistyped name can't pass for
  // a pause that took effect.
  EXPECT_EQ(refusal("wfSetPaused", {"x.trips", "nothing", true}),
            "NOT_FOUND: That automatic task is not part of this extension.");
}

// The close action leads only from sent, and this trip is still a draft. The first step of
// close_by_hand writes its "closing" line before the second step fails, which gives the test
// something to see undone.
TEST_F(WorkflowRunsTest, AFailingStepUndoesItsRunAndIsKeptOnItAndAPausedManualRunIsRefused) {
  ok("xrCreate", {trip("t1", "Voi", "10.00")});
  // The call itself succeeds although the run fails: the failure comes back as data in the reply.
  // Refusals of the start, as at the end of this test, are errors of the call instead.
  const core::Json run = ok("wfStartRun", {"x.trips", "close_by_hand", "t1"});
  EXPECT_EQ(run["status"], "failed") << "a draft trip cannot be closed";
  EXPECT_EQ(run["failedStep"], "close");
  EXPECT_EQ(run["error"]["code"], "TRANSITION_REFUSED");
  EXPECT_EQ(run["todo"], false) << "the step says stop: no to-do for a person";
  EXPECT_EQ(log_notes(), "") << "the run's earlier step is undone with it";
  EXPECT_EQ(ok("wfRuns", {})[0]["status"], "failed") << "the failed run is kept";
  // log_dear is triggered by the creation of a trip and has no manual trigger, so it can't be
  // started by hand even with a valid record id.
  EXPECT_EQ(refusal("wfStartRun", {"x.trips", "log_dear", "t1"}),
            "INVALID_INPUT: This automatic task can't be started by hand.");
  ok("wfSetPaused", {"x.trips", "close_by_hand", true});
  EXPECT_EQ(refusal("wfStartRun", {"x.trips", "close_by_hand", "t1"}),
            "RUN_PAUSED: This automatic task is paused.");
}

// Workflows that start each other, and one change that starts too many: the
// run over a budget is skipped with its reason, the person's write stands.
TEST_F(WorkflowRunsTest, ARunBeyondItsBudgetsIsSkippedAndThePersonsWriteStands) {
  // The workflow answers a new line by making another, which would go on without end. The person's
  // line starts the run at depth 1, whose line starts depth 2, then depth 3, and the run at depth
  // 4 is skipped before it makes anything. That leaves 1 + 3 = 4 lines.
  core::Json loop = core::parse_json(R"({
    "manifest": 1, "id": "x.loop", "version": "1.0.0", "catalogue": 44,
    "name": "Loop", "summary": "Lines that make lines.", "place": "Stock",
    "permissions": [{"id": "x.loop.edit", "label": "Lines"}],
    "records": [{"type": "x.loop.line", "label": {"one": "Line", "many": "Lines"},
                 "permissions": {"view": "x.loop.edit", "edit": "x.loop.edit"},
                 "fields": [{"key": "note", "type": "text"}], "display": "note"}],
    "workflows": [{"id": "again", "label": "Again",
                   "trigger": {"record": "x.loop.line", "created": true},
                   "steps": [{"id": "more", "create": {"record": "x.loop.line",
                                                       "fields": {"note": "more"}}}]}]})");
  install(loop);
  const core::Json line = {{"id", "l1"}, {"type", "x.loop.line"}, {"fields", {{"note", "one"}}}};
  ok("xrCreate", {line});
  EXPECT_EQ(rows_text("SELECT COUNT(*) FROM xr_records WHERE type='x.loop.line'"), "4")
      << "the person's line and one of each of the three runs deep enough";
  // In SQL, joining text with a null gives null, so the message is replaced by a dash for runs
  // without an error. Without that the three finished runs would lose their depth and status as
  // well.
  EXPECT_EQ(
      rows_text("SELECT depth||' '||status||' '||COALESCE(error_message,'-') FROM ext_run_states "
                "ORDER BY depth"),
      "1 done -; 2 done -; 3 done -; "
      "4 skipped Automatic tasks started each other more than three deep.");
  // The list starts with the newest run, so the skipped one at depth 4 is its first entry. A
  // skipped run is kept and listed with its reason, like a failed one.
  const core::Json listed = ok("wfRuns", {"x.loop"});
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(listed[0]["error"]["code"], "BUDGET_EXCEEDED");
  // The status counts in the second half aren't narrowed to an extension, so the three done runs
  // and the skipped one from the loop have to go. The events are deleted before the runs because
  // they refer to them by run_id.
  exec("DELETE FROM ext_run_events");
  exec("DELETE FROM ext_runs");

  // Starts from a copy of the trips manifest and empties its records, scopes and workflows. What
  // is left is an extension with no lists of its own whose workflows watch a record type of
  // another extension.
  core::Json wide = core::parse_json(kTripsBlock);
  wide["id"] = "x.wide";
  wide["records"] = core::Json::array();
  wide["scopes"] = core::Json::array();
  wide["workflows"] = core::Json::array();
  // The watchers have no condition and no steps, so a run of theirs that starts is done at once.
  // What the test measures is then only how many runs one change may start.
  for (int i = 0; i < 20; ++i) {
    wide["workflows"].push_back({{"id", "w" + std::to_string(i)},
                                 {"label", "Watch"},
                                 {"trigger", {{"record", "x.trips.trip"}, {"created", true}}},
                                 {"steps", core::Json::array()}});
  }
  install(wide);
  // At 500.00 the trip also meets the condition of log_dear, which makes 21 runs with the twenty
  // watchers. The 20 that finish are log_dear and w0 to w18. That w19 is the one left out shows
  // the watchers are taken in manifest order, since sorting their ids as text would put w9 last.
  ok("xrCreate", {trip("t1", "Lamu", "500.00")});
  EXPECT_EQ(rows_text("SELECT COUNT(*) FROM xr_records WHERE id='t1'"), "1");
  EXPECT_EQ(
      rows_text("SELECT status||' '||workflow_id||' '||error_message FROM ext_run_states WHERE "
                "status='skipped'"),
      "skipped w19 One change started more than 20 automatic tasks.")
      << "twenty watchers and the trips block's own run make twenty-one";
  EXPECT_EQ(rows_text("SELECT COUNT(*) FROM ext_run_states WHERE status='done'"), "20");
}

TEST_F(WorkflowRunsTest, AnApprovalDecisionStartsTheRunsThatWaitForItsStatus) {
  // Only the workflows of the shared shop block are replaced, so its order record and approval
  // set-up stay as the fixture defines them. The two workflows differ in the status they wait for,
  // which lets one decision show that the other stays silent.
  core::Json shop = core::parse_json(test_support::kShopBlock);
  shop["workflows"] = core::parse_json(R"([
    {"id": "on_approved", "label": "Tell of approved orders",
     "trigger": {"approvalDecided": "x.shop.order", "status": "approved"},
     "steps": [{"id": "note", "notify": {"to": [{"creator": "$record"}], "text": "Approved"}}]},
    {"id": "on_rejected", "label": "Tell of rejected orders",
     "trigger": {"approvalDecided": "x.shop.order", "status": "rejected"},
     "steps": [{"id": "note", "notify": {"to": [{"creator": "$record"}], "text": "Rejected"}}]}])");
  install(shop);
  // The policy has to exist before the order is submitted, so that the submission waits for a
  // decision. The same session submits and decides, which is why allow_self is set to 1.
  exec(
      "INSERT INTO approval_policies(id,doc_kind,min_amount,steps,allow_self,active) "
      "VALUES('p-1','x.shop.order',0,'[{\"kind\":\"role\",\"id\":\"Owner\"}]',1,1)");
  ok("xrCreate", {test_support::shop_order("o1", "A-1")});
  ok("xrSubmit", {"o1"});
  EXPECT_EQ(rows_text("SELECT COUNT(*) FROM ext_run_states WHERE ext_id='x.shop'"), "0")
      << "waiting for a decision starts nothing";
  ok("decideApproval", {"x.shop.order", "o1", true, nullptr});
  EXPECT_EQ(rows_text("SELECT status||' '||workflow_id||' '||record_id FROM ext_run_states WHERE "
                      "ext_id='x.shop'"),
            "done on_approved o1")
      << "only the workflow waiting for an approval runs, about the record";
}

// A sent parcel is stamped with the name of the contact a step made, though
// only system fields change once it is sent.
TEST_F(WorkflowRunsTest, AStepFillsASystemFieldThatNoPersonMayWrite) {
  // Step c has to come before step s, because the stamp is read from the result of c through
  // $steps.c.name. Making the contact also sets off log_contact of the trips block, so the status
  // query below picks out the stamp workflow by its id.
  core::Json parcels = core::parse_json(R"({
    "manifest": 1, "id": "x.parcel", "version": "1.0.0", "catalogue": 44,
    "name": "Parcels", "summary": "Parcels sent.", "place": "Stock",
    "scopes": ["contacts.create@1"],
    "permissions": [{"id": "x.parcel.edit", "label": "Parcels"}],
    "records": [{"type": "x.parcel.parcel", "label": {"one": "Parcel", "many": "Parcels"},
                 "permissions": {"view": "x.parcel.edit", "edit": "x.parcel.edit"},
                 "fields": [{"key": "to", "type": "text"},
                            {"key": "stamp", "type": "text", "system": true}],
                 "states": {"initial": "open", "list": ["open", "sent"], "editableIn": ["open"],
                            "transitions": [{"from": "open", "action": "send", "to": "sent"}]},
                 "display": "to"}],
    "workflows": [{"id": "stamp", "label": "Stamp sent parcels",
                   "trigger": {"record": "x.parcel.parcel", "transitioned": "sent"},
                   "steps": [{"id": "c", "call": "contacts.create@1",
                              "args": {"kind": "customer", "name": "$record.to"}},
                             {"id": "s", "set": {"record": "$record",
                                                 "fields": {"stamp": "$steps.c.name"}}}]}]})");
  install(parcels);
  const core::Json parcel = {
      {"id", "p1"}, {"type", "x.parcel.parcel"}, {"fields", {{"to", "Eldoret"}}}};
  ok("xrCreate", {parcel});
  // The parcel is still open here, a state in which it may be edited, so the refusal comes from
  // the field being a system one and not from the state.
  EXPECT_EQ(refusal("xrUpdate", {{{"id", "p1"}, {"fields", {{"stamp", "mine"}}}}}),
            "SYSTEM_FIELD_WRITE: Only an automatic task fills this detail.");
  ok("xrTransition", {{{"id", "p1"}, {"action", "send"}}});
  EXPECT_EQ(rows_text("SELECT status FROM ext_run_states WHERE workflow_id='stamp'"), "done");
  EXPECT_EQ(rows_text("SELECT json_extract(input_json,'$.stamp') FROM xr_records WHERE id='p1'"),
            "Eldoret");
  // The same parcel now refuses an ordinary field because it has been sent. The stamp was written
  // by a step after that same move to sent, so the edit rule that stops the person didn't stop the
  // step.
  EXPECT_EQ(refusal("xrUpdate", {{{"id", "p1"}, {"fields", {{"to", "Kitale"}}}}}),
            "TRANSITION_REFUSED: This record can't be edited in its current state.");
}

// Jobs anyone with the role may see, secrets only their own holders, and
// tasks a person starts by hand that move a job or add a contact.
constexpr std::string_view kFixBlock = R"({
  "manifest": 1, "id": "x.fix", "version": "1.0.0", "catalogue": 44,
  "name": "Fixes", "summary": "Jobs to fix.", "place": "Stock",
  "scopes": ["contacts.create@1"],
  "permissions": [{"id": "x.fix.view", "label": "See jobs"},
                  {"id": "x.fix.edit", "label": "Do jobs"},
                  {"id": "x.fix.secret", "label": "See secret jobs"}],
  "records": [
    {"type": "x.fix.job", "label": {"one": "Job", "many": "Jobs"},
     "permissions": {"view": "x.fix.view", "edit": "x.fix.edit"},
     "fields": [{"key": "title", "type": "text"}],
     "states": {"initial": "open", "list": ["open", "finish"], "editableIn": ["open"],
                "transitions": [{"from": "open", "action": "finish", "to": "finish"}]},
     "display": "title"},
    {"type": "x.fix.secret", "label": {"one": "Secret job", "many": "Secret jobs"},
     "permissions": {"view": "x.fix.secret", "edit": "x.fix.secret"},
     "fields": [{"key": "title", "type": "text"}], "display": "title"}],
  "workflows": [
    {"id": "finish_by_hand", "label": "Finish a job",
     "trigger": {"manual": {"record": "x.fix.job"}},
     "steps": [{"id": "finish", "transition": {"record": "$record", "action": "finish"},
                "onError": "stop"}]},
    {"id": "contact_by_hand", "label": "Add the fixer",
     "trigger": {"manual": {}},
     "steps": [{"id": "fixer", "call": "contacts.create@1",
                "args": {"kind": "supplier", "name": "Fundi"}, "onError": "stop"}]},
    {"id": "tell_secret", "label": "Tell of secret jobs",
     "trigger": {"record": "x.fix.secret", "created": true},
     "steps": [{"id": "note", "notify": {"to": [{"creator": "$record"}],
                                         "text": "Urgent job {{record.title}} for Wanjiru"}}]}]
})";

class WorkflowRightsTest : public WorkflowRunsTest {
 protected:
  // Both records are made as the owner. The secret one starts tell_secret at once, so tests begin
  // with one x.fix run and one notice, while the job starts nothing because its only workflow is
  // manual. The Viewer role receives x.fix.view through the install and not through a member's own
  // grants.
  void SetUp() override {
    WorkflowRunsTest::SetUp();
    install(core::parse_json(kFixBlock), {{"Viewer", {"x.fix.view"}}});
    ok("xrCreate", {{{"id", "j1"}, {"type", "x.fix.job"}, {"fields", {{"title", "Roof"}}}}});
    ok("xrCreate", {{{"id", "s1"}, {"type", "x.fix.secret"}, {"fields", {{"title", "Safe"}}}}});
  }

  // The grants listed here are the member's own, and those an install gives to the role come on
  // top: a "Viewer" with only ext.use can still see jobs. The member stays signed in until
  // session_actor is reset or replaced.
  void sign_in(std::optional<std::string> role, std::vector<std::string> grants) {
    core::Actor actor = test_support::member_actor(std::move(grants));
    actor.role = std::move(role);
    books().session_actor = std::move(actor);
  }

  std::string job_state() { return rows_text("SELECT state FROM xr_derived WHERE record_id='j1'"); }
};

// The Viewer may see the job but holds neither x.fix.edit nor people.edit. Starting a task is
// therefore compared with taking its step directly: the transition and the run that would make it
// are refused with the same words.
TEST_F(WorkflowRightsTest, AManualRunDoesNothingItsStarterMayNotDo) {
  sign_in("Viewer", {"ext.use"});
  constexpr std::string_view kListRefused =
      "NO_PERMISSION: Your role cannot do this with this list. Ask the owner to give your role "
      "access.";
  EXPECT_EQ(refusal("xrTransition", {{{"id", "j1"}, {"action", "finish"}}}), kListRefused);
  EXPECT_EQ(refusal("wfStartRun", {"x.fix", "finish_by_hand", "j1"}), kListRefused)
      << "the run is refused the step its starter is refused";
  EXPECT_EQ(refusal("wfStartRun", {"x.fix", "contact_by_hand", nullptr}),
            "NO_PERMISSION: This key or workflow does not hold the permission this action needs.")
      << "a task about no record still acts only within its starter's grants";
  books().session_actor.reset();
  EXPECT_EQ(job_state(), "open");
  EXPECT_EQ(rows_text("SELECT COUNT(*) FROM contacts"), "0");
  // A start refused for lack of rights leaves no run row. This differs from a run that began and
  // met a failing step, which is kept with the status failed.
  EXPECT_EQ(
      rows_text(
          "SELECT COUNT(*) FROM ext_run_states WHERE ext_id='x.fix' AND trigger_key='manual'"),
      "0");

  // The two added grants match the two tasks: x.fix.edit for moving the job and people.edit for
  // making the contact. The run's steps then succeed for the same ids that were refused above.
  sign_in("viewer", {"ext.use", "x.fix.edit", "people.edit"});
  EXPECT_EQ(ok("wfStartRun", {"x.fix", "finish_by_hand", "j1"})["status"], "done")
      << "a member who may take the step may start the task";
  EXPECT_EQ(ok("wfStartRun", {"x.fix", "contact_by_hand", nullptr})["status"], "done");
  books().session_actor.reset();
  EXPECT_EQ(job_state(), "finish");
  EXPECT_EQ(rows_text("SELECT name FROM contacts"), "Fundi");
}

TEST_F(WorkflowRightsTest, RunsAndNoticesShowOnlyWhatTheCallerMayViewOfTheirLists) {
  EXPECT_EQ(ok("wfNotices", {"x.fix"}).size(), 1u) << "the owner sees every list";
  ok("wfStartRun", {"x.fix", "contact_by_hand", nullptr});
  EXPECT_EQ(ok("wfRuns", {"x.fix"}).size(), 2u);

  // Grants on built-in areas such as sales and money open none of the package's lists, so both
  // listings are empty without being refused.
  sign_in("Accountant", {"ext.use", "sales.view", "money.view"});
  EXPECT_EQ(ok("wfNotices", {}).size(), 0u);
  EXPECT_EQ(ok("wfRuns", {"x.fix"}).size(), 0u);
  sign_in("Viewer", {"ext.use"});
  EXPECT_EQ(ok("wfNotices", {}).size(), 0u) << "a job list opens no secret's notice";
  const core::Json runs = ok("wfRuns", {"x.fix"});
  ASSERT_EQ(runs.size(), 1u) << "a run about no record shows to who may view a list of it";
  EXPECT_EQ(runs[0]["workflowId"], "contact_by_hand");
  sign_in("Accountant", {"ext.use", "x.fix.secret"});
  const core::Json notices = ok("wfNotices", {});
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0]["text"], "Urgent job Safe for Wanjiru");
}

// A page of 200 of what the caller may read, newest first, however many runs
// they may not read stand among them.
TEST_F(WorkflowRightsTest, APageOfRunsHoldsTheNewestTheCallerMayRead) {
  // 500 runs a minute apart, each second about the secret job, the newest first.
  exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<500) "
      "INSERT INTO ext_runs(id,root_id,ext_id,workflow_id,number,depth,trigger_key,record_id,"
      "day,started_at,created_hlc) SELECT printf('r%03d',i),'root','x.fix','finish_by_hand',i,1,"
      "'manual',CASE i%2 WHEN 0 THEN 's1' ELSE 'j1' END,'2026-03-01',"
      "strftime('%Y-%m-%dT%H:%M:%SZ','2026-03-01',printf('+%d minutes',i)),printf('h%03d',i) "
      "FROM n");
  // A run's status comes from its events, so the inserted runs need one to count as done. Day,
  // time and stamp are copied from the run, which keeps the events in the same order as the runs.
  exec(
      "INSERT INTO ext_run_events(id,run_id,status,day,created_at,hlc) "
      "SELECT 'e'||id,id,'done',day,started_at,created_hlc FROM ext_runs");
  // Gives the size of a page with its first and last id, for example "200 r500..r301". It must be
  // used only where the page has entries, because front and back have no meaning on an empty
  // array. The empty page at the end of the test is compared directly for that reason.
  const auto first_and_last = [this] {
    const core::Json page = ok("wfRuns", {"x.fix"});
    return std::to_string(page.size()) + " " + page.front()["id"].get<std::string>() + ".." +
           page.back()["id"].get<std::string>();
  };
  EXPECT_EQ(first_and_last(), "200 r500..r301");
  sign_in("Viewer", {"ext.use"});
  // Odd numbers are about the job and even ones about the secret. The newest 200 odd numbers run
  // from 499 down to 101, so a full page reaches past 400 rows of the table. Filtering after
  // taking 200 rows would have given only 100.
  EXPECT_EQ(first_and_last(), "200 r499..r101") << "the jobs' runs only";
  // The page after goes on from the last run the page before gave, to the
  // oldest; a run written between the pages moves no row of the next.
  exec(
      "INSERT INTO ext_runs(id,root_id,ext_id,workflow_id,number,depth,trigger_key,record_id,"
      "day,started_at,created_hlc) VALUES('r999','root','x.fix','finish_by_hand',999,1,'manual',"
      "'j1','2026-03-02','2026-03-02T00:00:00Z','h999')");
  exec(
      "INSERT INTO ext_run_events(id,run_id,status,day,created_at,hlc) VALUES('e999','r999',"
      "'done','2026-03-02','2026-03-02T00:00:00Z','h999')");
  // The cursor is the id of the last run on the page before. Below r101 the odd numbers 99 to 1
  // are left, which makes 50, and the new r999 is absent because it is newer than the cursor.
  const core::Json next = ok("wfRuns", {"x.fix", "r101"});
  ASSERT_EQ(next.size(), 50u);
  EXPECT_EQ(next.front()["id"], "r099");
  EXPECT_EQ(next.back()["id"], "r001");
  EXPECT_EQ(ok("wfRuns", {"x.fix", "r001"}), core::Json::array()) << "past the oldest";
  // An id that matches no run is an error, whereas a valid cursor at the oldest run gives an empty
  // page. A caller can so tell the end of the list from a bad cursor.
  EXPECT_EQ(refusal("wfRuns", {"x.fix", "r-none"}), "INVALID_INPUT: Invalid list cursor");
  // For the secret's holder the page is the even numbers 500 down to 102. The added r999 is about
  // the job, so it doesn't take the first place here.
  sign_in("Accountant", {"ext.use", "x.fix.secret"});
  EXPECT_EQ(first_and_last(), "200 r500..r102") << "the secret job's runs only";
  sign_in("Accountant", {"ext.use", "sales.view"});
  EXPECT_EQ(ok("wfRuns", {"x.fix"}), core::Json::array());
}

// Claims a member enters, each paid out as an expense by an automatic task.
constexpr std::string_view kSpendBlock = R"({
  "manifest": 1, "id": "x.spend", "version": "1.0.0", "catalogue": 44,
  "name": "Spending", "summary": "Claims paid out.", "place": "Money",
  "scopes": ["expenses.record@1"],
  "permissions": [{"id": "x.spend.edit", "label": "Enter claims"}],
  "records": [
    {"type": "x.spend.claim", "label": {"one": "Claim", "many": "Claims"},
     "permissions": {"view": "x.spend.edit", "edit": "x.spend.edit"},
     "fields": [{"key": "amount", "type": "money"}], "display": "amount"}],
  "workflows": [
    {"id": "pay", "label": "Pay claims",
     "trigger": {"record": "x.spend.claim", "created": true},
     "limits": {"steps": 1, "postings": 1, "value": "1000.00"},
     "steps": [{"id": "expense", "call": "expenses.record@1",
                "args": {"accountId": "acc-rent", "paidFrom": "acc-bank", "date": "2024-03-01",
                         "amount": "$record.amount", "description": "Claim"}}]}]
})";

class WorkflowMoneyTest : public WorkflowRunsTest {
 protected:
  // The chart supplies acc-rent and acc-bank, the accounts that the pay step names. They must be
  // there before a claim's run is given its OK and posts.
  void SetUp() override {
    WorkflowRunsTest::SetUp();
    test_support::insert_money_chart(db());
    install(core::parse_json(kSpendBlock));
  }

  // The run the member's claim started.
  std::string claim(std::string_view id, std::string_view amount) {
    // The claim is entered by a member without any grant on money, and the owner is back in place
    // before the run is looked up. The lookup by record gives a single id because a claim starts
    // one run, pay.
    books().session_actor = test_support::member_actor({"ext.use", "x.spend.edit"});
    ok("xrCreate", {{{"id", id}, {"type", "x.spend.claim"}, {"fields", {{"amount", amount}}}}});
    books().session_actor.reset();
    return rows_text("SELECT id FROM ext_run_states WHERE record_id=?", {std::string(id)});
  }

  // Reads as status and error code, such as "failed BUDGET_EXCEEDED", with a dash when there is no
  // error. A held run is therefore "held -", which sets waiting apart from failing.
  std::string run_of(std::string_view run_id) {
    return rows_text("SELECT status||' '||COALESCE(error_code,'-') FROM ext_run_states WHERE id=?",
                     {std::string(run_id)});
  }

  // Amounts are read from the rent account in minor units and in the order of posting, so a claim
  // of 500.00 shows as "50000". An empty string means that no money has moved.
  std::string expenses() {
    return rows_text("SELECT amount FROM entry_lines WHERE account_id='acc-rent' ORDER BY rowid");
  }

  // Returns a JSON null when the run isn't in the caller's list, which acts_of turns into "not
  // listed". A hidden run can then never be mistaken for a listed one that offers no act, shown as
  // "[]".
  core::Json listed_of(const std::string& run) {
    for (const core::Json& listed : ok("wfRuns", {"x.spend"})) {
      if (listed["id"] == run) return listed;
    }
    return core::Json();
  }

  std::string acts_of(const std::string& run) {
    const core::Json listed = listed_of(run);
    return listed.is_null() ? std::string("not listed") : listed["acts"].dump();
  }

  // The limit is stored as JSON, so the amount needs double quotes inside the SQL string: 600.00
  // is written as "600.00" with the quotes. It binds to the extension and so counts the runs of
  // all its workflows together, beside the limit of 1000.00 that pay sets for one run.
  void bind_daily_limit(std::string_view limit) {
    exec(
        "INSERT INTO ext_bindings(ext_id,slot_id,value_json,binding_hash) "
        "VALUES('x.spend','$dailyValueCap','\"" +
        std::string(limit) + "\"','h')");
  }
};

TEST_F(WorkflowMoneyTest, MemberMoneyWaitsForAPersonsOkAndRunsOnceGivenIt) {
  const std::string run = claim("c1", "500.00");
  EXPECT_EQ(run_of(run), "held -") << "the member's own record is saved, the money waits";
  EXPECT_EQ(rows_text("SELECT COUNT(*) FROM xr_records WHERE id='c1'"), "1");
  EXPECT_EQ(expenses(), "");
  // A held run hasn't failed, so a retry is no way around the OK it waits for.
  EXPECT_EQ(refusal("wfRetryRun", {run}),
            "INVALID_INPUT: Only an automatic task that failed can be tried again.");

  books().session_actor = test_support::member_actor({"ext.use", "x.spend.edit"});
  EXPECT_EQ(refusal("wfApproveRun", {run}),
            "NO_PERMISSION: Your role cannot give this automatic task its OK. Ask the owner.")
      << "the OK needs the grant of the operation that moves the money";
  // The owner gives the OK, and the reply is already the finished run: the steps are carried out
  // within the approving call. A second OK then finds the run done and is refused, so the money
  // can't be posted twice.
  books().session_actor.reset();
  const core::Json approved = ok("wfApproveRun", {run});
  EXPECT_EQ(approved["status"], "done");
  EXPECT_EQ(expenses(), "50000");
  EXPECT_EQ(refusal("wfApproveRun", {run}),
            "INVALID_INPUT: This automatic task is not waiting for an OK.");
}

TEST_F(WorkflowMoneyTest, TheRunLimitAndTheDailyLimitRefuseTheMoneyAndARetryRunsItLater) {
  // 5000.00 is above the 1000.00 that pay allows in one run. No daily limit is bound yet, so this
  // failure can only come from the run's own limit.
  const std::string dear = claim("c1", "5000.00");
  EXPECT_EQ(ok("wfApproveRun", {dear})["error"]["message"],
            "This automatic task would move more money in one run than its limit allows.");
  EXPECT_EQ(run_of(dear), "failed BUDGET_EXCEEDED");

  // With a daily limit of 600.00 the first claim of 500.00 fits, and 200.00 more would make
  // 700.00. The refused OK is kept as a failed run, which is what makes it a candidate for a retry
  // later.
  bind_daily_limit("600.00");
  const std::string paid = claim("c2", "500.00");
  ok("wfApproveRun", {paid});
  const std::string over = claim("c3", "200.00");
  EXPECT_EQ(ok("wfApproveRun", {over})["error"]["message"],
            "This extension's automatic tasks would move more money today than its daily amount "
            "limit allows.")
      << "500.00 already moved today";
  EXPECT_EQ(expenses(), "50000") << "only the claim within both limits is paid";
  EXPECT_EQ(acts_of(dear), "[]") << "its own limit refuses every retry";
  EXPECT_EQ(acts_of(over), "[]") << "the day's limit refuses a retry while its money stands";
  const std::string waiting = claim("c4", "200.00");
  EXPECT_EQ(run_of(waiting), "held -");
  EXPECT_EQ(acts_of(waiting), "[]") << "nor is an OK offered that the day's limit would refuse";
  EXPECT_EQ(listed_of(waiting)["heldMinor"], 20000) << "though what it would post is told";
  // Moving the events of the paid run to another day takes its 500.00 out of today's total. Now
  // 200.00 fits under 600.00, so both the retry and the OK are offered, which shows that the acts
  // are worked out at each listing and not stored.
  exec("UPDATE ext_run_events SET day='2000-01-01' WHERE run_id='" + paid + "'");
  EXPECT_EQ(acts_of(over), R"(["retry"])") << "the day the money was moved has gone by";
  EXPECT_EQ(acts_of(waiting), R"(["approve"])");
  // Puts the paid run's events back on today, read from the other run's day, so that the raised
  // limit is tried against a day that already holds 500.00.
  exec("UPDATE ext_run_events SET day=(SELECT day FROM ext_runs WHERE id='" + over +
       "') WHERE run_id='" + paid + "'");

  // 500.00 and 200.00 make 700.00, which fits under the new 1000.00. The claim of 5000.00 gains
  // nothing from this, because the limit of its own workflow hasn't changed.
  exec("UPDATE ext_bindings SET value_json='\"1000.00\"' WHERE slot_id='$dailyValueCap'");
  EXPECT_EQ(acts_of(over), R"(["retry"])") << "the higher limit lets it pass now";
  EXPECT_EQ(acts_of(dear), "[]");
  EXPECT_EQ(ok("wfRetryRun", {over})["status"], "done") << "an approved run needs no second OK";
  EXPECT_EQ(expenses(), "50000; 20000");
}

// The day's limit counts the money on the day it was posted: a run refused on
// the 1st and retried on the 2nd posts on the 2nd, and leaves the 1st's
// room as it was.
TEST_F(WorkflowMoneyTest, ARetriedRunsMoneyCountsOnTheDayItWasPosted) {
  // With 30.00 a day there is room for one claim of 25.00 and not for two, since 25.00 + 25.00 =
  // 50.00. What is left after the first claim is exactly 5.00, which the last claim of the test
  // uses.
  bind_daily_limit("30.00");
  const std::string first = claim("c1", "25.00");
  EXPECT_EQ(ok("wfApproveRun", {first})["status"], "done");
  const std::string refused = claim("c2", "25.00");
  EXPECT_EQ(ok("wfApproveRun", {refused})["error"]["code"], "BUDGET_EXCEEDED");
  EXPECT_EQ(acts_of(refused), "[]");

  // Moving the host clock past midnight starts a new day with an empty total. The refused run
  // began on the 1st, so from here its start and its posting lie on different days.
  host->now = "2024-03-02T09:30:00.000Z";
  EXPECT_EQ(acts_of(refused), R"(["retry"])") << "a new day, nothing posted on it yet";
  EXPECT_EQ(ok("wfRetryRun", {refused})["status"], "done");
  const std::string fresh = claim("c3", "25.00");
  EXPECT_EQ(acts_of(fresh), "[]") << "25.00 posted today by the retry";
  EXPECT_EQ(ok("wfApproveRun", {fresh})["error"]["message"],
            "This extension's automatic tasks would move more money today than its daily amount "
            "limit allows.");
  EXPECT_EQ(expenses(), "2500; 2500");
  EXPECT_EQ(rows_text("SELECT day||' '||value_minor FROM ext_run_events WHERE status='done' "
                      "ORDER BY rowid"),
            "2024-03-01 2500; 2024-03-02 2500");

  // Goes back to the 1st to read that day's total through its effect. With the money counted on
  // the day of posting, 25.00 + 5.00 = 30.00 just meets the limit, which is still allowed. Counted
  // on the day the run began, the retry would add another 25.00 and the total of 55.00 would be
  // refused.
  host->now = "2024-03-01T18:00:00.000Z";
  const std::string small = claim("c4", "5.00");
  EXPECT_EQ(ok("wfApproveRun", {small})["status"], "done")
      << "the 1st holds only its own 25.00: 30.00 in all";
}

// Tasks moved open -> ready -> done, where only a holder of x.job.finish may
// finish one; an on-create task that finishes its task (and fails while it is
// open), a task started from the tasks view that tells the team, and claims
// paid out by a task that waits for a person's OK.
constexpr std::string_view kJobBlock = R"({
  "manifest": 1, "id": "x.job", "version": "1.0.0", "catalogue": 44,
  "name": "Jobs", "summary": "Tasks and claims.", "place": "Money",
  "scopes": ["expenses.record@1"],
  "permissions": [{"id": "x.job.view", "label": "See tasks"},
                  {"id": "x.job.edit", "label": "Do tasks"},
                  {"id": "x.job.finish", "label": "Finish tasks"}],
  "records": [
    {"type": "x.job.task", "label": {"one": "Task", "many": "Tasks"},
     "permissions": {"view": "x.job.view", "edit": "x.job.edit"},
     "fields": [{"key": "title", "type": "text"}],
     "states": {"initial": "open", "list": ["open", "ready", "done"], "editableIn": ["open"],
                "transitions": [{"from": "open", "action": "ready", "to": "ready"},
                                {"from": "ready", "action": "finish", "to": "done",
                                 "perm": "x.job.finish"}]},
     "display": "title"},
    {"type": "x.job.claim", "label": {"one": "Claim", "many": "Claims"},
     "permissions": {"view": "x.job.view", "edit": "x.job.edit"},
     "fields": [{"key": "amount", "type": "money"}], "display": "amount"}],
  "views": [{"id": "tasks", "record": "x.job.task", "kind": "list", "columns": ["title"]}],
  "workflows": [
    {"id": "auto_finish", "label": "Finish new tasks",
     "trigger": {"record": "x.job.task", "created": true},
     "steps": [{"id": "finish", "transition": {"record": "$record", "action": "finish"}}]},
    {"id": "tell_team", "label": "Tell the team",
     "trigger": {"manual": {"view": "tasks"}},
     "steps": [{"id": "note", "notify": {"to": [{"creator": "$record"}], "text": "Tasks wait"}}]},
    {"id": "pay", "label": "Pay claims",
     "trigger": {"record": "x.job.claim", "created": true},
     "limits": {"steps": 1, "postings": 1, "value": "1000.00"},
     "steps": [{"id": "expense", "call": "expenses.record@1",
                "args": {"accountId": "acc-rent", "paidFrom": "acc-bank", "date": "2024-03-01",
                         "amount": "$record.amount", "description": "Claim"}}]}]
})";

class WorkflowActsTest : public WorkflowRunsTest {
 protected:
  // The order matters. Creating t1 starts auto_finish while the task is open, and it fails because
  // finish leads only from ready. Moving t1 to ready afterwards gives a retry the chance to
  // succeed. The claim then leaves its pay run held, so a test starts with one failed run, one
  // held run and no notices.
  void SetUp() override {
    WorkflowRunsTest::SetUp();
    test_support::insert_money_chart(db());
    install(core::parse_json(kJobBlock), {{"Viewer", {"x.job.view"}}});
    ok("xrCreate", {{{"id", "t1"}, {"type", "x.job.task"}, {"fields", {{"title", "Roof"}}}}});
    ok("xrTransition", {{{"id", "t1"}, {"action", "ready"}}});
    ok("xrCreate", {{{"id", "c1"}, {"type", "x.job.claim"}, {"fields", {{"amount", "300.00"}}}}});
  }

  // Finds the run's id by its workflow, which gives one id only because the set-up starts each of
  // the workflows asked for once.
  std::string run_of(std::string_view workflow) {
    return rows_text("SELECT id FROM ext_run_states WHERE workflow_id=?", {std::string(workflow)});
  }

  // A template because the member type is local to the test that uses it. It takes a type with a
  // list of grants and a role.
  template <typename Member>
  void sign_in(const Member& member) {
    core::Actor actor = test_support::member_actor(member.grants);
    actor.role = member.role;
    books().session_actor = std::move(actor);
  }

  // What the book shows of the three acts: the task's state, the expenses
  // posted and the notices written.
  std::string book() {
    // Three values in one line make a single comparison enough for an act and its side effects.
    // The set-up gives "ready 0 0"; a start adds a notice, "ready 0 1", a retry finishes the task,
    // "done 0 0", and an OK posts an expense, "ready 1 0".
    return rows_text(
        "SELECT (SELECT state FROM xr_derived WHERE record_id='t1')||' '||"
        "(SELECT COUNT(*) FROM entry_lines WHERE account_id='acc-rent')||' '||"
        "(SELECT COUNT(*) FROM ext_notices)");
  }
};

// A start, a retry and an OK are each the signed-in person's own act: the run
// acts only within their grants and needs their access to its list, and the
// runs list offers the retry and the OK exactly where they succeed.
TEST_F(WorkflowActsTest, EachActOnARunIsThePersonsOwnAndOfferedOnlyWhereItSucceeds) {
  constexpr std::string_view kList =
      "NO_PERMISSION: Your role cannot do this with this list. Ask the owner to give your role "
      "access.";
  constexpr std::string_view kNoOk =
      "NO_PERMISSION: Your role cannot give this automatic task its OK. Ask the owner.";
  struct Member {
    std::string_view name;
    std::string role;
    std::vector<std::string> grants;
  };
  const Member owner{
      "owner", "Owner", {"ext.use", "x.job.view", "x.job.edit", "x.job.finish", "money.edit"}};
  const Member viewer{"viewer", "Viewer", {"ext.use"}};
  const Member outsider{"member without the list", "Accountant", {"ext.use"}};
  const Member money{"member with money.edit only", "Custom", {"ext.use", "money.edit"}};
  enum class Act { Start, Retry, Approve };
  // The member is held by reference, so the four members have to be declared before the table and
  // outlive it.
  struct Case {
    Act act;
    const Member& member;
    std::string_view refusal;  // empty: the run is done
    std::string_view book_after;
  };
  // The pairs of refusals show which check comes first. Someone with money.edit but no list access
  // is told about the list, and the Viewer, who has the list but not the money grant, is told
  // about the OK. The Viewer may start tell_team because its step only writes a notice, but a
  // retry of auto_finish would move the task, which needs more than viewing.
  const Case cases[] = {
      {Act::Start, owner, "", "ready 0 1"},         {Act::Start, viewer, "", "ready 0 1"},
      {Act::Start, outsider, kList, "ready 0 0"},   {Act::Start, money, kList, "ready 0 0"},
      {Act::Retry, owner, "", "done 0 0"},          {Act::Retry, viewer, kList, "ready 0 0"},
      {Act::Retry, outsider, kList, "ready 0 0"},   {Act::Retry, money, kList, "ready 0 0"},
      {Act::Approve, owner, "", "ready 1 0"},       {Act::Approve, viewer, kNoOk, "ready 0 0"},
      {Act::Approve, outsider, kList, "ready 0 0"}, {Act::Approve, money, kList, "ready 0 0"},
  };
  for (const Case& c : cases) {
    // Every case needs a book with the failed and held runs untouched, since an act that succeeds
    // uses its run up. Running the set-up again restores that state, and the ids must be looked up
    // after it.
    SetUp();
    const std::string failed = run_of("auto_finish");
    const std::string held = run_of("pay");
    // Checked before anyone signs in, so a change in the set-up shows as such and not as a wrong
    // refusal further down.
    ASSERT_EQ(rows_text("SELECT status FROM ext_run_states WHERE id=?", {failed}), "failed");
    ASSERT_EQ(rows_text("SELECT status FROM ext_run_states WHERE id=?", {held}), "held");
    sign_in(c.member);
    const std::string label =
        std::string(c.member.name) + " act " + std::to_string(static_cast<int>(c.act));
    // Only a retry or an OK applies to a run that already exists. A start creates its run, so the
    // list has nothing on which to offer it.
    if (c.act != Act::Start) {
      const std::string& run = c.act == Act::Retry ? failed : held;
      const std::string offered = c.act == Act::Retry ? "retry" : "approve";
      // Stays false both when the run is listed without the act and when the member doesn't see
      // the run at all, so outsiders pass the same check as members who see it but may not act.
      bool shown = false;
      for (const core::Json& listed : ok("wfRuns", {"x.job"})) {
        if (listed["id"] != run) continue;
        shown = std::ranges::find(listed["acts"], core::Json(offered)) != listed["acts"].end();
        // The amount and the record's title are checked only for the member who can give the OK.
        // The claim of 300.00 appears as 30000 minor units, and its title is the amount because
        // the claim's display field is amount.
        if (c.act == Act::Approve && c.refusal.empty()) {
          EXPECT_EQ(listed["heldMinor"], 30000) << "the OK says what it will post";
          EXPECT_EQ(listed["record"], core::Json({{"type", "x.job.claim"}, {"title", "300.00"}}));
        }
      }
      EXPECT_EQ(shown, c.refusal.empty()) << label << ": offered only where it succeeds";
    }
    core::Result<core::Json> reply = core::Json();
    // This uses run, which hands back either outcome, because the table decides whether success or
    // refusal is right. The starting value is replaced in all cases, as exactly one of the three
    // conditions holds.
    if (c.act == Act::Start) reply = run("wfStartRun", {"x.job", "tell_team", nullptr});
    if (c.act == Act::Retry) reply = run("wfRetryRun", {failed});
    if (c.act == Act::Approve) reply = run("wfApproveRun", {held});
    if (c.refusal.empty()) {
      ASSERT_TRUE(reply) << label << ": " << reply.error().message;
      EXPECT_EQ((*reply)["status"], "done") << label;
    } else {
      ASSERT_FALSE(reply) << label;
      EXPECT_EQ(reply.error().code + ": " + reply.error().message, c.refusal) << label;
    }
    books().session_actor.reset();
    // The book is compared after refusals too, where "ready 0 0" shows that the refused act
    // changed neither the task, the ledger nor the notices.
    EXPECT_EQ(book(), c.book_after) << label;
  }
}

// Two people giving one held run its OK at the same moment, each on a
// connection of its own to one book file: the run's state is read inside the
// write that runs it, so it runs once and the other finds it no longer waiting.
class WorkflowApproveRaceTest : public test_support::SharedFileTest {
 protected:
  // The first window's book with the spending block installed, its daily
  // amount limit `daily` when one is given, and the held runs of claims of
  // these amounts, by id.
  std::vector<core::Json> held_claims(BooksContext& first, std::vector<std::string> amounts,
                                      std::string_view daily = "") {
    // This fixture doesn't build on WorkflowRunsTest, so the chart, the modules and the block are
    // set up here by hand, through the first window only. The second window finds them in the
    // shared file.
    test_support::insert_money_chart(first.connection);
    for (const char* module : {"approvals", "extensions"}) {
      // The checks in this helper are EXPECT and not ASSERT, because a fatal googletest assertion
      // needs a function that returns void and this one returns the runs.
      EXPECT_TRUE(sql_execute(first.connection,
                              "INSERT INTO modules(id,enabled,changed_at) VALUES(?,1,?)",
                              {std::string(module), std::string(test_support::kFixedNow)}));
    }
    EXPECT_TRUE(install_block(first, core::parse_json(kSpendBlock)));
    if (!daily.empty()) {
      EXPECT_TRUE(sql_execute(first.connection,
                              "INSERT INTO ext_bindings(ext_id,slot_id,value_json,binding_hash) "
                              "VALUES('x.spend','$dailyValueCap',?,'h')",
                              {core::Json(daily).dump()}));
    }
    std::vector<core::Json> runs;
    // The claims are numbered from c1, and the runs come back in the order of the amounts. If a
    // run isn't held, an empty id takes its place, so later indexes still match and reading the
    // variant doesn't throw.
    for (std::size_t i = 0; i < amounts.size(); ++i) {
      const std::string id = "c" + std::to_string(i + 1);
      ok(first, "xrCreate",
         {core::Json{{"id", id}, {"type", "x.spend.claim"}, {"fields", {{"amount", amounts[i]}}}}});
      const auto run = query_scalar(first.connection,
                                    "SELECT id FROM ext_run_states WHERE record_id=? AND "
                                    "status='held'",
                                    {id});
      EXPECT_TRUE(run && std::holds_alternative<std::string>(*run)) << id << " is held";
      runs.emplace_back(run && std::holds_alternative<std::string>(*run)
                            ? std::get<std::string>(*run)
                            : std::string());
    }
    return runs;
  }

  // Counts the lines on the rent account and leaves out their amounts, as the races only ask how
  // often money was posted.
  static std::int64_t expenses(BooksContext& books) {
    return test_support::query_int(books.connection,
                                   "SELECT COUNT(*) FROM entry_lines WHERE account_id='acc-rent'");
  }

  static constexpr std::string_view kOverTheDay =
      "This extension's automatic tasks would move more money today than its daily amount limit "
      "allows.";
};

TEST_F(WorkflowApproveRaceTest, TwoOksOfOneHeldRunRunItOnce) {
  auto first = open("a-");
  ASSERT_TRUE(first) << first.error().message;
  const std::vector<core::Json> args = held_claims(*first, {"300.00"});

  auto second = open("b-");
  ASSERT_TRUE(second) << second.error().message;
  // Both places exist before the threads start, so each thread writes to its own element and the
  // vector never grows under them. The replies are read only after both joins.
  std::vector<core::Result<core::Json>> replies(2, core::Result<core::Json>(core::Json()));
  std::thread one([&] { replies[0] = dispatch(*first, "wfApproveRun", args); });
  std::thread two([&] { replies[1] = dispatch(*second, "wfApproveRun", args); });
  one.join();
  two.join();

  // Either window may win, so the check doesn't depend on the order: one reply is done, the other
  // is the refusal, and exactly one line stands in the ledger.
  int ran = 0;
  for (const auto& reply : replies) {
    if (reply) {
      EXPECT_EQ((*reply)["status"], "done");
      ++ran;
    } else {
      EXPECT_EQ(reply.error().message, "This automatic task is not waiting for an OK.");
    }
  }
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(expenses(*first), 1);
}

// Two held claims of 400.00 under a daily limit of 600.00, each given its OK
// in a window of its own: one runs, the other is refused by the limit, whether
// they race or the second window's OK starts just as the first's commits.
TEST_F(WorkflowApproveRaceTest, TwoOksThatTogetherPassTheDailyLimitRunOne) {
  auto first = open("a-");
  ASSERT_TRUE(first) << first.error().message;
  // Each claim fits under 600.00 by itself, but 400.00 + 400.00 = 800.00 does not. If both windows
  // added up the day before either had posted, both would pass.
  const std::vector<core::Json> runs = held_claims(*first, {"400.00", "400.00"}, "600.00");
  auto second = open("b-");
  ASSERT_TRUE(second) << second.error().message;
  std::vector<core::Result<core::Json>> replies(2, core::Result<core::Json>(core::Json()));
  std::thread one(
      [&] { replies[0] = dispatch(*first, "wfApproveRun", std::vector<core::Json>{runs[0]}); });
  std::thread two(
      [&] { replies[1] = dispatch(*second, "wfApproveRun", std::vector<core::Json>{runs[1]}); });
  one.join();
  two.join();
  std::vector<std::string> outcomes;
  for (const auto& reply : replies) {
    // Both calls succeed here, unlike two OKs of one run: each window has its own held run, and
    // the limit turns one of them into a failed run that is returned as a reply.
    ASSERT_TRUE(reply) << reply.error().message;
    outcomes.push_back(
        (*reply)["status"] == "done" ? "done" : (*reply)["error"]["message"].get<std::string>());
  }
  // The order of winning isn't fixed, so the outcomes are sorted before the comparison. The
  // limit's message comes first because a capital T sorts before a small d.
  std::ranges::sort(outcomes);
  EXPECT_EQ(outcomes, (std::vector<std::string>{std::string(kOverTheDay), "done"}));
  EXPECT_EQ(expenses(*first), 1);
}

TEST_F(WorkflowApproveRaceTest, AnOkGivenJustAfterAnotherWindowsSpentTheDayIsRefused) {
  auto first = open("a-");
  ASSERT_TRUE(first) << first.error().message;
  const std::vector<core::Json> runs = held_claims(*first, {"400.00", "400.00"}, "600.00");
  auto second = open("b-");
  ASSERT_TRUE(second) << second.error().message;
  // Fixes the order that threads meet only by chance: the first window's OK is completed just
  // before the second takes its write lock. A daily total read before the lock would still be zero
  // and let another 400.00 through, so it has to be read under the lock.
  test_support::BeforeWriteLock other_ok(second->connection, [&] {
    EXPECT_EQ(ok(*first, "wfApproveRun", {runs[0]})["status"], "done");
  });
  const core::Json refused = ok(*second, "wfApproveRun", {runs[1]});
  // Confirms that the other window's OK really ran within this call, so that the refusal is the
  // result of the order under test.
  EXPECT_TRUE(other_ok.ran());
  EXPECT_EQ(refused["status"], "failed");
  EXPECT_EQ(refused["error"]["message"], kOverTheDay);
  EXPECT_EQ(expenses(*first), 1);
}

// Each window keeps a clock of its own. One opened before the other's last
// writes is behind them, yet what it writes to a log read in stamp order (a
// run's events, an extension's pauses) is what became of the run or the
// workflow last.
TEST_F(WorkflowApproveRaceTest, AWindowWhoseClockIsBehindStillWritesTheLatestEvent) {
  auto first = open("a-");
  ASSERT_TRUE(first) << first.error().message;
  // Called with no amounts just for its set-up, so the block is installed and no run exists yet.
  // The second window is opened after this and before the pauses, which leaves its clock behind
  // them.
  held_claims(*first, {});
  auto behind = open("b-");
  ASSERT_TRUE(behind) << behind.error().message;

  for (const bool paused : {true, false, true})
    ok(*first, "wfSetPaused", {"x.spend", "pay", paused});
  // The first window's last word was a pause. If the resume were stamped from the lagging clock
  // alone, it could sort before that pause, and the workflow would still read as paused.
  ok(*behind, "wfSetPaused", {"x.spend", "pay", false});
  const auto now_paused = load_pause_state(*first, "x.spend");
  ASSERT_TRUE(now_paused) << now_paused.error().message;
  EXPECT_FALSE(now_paused->contains("pay")) << "the later window's resume stands";

  // The claim also depends on the resume, since a paused workflow would start no run and the list
  // read next would have no first entry.
  ok(*first, "xrCreate",
     {core::Json{{"id", "c1"}, {"type", "x.spend.claim"}, {"fields", {{"amount", "300.00"}}}}});
  const std::vector<core::Json> run_id = {ok(*first, "wfRuns", {"x.spend"})[0]["id"]};
  // The OK is written by the window that is behind, after the first window recorded the run as
  // held. Were its events to sort earlier, the first window would still read the run as waiting,
  // and the repeated OK would post the claim a second time.
  EXPECT_EQ(ok(*behind, "wfApproveRun", run_id)["status"], "done");
  const auto again = dispatch(*first, "wfApproveRun", run_id);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message, "This automatic task is not waiting for an OK.");
  EXPECT_EQ(test_support::query_int(first->connection,
                                    "SELECT COUNT(*) FROM entry_lines WHERE account_id='acc-rent'"),
            1);
}

TEST_F(WorkflowMoneyTest, PastTheDailyBudgetTheTaskIsSkippedAndThePersonsRecordIsSaved) {
  // One real run supplies the day and start time copied into the rows below, so these fall on the
  // same day as the claims whatever the host clock says.
  const std::string first = claim("c1", "1.00");
  // The recursion gives 1 to 1999, and with the real run the day holds exactly 2,000 runs. The
  // next claim is the 2,001st and the first to go over.
  exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1999) "
      "INSERT INTO ext_runs(id,root_id,ext_id,workflow_id,number,depth,trigger_key,day,"
      "started_at,created_hlc) SELECT 'r'||i,'root','x.spend','pay',i+1,1,"
      "'created:x.spend.claim',r.day,r.started_at,'' FROM n, ext_runs r WHERE r.id='" +
      first + "'");
  // Adds a done event for the inserted rows only, picked out by their root_id, so the real run
  // keeps its own history.
  exec(
      "INSERT INTO ext_run_events(id,run_id,status,day,created_at,hlc) SELECT 'e'||id,id,'done',"
      "day,started_at,'' FROM ext_runs WHERE root_id='root'");
  // The claim itself is saved and only its run is skipped, so the lookup by record still finds a
  // run id with the reason on it. No OK is asked for, because the run never gets as far as being
  // held.
  const std::string skipped = claim("c2", "2.00");
  EXPECT_EQ(rows_text("SELECT COUNT(*) FROM xr_records WHERE id='c2'"), "1");
  EXPECT_EQ(run_of(skipped), "skipped BUDGET_EXCEEDED");
  const core::Json listed = ok("wfRuns", {"x.spend"});
  EXPECT_EQ(listed[0]["status"], "skipped");
  EXPECT_EQ(listed[0]["error"]["message"],
            "This extension started more than 2,000 automatic tasks today.");
  claim("c3", "3.00");
  EXPECT_EQ(rows_text("SELECT COUNT(*) FROM ext_run_states WHERE status='skipped'"), "2")
      << "skipped runs do not use the budget up further";
}

}  // namespace
}  // namespace tavoro::db
