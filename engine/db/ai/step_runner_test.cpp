#include "db/ai/step_runner.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "db/ai/testing/fake_engine.hpp"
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
  EXPECT_EQ(Json(engine.seen[2].args).dump(), R"(["l-1","{\"invoice\":\"inv-9\"}"])");
  for (const auto& seen : engine.seen) {
    EXPECT_TRUE(seen.via_assistant) << seen.method;
    EXPECT_TRUE(seen.assistant_apply) << seen.method;
  }
  EXPECT_EQ(ran->results.size(), 3U);
  EXPECT_EQ(ran->results[0]["id"], "inv-9");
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
    engine = {};
    engine.replies["issueInvoice"] =
        std::unexpected(core::EngineError{"CONFLICT", "Already issued."});
    books().session_actor = c.actor;
    const auto ran = run({step_of("createInvoice"), step_of(c.method), step_of("createQuote")});
    if (c.code.empty()) {
      EXPECT_TRUE(ran) << c.name;
      EXPECT_EQ(engine.methods(),
                (std::vector<std::string>{"createInvoice", c.method, "createQuote"}))
          << c.name;
    } else {
      EXPECT_EQ(ran ? "ran" : ran.error().code, c.code) << c.name;
      const bool dispatched = c.method == "issueInvoice";
      EXPECT_EQ(engine.seen.size(), dispatched ? 2U : 1U) << c.name;
    }
    EXPECT_EQ(books().session_actor, c.actor) << c.name;
    EXPECT_FALSE(books().assistant_apply) << c.name;
  }
}

TEST_F(StepRunnerTest, AReferenceToAStepNotRunYetRunsNothing) {
  const auto ran = run({step_of("createInvoice", R"([{"$result":0}])")});
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error().message, "A batch step refers to a step that has not run");
  EXPECT_TRUE(engine.seen.empty());
}

TEST_F(StepRunnerTest, RowsAddedSinceTheMarksComeTableByTableInTheFixedOrder) {
  const auto marks = take_created_marks(books());
  ASSERT_TRUE(marks) << marks.error().message;
  exec("INSERT INTO dimensions(id,kind,code,name) VALUES('loc-1','branch','TOWN','Town')");
  exec(
      "INSERT INTO stock_items(id,key,name,created_at,updated_at) VALUES('i-1','maize','Maize',"
      "'2024-03-01','2024-03-01')");
  exec(
      "INSERT INTO stock_moves(id,seq,location_id,item_id,date,kind,quantity,unit_cost,balance,"
      "created_at) VALUES('m-1',1,'loc-1','i-1','2024-03-01','sale',2.5,100,0,'2024-03-01'),"
      "('m-2',2,'loc-1','i-1','2024-03-02','purchase',0.0005,100,0,'2024-03-02')");
  const auto created = load_created_record_rows(books(), *marks, 4);
  ASSERT_TRUE(created) << created.error().message;
  ASSERT_EQ(created->size(), 3U);
  EXPECT_EQ((*created)[0], (changes::AiCreatedRecord{"stock_moves", "m-1", 4, "i-1", -2500,
                                                     std::nullopt, std::nullopt, "2024-03-01"}));
  EXPECT_EQ((*created)[1].quantity_milli, 1);  // halves away from zero
  EXPECT_EQ((*created)[2],
            (changes::AiCreatedRecord{"dimensions", "loc-1", 4, std::nullopt, std::nullopt,
                                      std::nullopt, std::nullopt, std::nullopt}));
}

}  // namespace
}  // namespace tavoro::db
