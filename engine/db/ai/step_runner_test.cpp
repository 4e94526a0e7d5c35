/*
 * Runs short step lists through run_plan_steps and looks at both sides of the run: what the engine
 * was handed, and what the returned PlanStepRun or error holds. Most of the tests use a fake
 * engine that notes each call and answers from a table of replies. The last one brings its own
 * callable, because it needs rows that are really written to the store.
 */
#include "db/ai/step_runner.hpp"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/ai/testing/fake_engine.hpp"
#include "db/base/store.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::step_of;

class StepRunnerTest : public test_support::DispatchTest {
 protected:
  core::Result<PlanStepRun> run(const std::vector<changes::Step>& steps) {
    return run_plan_steps(books(), engine.call(), steps);
  }

  test_support::FakeEngine engine;
};

TEST_F(StepRunnerTest, LaterStepsReceiveEarlierResultsAndRunAsTheAssistant) {
  // This reply feeds both later steps: path ["id"] gives "inv-9", and ["lines",-1,"id"] counts
  // from the end of the list to reach "l-1".
  engine.replies["createInvoice"] = core::parse_json(R"({"id":"inv-9","lines":[{"id":"l-1"}]})");
  const auto ran = run({
      step_of("createInvoice", R"([{"contactId":"c-1"}])"),
      step_of("issueInvoice", R"([{"$result":0,"path":["id"]}])"),
      step_of("voidInvoice", R"([{"$result":0,"path":["lines",-1,"id"]},
                                 {"$json":{"invoice":{"$result":0,"path":["id"]}}}])"),
  });
  ASSERT_TRUE(ran) << ran.error().message;
  ASSERT_EQ(engine.seen.size(), 3U);
  EXPECT_EQ(Json(engine.seen[1].args).dump(), R"(["inv-9"])");
  // "$json" yields a text holding the JSON, not an object, hence the escaped quotes. The reference
  // nested inside it is resolved first.
  EXPECT_EQ(Json(engine.seen[2].args).dump(), R"(["l-1","{\"invoice\":\"inv-9\"}"])");
  for (const auto& seen : engine.seen) {
    EXPECT_TRUE(seen.via_assistant) << seen.method;
    EXPECT_TRUE(seen.assistant_apply) << seen.method;
  }
  EXPECT_EQ(ran->results.size(), 3U);
  EXPECT_EQ(ran->results[0]["id"], "inv-9");
  // The run started with no session actor and the flag lowered, and both must be so again once the
  // assistant's scope has ended.
  EXPECT_FALSE(books().session_actor);
  EXPECT_FALSE(books().assistant_apply);
}

TEST_F(StepRunnerTest, ARefusedStepEndsTheRunAndTheActorComesBack) {
  struct Case {
    std::string name;
    std::optional<core::Actor> actor;  // none: the device owner
    std::string method;
    std::string code;  // empty: the step runs
  };
  // This grant lets the clerk's createInvoice through, so a refusal in the clerk's cases comes
  // from the second step.
  const core::Actor clerk = test_support::member_actor({"sales.edit"});
  const std::vector<Case> cases = {
      {"excluded method", std::nullopt, "importDatabase", "AI_CEILING"},
      {"sync method", std::nullopt, "syncPull", "AI_CEILING"},
      {"read, not a change", std::nullopt, "getInvoice", "OUT_OF_COVERAGE"},
      {"grant missing", clerk, "recordMoney", "NO_PERMISSION"},
      {"device owner holds every grant", std::nullopt, "aiPayrollFile", ""},
      {"the step's own refusal", clerk, "issueInvoice", "CONFLICT"},
  };
  for (const Case& c : cases) {
    // A fresh engine for each case, so that the calls noted by the case before do not add to the
    // counts below.
    engine = {};
    engine.replies["issueInvoice"] =
        std::unexpected(core::EngineError{"CONFLICT", "Already issued."});
    books().session_actor = c.actor;
    // The step under test stands between two others: the first shows that the run had started, the
    // last must not be reached after a refusal.
    const auto ran = run({step_of("createInvoice"), step_of(c.method), step_of("createQuote")});
    if (c.code.empty()) {
      EXPECT_TRUE(ran) << c.name;
      EXPECT_EQ(engine.methods(),
                (std::vector<std::string>{"createInvoice", c.method, "createQuote"}))
          << c.name;
    } else {
      // A run that wrongly succeeds compares as "ran", so the test reports a mismatch without
      // reading an error that is not there.
      EXPECT_EQ(ran ? "ran" : ran.error().code, c.code) << c.name;
      // The gate refuses before the engine is called, which leaves only createInvoice noted, 1
      // call. The CONFLICT comes from the engine itself, so issueInvoice is noted too, 2 calls.
      const bool dispatched = c.method == "issueInvoice";
      EXPECT_EQ(engine.seen.size(), dispatched ? 2U : 1U) << c.name;
    }
    EXPECT_EQ(books().session_actor, c.actor) << c.name;
    EXPECT_FALSE(books().assistant_apply) << c.name;
  }
}

TEST_F(StepRunnerTest, AReferenceToAStepNotRunYetRunsNothing) {
  // Step 0 refers to result 0, its own. No result exists yet when its arguments are bound, so the
  // run ends before the engine is called.
  const auto ran = run({step_of("createInvoice", R"([{"$result":0}])")});
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error().message, "A batch step refers to a step that has not run");
  EXPECT_TRUE(engine.seen.empty());
}

TEST_F(StepRunnerTest, EachStepsNewRowsAreTaggedWithThatStep) {
  // A submission keeps its place by its id: the third step's has a rowid below
  // the first step's and is still its own.
  const std::map<std::string, std::string, std::less<>> writes = {
      {"createInvoice",
       "INSERT INTO contacts(id,kind,name) VALUES('c-1','customer','Wanjiku');"
       "INSERT INTO approval_submissions(id,doc_kind,doc_id,submission_id,policy_json,"
       "fingerprint,requester_id,submitted_at,rowid) VALUES('row-1','invoice','i-1','sub-1',"
       "'{}','f','device-owner','2024-03-01',10)"},
      {"issueInvoice", ""},
      {"voidInvoice",
       "INSERT INTO approval_submissions(id,doc_kind,doc_id,submission_id,policy_json,"
       "fingerprint,requester_id,submitted_at,rowid) VALUES('row-2','invoice','i-2','sub-2',"
       "'{}','f','device-owner','2024-03-02',2)"}};
  // Writes through the connection it is called with, so the rows are there when the runner looks
  // for what the step created. The null reply is enough, as no step refers to another's result.
  const AiEngineCall writing = [&](BooksContext& called, std::string_view method,
                                   std::span<const Json>) -> core::Result<Json> {
    const auto write = writes.find(method);
    if (write != writes.end() && !write->second.empty()) {
      TAVORO_TRY(sql_execute_batch(called.connection, write->second));
    }
    return Json(nullptr);
  };
  const auto ran = run_plan_steps(
      books(), writing,
      std::vector{step_of("createInvoice"), step_of("issueInvoice"), step_of("voidInvoice")});
  ASSERT_TRUE(ran) << ran.error().message;
  std::vector<std::string> created;
  for (const changes::AiCreatedRecord& record : ran->created) {
    created.push_back(std::to_string(record.step) + " " + record.table + " " + record.id);
  }
  // Step 1 writes nothing, so the tags go from 0 to 2. A search for rowids above the highest seen,
  // 10, would have missed "row-2" at rowid 2.
  EXPECT_EQ(created, (std::vector<std::string>{"0 contacts c-1", "0 approval_submissions row-1",
                                               "2 approval_submissions row-2"}));
}

}  // namespace
}  // namespace tavoro::db
