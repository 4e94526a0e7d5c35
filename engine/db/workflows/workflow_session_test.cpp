/*
 * These tests check what a write does to the session state when it begins and when it is refused.
 * Each takes the session from the context, runs write_transaction with a body that returns an
 * error, then looks at workflow_trace. The session outlives the refused write, so its fields can
 * be compared before and after.
 */
#include "db/workflows/workflow_session.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <vector>

#include "db/base/testing/books_fixture.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {
namespace {

using WorkflowSessionTest = test_support::BooksTest;

const core::EngineError kRunRefused = core::invalid_input("The body refuses");

TEST_F(WorkflowSessionTest, TraceOfAnUndoneLevelIsDroppedAndTheRootIsFresh) {
  WorkflowSession& runs = ctx->state<WorkflowSession>();
  runs.workflow_trace = std::vector<core::Json>{core::Json("before")};
  runs.root_run_id = "run-from-an-earlier-write";
  EXPECT_FALSE(write_transaction(*ctx, [](BooksContext& c) -> Status {
    WorkflowSession& session = c.state<WorkflowSession>();
    EXPECT_FALSE(session.root_run_id);
    session.workflow_trace->push_back("outer");
    EXPECT_FALSE(write_transaction(c, [](BooksContext& inner) -> Status {
      inner.state<WorkflowSession>().workflow_trace->push_back("inner");
      return std::unexpected(kRunRefused);
    }));
    // The inner level began at size 2, so its rollback cuts there; the outer one then cuts back to
    // 1.
    EXPECT_EQ(session.workflow_trace->size(), 2u);
    return std::unexpected(kRunRefused);
  }));
  EXPECT_EQ(*runs.workflow_trace, std::vector<core::Json>{core::Json("before")});
}

TEST_F(WorkflowSessionTest, ATraceStartedInsideALevelIsKeptWhenItRollsBack) {
  ctx->state<WorkflowSession>();  // in use, untraced
  EXPECT_FALSE(write_transaction(*ctx, [](BooksContext& c) -> Status {
    // The level began with no trace, so its mark is kUntraced and the rollback cuts nothing.
    c.state<WorkflowSession>().workflow_trace = std::vector<core::Json>{core::Json("started")};
    return std::unexpected(kRunRefused);
  }));
  EXPECT_EQ(*ctx->state<WorkflowSession>().workflow_trace,
            std::vector<core::Json>{core::Json("started")});
}

}  // namespace
}  // namespace tavoro::db
