/*
 * Puts a book into a known state, makes a call by method name and JSON arguments, and compares the
 * refusal's code, and often its message, with the expected one. Tests of the whole head go through
 * the fixture's call, while BranchScopeTest and MetaKeyTest run one step directly, so that no
 * other gate can answer first. The caller is held in session_actor, and an absent actor stands for
 * the device owner. Actor, module switches and meta values persist between calls on one book, so
 * tables that vary them run SetUp before each case. The last test holds the per-method tables
 * against the registry.
 */
#include "db/entry/dispatch_head.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/registry.hpp"
#include "db/ai/assistant_gate.hpp"
#include "db/entry/head_steps.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"
#include "db/ext/ext.hpp"
#include "db/tax_links/tax_links.hpp"
#include "db/workflows/workflows.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::actor_via;
using test_support::json_args;
using test_support::member_actor;

// A member without grants is still a restricted caller, unlike an absent actor, so the tests need
// a way to say "signed in, but holding nothing".
const std::vector<std::string> kNoGrants;

// Shared by the tests of the head and by the fixtures of the single steps. One helper demands an
// exact refusal; the other only rules one refusal code out, for calls that may still fail later
// for reasons the test does not care about.
class HeadTest : public test_support::DispatchTest {
 public:
  void expect_refused(const core::Result<Json>& result, std::string_view code,
                      std::string_view message, std::string_view label) {
    // The ASSERT leaves only this helper, so error() is not read on a success and a loop over
    // cases goes on to the next one.
    ASSERT_FALSE(result) << label;
    EXPECT_EQ(result.error().code, code) << label;
    EXPECT_EQ(result.error().message, message) << label;
  }
  // The call got past every step that could refuse it with `code`.
  void expect_not_refused_with(const core::Result<Json>& result, std::string_view code,
                               std::string_view label) {
    // A success satisfies this, and so does a refusal with another code. It shows that one gate
    // stayed open, not that the call worked.
    if (!result) {
      EXPECT_NE(result.error().code, code) << label << ": " << result.error().message;
    }
  }
};

// Each call trips one gate; the refusal is that of the first failing check,
// even where a later check would refuse too.
TEST_F(HeadTest, FirstFailingCheckDecides) {
  // Exactly kMaxMethodNameBytes long; the case below appends one more "n" to reach 65 and be
  // refused.
  const std::string kName64(64, 'n');
  // 257 members: sourceRef plus m0 to m255. The sourceRef begins with "xr:" as the reserved
  // reference further down does, so the object offends the size guard and the extension guard at
  // once and shows which of them answers.
  const std::string kObject257 = [] {
    Json object = {{"sourceRef", "xr:1"}};
    for (int i = 0; i < 256; ++i) object["m" + std::to_string(i)] = i;
    return Json::array({object}).dump();
  }();
  const std::string kNotRemote = "This setting is not available through remote metadata.";
  const std::string kRoleCannot =
      "Your role cannot perform this action. Tell the user what permission is needed.";
  const std::string kNoGrant =
      "This key or workflow does not hold the permission this action needs.";
  // The setup runs just before the call, on a freshly prepared fixture, so a case may change the
  // actor, the modules or stored settings without touching its neighbours.
  struct Case {
    std::string label;
    std::function<void(HeadTest&)> setup;
    std::string method;
    std::string args;
    std::string code;
    std::string message;
  };
  // The returned closure keeps its own copy of the actor, because it runs in the loop below, long
  // after this call's parameter is gone.
  const auto as = [](core::Actor actor) {
    return [actor](HeadTest& t) { t.books().session_actor = actor; };
  };
  // With no grants passed, the actor holds none, so a case must name a grant when a missing one
  // could be mistaken for the refusal under test.
  const auto assistant = [as](std::vector<std::string> grants = {}) {
    return as(actor_via(core::ActorVia::assistant(), std::move(grants)));
  };
  const auto none = [](HeadTest&) {};
  // Where a label says "before", the call offends two checks on purpose. The first case, for
  // example, is barred to the assistant and also passes five arguments, one over the limit;
  // AI_CEILING shows that the ceiling is asked first. Moving a check in the head therefore changes
  // the expected code here.
  const std::vector<Case> cases = {
      {"assistant ceiling before the argument count", assistant(), "setMeta", "[1,2,3,4,5]",
       "AI_CEILING", "This action is not available through the assistant."},
      {"assistant approving by tap", assistant(), "aiChangeApply", R"(["c-1","h","tap"])",
       "AI_CEILING", "Only the signed-in person can approve this change."},
      {"assistant switched off",
       [assistant](HeadTest& t) {
         // An ASSERT inside this lambda leaves the lambda alone: if the write fails, the actor is
         // never set and the case then fails on its refusal code as well.
         ASSERT_TRUE(set_meta_value(t.books(), "ai.enabled", "false"));
         assistant()(t);
       },
       "listInvoices", "[]", "MODULE_OFF", "The assistant is switched off for this book."},
      {"assistant change outside a plan", assistant({"money.edit"}), "postEntry", "[]",
       "AI_CEILING", "Propose a change and use the approval pipeline."},
      {"assistant plan step without the grant",
       [assistant](HeadTest& t) {
         // With assistant_apply set, postEntry gets past the "propose a change" refusal of the
         // case above and is stopped by the missing grant instead. That earlier case holds
         // money.edit, so its refusal cannot be blamed on a grant.
         assistant()(t);
         t.books().assistant_apply = true;
       },
       "postEntry", "[]", "NO_PERMISSION", kRoleCannot},
      {"assistant read without the grant", assistant(), "listInvoices", "[]", "NO_PERMISSION",
       kRoleCannot},
      {"assistant outside its coverage", assistant(), "posTill", "[]", "OUT_OF_COVERAGE",
       "This method is not available through the assistant."},
      {"name of 65 bytes", none, kName64 + "n", "[]", "INVALID_INPUT", "Invalid database request"},
      {"five arguments", none, "getInvoice", "[1,2,3,4,5]", "INVALID_INPUT",
       "Invalid database request"},
      {"size guard before the extension guard", none, "createInvoice", kObject257, "INVALID_INPUT",
       "This object contains too many fields"},
      {"reserved source reference", none, "createInvoice", R"([{"lines":[{"sourceRef":"XR:7"}]}])",
       "SOURCE_REF_RESERVED",
       "Only a workflow run can mark a document as made from an extension record."},
      {"extension off its surface",
       as(actor_via(core::ActorVia::extension("x.shop", "p", 1), {"sales.view"})), "getInvoice",
       "[]", "OUT_OF_SURFACE", "This action is not part of the public surface."},
      {"extension without the grant", as(actor_via(core::ActorVia::extension("x.shop", "p", 1))),
       "createInvoice", "[]", "NO_PERMISSION", kNoGrant},
      {"api key without the grant", as(actor_via(core::ActorVia::api_key("k1"))), "listInvoices",
       "[]", "NO_PERMISSION", kNoGrant},
      {"api key outside its allowed methods",
       [as](HeadTest& t) {
         // Unlike the key in the case above, this one holds a grant, and its method list names
         // getInvoice alone. The answer for listInvoices is then OUT_OF_SURFACE, from the list,
         // and not NO_PERMISSION.
         as(actor_via(core::ActorVia::api_key("k1"), {"sales.view"}))(t);
         set_api_key_methods(t.books(), std::vector<std::string>{"getInvoice"});
       },
       "listInvoices", "[]", "OUT_OF_SURFACE", "This key is not allowed to use this action."},
      {"branch scope before meta keys", as(member_actor({"settings.edit"}, {{"b-1"}})), "setMeta",
       R"(["cloud.token","x"])", "BRANCH_FORBIDDEN", "This is outside the branches you work in."},
      {"branch scope for a method open to no restricted member",
       as(member_actor({"money.edit"}, {{"b-1"}})), "postEntry", "[]", "BRANCH_FORBIDDEN",
       "This is outside the branches you work in."},
      {"meta key kept on this device", as(member_actor({"settings.edit"})), "getMeta",
       R"(["sync.state"])", "NO_PERMISSION", kNotRemote},
      {"meta key needing a grant", as(member_actor(kNoGrants)), "setMeta", R"(["etims.pin","x"])",
       "NO_PERMISSION", kRoleCannot},
      {"module switched off", [](HeadTest& t) { t.set_module("sales", false); }, "createInvoice",
       "[]", "MODULE_OFF", "Switch on Sales in Settings to make changes"},
      {"station gate",
       [](HeadTest& t) {
         // The module switch stands before the station gate in the head's order, so the module is
         // turned on to keep MODULE_OFF from answering in the gate's place.
         t.set_module("etims", true);
         set_local_etims_station(t.books(), test_support::local_station("KRA-1", "link-1"));
       },
       "etimsStationHeartbeat", "[]", "FORBIDDEN", "This request is not available remotely"},
      {"HR gate", as(member_actor({"payroll.edit"})), "employees", "[]", "HR_FORBIDDEN",
       "You don't have access to this. Ask the owner for the right role."},
      {"member posting without the money grant", as(member_actor({"money.view"})), "postEntry",
       "[]", "HR_FORBIDDEN", "You don't have access to this. Ask the owner for the right role."},
      {"member reading a report without the grant", as(member_actor({"money.view"})),
       "trialBalance", "[]", "HR_FORBIDDEN",
       "You don't have access to this. Ask the owner for the right role."},
      {"module switch before a member's grant",
       [as](HeadTest& t) {
         // Either condition alone would refuse createInvoice: the module is off and the member
         // lacks the grant. MODULE_OFF shows that the switch is asked first.
         t.set_module("sales", false);
         as(member_actor(kNoGrants))(t);
       },
       "createInvoice", "[]", "MODULE_OFF", "Switch on Sales in Settings to make changes"},
      {"self-service argument count before the link", none, "myProfile", "[1]", "INVALID_INPUT",
       "Unexpected self-service arguments"},
      {"one-argument self-service method given two", none, "myPayslips", "[1,2]", "INVALID_INPUT",
       "Unexpected self-service arguments"},
      {"self-service link", none, "myPayslips", "[1]", "NOT_LINKED",
       "Your login isn't linked to an employee record. Ask HR to link it."},
      {"module switch before the self-service link", none, "requestLeave", "[]", "MODULE_OFF",
       "Switch on People in Settings to make changes"},
      {"no group serves the name", none, "noSuchMethod", "[]", "INVALID_INPUT",
       "Unknown database request"},
  };
  // SetUp is called by hand for every case, on top of the call the test framework makes, so that a
  // switched-off module, a stored ai.enabled or a key's method list does not leak into the next
  // case. The fixture's SetUp must stay repeatable for this to work.
  for (const Case& c : cases) {
    SetUp();
    c.setup(*this);
    expect_refused(call(c.method, c.args), c.code, c.message, c.label);
  }
}

// No staff PIN exists before the till's staff land, so the till holds nothing.
TEST_F(HeadTest, NoActiveStaffPinMeansNoTillLock) {
  // The unknown name is refused by another step, which is fine here: only the two till codes are
  // ruled out, and each needs its own check because the helper tests one code at a time.
  for (std::string_view method : {"postEntry", "syncTurnOn", "noSuchMethod"}) {
    const auto result = call(method);
    expect_not_refused_with(result, "TILL_LOCKED", method);
    expect_not_refused_with(result, "MANAGER_PIN_REQUIRED", method);
  }
}

// Both failures carry INVALID_INPUT, so the message is what tells them apart. A name or argument
// list over the limit gets "Invalid database request" from the head, while these calls, exactly at
// 64 bytes and at four arguments, get the unknown-request text that is given once the groups have
// been asked.
TEST_F(HeadTest, NameAndArgumentLimitsAreInclusive) {
  expect_refused(call(std::string(64, 'n')), "INVALID_INPUT", core::kUnknownRequest,
                 "a 64-byte name reaches the groups");
  expect_refused(call("noSuchMethod", "[1,2,3,4]"), "INVALID_INPUT", core::kUnknownRequest,
                 "four arguments reach the groups");
}

// The exception to the "assistant switched off" case above, where listInvoices gets MODULE_OFF
// under the same setting. The switch's own state stays readable, or the assistant could not find
// out why it is refused.
TEST_F(HeadTest, AssistantMayAskWhetherItIsSwitchedOn) {
  ASSERT_TRUE(set_meta_value(*ctx, "ai.enabled", "false"));
  ctx->session_actor = actor_via(core::ActorVia::assistant());
  expect_not_refused_with(call("aiEnabled"), "MODULE_OFF", "aiEnabled");
}

// The same switch refuses createInvoice in the table above. A read passes, so records already in
// the book can still be looked at after the module is turned off.
TEST_F(HeadTest, ModuleSwitchHoldsOnlyWritesAndSetUp) {
  set_module("sales", false);
  expect_not_refused_with(call("listInvoices"), "MODULE_OFF", "a read");
}

TEST_F(HeadTest, CheckCatalogueMethodsPassTheHrGate) {
  ctx->session_actor = member_actor(kNoGrants);
  expect_not_refused_with(call("checkEmployeePaidTwice"), "HR_FORBIDDEN", "a book check");
  // The counterpart that gives the check above its meaning: the same member, holding nothing, is
  // stopped on a payroll method, so the gate is active and the book check passes by exception.
  EXPECT_EQ(call("payrollRuns").error().code, "HR_FORBIDDEN");
}

// The registry's permission binds the members; the other callers keep the
// gates of their own, and a method that names no permission is open to all.
TEST_F(HeadTest, MembersNeedTheGrantTheRegistryNames) {
  // An empty actor is the device owner, and refused refers to HR_FORBIDDEN alone.
  struct Case {
    std::string label;
    std::optional<core::Actor> actor;
    std::string method;
    bool refused;
  };
  // The callers built here all hold money.view only, which does not cover postEntry or
  // trialBalance for a plain member. A different outcome among them therefore comes from how they
  // reach the book, not from what they hold.
  const auto member_via = [](core::ActorVia via) {
    return actor_via(std::move(via), {"money.view"});
  };
  // Support sessions and workflow runs are bound like members and are refused postEntry. The
  // assistant passes this gate on trialBalance with the very grant that fails a member, since its
  // own ceiling has already judged the call.
  const std::vector<Case> cases = {
      {"member holding the grant", member_actor({"money.edit"}), "postEntry", false},
      {"member lacking it", member_actor({"money.view"}), "postEntry", true},
      {"member reading with the grant", member_actor({"reports.view"}), "trialBalance", false},
      {"member reading without it", member_actor({"money.view"}), "trialBalance", true},
      {"a method without a permission", member_actor(kNoGrants), "listAccounts", false},
      {"support session", member_via(core::ActorVia::support()), "postEntry", true},
      {"workflow run", member_via(core::ActorVia::workflow(core::WorkflowSource::Recurring)),
       "postEntry", true},
      {"device owner", std::nullopt, "postEntry", false},
      {"the assistant, held by its ceiling", member_via(core::ActorVia::assistant()),
       "trialBalance", false},
      {"an extension's own records, held by the extension guard",
       member_via(core::ActorVia::extension("x.shop", "p", 1)), "xrList", false},
  };
  // Only the actor changes between cases, so one book serves them all and SetUp is not repeated.
  for (const Case& c : cases) {
    ctx->session_actor = c.actor;
    const auto result = call(c.method);
    // A call that fails for another reason, such as its arguments, counts as not refused: the
    // question is only whether the grant check stopped it.
    const bool grant_refused = !result && result.error().code == "HR_FORBIDDEN";
    EXPECT_EQ(grant_refused, c.refused)
        << c.label << ": " << (result ? std::string("passed") : result.error().message);
  }
}

// A member without a method's grant hears the words of that method's own grant
// check: the command groups' for the books, sales, purchases, stock, tax and
// pay; the approver test's for the approver's methods; the assistant's and the
// extensions' for theirs. A setting needs the grant of its key, not the one
// the registry names for setMeta.
TEST_F(HeadTest, AMemberWithoutTheGrantHearsTheWordsOfTheMethodsOwnCheck) {
  const std::string kNoAccess = "You don't have access to this. Ask the owner for the right role.";
  struct Case {
    std::string method;
    std::string args;
    std::vector<std::string> grants;
    std::string code;  // empty: the head lets the call through
    std::string message;
  };
  // Most members here hold a grant from the right area that is not enough, such as sales.view for
  // createInvoice. The setMeta rows show the grant following the key: money.edit is enough for
  // money.recent.cash but not for business.type, which RemoteRules below opens with settings.edit.
  const std::vector<Case> cases = {
      {"postEntry", "[]", {"money.view"}, "HR_FORBIDDEN", kNoAccess},
      {"createInvoice", "[]", {"sales.view"}, "HR_FORBIDDEN", kNoAccess},
      {"createBill", "[]", {"purchases.view"}, "HR_FORBIDDEN", kNoAccess},
      {"saveStockItem", "[]", {"stock.view"}, "HR_FORBIDDEN", kNoAccess},
      {"etimsSaveItems", "[]", {"tax.view"}, "HR_FORBIDDEN", kNoAccess},
      {"payrollRuns", "[]", {"payroll.edit"}, "HR_FORBIDDEN", kNoAccess},
      {"decideApproval",
       "[]",
       {"money.edit"},
       "APPROVAL_FORBIDDEN",
       "You cannot approve this step."},
      {"approvalInboxRows",
       "[]",
       {"money.edit"},
       "APPROVAL_FORBIDDEN",
       "You cannot approve this step."},
      {"aiEnabledSave",
       "[]",
       {"money.edit"},
       "NO_PERMISSION",
       "Your role cannot change book settings."},
      {"extInstall",
       "[]",
       {"ext.use"},
       "NO_PERMISSION",
       "Setting up features needs the right to set up your own lists and tasks."},
      {"setMeta", R"(["money.recent.cash","a-1"])", {"money.edit"}, "", ""},
      {"setMeta", R"(["etims.status","{}"])", {"tax.edit"}, "", ""},
      {"setMeta",
       R"(["business.type","shop"])",
       {"money.edit"},
       "NO_PERMISSION",
       "Your role cannot perform this action. Tell the user what permission is needed."},
  };
  for (const Case& c : cases) {
    SetUp();
    // The module switch is asked before a member's grant, so with one of these modules off a write
    // would answer MODULE_OFF and its grant message would never be seen.
    for (std::string_view module :
         {"sales", "purchases", "stock", "etims", "approvals", "extensions"})
      set_module(module, true);
    ctx->session_actor = member_actor(c.grants);
    const std::string label = c.method + " " + c.args;
    const auto result = call(c.method, c.args);
    if (c.code.empty()) {
      // The streamed text is evaluated only when the expectation fails, so error() is not touched
      // on a successful result.
      EXPECT_TRUE(result) << label << ": " << result.error().message;
    } else {
      expect_refused(result, c.code, c.message, label);
    }
  }
}

// ---- branch scope --------------------------------------------------------------

class BranchScopeTest : public HeadTest {
 protected:
  // The actor is set after the base SetUp so that nothing there replaces it. It is limited to
  // branch b-1 and holds no grants, which does not matter to the branch step but would stop many
  // calls at other gates.
  void SetUp() override {
    HeadTest::SetUp();
    ctx->session_actor = member_actor(kNoGrants, {{"b-1"}});
  }
  // Runs the branch step by itself, so neither a module switch nor a missing grant can answer for
  // it. The registry row may be null for an unknown name, and the step must cope: noSuchMethod is
  // expected to be refused. The parsed arguments are kept in a local because the step takes a
  // span, which owns nothing.
  core::Status check(std::string_view method, std::string_view args) {
    const std::vector<Json> list = json_args(args);
    return check_branch_scope(*ctx, method, core::find_method(method), list);
  }
};

TEST_F(BranchScopeTest, DocumentChecks) {
  struct Case {
    std::string method;
    std::string args;
    std::string code;  // empty: passes
  };
  // An unknown id passes, but a missing or non-text id is refused, as nothing can be checked.
  // Reports are judged by the second argument's filter: b-1 passes, b-2 does not, and splitting by
  // branch is refused even with b-1 in the filter. For posHold a missing till is BRANCH_FORBIDDEN
  // while a blank one is INVALID_INPUT. A heldId alone does not carry posCheckout through; it
  // needs the sessionId. A method with no branch rule for restricted members, such as postEntry,
  // is refused.
  const std::vector<Case> cases = {
      // An id that names no document passes: the method answers that it is not found.
      {"getInvoice", R"(["inv-none"])", ""},
      {"undoInvoicePayment", R"(["pay-none"])", ""},
      {"getBill", R"(["bill-none"])", ""},
      {"getInvoice", R"([])", "BRANCH_FORBIDDEN"},
      {"getInvoice", R"([7])", "BRANCH_FORBIDDEN"},
      {"profitAndLoss", R"([{}])", "BRANCH_FORBIDDEN"},
      {"profitAndLoss", R"([{}, {"filter":{"branchId":"b-1"}}])", ""},
      {"profitAndLoss", R"([{}, {"filter":{"branchId":"b-2"}}])", "BRANCH_FORBIDDEN"},
      {"profitAndLoss", R"([{}, {"filter":{"branchId":"b-1"},"byDimension":"branch"}])",
       "BRANCH_FORBIDDEN"},
      {"posHold", R"([{}])", "BRANCH_FORBIDDEN"},
      {"posHold", R"([{"till":"  "}])", "INVALID_INPUT"},
      {"posHold", R"([{"till":" Front "}])", ""},
      {"posHold", R"([{"till":"New","id":"h-2"}])", ""},
      {"posCheckout", R"([{"sessionId":"ps-2","heldId":"h-2"}])", ""},
      {"posCheckout", R"([{"heldId":"h-2"}])", "BRANCH_FORBIDDEN"},
      {"posReturn", R"([{"sessionId":"ps-2","saleId":"s-1"}])", ""},
      {"posReturn", R"([{"sessionId":"ps-2"}])", "BRANCH_FORBIDDEN"},
      {"posCloseSession", R"([{"sessionId":"ps-1"}])", ""},
      {"posCloseSession", R"([{}])", "BRANCH_FORBIDDEN"},
      {"submitForApproval", R"([{"branchId":"b-1"}])", ""},
      {"submitForApproval", R"([{}])", "BRANCH_FORBIDDEN"},
      {"approvalState", R"(["leave_request","lr-1"])", ""},
      {"approvalState", R"(["bill","b-9"])", "INVALID_INPUT"},
      {"approvalHistory", R"(["nonsense","d-1"])", "APPROVAL_UNREGISTERED"},
      {"approvalHistory", R"(["bill"])", "BRANCH_FORBIDDEN"},
      {"listInvoices", R"([])", ""},
      {"myProfile", R"([])", ""},
      {"employeeDirectory", R"([])", ""},
      {"postEntry", R"([])", "BRANCH_FORBIDDEN"},
      {"noSuchMethod", R"([])", "BRANCH_FORBIDDEN"},
  };
  for (const Case& c : cases) {
    const core::Status result = check(c.method, c.args);
    const std::string label = c.method + " " + c.args;
    if (c.code.empty()) {
      EXPECT_TRUE(result) << label << ": " << result.error().code;
    } else {
      // Here the ASSERT sits in the test body itself, so a call that wrongly passes ends the whole
      // test and the cases after it are not run.
      ASSERT_FALSE(result) << label;
      EXPECT_EQ(result.error().code, c.code) << label;
    }
  }
}

// A document's branch must lie within the scope; a document without a branch
// is outside every scope; an id that names none passes.
TEST_F(BranchScopeTest, TheDocumentsBranchDecides) {
  // Plays the part of a document table without needing one. d-1 yields b-1, inside the scope, and
  // d-2 yields b-2, outside it. d-3 passes the WHERE but matches no WHEN, so its branch is NULL
  // and it is refused. d-none yields no row at all and passes, which is why NULL and "no row" must
  // not be treated alike.
  constexpr std::string_view kBranchOf =
      "SELECT CASE ?1 WHEN 'd-1' THEN 'b-1' WHEN 'd-2' THEN 'b-2' END AS branch_id "
      "WHERE ?1 IN ('d-1','d-2','d-3')";
  EXPECT_TRUE(check_document_branch(*ctx, kBranchOf, "d-1"));
  for (const char* id : {"d-2", "d-3"}) {
    EXPECT_EQ(check_document_branch(*ctx, kBranchOf, id).error().code, "BRANCH_FORBIDDEN") << id;
  }
  EXPECT_TRUE(check_document_branch(*ctx, kBranchOf, "d-none"));
  EXPECT_EQ(check_document_branch(*ctx, kBranchOf, std::nullopt).error().code, "BRANCH_FORBIDDEN");
  EXPECT_TRUE(check_document_branch(*ctx, "", "d-2")) << "a domain that keeps no such document";
}

// An invoice and its payment made by the sales writers on branch B: a member
// of branch A may not reach either, a member of B may.
TEST_F(BranchScopeTest, ARealInvoiceAndItsPaymentKeepToTheirBranch) {
  // SetUp left a member of b-1 without grants in place; the book is built as the device owner
  // instead, so that neither scope nor grants stop the writes.
  ctx->session_actor.reset();
  ASSERT_TRUE(call("setupCompany", R"([{"name":"Duka","packId":"ke","packVersion":"1",
    "currency":"KES","fiscalYearStart":"01-01","startDate":"2024-01-01","rules":[],"accounts":[
    {"code":"1020","name":"Bank","type":"asset","role":"bank"},
    {"code":"1100","name":"Receivables","type":"asset","role":"receivables"},
    {"code":"4000","name":"Sales","type":"income","role":"sales"}]}])"));
  set_module("dimensions", true);
  // Returns the id the writer gave the branch, since scopes and dims are compared by id and not by
  // the code "A" or "B". The check is an EXPECT because an ASSERT cannot be used in a function
  // that returns a value; a failed save gives an empty id.
  const auto branch = [&](std::string_view code) {
    const auto saved = call("saveDimension", R"([{"kind":"branch","code":")" + std::string(code) +
                                                 R"(","name":")" + std::string(code) + R"("}])");
    EXPECT_TRUE(saved) << saved.error().message;
    return saved ? (*saved)["id"].get<std::string>() : std::string();
  };
  const std::string a = branch("A");
  const std::string b = branch("B");
  // The branch is given only through dims, and it is B. The payment recorded below names no branch
  // in its arguments, so whatever holds it to B has to come from this invoice.
  const auto invoice = call("createInvoice", R"([{"customerName":"Kamau Stores",)"
                                             R"("issueDate":"2024-02-01","dueDate":"2024-03-01",)"
                                             R"("dims":{"branch":")" +
                                                 b +
                                                 R"("},"lines":[{"description":"Tea",)"
                                                 R"("quantity":1,"unitPrice":500,)"
                                                 R"("taxRateBps":0}]}])");
  ASSERT_TRUE(invoice) << invoice.error().message;
  const std::string invoice_id = (*invoice)["id"];
  const auto bank = query_scalar(db(), "SELECT id FROM accounts WHERE code='1020'");
  // Both halves are needed: the query may fail, and a query that succeeds may hold something other
  // than text, on which std::get would throw.
  ASSERT_TRUE(bank && std::holds_alternative<std::string>(*bank));
  ASSERT_TRUE(call("recordInvoicePayment", R"([")" + invoice_id +
                                               R"(",{"date":"2024-02-05","moneyAccountId":")" +
                                               std::get<std::string>(*bank) + R"("}])"));
  // No WHERE is needed, as the book was made for this test and holds just the one payment.
  const auto payment = query_scalar(db(), "SELECT id FROM invoice_payments");
  ASSERT_TRUE(payment && std::holds_alternative<std::string>(*payment));
  const std::string payment_id = std::get<std::string>(*payment);

  // Four checks in all: two scopes, each trying the invoice by its id and the payment by its own.
  for (const auto& [scope, code] : {std::pair{a, "BRANCH_FORBIDDEN"}, std::pair{b, ""}}) {
    ctx->session_actor = member_actor(kNoGrants, {{scope}});
    for (const auto& [method, id] :
         {std::pair{"getInvoice", invoice_id}, std::pair{"undoInvoicePayment", payment_id}}) {
      // Only the branch step runs, not the method, so undoInvoicePayment undoes nothing and the
      // payment is still there for the second scope.
      const core::Status result = check(method, R"([")" + id + R"("])");
      const std::string label = std::string(method) + " in " + scope;
      if (std::string_view(code).empty()) {
        EXPECT_TRUE(result) << label << ": " << result.error().code;
      } else {
        ASSERT_FALSE(result) << label;
        EXPECT_EQ(result.error().code, code) << label;
      }
    }
  }
}

// What restricts a caller is having a branch list, not lacking grants. postEntry is refused to the
// member of b-1 in the table above, yet passes here for a member who holds no grant and has no
// list, and a call without any actor skips the step too.
TEST_F(BranchScopeTest, UnrestrictedActorsSkipTheStep) {
  ctx->session_actor = member_actor(kNoGrants);
  EXPECT_TRUE(check("postEntry", "[]"));
  ctx->session_actor.reset();
  EXPECT_TRUE(check("getInvoice", R"(["inv-2"])"));
}

// ---- meta keys -------------------------------------------------------------------

TEST(MetaRuleMatches, BareRuleAndPrefixRule) {
  // The trailing dot makes a rule a prefix that also covers its bare name: "money.recent." takes
  // money.recent and money.recent.acc-1. The dot is part of the comparison, so money.recently
  // stays out. Without a dot the rule is exact, and money.lastAccount.x does not match.
  constexpr std::string_view kRules[] = {"money.recent.", "money.lastAccount"};
  EXPECT_TRUE(meta_rule_matches("money.recent", kRules));
  EXPECT_TRUE(meta_rule_matches("money.recent.acc-1", kRules));
  EXPECT_TRUE(meta_rule_matches("money.lastAccount", kRules));
  EXPECT_FALSE(meta_rule_matches("money.lastAccount.x", kRules));
  EXPECT_FALSE(meta_rule_matches("money.recently", kRules));
  constexpr std::string_view kImport[] = {"import."};
  EXPECT_TRUE(meta_rule_matches("import", kImport));
  EXPECT_TRUE(meta_rule_matches("import.bank.lastFile", kImport));
  EXPECT_FALSE(meta_rule_matches("imports", kImport));
}

class MetaKeyTest : public HeadTest {
 protected:
  // Reduces the step's answer to one word. Both refusals carry the code NO_PERMISSION, so they are
  // told apart by the start of the message; rewording "This setting" would make every closed key
  // look like a missing grant.
  std::string outcome(std::string_view method, std::string_view key,
                      std::vector<std::string> grants) {
    ctx->session_actor = member_actor(std::move(grants));
    const std::vector<Json> args = {Json(key)};
    const core::Status checked = check_meta_key_access(*ctx, method, args);
    if (checked) return "pass";
    return checked.error().message.starts_with("This setting") ? "not remote" : "grant";
  }
};

TEST_F(MetaKeyTest, RemoteRules) {
  struct Case {
    std::string method;
    std::string key;
    std::vector<std::string> grants;
    std::string expected;
  };
  // "grant" means the key is open to members holding the right one, while "not remote" means that
  // the grants given do not help: sync.state stays closed even with settings.edit. A bare name can
  // differ from its prefix, as payroll is closed while payroll.lastRun opens with payroll.view. An
  // empty key and one of 201 characters are refused as not remote. The listInvoices row shows that
  // other methods pass, even when their first argument looks like a closed key.
  const std::vector<Case> cases = {
      {"getMeta", "business.timezone", {}, "pass"},
      {"getMeta", "checklist.bank", {}, "pass"},
      {"getMeta", "payroll.lastRun", {}, "grant"},
      {"getMeta", "payroll.lastRun", {"payroll.view"}, "pass"},
      {"getMeta", "payroll", {"payroll.view"}, "not remote"},
      {"getMeta", "money.recent.a", {}, "grant"},
      {"getMeta", "sync.state", {"settings.edit"}, "not remote"},
      {"getMeta", "backup.secret", {}, "not remote"},
      {"getMeta", "cloud.token", {}, "not remote"},
      {"getMeta", "assistant", {}, "not remote"},
      {"getMeta", "assistant.mode", {}, "not remote"},
      {"getMeta", "assistants", {}, "not remote"},
      {"getMeta", "etims.cmcKey", {"tax.view"}, "not remote"},
      {"getMeta", "", {}, "not remote"},
      {"getMeta", std::string(201, 'k'), {}, "not remote"},
      {"getMeta", "theme", {}, "not remote"},
      {"setMeta", "money.recent", {"money.edit"}, "pass"},
      {"setMeta", "money.recent.a", {}, "grant"},
      {"setMeta", "kra.pin", {"tax.edit"}, "pass"},
      {"setMeta", "business.type", {"settings.edit"}, "pass"},
      {"setMeta", "company", {"settings.edit"}, "not remote"},
      {"listInvoices", "sync.state", {}, "pass"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(c.method, c.key, c.grants), c.expected) << c.method << " " << c.key;
  }
  // The same key was refused to a member above; with no actor the rules for remote callers do not
  // apply.
  ctx->session_actor.reset();
  const std::vector<Json> args = {Json("sync.state")};
  EXPECT_TRUE(check_meta_key_access(*ctx, "getMeta", args)) << "the device owner reads any key";
}

// The per-method tables that carry more than a fact (a query, a list of grants)
// stay beside their step; every name in them is still a registry row.
TEST(HeadTables, NameOnlyRegistryRows) {
  // A misspelt or retired name would otherwise stay in the table unnoticed, with its rule applying
  // to no method.
  for (std::string_view method : branch_checked_methods()) {
    EXPECT_NE(core::find_method(method), nullptr) << method;
  }
  // A method listed here is one the assistant may use with the right grants, so it must not also
  // carry the AiCeiling fact, which would bar it from the assistant whatever it holds.
  for (const AiMethodGrants& row : ai_method_table()) {
    EXPECT_NE(core::find_method(row.method), nullptr) << row.method;
    EXPECT_FALSE(core::method_has(row.method, core::MethodFact::AiCeiling)) << row.method;
  }
  // Adding or removing a row means changing the count here too, which makes each change to these
  // tables a deliberate one. The counts also keep the loops above from passing on an empty table.
  EXPECT_EQ(branch_checked_methods().size(), 34U);
  EXPECT_EQ(ai_method_table().size(), 71U);
}

}  // namespace
}  // namespace tavoro::db
