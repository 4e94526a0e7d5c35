// The assistant's tool calls run as the assistant under the head's gate and
// are reshaped once; the person's actor is back after every call. The older
// direct planners preview their one operation and store nothing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/registry.hpp"
#include "db/ai/assistant_page.hpp"
#include "db/ai/testing/planner_fixture.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Runs tool calls on a book with the assistant switched on. A test is the person on a device book
// until it sets the assistant as the actor.
class AssistantExecuteTest : public test_support::PlannerTest {
 public:
  void SetUp() override {
    PlannerTest::SetUp();
    set_module("ai", true);
  }

  // Folds a reply into one string, "answered" or "CODE: message", so that tables of cases can hold
  // successes and refusals side by side.
  std::string execute_refusal(std::string_view args) {
    const auto reply = call("aiExecute", args);
    return reply ? "answered" : reply.error().code + ": " + reply.error().message;
  }

  // As a cloud book's assistant ticket makes it: the request itself is the
  // assistant's, for a member with these grants.
  void as_cloud_assistant(std::vector<std::string> grants) {
    // The actor stays set until a test resets or replaces it, so anything called afterwards is the
    // assistant's request too.
    ctx->session_actor = test_support::actor_via(core::ActorVia::assistant(), std::move(grants));
  }
};

// Taken from the built-in roles and not written out, so the tests follow the role when its grants
// change.
std::vector<std::string> viewer_grants() {
  for (const core::BuiltinRole& role : core::builtin_roles()) {
    if (role.name == "Viewer") return {role.grants.begin(), role.grants.end()};
  }
  // Marks the test as failed but lets it go on with no grants, as the function still has to return
  // a value.
  ADD_FAILURE() << "no Viewer role";
  return {};
}

// With every grant held, a refusal can't come from a missing permission.
std::vector<std::string> every_grant() {
  const auto names = core::grant_names();
  return {names.begin(), names.end()};
}

// Covers the order of refusals for a nested call: methods the assistant can't reach, methods it
// may only propose, ones kept for the person, and malformed arguments. One plain read is answered,
// which shows that the gate does not refuse everything.
TEST_F(AssistantExecuteTest, TheNestedCallPassesTheAssistantGate) {
  const struct {
    std::string_view args;
    std::string_view outcome;
  } kCases[] = {
      {R"(["aiExecute", [["listAccounts", []]]])",
       "OUT_OF_COVERAGE: This method is not available through the assistant."},
      {R"(["upsertContact", [{"kind":"customer","name":"Kamau"}]])",
       "AI_CEILING: Propose a change and use the approval pipeline."},
      {R"(["setMeta", ["business.timezone", "Africa/Nairobi"]])",
       "AI_CEILING: This action is not available through the assistant."},
      {R"(["aiEnabledSave", [false]])",
       "AI_CEILING: This action is not available through the assistant."},
      {R"(["aiChangeApply", ["c-1", "h-1", "tap"]])",
       "AI_CEILING: Only the signed-in person can approve this change."},
      {R"(["listAccounts", [1, 2, 3, 4, 5]])", "INVALID_INPUT: Invalid database request"},
      {R"([["listAccounts"], []])", "INVALID_INPUT: Enter a text value"},
      {R"(["listAccounts"])",
       "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
       "greater than zero where required."},
      {R"(["listAccounts", {}])",
       "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
       "greater than zero where required."},
      {R"(["listAccounts", []])", "answered"},
  };
  // On a device book the person's request names the tool call; on cloud books
  // the request is the assistant's own, and the gate answers the same.
  for (const bool cloud : {false, true}) {
    // Device comes first because the cloud actor, once set, stays for the rest of the loop.
    if (cloud) as_cloud_assistant(every_grant());
    for (const auto& c : kCases) {
      EXPECT_EQ(execute_refusal(c.args), c.outcome) << (cloud ? "cloud " : "device ") << c.args;
    }
  }
  // Back to the person before the control call: the same write that was refused inside the tool
  // call must now succeed.
  ctx->session_actor.reset();
  EXPECT_TRUE(call("upsertContact", R"([{"kind":"customer","name":"Kamau"}])"))
      << "the person may call what the assistant may only propose";
}

// Being switched off must not silence the one question that tells the assistant so: aiEnabled
// answers false, while a search is refused.
TEST_F(AssistantExecuteTest, ASwitchedOffAssistantStillAnswersWhetherItIsOn) {
  // Made as the person and before the actor changes, since the assistant is refused this call.
  ASSERT_TRUE(call("aiEnabledSave", "[false]"));
  for (const bool cloud : {false, true}) {
    if (cloud) as_cloud_assistant(every_grant());
    const auto enabled = call("aiExecute", R"(["aiEnabled", []])");
    ASSERT_TRUE(enabled) << cloud << ": " << enabled.error().message;
    EXPECT_EQ(*enabled, Json(false)) << cloud;
    EXPECT_EQ(execute_refusal(R"(["aiFind", [{"collection":"accounts"}]])"),
              "MODULE_OFF: The assistant is switched off for this book.")
        << cloud;
  }
}

TEST_F(AssistantExecuteTest, TheAssistantActsForTheNestedCallAlone) {
  ctx->session_actor = test_support::member_actor({"money.view"});
  // A copy, as the tool call swaps the actor in the context and a reference would follow the swap.
  const core::Actor person = *ctx->session_actor;
  // The role can see money but not contacts, so this read fails inside the nested call, after the
  // assistant has become the actor.
  EXPECT_EQ(execute_refusal(R"(["listContacts", [{}]])"),
            "NO_PERMISSION: Your role cannot perform this action. Tell the user what permission "
            "is needed.")
      << "the assistant holds the person's grants, no more";
  // The actor must be put back on the error path as well as after a reply; otherwise the person's
  // next call would run as the assistant.
  EXPECT_EQ(ctx->session_actor, person) << "after a failure";
  EXPECT_EQ(execute_refusal(R"(["listAccounts", []])"), "answered");
  EXPECT_EQ(ctx->session_actor, person) << "after a reply";
  EXPECT_TRUE(call("listAccounts")) << "the person again, not the assistant";
}

// An account named with a phone number shows whether a reply was reshaped:
// a catalogue read is, through the tool call, and the phone number is hidden.
TEST_F(AssistantExecuteTest, ACatalogueReadIsReshapedForTheAssistant) {
  exec("INSERT INTO accounts(id,code,name,type) VALUES('till','1010','Till 0712345678','asset')");
  const auto accounts = call("aiExecute", R"(["listAccounts", []])");
  ASSERT_TRUE(accounts) << accounts.error().message;
  EXPECT_EQ(accounts->dump().find("0712345678"), std::string::npos) << accounts->dump();
  // The mark must be there as well as the number gone, so a reply that merely left the account out
  // would not pass.
  EXPECT_NE(accounts->dump().find("[hidden]"), std::string::npos);
  // The same read outside the tool call keeps the number, so the hiding belongs to the tool call
  // and not to the stored row.
  const auto plain = call("listAccounts");
  ASSERT_TRUE(plain);
  EXPECT_NE(plain->dump().find("Till 0712345678"), std::string::npos) << "the person's own read";
}

// A read by name is a page of at most 200 rows, as the assistant's own find
// is: 450 accounts come in three pages, every one once, and the phone number
// in a name stays hidden on every page.
TEST_F(AssistantExecuteTest, AReadByNameComesAPageAtATime) {
  // Counts i from 0 to 449, which gives 450 accounts with codes 90000 to 90449, apart from the
  // accounts the book already has.
  exec(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<449) INSERT INTO "
      "accounts(id,code,name,type) SELECT 'many-'||i,'9'||printf('%04d',i),'Till 0712345678 '||i,"
      "'asset' FROM n");
  // Counted from the table, because the book's own accounts are in the list too.
  const std::int64_t all = count("SELECT COUNT(*) FROM accounts");
  std::set<std::string> seen;
  std::vector<std::string> pages;
  Json cursor = nullptr;
  // At most five rounds, so a cursor that never ran out would fail the comparison below and not
  // hang the test.
  for (int page = 0; page < 5; ++page) {
    // The first call sends null for the page; later ones send the last reply's cursor with the
    // same method and arguments, which the cursor is tied to.
    const std::string args =
        R"(["listAccounts", [], )" +
        (cursor.is_null() ? std::string("null") : Json{{"cursor", cursor}}.dump()) + "]";
    const auto reply = call("aiExecute", args);
    ASSERT_TRUE(reply) << args << ": " << reply.error().message;
    EXPECT_EQ(reply->dump().find("0712345678"), std::string::npos) << "page " << page;
    for (const Json& row : (*reply)["rows"]) seen.insert(row["id"].get<std::string>());
    pages.push_back((*reply)["scope"].dump());
    cursor = (*reply)["next_cursor"];
    if (cursor.is_null()) break;
  }
  const std::string total = std::to_string(all);
  // The last page holds what remains after two pages of 200, so the expectation stands for any
  // total from 401 to 600. Only that page says it is not truncated.
  EXPECT_EQ(pages, (std::vector<std::string>{
                       R"({"returned":200,"total":)" + total + R"(,"truncated":true})",
                       R"({"returned":200,"total":)" + total + R"(,"truncated":true})",
                       R"({"returned":)" + std::to_string(all - 400) + R"(,"total":)" + total +
                           R"(,"truncated":false})"}));
  // The pages add up to the total, and the set drops repeats: the sizes agree only if no row was
  // skipped or sent twice.
  EXPECT_EQ(static_cast<std::int64_t>(seen.size()), all) << "every account once";
  // A cursor that no read handed out is refused, and does not start again from the first page.
  EXPECT_EQ(execute_refusal(R"(["listAccounts", [], {"cursor":"ten"}])"),
            "INVALID_INPUT: Use the returned cursor.");
}

// On cloud books the assistant's reads come as aiExecute of their own and are
// bounded where the device book's are: a Viewer's reads of four lists of 450
// rows come in pages of 200, 200 and the rest, every row once, with where the
// next page starts; a list the Viewer may not read stays refused.
TEST_F(AssistantExecuteTest, TheCloudAssistantReadsEveryListAPageAtATime) {
  constexpr int kRows = 450;
  const std::string numbers =
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<" +
      std::to_string(kRows - 1) + ") ";
  // Accounts and contacts go in before the invoices and the bill, which refer to them.
  exec(numbers +
       "INSERT INTO accounts(id,code,name,type) SELECT 'many-'||i,'9'||printf('%04d',i),"
       "'Till '||i,'asset' FROM n");
  exec(numbers + "INSERT INTO contacts(id,kind,name) SELECT 'c-'||i,'customer','Duka '||i FROM n");
  exec(numbers +
       "INSERT INTO invoices(id,number,contact_id,customer_name,issue_date,due_date,status,"
       "lines_json,subtotal,tax,total) SELECT 'inv-'||i,printf('INV-%04d',i),'c-1','Duka 1',"
       "'2026-11-02','2026-12-02','draft','[]',1000,0,1000 FROM n");
  // One draft bill made as a person makes it, and copies of it.
  const Json line = {{"description", "Paper"},
                     {"quantity", 1},
                     {"unitPrice", 10'000},
                     {"accountId", account("6200")},
                     {"taxClass", "non_vat"}};
  const std::string bill =
      keep("{bill}", "createBill",
           {Json{{"contactId", "c-1"}, {"issueDate", "2026-11-02"}, {"lines", {line}}}});
  // The row made above counts as number 0 and i>0 adds 449 copies of it, so there are 450 bills.
  // Each copy gets its own id and number and shares the rest.
  exec(numbers +
       "INSERT INTO bills(requester_id,id,number,contact_id,issue_date,due_date,status,total,"
       "input_json) SELECT requester_id,'bill-'||i,printf('B-%04d',i),contact_id,issue_date,"
       "due_date,status,total,input_json FROM bills, n WHERE bills.id='" +
       bill + "' AND i>0");
  // Each list is called with the empty arguments its method takes, beside the table its total is
  // counted from.
  const struct {
    std::string_view method;
    std::string_view args;
    std::string_view table;
  } kLists[] = {
      {"listAccounts", "[]", "accounts"},
      {"listContacts", "[{}]", "contacts"},
      {"listInvoices", "[null]", "invoices"},
      {"listBills", "[]", "bills"},
  };
  // Set after the book is filled, so the bill above is made as the person and only the reads are
  // the assistant's.
  as_cloud_assistant(viewer_grants());
  for (const auto& list : kLists) {
    const std::int64_t all = count("SELECT COUNT(*) FROM " + std::string(list.table));
    // Guards the subtraction of 400 below, which would wrap as an unsigned size if a table held
    // fewer rows.
    ASSERT_GE(all, kRows) << list.method;
    std::set<std::string> seen;
    std::vector<std::size_t> pages;
    Json cursor = nullptr;
    for (int page = 0; page < 5; ++page) {
      const std::string args = "[\"" + std::string(list.method) + "\", " + std::string(list.args) +
                               ", " +
                               (cursor.is_null() ? "null" : Json{{"cursor", cursor}}.dump()) + "]";
      const auto reply = call("aiExecute", args);
      ASSERT_TRUE(reply) << args << ": " << reply.error().message;
      ASSERT_TRUE((*reply)["rows"].is_array())
          << list.method << " " << reply->dump().substr(0, 200);
      for (const Json& row : (*reply)["rows"]) seen.insert(row["id"].get<std::string>());
      pages.push_back((*reply)["rows"].size());
      // The total must be that of the whole list on each page, not the number of rows still to
      // come.
      EXPECT_EQ((*reply)["scope"]["total"], all) << list.method;
      cursor = (*reply)["next_cursor"];
      if (cursor.is_null()) break;
    }
    // What two full pages leave: 50 when the table holds just the 450 rows added here.
    const auto rest = static_cast<std::size_t>(all - 400);
    EXPECT_EQ(pages, (std::vector<std::size_t>{200, 200, rest})) << list.method;
    EXPECT_EQ(static_cast<std::int64_t>(seen.size()), all) << list.method << ": every row once";
  }
  // Switched on first, so the refusal is about the role and not about a module that is off.
  set_module("payroll", true);
  EXPECT_EQ(execute_refusal(R"(["payrollRuns", []])"),
            "NO_PERMISSION: Your role cannot perform this action. Tell the user what permission "
            "is needed.")
      << "payroll is not the Viewer's to read";
}

// A book of 60,000 invoices: the list was 40 MB the assistant would have sent
// on; a Viewer's cloud assistant now reads its first page, within the bytes,
// with the count of them all.
TEST_F(AssistantExecuteTest, SixtyThousandInvoicesAreOnePageForTheCloudAssistant) {
  exec("INSERT INTO contacts(id,kind,name) VALUES('c-1','customer','Duka 1')");
  // All invoices share one contact and date, so only the id and number tell the rows apart; i runs
  // from 0 to 59,999.
  exec(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<59999) "
      "INSERT INTO invoices(id,number,contact_id,customer_name,issue_date,due_date,status,"
      "lines_json,subtotal,tax,total) SELECT 'inv-'||i,printf('INV-%05d',i),'c-1','Duka 1',"
      "'2026-11-02','2026-12-02','draft','[]',1000,0,1000 FROM n");
  // One grant is enough for the list, so the test does not lean on the rest of the Viewer role.
  as_cloud_assistant({"sales.view"});
  const auto reply = call("aiExecute", R"(["listInvoices", [null]])");
  ASSERT_TRUE(reply) << reply.error().message;
  EXPECT_EQ((*reply)["rows"].size(), kAssistantPageRows);
  EXPECT_TRUE((*reply)["next_cursor"].is_string());
  // The total is the full count though only 200 rows are sent, which tells the assistant how much
  // it has not seen.
  EXPECT_EQ((*reply)["scope"].dump(), R"({"returned":200,"total":60000,"truncated":true})");
  // Measured on the whole reply as text, so the cursor and scope count towards the limit as well
  // as the rows.
  EXPECT_LE(reply->dump().size(), kAssistantReplyBytes);
}

// A chart of 2,000 accounts, each with a balance: the trial balance's rows lie
// inside its reply, and a Viewer's cloud assistant reads them all, a page at a
// time, each account once.
TEST_F(AssistantExecuteTest, ATrialBalanceOfTwoThousandAccountsReadsWholePageByPage) {
  constexpr int kAccounts = 2000;
  // Written straight to the table, with codes 70000 to 71999; the balances come from the one entry
  // posted below.
  exec(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<1999) "
      "INSERT INTO accounts(id,code,name,type) SELECT 'acc-x'||i,printf('7%04d',i),"
      "'Cost centre '||i,'expense' FROM n");
  const std::string bank = rows_text("SELECT id FROM accounts WHERE code='1020'");
  Json lines = Json::array();
  // Amounts run from 100 to 2,099, so each account has a balance of its own and none is zero.
  for (int i = 0; i < kAccounts; ++i)
    lines.push_back({{"accountId", "acc-x" + std::to_string(i)}, {"amount", 100 + i}});
  // Brings the entry to zero. The lines sum to 100 × 2,000 + 2,000 × 1,999 / 2 = 200,000 +
  // 1,999,000 = 2,199,000, and the bank takes the same amount negative. The product is even, so
  // the integer division loses nothing.
  lines.push_back({{"accountId", bank}, {"amount", -(100 * kAccounts + kAccounts * 1999 / 2)}});
  const Json entry{
      {"date", "2026-11-02"}, {"memo", "Costs"}, {"source", "manual"}, {"lines", lines}};
  ASSERT_TRUE(call("postEntry", Json::array({entry, nullptr}).dump()));
  as_cloud_assistant(viewer_grants());
  std::set<std::string> seen;
  std::size_t pages = 0;
  Json cursor = nullptr;
  // Counts pages already passed: the break on the last page skips the increment, so the number
  // read is pages + 1.
  for (; pages < 20; ++pages) {
    // The date is the same in each round because a cursor holds only for the arguments it was
    // given for.
    const Json args = Json::array({"trialBalance", Json::array({Json{{"to", "2026-12-31"}}}),
                                   cursor.is_null() ? Json(nullptr) : Json{{"cursor", cursor}}});
    const auto reply = call("aiExecute", args.dump());
    ASSERT_TRUE(reply) << reply.error().message;
    EXPECT_LE(reply->dump().size(), kAssistantReplyBytes);
    // The rows are nested, so the reply has to name the list being paged by its path; the next
    // line reads the rows from that same place.
    EXPECT_EQ((*reply)["page"]["list"], "/total/rows");
    for (const Json& row : (*reply)["total"]["rows"]) seen.insert(row["accountId"]);
    cursor = (*reply)["next_cursor"];
    if (cursor.is_null()) break;
  }
  // Ten pages of 200 hold 2,000 accounts, and the bank makes an eleventh page of one.
  EXPECT_EQ(pages + 1, 11u) << "2,001 accounts at 200 a page";
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kAccounts + 1)) << "every account once";
}

// Counts contacts before and after, to show that the planner only describes the change.
TEST_F(AssistantExecuteTest, ADirectPlannerPreviewsItsOneOperation) {
  const std::int64_t contacts = count("SELECT COUNT(*) FROM contacts");
  // The operation may be left out or named; when it is the planner's own, both forms give a
  // preview of one line.
  for (const std::string_view payload :
       {R"({"name":"Kamau Hardware","kind":"supplier"})",
        R"({"op":"contact.create","name":"Kamau Hardware","kind":"supplier"})"}) {
    const auto preview = call("aiCreateContact", "[" + std::string(payload) + "]");
    ASSERT_TRUE(preview) << payload << ": " << preview.error().message;
    ASSERT_TRUE((*preview)["lines"].is_array()) << preview->dump();
    EXPECT_EQ((*preview)["lines"].size(), 1u) << payload;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM contacts"), contacts) << "a preview stores nothing";
  // No proposal is kept either, so a preview leaves nothing behind to approve.
  EXPECT_EQ(count("SELECT COUNT(*) FROM ai_changesets"), 0);
}

// Two kinds of refusal: an operation that is not this planner's, and fields that can't be read.
TEST_F(AssistantExecuteTest, ADirectPlannerRefusesAnotherOperationAndAnUnreadablePayload) {
  // An op that is not text, here the number 7, counts as another operation. A name of the wrong
  // type, a payload that is not an object and a missing payload all get the message about the
  // fields.
  const struct {
    std::string_view method;
    std::string_view args;
    std::string_view outcome;
  } kCases[] = {
      {"aiCategorise", R"([{"op":"transaction.update","id":"e-1"}])",
       "INVALID_INPUT: Use the operation registered for this planner."},
      {"aiCreateContact", R"([{"op":7,"name":"Kamau"}])",
       "INVALID_INPUT: Use the operation registered for this planner."},
      {"aiCreateContact", R"([{"name":5}])",
       "INVALID_INPUT: Check the operation fields and decimal amounts."},
      {"aiUpdateContact", R"(["c-1"])",
       "INVALID_INPUT: Check the operation fields and decimal amounts."},
      {"aiSplitTransaction", "[]",
       "INVALID_INPUT: Check the operation fields and decimal amounts."},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(refusal(c.method, test_support::json_args(c.args)), c.outcome)
        << c.method << " " << c.args;
  }
}

}  // namespace
}  // namespace tavoro::db
