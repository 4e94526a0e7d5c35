/*
 * Runs the stock and sync group against a real test book, calling its command function directly
 * instead of going through the dispatcher. One test checks the name table against the method
 * registry, one checks that foreign names are passed on, and the others cover what getMeta and
 * setMeta accept, refuse and store. The meta tests depend on order: refusals run while the meta
 * table is empty, so a zero row count afterwards proves that none of them wrote anything.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/registry.hpp"
#include "db/base/testing/books_fixture.hpp"
#include "db/entry/command_group.hpp"
#include "db/entry/groups/group_table.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class StockSyncGroupTest : public test_support::BooksTest {
 protected:
  GroupOutcome call(std::string_view method, const std::vector<Json>& args = {}) {
    return stock_sync_group_commands(*ctx, method, args);
  }
  // For calls that must succeed with a reply. If either layer is empty the test is marked failed
  // and a placeholder string comes back, so the caller's comparison fails too instead of
  // dereferencing an empty result.
  Json reply(std::string_view method, const std::vector<Json>& args = {}) {
    GroupOutcome outcome = call(method, args);
    EXPECT_TRUE(outcome && *outcome) << method;
    return outcome && *outcome ? **outcome : Json("no reply");
  }
  std::int64_t meta_rows() { return count("SELECT count(*) FROM meta"); }
};

TEST(StockSyncGroupTable, ListsItsRegistryMethodsOnceInOrder) {
  const std::vector<std::string_view> names = names_in_order(stock_sync_group_method_order());
  // Adding or removing a method means changing this number as well. The set comparison below
  // catches a name listed twice, which the count alone would miss.
  ASSERT_EQ(names.size(), 88u);
  EXPECT_EQ(names.front(), "groupSetup");
  EXPECT_EQ(names.back(), "setMeta");
  EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), names.size());
  // Ties each name to a registry entry, so a misspelt one fails here.
  for (std::string_view name : names) EXPECT_NE(core::find_method(name), nullptr) << name;
}

TEST_F(StockSyncGroupTest, OtherNamesAndUnbuiltMethodsAreNotMine) {
  // Names differing in case or by a trailing space count as foreign, as do methods absent from the
  // table. The outcome is a success with no reply, which differs from a refusal.
  for (std::string_view method : {"getmeta", "getMeta ", "GetMeta", "auditLog", "settleExit", ""}) {
    const GroupOutcome outcome = call(method, {"company"});
    ASSERT_TRUE(outcome) << method;
    EXPECT_FALSE(*outcome) << method;
  }
}

TEST_F(StockSyncGroupTest, MetaKeyRules) {
  // Sits on the key length limit: 256 characters are stored further down, 257 are refused. The
  // value limit is probed the same way, with 1,048,576 characters and then one more.
  const std::string key_256(256, 'k');
  const std::string key_257(257, 'k');
  const std::string value_max(1'048'576, 'v');
  struct Case {
    const char* name;
    std::string_view method;
    std::vector<Json> args;
    core::EngineError error;
  };
  // One refusal covers a missing argument, a null and a number alike.
  const core::EngineError enter_text = core::invalid_input("Enter a text value");
  const core::EngineError too_long = core::invalid_input(core::kTextTooLong);
  const core::EngineError assistant_key =
      (core::EngineError{"NO_PERMISSION", "Use the assistant state methods."});
  const std::vector<Case> refusals = {
      {"get without key", "getMeta", {}, enter_text},
      {"get with number", "getMeta", {5}, enter_text},
      {"get assistant key", "getMeta", {"assistant.state"}, assistant_key},
      {"get long key", "getMeta", {key_257}, too_long},
      {"set without value", "setMeta", {"business.type"}, enter_text},
      {"set null value", "setMeta", {"business.type", nullptr}, enter_text},
      {"set number key", "setMeta", {1, "x"}, enter_text},
      {"set rewards lineage",
       "setMeta",
       {"rewards.lineage", "x"},
       core::invalid_input("A book's Rewards lineage cannot be changed")},
      {"set assistant key", "setMeta", {"assistant.mode", "x"}, assistant_key},
      {"set ai switch to a word",
       "setMeta",
       {"ai.enabled", "on"},
       core::invalid_input("Choose on or off.")},
      {"set long key", "setMeta", {key_257, "x"}, too_long},
      {"set long value", "setMeta", {"notes", value_max + "v"}, too_long},
      {"set an unknown zone",
       "setMeta",
       {"business.timezone", "Mars/Olympus"},
       core::invalid_input("Choose a valid book time zone.")},
  };
  // Records the engine reads back are written only by the methods that own them.
  const std::string_view garbage[] = {"garbage", "{}", R"(["sync.state","garbage"])"};
  // These keys are refused whatever the text is. Each is tried with text that is not JSON, an
  // empty object and an array, so 6 keys give 18 refused calls.
  const std::pair<std::string_view, std::string_view> owned[] = {
      {"company", "The company record is changed through company set-up."},
      {"business.profile", "The business profile is changed through its own settings."},
      {"accounts.defaultRoles", "Default account roles are set by company set-up."},
      {"recon.device", "This device's reconciliation identity cannot be changed."},
      {"sync.state", "Device sync settings are changed by turning sync on or off."},
      {"sync.key", "Device sync settings are changed by turning sync on or off."},
  };
  for (const auto& [key, refusal] : owned) {
    for (std::string_view text : garbage) {
      EXPECT_EQ(call("setMeta", {key, text}), std::unexpected(core::invalid_input(refusal)))
          << key << " " << text;
    }
  }
  for (const Case& c : refusals) {
    EXPECT_EQ(call(c.method, c.args), std::unexpected(c.error)) << c.name;
  }
  // Has to stay ahead of the accepted writes below, or it no longer shows that the refusals left
  // no row.
  EXPECT_EQ(meta_rows(), 0);

  // A key with no row is answered with JSON null, which is still a reply and not an empty outcome.
  EXPECT_EQ(reply("getMeta", {"business.type"}), Json(nullptr));
  EXPECT_EQ(reply("setMeta", {"ai.enabled", "false"}), Json(nullptr));
  EXPECT_EQ(reply("setMeta", {key_256, value_max}), Json(nullptr));
  EXPECT_EQ(reply("getMeta", {key_256}), Json(value_max));
  // Overwrites the earlier value, and the third argument has no effect.
  EXPECT_EQ(reply("setMeta", {"ai.enabled", "true", "ignored"}), Json(nullptr));
  EXPECT_EQ(reply("getMeta", {"ai.enabled"}), Json("true"));
  EXPECT_EQ(reply("setMeta", {"business.timezone", "Africa/Nairobi"}), Json(nullptr));
  EXPECT_EQ(reply("setMeta", {"business.timezone", ""}), Json(nullptr));
  // Five accepted writes leave three rows, one each for ai.enabled, the 256-character key and
  // business.timezone, because a second write to a key replaces the first.
  EXPECT_EQ(meta_rows(), 3);
  EXPECT_EQ(count("SELECT count(*) FROM audit_log"), 0);
}

TEST_F(StockSyncGroupTest, TheAiSwitchNeedsTheSettingsGrantOfAMember) {
  ctx->session_actor = core::Actor{"m1", "Achieng", {}, "Staff", {"reports.view"}, {}};
  EXPECT_EQ(call("setMeta", {"ai.enabled", "false"}),
            std::unexpected(
                (core::EngineError{"NO_PERMISSION", "Your role cannot change book settings."})));
  // Only the grant changes between the two calls, so the refusal above can be put down to the
  // missing settings.edit.
  ctx->session_actor->permissions.push_back("settings.edit");
  EXPECT_EQ(reply("setMeta", {"ai.enabled", "false"}), Json(nullptr));
}

}  // namespace
}  // namespace tavoro::db
