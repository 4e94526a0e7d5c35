#include "db/entry/batch.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Calls the resolver directly with two finished results, so index 2 is the first that has not run.
TEST(ResolveBatchRefs, ReferencesToEarlierResults) {
  const std::vector<Json> results = {
      core::parse_json(R"({"id":"inv-1","lines":[{"id":"l-1"},{"id":"l-2"}]})"), Json("second")};
  struct Case {
    std::string value;
    std::string expected;  // JSON text, or the refusal's message
  };
  const std::string kNotRun = "A batch step refers to a step that has not run";
  // A negative path index counts from the end: with two lines, -1 gives "l-2". A path that leads
  // nowhere gives null, while a bad step index or a path that isn't an array is refused. $json
  // turns its resolved value into JSON text, and $result wins when both are present.
  const std::vector<Case> cases = {
      {R"({"$result":0,"path":["id"]})", R"("inv-1")"},
      {R"({"$result":0,"path":["lines",-1,"id"]})", R"("l-2")"},
      {R"({"$result":0,"path":["lines",0,"id"]})", R"("l-1")"},
      {R"({"$result":0,"path":["lines",5,"id"]})", "null"},
      {R"({"$result":0,"path":["missing","id"]})", "null"},
      {R"({"$result":1})", R"("second")"},
      {R"({"$result":1,"path":[],"note":"ignored"})", R"("second")"},
      {R"({"$json":{"invoice":{"$result":0,"path":["id"]}}})", R"("{\"invoice\":\"inv-1\"}")"},
      {R"({"$result":0,"$json":1,"path":["id"]})", R"("inv-1")"},
      {R"([{"a":{"$result":1}},2])", R"([{"a":"second"},2])"},
      {R"({"$result":2})", kNotRun},
      {R"({"$result":-1})", kNotRun},
      {R"({"$result":"0"})", kNotRun},
      {R"({"$result":0.5})", kNotRun},
      {R"({"$result":0,"path":"id"})", "A batch result path must be an array"},
  };
  for (const Case& c : cases) {
    const auto resolved = resolve_batch_refs(core::parse_json(c.value), results, 0);
    const std::string got = resolved ? resolved->dump() : resolved.error().message;
    EXPECT_EQ(got, c.expected) << c.value;
  }
  // The reference itself is valid; the 65 arrays wrapped around it are what gets it refused.
  Json deep = Json::object({{"$result", 0}});
  for (int i = 0; i < 65; ++i) deep = Json::array({deep});
  EXPECT_EQ(resolve_batch_refs(deep, results, 0).error().message,
            "This batch is too deeply nested");
}

// Runs batch_command with a step call of its own, so the method names have to be batchable but
// their commands never run.
class BatchTest : public test_support::DispatchTest {
 protected:
  // Stands in for the command bodies: records each step and answers from
  // `replies`, or fails the step named `failing`.
  BatchStepCall recording_call() {
    // The lambda holds `this`, so it must not outlive the fixture.
    return [this](BooksContext& books, std::string_view method,
                  std::span<const Json> args) -> core::Result<Json> {
      // Recorded before the failure check, so the failing step is counted in `seen` as well.
      seen.push_back(
          {{"method", method}, {"args", Json(std::vector<Json>(args.begin(), args.end()))}});
      if (method == failing) return std::unexpected(core::invalid_input("Step failed"));
      // A real row for each step that succeeds, keyed by its method, gives the rollback tests
      // something to find missing.
      TAVORO_TRY(set_meta_value(books, "checklist." + std::string(method), "done"));
      // The reply has an id and a one-element list, so later steps can refer both to a plain
      // member and into an array.
      return Json{{"id", "id-of-" + std::string(method)}, {"lines", {{{"id", "line-1"}}}}};
    };
  }
  // `args` is the whole argument list as JSON: the step list first, then the optional label.
  core::Result<Json> run(std::string_view args) {
    return batch_command(*ctx, test_support::json_args(args), recording_call());
  }
  std::int64_t batch_audits() {
    return count("SELECT count(*) FROM audit_log WHERE action='batch.apply'");
  }

  std::vector<Json> seen;
  std::string failing;
};

TEST_F(BatchTest, AStepUsesAnEarlierStepsResult) {
  // The two steps use the two accepted forms, the object with "method" and "args" and the pair
  // [method, args].
  const auto reply = run(R"([[
      {"method":"createInvoice","args":[{"draft":true}]},
      ["recordInvoicePayment",[{"$result":0,"path":["id"]},{"line":{"$result":0,"path":["lines",-1,"id"]}}]]
    ], "Opening balances"])");
  ASSERT_TRUE(reply) << reply.error().message;
  ASSERT_EQ(seen.size(), 2u);
  // The references arrive already replaced: path ["id"] of step 0 became "id-of-createInvoice",
  // and -1 picked the last, here the only, line.
  EXPECT_EQ(seen[1]["args"], core::parse_json(R"(["id-of-createInvoice",{"line":"line-1"}])"));
  EXPECT_EQ((*reply)[1]["id"], "id-of-recordInvoicePayment");
  EXPECT_EQ(batch_audits(), 1);
  EXPECT_EQ(test_support::query_int(db(),
                                    "SELECT json_extract(detail,'$.steps') FROM audit_log WHERE "
                                    "action='batch.apply'"),
            2);
}

// The failing step is third of four, with two successful writes before it and one step that must
// never start.
TEST_F(BatchTest, AFailingStepUndoesTheWholeBatch) {
  failing = "issueInvoice";
  const auto reply = run(R"([[
      {"method":"createInvoice","args":[]},
      {"method":"createBill","args":[]},
      {"method":"issueInvoice","args":[{"$result":0,"path":["id"]}]},
      {"method":"voidInvoice","args":[]}
    ]])");
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().message, "Step failed");
  // Three, because the failing step was recorded before it failed.
  EXPECT_EQ(seen.size(), 3u) << "no step runs after the failing one";
  // The two rows written by createInvoice and createBill are gone with the transaction.
  EXPECT_EQ(count("SELECT count(*) FROM meta WHERE key LIKE 'checklist.%'"), 0);
  EXPECT_EQ(batch_audits(), 0);
  // A depth left above zero would make the next write on this context look nested in one that has
  // already ended.
  EXPECT_EQ(ctx->write_depth, 0u);
}

// While the second step's arguments are resolved, only result 0 exists; index 1 is that step
// itself, so the step is refused before it is called.
TEST_F(BatchTest, AReferenceToALaterStepUndoesTheBatch) {
  const auto reply = run(R"([[
      {"method":"createInvoice","args":[]},
      {"method":"issueInvoice","args":[{"$result":1}]}
    ]])");
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().message, "A batch step refers to a step that has not run");
  // The first step had already written its row, so an empty table shows the rollback.
  EXPECT_EQ(count("SELECT count(*) FROM meta"), 0);
}

// The order of the checks shows in the messages: the step list is read first, then the label, then
// the number of steps, then the label's length.
TEST_F(BatchTest, StepListAndLabelChecks) {
  const std::string kNotBatchable = "This request can't be part of a batch";
  const auto steps = [](std::size_t n) {
    Json list = Json::array();
    for (std::size_t i = 0; i < n; ++i)
      list.push_back({{"method", "listAccounts"}, {"args", Json::array()}});
    return list;
  };
  struct Case {
    Json args;
    std::string message;
  };
  // Each case is the full argument list. A malformed step gets the same message as a method that
  // may not be batched, and so does an impossible date deep inside a step's arguments. With 2'001
  // steps and a label of 4'097 bytes both limits are broken, and the step count is reported; with
  // 2'000 steps the label is.
  const std::vector<Case> cases = {
      {Json::array(), kNotBatchable},
      {Json::array({"listAccounts"}), kNotBatchable},
      {core::parse_json(R"([[{"method":"batch","args":[]}]])"), kNotBatchable},
      {core::parse_json(R"([[{"method":"postEntry"}]])"), kNotBatchable},
      {core::parse_json(R"([[{"method":"postEntry","args":{}}]])"), kNotBatchable},
      {core::parse_json(R"([[{"method":"postEntry","args":[],"label":"x"}]])"), kNotBatchable},
      {core::parse_json(R"([[["postEntry"]]])"), kNotBatchable},
      {core::parse_json(R"([[{"method":"postEntry","args":[{"date":"2024-02-30"}]}]])"),
       kNotBatchable},
      {core::parse_json(R"([[{"method":"listAccounts","args":[]}], 5])"),
       std::string(core::kCheckFields)},
      {core::parse_json(R"([[]])"), "Nothing to apply"},
      {Json::array({steps(2'001), std::string(4'097, 'l')}),
       "Too many changes at once. Apply them in smaller groups"},
      {Json::array({steps(2'000), std::string(4'097, 'l')}), "Shorten the batch label"},
  };
  for (const Case& c : cases) {
    const std::vector<Json> args(c.args.begin(), c.args.end());
    const auto reply = batch_command(*ctx, args, recording_call());
    ASSERT_FALSE(reply) << c.args.dump().substr(0, 120);
    EXPECT_EQ(reply.error().message, c.message) << c.args.dump().substr(0, 120);
  }
  EXPECT_TRUE(seen.empty()) << "every refusal comes before the first step";

  // Both limits are inclusive: exactly 2'000 steps with a label of exactly 4'096 bytes go through.
  const std::vector<Json> largest = {steps(2'000), std::string(4'096, 'l')};
  const auto reply = batch_command(*ctx, largest, recording_call());
  ASSERT_TRUE(reply) << reply.error().message;
  EXPECT_EQ(reply->size(), 2'000u);
}

// Goes through the engine entry instead of the recording call, so the step meets the real module
// check.
TEST_F(BatchTest, ThroughTheEntryEveryStepPassesTheHead) {
  set_module("sales", false);
  const auto reply = call("batch", R"([[{"method":"createInvoice","args":[]}], "Sales"])");
  ASSERT_FALSE(reply) << "batch is a read; its step still needs its module";
  EXPECT_EQ(reply.error().code, "MODULE_OFF");
  EXPECT_EQ(batch_audits(), 0);
}

// Batches of postEntry steps, which share what the entries do not change; the
// step-by-step road (every step through the engine entry) is the yardstick.
class PostingBatchTest : public test_support::DispatchTest {
 protected:
  // The rows the drafts need: two live accounts, an archived one to be refused, and a department
  // dimension that one case wrongly names as a branch.
  void SetUp() override {
    DispatchTest::SetUp();
    exec(
        "INSERT INTO accounts(id,code,name,type,archived) VALUES"
        "('cash','1000','Cash','asset',0),('sales','4000','Sales','income',0),"
        "('old','4900','Old sales','income',1);"
        "INSERT INTO dimensions(id,kind,code,name) VALUES('d-1','department','D1','Shop');");
  }

  // The text is pasted between the brackets of "args", so it may hold several arguments separated
  // by commas.
  static std::string step(std::string_view draft) {
    return R"({"method":"postEntry","args":[)" + std::string(draft) + "]}";
  }
  // `extra` is pasted in just before "lines", so it must end with its own comma, as in
  // "sourceRef":"inv-1", below.
  static std::string draft(std::string_view lines, std::string_view extra = "") {
    return R"({"date":"2024-03-05","memo":"Takings","source":"manual",)" + std::string(extra) +
           R"("lines":)" + std::string(lines) + "}";
  }
  // Debit 500 and credit 500 sum to zero, so this draft posts without complaint.
  static std::string good() {
    return draft(R"([{"accountId":"cash","amount":500},{"accountId":"sales","amount":-500}])");
  }

  // Passing dispatch as the step call leaves out the shared run, so each postEntry step does its
  // own reading and checking.
  core::Result<Json> step_by_step(std::string_view args) {
    return batch_command(*ctx, test_support::json_args(args), dispatch);
  }
  // Adds up the rows of the four tables a posting writes to; zero means that nothing of the batch
  // was left behind.
  std::int64_t written() {
    return count(
        "SELECT (SELECT count(*) FROM entries)+(SELECT count(*) FROM audit_log)+"
        "(SELECT count(*) FROM doc_claims)+(SELECT count(*) FROM account_daily)");
  }
};

// The expected error is taken from the step-by-step run, not written out here, so the test holds
// the two ways together even when a message changes.
TEST_F(PostingBatchTest, TheFirstFailingDraftsErrorIsTheStepByStepOne) {
  struct Case {
    std::string name;
    std::string bad;
  };
  // Each case breaks one rule of posting, except the last: its draft is good, but seven arguments
  // make the dispatcher head refuse the step before anything is posted.
  const std::vector<Case> cases = {
      {"unknown account", draft(R"([{"accountId":"nope","amount":500},
           {"accountId":"sales","amount":-500}])")},
      {"archived account", draft(R"([{"accountId":"cash","amount":500},
           {"accountId":"old","amount":-500}])")},
      {"unbalanced", draft(R"([{"accountId":"cash","amount":500},
           {"accountId":"sales","amount":-400}])")},
      {"dimension of another kind", draft(R"([{"accountId":"cash","amount":500,
           "dims":{"branch":"d-1"}},{"accountId":"sales","amount":-500}])")},
      {"unknown contact", draft(R"([{"accountId":"cash","amount":500,"contactId":"c-9"},
           {"accountId":"sales","amount":-500}])")},
      {"a document's entry", draft(R"([{"accountId":"cash","amount":500},
           {"accountId":"sales","amount":-500}])",
                                   R"("sourceRef":"inv-1",)")},
      {"a line of nothing", draft(R"([{"accountId":"cash","amount":0},
           {"accountId":"sales","amount":0}])")},
      {"a head refusal", good() + R"(,null,"extra","arguments","past","the","limit")"},
  };
  for (const Case& c : cases) {
    // Two good steps come first, so the bad one meets facts already read and used by the run. The
    // good step after it must not hide the error.
    const std::string args =
        "[[" + step(good()) + "," + step(good()) + "," + step(c.bad) + "," + step(good()) + "]]";
    // Both runs use the same book; the rollback of this one leaves it unchanged for the next.
    const auto expected = step_by_step(args);
    ASSERT_FALSE(expected) << c.name;
    const auto reply = call("batch", args);
    ASSERT_FALSE(reply) << c.name;
    EXPECT_EQ(reply.error().code, expected.error().code) << c.name;
    EXPECT_EQ(reply.error().message, expected.error().message) << c.name;
    EXPECT_EQ(written(), 0) << c.name << ": the whole batch is undone";
    EXPECT_EQ(ctx->write_depth, 0u) << c.name;
  }
}

// Sharing must not show in the result: sequence numbers, hashes and audit events come out as for
// entries posted singly.
TEST_F(PostingBatchTest, EntriesOfOneBatchChainAndAuditOneByOne) {
  // Another step in the middle ends the shared run; the next run reads afresh.
  const std::string args = "[[" + step(good()) + "," + step(good()) +
                           R"(,{"method":"setMeta","args":["checklist.firstInvoice","done"]},)" +
                           step(draft(R"([{"accountId":"cash","amount":700,
                               "dims":{"department":"d-1"}},{"accountId":"sales","amount":-700}])")) +
                           "]]";
  const auto reply = call("batch", args);
  ASSERT_TRUE(reply) << reply.error().message;
  ASSERT_EQ(reply->size(), 4u);
  EXPECT_EQ((*reply)[0]["seq"], 1);
  EXPECT_EQ((*reply)[1]["seq"], 2);
  EXPECT_EQ((*reply)[3]["seq"], 3);
  // The chain's head is read once for the run, so it has to move on with each posted entry;
  // otherwise the second entry would link to the same predecessor as the first.
  EXPECT_EQ((*reply)[1]["prevHash"], (*reply)[0]["hash"]);
  // Reply 2 belongs to setMeta, so the third entry links to reply 1, across the break between the
  // two runs.
  EXPECT_EQ((*reply)[3]["prevHash"], (*reply)[1]["hash"]);
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action='journal.post'"), 3);
  EXPECT_EQ(count("SELECT count(*) FROM doc_claims"), 1) << "one sync claim for the write";
  EXPECT_EQ(count("SELECT count(DISTINCT claim_id) FROM entries"), 1);
  // 500 + 500 + 700 from the three entries.
  EXPECT_EQ(count("SELECT signed FROM account_daily WHERE account_id='cash'"), 1'700);
  const auto chain = call("verifyChain");
  ASSERT_TRUE(chain) << chain.error().message;
  EXPECT_EQ((*chain)["ok"], true);
}

}  // namespace
}  // namespace tavoro::db
