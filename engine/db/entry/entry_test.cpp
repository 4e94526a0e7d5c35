#include "db/entry/entry.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/registry.hpp"
#include "db/base/modules.hpp"
#include "db/entry/command_group.hpp"
#include "db/entry/dispatch_head.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class EntryTest : public test_support::DispatchTest {};

TEST_F(EntryTest, InDispatchIsRestoredAfterAFailure) {
  EXPECT_FALSE(call("noSuchMethod"));
  EXPECT_FALSE(ctx->in_dispatch);

  ctx->in_dispatch = true;  // as inside an outer call
  EXPECT_FALSE(call("noSuchMethod", "[1,2,3,4,5]"));
  EXPECT_TRUE(ctx->in_dispatch);
}

TEST_F(EntryTest, BatchStepsReEnterTheEntryNested) {
  const auto result = call("batch", R"([[{"method":"listAccounts","args":[1,2,3,4,5]}]])");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, kInvalidRequest) << "the step passed the head again";
  EXPECT_FALSE(ctx->in_dispatch);
  EXPECT_EQ(ctx->write_depth, 0u);
}

// Which group claims a name: any answer but "not mine" (an error included).
std::vector<std::string_view> claimants(BooksContext& books, std::string_view method) {
  std::vector<std::string_view> claimed;
  for (const CommandGroup& group : command_groups()) {
    const GroupOutcome outcome = group.serve(books, method, {});
    if (!outcome || outcome->has_value()) claimed.push_back(group.name);
  }
  return claimed;
}

// Every registry name is served by at most one group, and a name that no group
// serves answers "Unknown database request" through the whole head once every
// module is on (a self-service name stops at the link first).
TEST_F(EntryTest, EveryRegistryNameHasAtMostOneGroup) {
  for (const ModuleDef& module : module_table()) set_module(module.id, true);
  std::size_t unserved = 0;
  for (const core::MethodEntry& entry : core::method_table()) {
    const std::vector<std::string_view> groups = claimants(*ctx, entry.name);
    EXPECT_LE(groups.size(), 1u) << entry.name << " is claimed by " << groups.size() << " groups";
    if (!groups.empty()) continue;
    ++unserved;
    const auto through_groups = offer_to_command_groups(*ctx, entry.name, {});
    ASSERT_FALSE(through_groups) << entry.name;
    EXPECT_EQ(through_groups.error().message, kUnknownRequest) << entry.name;

    const auto through_entry = call(entry.name);
    ASSERT_FALSE(through_entry) << entry.name;
    const bool self_service = entry.module == "self_service";
    EXPECT_EQ(through_entry.error().code, self_service ? "NOT_LINKED" : "INVALID_INPUT")
        << entry.name;
    if (!self_service) {
      EXPECT_EQ(through_entry.error().message, kUnknownRequest) << entry.name;
    }
  }
  EXPECT_EQ(core::method_table().size(), core::kMethodCount);
  EXPECT_GT(unserved, 0u);
}

}  // namespace
}  // namespace tavoro::db
