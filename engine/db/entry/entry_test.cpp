/*
 * Exercises the engine entry through real calls on a test database, checking what surrounds a
 * method rather than the method itself. The tests cover the nesting mark, the run-queue follow-up,
 * the reshaping of assistant replies and the way method names are shared out among command groups.
 * Several of them set in_dispatch, the session actor or the queue state by hand to imitate an
 * outer call or an earlier history. That state lives in the fixture's context, so a test that
 * changes it midway has to put it back before its next check.
 */
#include "db/entry/entry.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "core/registry.hpp"
#include "db/ai/ai.hpp"
#include "db/base/modules.hpp"
#include "db/base/write_transaction.hpp"
#include "db/entry/command_group.hpp"
#include "db/entry/dispatch_head.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"
#include "db/workflows/workflows.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class EntryTest : public test_support::DispatchTest {};

TEST_F(EntryTest, InDispatchIsRestoredAfterAFailure) {
  EXPECT_FALSE(call("noSuchMethod"));
  EXPECT_FALSE(ctx->in_dispatch);

  // Setting the mark by hand makes the next call nested. Its failure must give back true, the
  // value it found, and not simply clear the mark.
  ctx->in_dispatch = true;  // as inside an outer call
  EXPECT_FALSE(call("noSuchMethod", "[1,2,3,4,5]"));
  EXPECT_TRUE(ctx->in_dispatch);
}

TEST_F(EntryTest, BatchStepsReEnterTheEntryNested) {
  // The batch itself is well formed; the inner step carries five arguments to a method that is
  // called without arguments elsewhere in these tests. The refusal therefore comes from the step,
  // and the batch must still close its write, leaving write_depth at zero.
  const auto result = call("batch", R"([[{"method":"listAccounts","args":[1,2,3,4,5]}]])");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, core::kInvalidRequest) << "the step passed the head again";
  EXPECT_FALSE(ctx->in_dispatch);
  EXPECT_EQ(ctx->write_depth, 0u);
}

// ---- follow-ups of an outermost call ------------------------------------------------

struct QueueShape {
  // Keeps just the parts of the queue that the follow-up decides. Pending runs are reduced to a
  // count, so a list left alone (1) can be told from one reloaded as empty (0).
  bool drain_owed = false;
  bool pending_list_known = false;
  std::size_t pending = 0;

  bool operator==(const QueueShape&) const = default;
};

QueueShape shape_of(const RunQueueState& queue) {
  return {queue.drain_owed, queue.pending_list_known, queue.pending_run_ids.size()};
}

// GoogleTest finds this operator through the type's namespace and prints readable shapes when a
// comparison fails.
std::ostream& operator<<(std::ostream& out, const QueueShape& shape) {
  return out << "{owed " << shape.drain_owed << ", known " << shape.pending_list_known
             << ", pending " << shape.pending << "}";
}

// The stand-in drain loads the pending list when it is not known (no run can
// wait yet, so it loads empty) and takes nothing forward from a known list.
TEST_F(EntryTest, RunQueueFollowUpOfAnOutermostCall) {
  struct Case {
    std::string label;
    std::string method;
    RunQueueState before;
    QueueShape after;
  };
  // Arguments left out mean no pending runs and no debt; draining is neither held nor under way
  // unless one of the next two helpers marks it.
  const auto state = [](bool known, std::vector<std::string> pending = {}, bool owed = false) {
    RunQueueState queue;
    queue.pending_list_known = known;
    queue.pending_run_ids = std::move(pending);
    queue.drain_owed = owed;
    return queue;
  };
  const auto held = [](RunQueueState queue) {
    queue.drain_held = true;
    return queue;
  };
  const auto under_way = [](RunQueueState queue) {
    queue.draining = true;
    return queue;
  };
  // The expected shape reads as owed, known, pending. For syncApply with r-1 known, the list is
  // first marked unknown, so the drain reloads it from a database without runs: {false, true, 0}.
  // The same state under listAccounts stays known and keeps its one id: {false, true, 1}. The last
  // row returns before the debt is cleared, so owed stays true.
  const std::vector<Case> cases = {
      {"a list not yet known is drained", "listAccounts", state(false), {false, true, 0}},
      {"draining clears what was owed", "listAccounts", state(false, {}, true), {false, true, 0}},
      {"nothing can wait: nothing is done", "listAccounts", state(true, {}, true), {true, true, 0}},
      {"a known list is taken forward as it is",
       "listAccounts",
       state(true, {"r-1"}),
       {false, true, 1}},
      {"after syncApply the list is reloaded", "syncApply", state(true, {"r-1"}), {false, true, 0}},
      {"syncApply reloads an empty list too", "syncApply", state(true, {}, true), {false, true, 0}},
      {"an event owes the drain to wfDrain", "issueInvoice", state(false), {true, false, 0}},
      {"another event method", "createInvoice", state(true, {"r-1"}), {true, true, 1}},
      {"an event with nothing waiting owes nothing", "issueInvoice", state(true), {false, true, 0}},
      {"a held drain waits", "listAccounts", held(state(false)), {false, false, 0}},
      {"a held drain is still owed by an event",
       "issueInvoice",
       held(state(false)),
       {true, false, 0}},
      {"no second drain while one is under way",
       "listAccounts",
       under_way(state(false, {}, true)),
       {true, false, 0}},
  };
  for (const Case& c : cases) {
    // The whole queue is replaced for each row, so no row inherits flags from the one before.
    ctx->state<WorkflowSession>().run_queue = c.before;
    take_waiting_runs_forward(*ctx, c.method);
    EXPECT_EQ(shape_of(ctx->state<WorkflowSession>().run_queue), c.after) << c.label;
    // The follow-up must leave the draining mark as it found it, whether or not it drained.
    EXPECT_EQ(ctx->state<WorkflowSession>().run_queue.draining, c.before.draining) << c.label;
  }
}

// Only an outermost call that succeeded with no write open follows up.
TEST_F(EntryTest, FollowUpRunsOnlyAfterAnOutermostSuccessWithNoWriteOpen) {
  // A fresh queue starts with its list unknown and a drain makes it known, so true means the
  // follow-up ran. The steps are passed as void functions because ASSERT macros return from the
  // function they stand in.
  const auto known_after = [this](const std::function<void()>& run) {
    ctx->state<WorkflowSession>().run_queue = RunQueueState{};
    run();
    return ctx->state<WorkflowSession>().run_queue.pending_list_known;
  };
  EXPECT_TRUE(known_after([this] { ASSERT_TRUE(call("listAccounts")); }));
  EXPECT_TRUE(known_after([this] {
    const auto reply = call(
        "batch", R"([[{"method":"listAccounts","args":[]},{"method":"listRules","args":[]}]])");
    ASSERT_TRUE(reply) << reply.error().message;
  })) << "once after the batch";
  EXPECT_FALSE(known_after([this] { ASSERT_FALSE(call("noSuchMethod")); })) << "a failure";
  // The call succeeds, but the mark set by hand makes it nested, so dispatch returns before the
  // follow-up.
  EXPECT_FALSE(known_after([this] {
    ctx->in_dispatch = true;
    ASSERT_TRUE(call("listAccounts"));
    ctx->in_dispatch = false;
  })) << "a nested call";
  // Here the call is outermost and succeeds; the open write alone holds the follow-up back.
  EXPECT_FALSE(known_after([this] {
    const auto written = write_transaction(*ctx, [this](BooksContext&) -> core::Status {
      if (auto reply = call("listAccounts"); !reply) return std::unexpected(reply.error());
      return {};
    });
    ASSERT_TRUE(written) << written.error().message;
  })) << "a call inside a write opened by its caller";
}

// The assistant sees a catalogue read under its record kind and a report under
// "report"; only the outermost call is reshaped, even inside an open write. An
// account named with a phone number shows whether a reply was reshaped.
TEST_F(EntryTest, AssistantRepliesAreReshapedOnce) {
  set_module("ai", true);
  ASSERT_TRUE(set_meta_value(*ctx, "ai.enabled", "true"));
  ASSERT_TRUE(set_meta_value(
      *ctx, "company",
      R"({"name":"Duka","packId":"ke","packVersion":"1","currency":"KES","fiscalYearStart":"01-01",)"
      R"("createdAt":"2024-01-01T00:00:00.000Z","startDate":"2024-01-01","lockDate":null})"));
  exec("INSERT INTO accounts(id,code,name,type) VALUES('till','1010','Till 0712345678','asset')");
  // A failed reply is reported as a test failure and counts as not reshaped, so the missing value
  // is never read.
  const auto reshaped = [](const core::Result<Json>& reply) {
    EXPECT_TRUE(reply) << reply.error().message;
    return reply && reply->dump().find("[hidden]") != std::string::npos;
  };

  EXPECT_FALSE(reshaped(call("listAccounts"))) << "the desktop user's reply is plain";

  // This actor stays in place for the rest of the test, so the differences below come from nesting
  // and the open write, not from who is calling.
  ctx->session_actor =
      test_support::actor_via(core::ActorVia::assistant(), {"reports.view", "money.view"});
  EXPECT_TRUE(reshaped(call("listAccounts")));
  const auto balances = call("trialBalance", R"([{"to":"2024-02-29"}])");
  ASSERT_TRUE(balances) << balances.error().message;
  // Checks that the raw name is gone, rather than looking for the hidden mark as the account list
  // does.
  EXPECT_EQ(balances->dump().find("Till 0712345678"), std::string::npos) << "a report";

  ctx->in_dispatch = true;
  EXPECT_FALSE(reshaped(call("listAccounts"))) << "nested: the outer call reshapes";
  ctx->in_dispatch = false;

  // The write's callback can return only a status, so what it saw is carried out through this
  // variable and checked after the write has succeeded.
  bool inside = false;
  const auto written = write_transaction(*ctx, [&](BooksContext&) -> core::Status {
    auto reply = call("listAccounts");
    if (!reply) return std::unexpected(reply.error());
    inside = reshaped(reply);
    return {};
  });
  ASSERT_TRUE(written) << written.error().message;
  EXPECT_TRUE(inside) << "inside a write its caller opened";
}

// Which group claims a name: any answer but "not mine" (an error included).
std::vector<std::string_view> claimants(BooksContext& books, std::string_view method) {
  std::vector<std::string_view> claimed;
  for (const CommandGroup& group : command_groups()) {
    // Groups are called directly with no arguments. A group that owns the method may well refuse
    // such a call, which is why an error counts as a claim; a success holding an empty optional
    // means the name is not its own.
    const GroupOutcome outcome = group.serve(books, method, {});
    if (!outcome || outcome->has_value()) claimed.push_back(group.name);
  }
  return claimed;
}

// Every registry name is served by at most one group, and a name that no group
// serves answers "Unknown database request" through the whole head once every
// module is on (a self-service name stops at the link first).
TEST_F(EntryTest, EveryRegistryNameHasAtMostOneGroup) {
  // With modules on, a name that gets no answer is refused for want of a group and not because its
  // module is switched off.
  for (const ModuleDef& module : module_table()) set_module(module.id, true);
  std::size_t unserved = 0;
  for (const core::MethodEntry& entry : core::method_table()) {
    const std::vector<std::string_view> groups = claimants(*ctx, entry.name);
    EXPECT_LE(groups.size(), 1u) << entry.name << " is claimed by " << groups.size() << " groups";
    if (!groups.empty()) continue;
    ++unserved;
    // The same name is tried at two levels: first the groups alone, then the full entry, where the
    // checks ahead of the groups also apply.
    const auto through_groups = offer_to_command_groups(*ctx, entry.name, {});
    ASSERT_FALSE(through_groups) << entry.name;
    EXPECT_EQ(through_groups.error().message, core::kUnknownRequest) << entry.name;

    const auto through_entry = call(entry.name);
    ASSERT_FALSE(through_entry) << entry.name;
    // A self-service method is refused for the missing link before its name reaches the groups, so
    // only the error code is compared for it.
    const bool self_service = entry.module == "self_service";
    EXPECT_EQ(through_entry.error().code, self_service ? "NOT_LINKED" : "INVALID_INPUT")
        << entry.name;
    if (!self_service) {
      EXPECT_EQ(through_entry.error().message, core::kUnknownRequest) << entry.name;
    }
  }
  EXPECT_EQ(core::method_table().size(), core::kMethodCount);
  // Without at least one unserved name the checks after the continue would never run, and the test
  // would pass without proving them.
  EXPECT_GT(unserved, 0u);
}

}  // namespace
}  // namespace tavoro::db
