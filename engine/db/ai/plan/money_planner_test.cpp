// Planning money changes against a real book through the entry: the steps,
// preconditions, undo entries and preview lines each operation leaves, that the
// same operations always give the same plan, and the refusals.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "changes/change_operation.hpp"
#include "changes/plan_record.hpp"
#include "db/ai/plan/change_planner.hpp"
#include "db/bank/testing/bank_fixture.hpp"
#include "db/entry/assistant_bindings.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Plans money operations against a real book and compares the result with exact text. Each test
// starts from one posted entry and three statement lines. Operations are written as JSON with
// marks such as {bank}, which with_ids replaces because ids belong to the book at hand. From
// there, planned gives a Plan to look into, while refusal goes through the aiPlan entry and gives
// its error as text. The free functions below flatten steps, reads, undo entries and preview lines
// into short strings, so one comparison covers both content and order.
class MoneyPlannerTest : public test_support::BankTest {
 public:
  // The base set-up comes first because post and add_line work on the book it prepares. Amounts
  // are minor units, so the entry moves 100.00 from the bank to power, the total the split cases
  // must meet. line-out and line-in are equal, opposite and on different accounts, which lets them
  // pair as a transfer; line-power is left for categorising.
  void SetUp() override {
    BankTest::SetUp();
    spend = post("2024-02-05", {{"6200", 10000}, {"1020", -10000}});
    add_line({.id = "line-power", .account = "1020", .amount = -5000});
    add_line({.id = "line-out", .account = "1020", .amount = -3000});
    add_line({.id = "line-in", .account = "1030", .amount = 3000});
  }

  // The text with {bank}, {savings}, {sales}, {power}, {rounding} and {spend}
  // replaced by the book's ids.
  std::string with_ids(std::string text) {
    const std::pair<std::string_view, std::string> kIds[] = {
        {"{bank}", account("1020")},  {"{savings}", account("1030")},  {"{sales}", account("4000")},
        {"{power}", account("6200")}, {"{rounding}", account("6950")}, {"{spend}", spend}};
    for (const auto& [mark, id] : kIds) {
      // The search starts again at the front after each replacement, so it handles a mark that
      // occurs many times, such as {spend} in the list of 51 operations. It ends because no id
      // contains its own mark.
      for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
        text.replace(at, mark.size(), id);
      }
    }
    return text;
  }

  // The whole plan, preview run included; or, with `preview` false, the draft
  // the planner itself lays out.
  core::Result<changes::Plan> plan(std::string_view operations, bool preview = true) {
    // Reading comes before planning, so a badly formed operation fails here with its text in the
    // message. The early return keeps the unread result from being used below.
    const auto read =
        changes::read_change_operations(core::parse_json(with_ids(std::string(operations))));
    EXPECT_TRUE(read) << operations;
    if (!read) return std::unexpected(core::fields_error());
    return preview ? plan_change_set(books(), assistant_planner_calls(), *read)
                   : draft_change_plan(books(), assistant_planner_calls(), *read);
  }

  // A refusal fails the test but does not end it: the caller gets an empty plan and goes on. Code
  // that indexes into the steps or groups must therefore check the size first. The error is read
  // only when the expectation fails, since gtest evaluates the streamed message only then.
  changes::Plan planned(std::string_view operations, bool preview = true) {
    auto made = plan(operations, preview);
    EXPECT_TRUE(made) << operations << ": " << made.error().code << " " << made.error().message;
    return made ? *made : changes::Plan{};
  }

  // The extra brackets make the operations the first argument of the call. A plan that succeeds
  // gives "answered", so a test can also use this to show that something is allowed.
  std::string refusal(std::string_view operations) {
    const auto reply = call("aiPlan", "[" + with_ids(std::string(operations)) + "]");
    return reply ? "answered" : reply.error().code + ": " + reply.error().message;
  }

  // Every table's rows, to show that planning left the book as it was.
  std::string book_rows() {
    // Sorting by name keeps the tables in the same order in both snapshots, so the two texts can
    // be compared directly.
    const auto tables =
        query_all_rows(db(), "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name");
    EXPECT_TRUE(tables);
    std::string all;
    for (const RowMap& table : *tables) {
      const std::string name = std::get<std::string>(table.at("name"));
      // The name is quoted so that a table named like an SQL keyword can still be read.
      all += name + ": " + rows_text("SELECT * FROM \"" + name + "\"") + "\n";
    }
    return all;
  }

  // The id of the entry posted in SetUp, which stands in for {spend}. It is set anew for each
  // test, as gtest builds a fresh fixture every time.
  std::string spend;
};

// Comparing the written text checks every part that write_plan_json puts out, without naming the
// parts one by one.
std::string plan_text(const changes::Plan& plan) {
  std::string text;
  changes::write_plan_json(text, plan);
  return text;
}

// Joins the method names in step order, so "reverseEntry,recordMoney" fails if the two steps
// change places. An empty list gives an empty text.
std::string methods(const std::vector<changes::Step>& steps) {
  std::string text;
  for (const changes::Step& step : steps) text += (text.empty() ? "" : ",") + step.method;
  return text;
}

// The same for the preconditions. Repeated reads stay in the text, so a case also fixes how many
// times listAccounts is asked for.
std::string methods(const std::vector<changes::Assertion>& reads) {
  std::string text;
  for (const changes::Assertion& read : reads) text += (text.empty() ? "" : ",") + read.method;
  return text;
}

// Each entry as Created:step:table:method, Restore:method/guard or NotUndone.
std::string undo_text(const std::vector<changes::Undo>& undo) {
  std::string text;
  for (const changes::Undo& entry : undo) {
    if (!text.empty()) text += ",";
    // A Created entry points at the step that makes the record by its index, counted from zero.
    // "Created:1:entries:reverseEntry" means that what step 1 put in entries is undone by
    // reverseEntry.
    if (const auto* created = std::get_if<changes::Undo::Created>(&entry.entry)) {
      text +=
          "Created:" + std::to_string(created->step) + ":" + created->table + ":" + created->method;
    } else if (const auto* restore = std::get_if<changes::Undo::Restore>(&entry.entry)) {
      // A Restore entry carries its own step. The method after the slash is the guard read that
      // goes with it.
      text += "Restore:" + restore->step.method + "/" + restore->guard_method;
    } else {
      // Any other kind of entry shows as "Other", which none of the cases below expects, so one
      // turning up fails the comparison.
      text += "Other";
    }
  }
  return text;
}

// A line without a before value shows "-", as for newly recorded money. Nothing separates one line
// from the next, so a second line would run on from the first and fail a case that expects one.
std::string line_text(const changes::Plan& plan) {
  std::string text;
  for (const auto& line : plan.preview.lines) {
    text += line.label + "|" + line.before.value_or("-") + "|" + line.after;
  }
  return text;
}

// One operation and the texts its plan must give. The views point at string literals, which
// outlive the tests.
struct MoneyCase {
  std::string_view name;
  std::string_view operation;
  std::string_view steps;
  std::string_view reads;
  std::string_view undo;
  std::string_view line;
  std::string_view key_args;  // one step's arguments as compact JSON, "" to skip
  // Counted from zero. The replace case uses 1 because step 0 is the reversal and the new amount
  // is in the recordMoney step after it.
  std::size_t key_step = 0;
};

// In the create case "250.00" becomes 25000 minor units. Changing only the category needs one
// recategorize step, while changing the amount takes a reversal and a new record, which keeps the
// date, accounts and memo of the old entry. The split case leaves its arguments unchecked. The
// categorise case names line-power twice on purpose: the preview still counts 2 transactions, one
// statement line and one posted entry, and the rule's match is expected in lower case.
const MoneyCase kMoneyCases[] = {
    {"create", R"({"op":"transaction.create","date":"2024-02-10","accountId":"{bank}",
       "amount":"250.00","direction":"in","categoryId":"{sales}","details":"Till",
       "amount_basis":"inclusive"})",
     "recordMoney", "listAccounts", "Created:0:entries:reverseEntry",
     "Record money received|-|250.00 on 2024-02-10",
     R"([{"amount":25000,"categoryAccountId":"{sales}","contactId":null,"date":"2024-02-10","dims":{"branch":null,"department":null,"project":null},"direction":"in","memo":"Till","moneyAccountId":"{bank}"}])"},
    {"void", R"({"op":"transaction.void","id":"{spend}","reason":"Entered twice"})", "reverseEntry",
     "listEntries,listAccounts", "Restore:postEntry/listEntries",
     "Reverse transaction|Booked|Entered twice", R"(["{spend}"])"},
    {"recategorise",
     R"({"op":"transaction.update","id":"{spend}","patch":{"categoryId":"{rounding}"}})",
     "recategorize", "listEntries,listAccounts,listAccounts", "Restore:recategorize/listEntries",
     "Correct transaction|Booked|Recorded reversal and replacement",
     R"([{"entryId":"{spend}","newAccountId":"{rounding}"}])"},
    {"replace", R"({"op":"transaction.update","id":"{spend}","patch":{"amount":"80.00"},
       "amount_basis":"exclusive"})",
     "reverseEntry,recordMoney", "listEntries,listAccounts,listAccounts",
     "Restore:postEntry/listEntries,Created:1:entries:reverseEntry",
     "Correct transaction|Booked|Recorded reversal and replacement",
     R"([{"amount":8000,"categoryAccountId":"{power}","contactId":null,"date":"2024-02-05","dims":{},"direction":"out","memo":"Booked","moneyAccountId":"{bank}"}])",
     1},
    {"split", R"({"op":"transaction.split","id":"{spend}","amount_basis":"inclusive","parts":[
       {"amount":"60.00","categoryId":"{power}","details":"Meter"},
       {"amount":"40.00","categoryId":"{rounding}"}]})",
     "reverseEntry,postEntry", "listEntries,listAccounts,listAccounts,listAccounts",
     "Restore:postEntry/listEntries,Created:1:entries:reverseEntry",
     "Split transaction|Booked|2 categories", "", 1},
    {"pair", R"({"op":"transfer.pair","outId":"line-out","inId":"line-in"})", "postTransfer",
     "listStatementLines", "Created:0:entries:reverseEntry",
     "Pair transfer|-|Two statement lines become one transfer",
     R"([{"inLineId":"line-in","outLineId":"line-out","overrideReason":"Approved assistant transfer"}])"},
    {"categorise", R"({"op":"categorise","transactionIds":["line-power","{spend}","line-power"],
       "categoryId":"{rounding}","alsoCreateRule":{"match":"KPLC Token"}})",
     "postStatementLines,recategorize,addRule",
     "listStatementLines,listAccounts,listEntries,listAccounts",
     "Created:0:entries:reverseEntry,Restore:recategorize/listEntries,Created:2:rules:deleteRule",
     "Categorise transactions|-|2 transactions",
     R"([{"accountId":"{rounding}","label":"Categorise details containing KPLC Token","match":{"descriptionIncludes":["kplc token"]},"priority":100}])",
     2},
};

// The cases share one book. That works because planning leaves it unchanged, so the void case does
// not spoil {spend} for those after it.
TEST_F(MoneyPlannerTest, EachOperationLeavesItsStepsReadsUndoAndLine) {
  for (const MoneyCase& c : kMoneyCases) {
    SCOPED_TRACE(c.name);
    const changes::Plan plan = planned("[" + std::string(c.operation) + "]");
    EXPECT_EQ(methods(plan.steps), c.steps);
    EXPECT_EQ(methods(plan.pre), c.reads);
    EXPECT_EQ(undo_text(plan.undo), c.undo);
    EXPECT_EQ(line_text(plan), c.line);
    // The size check keeps a plan that is too short from being read past its end; the comparison
    // of method names above has already reported it.
    if (!c.key_args.empty() && c.key_step < plan.steps.size()) {
      EXPECT_EQ(Json(plan.steps[c.key_step].args).dump(), with_ids(std::string(c.key_args)));
    }
    // This has to be an ASSERT because the next line reads the first group. One operation gives
    // one group, and that group must hold every undo entry of the plan.
    ASSERT_EQ(plan.undo_groups.size(), 1U);
    EXPECT_EQ(plan.undo_groups[0].size(), plan.undo.size());
    // Each step counts three units and each precondition one. The replace case has 2 steps and 3
    // reads, so 3 * 2 + 3 = 9.
    EXPECT_EQ(plan.preview.step_count, 3 * plan.steps.size() + plan.pre.size());
  }
}

TEST_F(MoneyPlannerTest, APlanSettlesItsTitleSummaryClassesAndTaint) {
  const changes::Plan plan = planned(R"([
    {"op":"transaction.void","id":"{spend}","reason":"Entered twice"},
    {"op":"categorise","transactionIds":["line-power"],"categoryId":"{power}",
     "alsoCreateRule":{"match":"KPLC"}}])");
  // The title comes from the first operation, while the summary counts both and names each kind
  // once.
  EXPECT_EQ(plan.preview.title, "Reverse transaction");
  EXPECT_EQ(plan.preview.summary, "2 changes: transaction, categorise");
  EXPECT_EQ(plan.kinds, (std::vector<std::string>{"transaction", "categorise"}));
  EXPECT_EQ(plan.blocks, (std::vector<std::string>{"reconciliation"}));
  // Both classes stay listed, but the plan as a whole takes Setup. Without the categorise
  // operation and its rule, the aiPlan test below gets Post.
  EXPECT_EQ(plan.preview.action_class, changes::AiActionClass::Setup);
  EXPECT_EQ(plan.preview.classes,
            (std::vector<changes::AiActionClass>{changes::AiActionClass::Post,
                                                 changes::AiActionClass::Setup}));
  // The numbers are positions in plan.undo, grouped by operation: the void leaves entry 0, and the
  // categorise leaves 1 for the posting and 2 for the rule.
  EXPECT_EQ(plan.undo_groups, (changes::UndoGroups{{0}, {1, 2}}));
  EXPECT_TRUE(plan.preview.tainted);
  EXPECT_EQ(plan.preview.taint_sources,
            std::vector<changes::AiTaintSource>{changes::AiTaintSource::Statement});
  EXPECT_TRUE(plan.preview.reversible);
}

TEST_F(MoneyPlannerTest, TheSameOperationsGiveTheSamePlanTextWhateverTheirKeyOrder) {
  constexpr std::string_view kCreate = R"(
    {"op":"transaction.create","date":"2024-02-10","accountId":"{bank}","amount":"12.50",
     "direction":"out","categoryId":"{power}","amount_basis":"exclusive","details":"Power",
     "dims":{"branchId":null,"projectId":"p-1"}})";
  constexpr std::string_view kCreateShuffled = R"(
    {"dims":{"projectId":"p-1","branchId":null},"amount_basis":"exclusive","categoryId":"{power}",
     "direction":"out","amount":"12.50","accountId":"{bank}","date":"2024-02-10",
     "details":"Power","op":"transaction.create"})";
  constexpr std::string_view kSplit = R"(
    {"op":"transaction.split","id":"{spend}","amount_basis":"inclusive","parts":[
     {"amount":"60.00","categoryId":"{power}"},{"amount":"40.00","categoryId":"{rounding}"}]})";
  // Only the keys inside each object change places. The parts keep their order, since the order of
  // an array is part of what was asked.
  constexpr std::string_view kSplitShuffled = R"(
    {"parts":[{"categoryId":"{power}","amount":"60.00"},{"categoryId":"{rounding}","amount":"40.00"}],
     "amount_basis":"inclusive","id":"{spend}","op":"transaction.split"})";
  // Puts the project that dims names into the book before anything is planned.
  exec("INSERT INTO dimensions(id,kind,code,name) VALUES('p-1','project','P1','Borehole')");
  // Wraps one or two operations in an array; without a second one no comma is added, so the JSON
  // stays valid.
  const auto list = [](std::string_view a, std::string_view b = "") {
    return "[" + std::string(a) + (b.empty() ? "" : ",") + std::string(b) + "]";
  };

  // The whole plan, preview included, of a change that posts one entry.
  const std::string whole = plan_text(planned(list(kCreate)));
  EXPECT_EQ(plan_text(planned(list(kCreate))), whole);
  EXPECT_EQ(plan_text(planned(list(kCreateShuffled))), whole);

  // What the planner lays out for several operations, before the preview run.
  const std::string drafted = plan_text(planned(list(kCreate, kSplit), false));
  EXPECT_EQ(plan_text(planned(list(kCreate, kSplit), false)), drafted);
  EXPECT_EQ(plan_text(planned(list(kCreateShuffled, kSplitShuffled), false)), drafted);
}

TEST_F(MoneyPlannerTest, AiPlanAnswersThePreviewAndLeavesTheBookAsItWas) {
  // Taken before the call, so any row that planning or its preview run left behind would show in
  // the comparison at the end.
  const std::string before = book_rows();
  const auto reply = call("aiPlan", with_ids(R"([[
    {"op":"transaction.void","id":"{spend}","reason":"Entered twice"},
    {"op":"transfer.pair","outId":"line-out","inId":"line-in"}]])"));
  ASSERT_TRUE(reply) << reply.error().message;
  EXPECT_EQ((*reply)["title"], "Reverse transaction");
  EXPECT_EQ((*reply)["summary"], "2 changes: transaction");
  EXPECT_EQ((*reply)["class"], "Post");
  // Two steps at three units each, plus three reads: the void reads entries and accounts, the pair
  // reads statement lines. That makes 9.
  EXPECT_EQ((*reply)["stepCount"], 3 * 2 + 3);
  EXPECT_EQ(book_rows(), before);
}

TEST_F(MoneyPlannerTest, RefusalsOfTheWholeChange) {
  std::string fifty_one = "[";
  // Counting from 0 up to and including 50 gives 51 operations, one more than allowed.
  for (int i = 0; i <= 50; ++i) {
    fifty_one += std::string(i > 0 ? "," : "") +
                 R"({"op":"transaction.void","id":"{spend}","reason":"Twice"})";
  }
  fifty_one += "]";
  // Each case breaks one rule. The split parts, for example, come to 60.00 + 39.99 = 99.99, one
  // minor unit short of the entry's 100.00, and the last case swaps the outgoing and incoming
  // lines.
  const std::pair<std::string, std::string_view> kCases[] = {
      {R"([{"op":"transaction.delete","id":"x"}])",
       "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
       "greater than zero where required."},
      {"[]", "TOO_LARGE: Propose between 1 and 50 operations; split larger requests."},
      {fifty_one, "TOO_LARGE: Propose between 1 and 50 operations; split larger requests."},
      {R"([{"op":"transaction.void","id":"nope","reason":"Twice"}])",
       "NOT_FOUND: Record not found."},
      {R"([{"op":"transaction.split","id":"{spend}","amount_basis":"inclusive","parts":[
         {"amount":"60.00","categoryId":"{power}"},{"amount":"39.99","categoryId":"{power}"}]}])",
       "VERIFY_FAILED: Split amounts must add up to the original amount."},
      {R"([{"op":"transaction.create","date":"2024-02-10","accountId":"{bank}","amount":"5.00",
         "direction":"out","categoryId":"{sales}","amount_basis":"inclusive","details":"x"}])",
       "WRONG_ACCOUNT_CLASS: Choose an expense or asset account for spending, or an income account "
       "for sales."},
      {R"([{"op":"transaction.create","date":"2024-02-10","accountId":"{bank}","amount":"5.00",
         "direction":"out","categoryId":"{power}","details":"x"}])",
       "MISSING_VALUE: Say whether the amount includes tax or excludes tax."},
      {R"([{"op":"transfer.pair","outId":"line-in","inId":"line-out"}])",
       "VERIFY_FAILED: Transfer amounts must match with opposite directions."},
  };
  for (const auto& [operations, expected] : kCases) {
    // The operations are cut to 80 characters because the text of 51 of them would bury the
    // failure message.
    EXPECT_EQ(refusal(operations), expected) << operations.substr(0, 80);
  }
}

TEST_F(MoneyPlannerTest, TheBookSwitchesAndTheActorsGrantsComeFirst) {
  // The same operation serves all three checks, so each refusal comes from the switch or grant
  // just changed.
  constexpr std::string_view kCategorise =
      R"([{"op":"categorise","transactionIds":["line-power"],"categoryId":"{power}"}])";
  set_module("reconciliation", false);
  EXPECT_EQ(refusal(kCategorise).substr(0, 11), "MODULE_OFF:");
  // The module goes back on so that the next refusal can come from the actor's grants.
  set_module("reconciliation", true);

  books().session_actor = test_support::member_actor({"money.view"});
  EXPECT_EQ(refusal(kCategorise),
            "NO_PERMISSION: Your role cannot perform this action. Tell the user what permission is "
            "needed.");
  // Without a session actor the limited grants no longer apply, which leaves the assistant's own
  // switch as the cause of the last refusal.
  books().session_actor.reset();

  exec("INSERT OR REPLACE INTO meta(key,value) VALUES('ai.enabled','false')");
  EXPECT_EQ(refusal(kCategorise), "MODULE_OFF: The assistant is switched off for these books.");
}

TEST_F(MoneyPlannerTest, AChangeOfMoreThanFiveHundredStepUnitsIsRefused) {
  // Categorising n new lines takes n steps and two reads (the lines, then the
  // category, read once for them all): 166 lines make 500 units, 167 make 503.
  std::string ids;
  for (int i = 0; i < 167; ++i) {
    const std::string id = "bulk-" + std::to_string(i);
    add_line({.id = id, .account = "1020", .amount = -100});
    // This check runs before the current id is appended, so the list holds bulk-0 to bulk-165, the
    // 166 lines that just fit. The refusal after the loop sees all 167. Planning writes nothing,
    // so the same lines can be planned twice.
    if (i == 166) {
      EXPECT_EQ(
          refusal(R"([{"op":"categorise","categoryId":"{power}","transactionIds":[)" + ids + "]}]"),
          "answered");
    }
    ids += (ids.empty() ? "\"" : ",\"") + id + "\"";
  }
  EXPECT_EQ(
      refusal(R"([{"op":"categorise","categoryId":"{power}","transactionIds":[)" + ids + "]}]"),
      "TOO_LARGE: This plan exceeds 500 steps including verification. Split it by month or into "
      "groups of 50 lines.");
}

TEST_F(MoneyPlannerTest, ContactAliasesAreTheActingPersonsOwn) {
  // Two people each have an alias of their own. No session actor is set in this test, so the rows
  // of device-owner are the ones that apply.
  exec(
      "INSERT INTO ai_aliases VALUES('device-owner','contact','c-real','Customer A'),"
      "('m-2','contact','c-other','Customer B')");
  const auto resolved = resolve_contact_aliases(
      books(), core::parse_json(R"({"contactId":"Customer A","lines":[{"contactId":"Customer B"},
        {"contactId":7}]})"));
  ASSERT_TRUE(resolved) << resolved.error().message;
  // Customer B belongs to m-2, so it stays as written and raises no error. The number 7 is not
  // text and passes through unchanged.
  EXPECT_EQ(resolved->dump(),
            R"({"contactId":"c-real","lines":[{"contactId":"Customer B"},{"contactId":7}]})");
}

}  // namespace
}  // namespace tavoro::db
