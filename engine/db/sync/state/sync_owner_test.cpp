// The device's own sync methods through the entry: served to the device owner
// and to a member with the Owner role, refused to every other member before
// anything is read or written.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/registry.hpp"
#include "db/sync/testing/sync_fixture.hpp"

namespace tavoro::db::test_support {
namespace {

constexpr std::string_view kRefused =
    "NO_PERMISSION: Only the owner can manage sharing between devices on this device.";

core::Actor member_in_role(std::string_view role, core::ActorVia via = core::ActorVia::direct()) {
  const auto roles = core::builtin_roles();
  const auto found = std::ranges::find(roles, role, &core::BuiltinRole::name);
  std::vector<std::string> grants;
  if (found != roles.end()) grants.assign(found->grants.begin(), found->grants.end());
  core::Actor actor = member_actor(std::move(grants));
  actor.role = std::string(role);
  actor.via = std::move(via);
  return actor;
}

core::Json empty_change_set() {
  return core::Json{{"ops", core::Json::array()}, {"cursor", 1u}, {"resolver", 6u}};
}

using SyncOwnerTest = SyncTest;

TEST_F(SyncOwnerTest, OnlyTheOwnerIsServedTheDevicesOwnSyncMethods) {
  turn_on();
  add_contact("c-1", "Wanjiru");
  const std::string outbox_before = outbox();
  const struct {
    std::string_view method;
    std::vector<core::Json> args;
  } methods[] = {
      {"syncTurnOn", {turn_on_json(false, "space-2")}},
      {"syncTurnOff", {}},
      {"syncKey", {}},
      {"syncRead", {}},
      {"syncAck", {core::Json(5u)}},
      {"syncApply", {empty_change_set()}},
  };
  const struct {
    std::string_view who;
    core::Actor actor;
  } refused[] = {
      {"a Sales clerk", member_in_role("Sales")},
      {"an Admin", member_in_role("Admin")},
      {"a support session in the Owner role", member_in_role("Owner", core::ActorVia::support())},
  };
  for (const auto& member : refused) {
    books().session_actor = member.actor;
    for (const auto& call : methods) {
      EXPECT_EQ(refusal(call.method, call.args), kRefused) << member.who << " " << call.method;
    }
  }
  books().session_actor.reset();
  EXPECT_EQ(outbox(), outbox_before);
  EXPECT_EQ(ok("syncInfo", {})["state"]["spaceId"], "space-1");

  // The owner signed in as a member is served as the device owner is.
  books().session_actor = member_in_role("Owner");
  EXPECT_EQ(ok("syncKey", {}), "c2VjcmV0");
  EXPECT_FALSE(ok("syncRead", {}).is_null());
  EXPECT_EQ(ok("syncApply", {empty_change_set()})["applied"], 0);
  EXPECT_TRUE(ok("syncTurnOff", {})["state"].is_null());
}

}  // namespace
}  // namespace tavoro::db::test_support
