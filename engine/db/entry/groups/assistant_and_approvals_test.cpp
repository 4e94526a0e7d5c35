/*
 * Drives the first command group through its entry function against a test book, checking both the
 * JSON it answers and the rows it leaves in the modules and audit_log tables. Calls go through the
 * fixture's helpers, which peel the two layers of a GroupOutcome: an error, or an optional that
 * stays empty when the group does not answer the name. Module defaults depend on the company's
 * pack, so a test that needs other defaults rewrites the company entry before its first call. The
 * table test needs no book and reads just the name order and the registry.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "core/registry.hpp"
#include "db/base/store.hpp"
#include "db/base/testing/books_fixture.hpp"
#include "db/entry/command_group.hpp"
#include "db/entry/groups/group_table.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class AssistantGroupTest : public test_support::BooksTest {
 protected:
  // With the ke pack leave is requested from the start, while the tests that change to za find it
  // off. The base set-up runs first because the write goes through ctx.
  void SetUp() override {
    BooksTest::SetUp();
    ASSERT_TRUE(set_meta_value(*ctx, "company", R"({"name":"Duka","packId":"ke"})"));
  }
  GroupOutcome call(std::string_view method, const std::vector<Json>& args = {}) {
    return serve_assistant_and_approvals(*ctx, method, args);
  }
  // Both an error and a "not mine" answer are reported as failures here. ASSERT macros cannot be
  // used in a function that returns a value, so a placeholder text comes back instead of
  // dereferencing an empty outcome.
  Json reply(std::string_view method, const std::vector<Json>& args = {}) {
    GroupOutcome outcome = call(method, args);
    EXPECT_TRUE(outcome && *outcome) << method << " " << (outcome ? "" : outcome.error().message);
    return outcome && *outcome ? **outcome : Json("no reply");
  }
  // An unexpected success yields a default error, since error() may not be read from an outcome
  // that holds a value. A "not mine" answer counts as success here and so fails the expectation.
  core::EngineError failure(std::string_view method, const std::vector<Json>& args) {
    GroupOutcome outcome = call(method, args);
    EXPECT_FALSE(outcome) << method;
    return outcome ? core::EngineError{} : outcome.error();
  }
  // The names become JSON arrays, which compare in order, so the expected cascade must be written
  // in the order the group answers it. An empty change still carries both keys.
  static Json change(std::vector<std::string> enable, std::vector<std::string> disable = {}) {
    return Json{{"enable", enable}, {"disable", disable}};
  }
};

std::vector<std::string_view> listed_names() {
  return names_in_order(assistant_and_approvals_method_order());
}

TEST(AssistantGroupTable, ListsItsRegistryMethodsOnceInOrder) {
  const std::vector<std::string_view> names = listed_names();
  ASSERT_EQ(names.size(), 168u);
  // Places fixed by the order: the catalogues sit between the group's own rows.
  EXPECT_EQ(names[0], "rewardsActivity");
  // Five leading names fill places 0 to 4, so the 32 checks start at 5, the 3 explanations at 5 +
  // 32 = 37, and the 15 resolvers run from 41 to 55. One more check would move each later place by
  // one and the total to 169.
  EXPECT_EQ(names[5], "checkUncategorised");
  EXPECT_EQ(names[37], "explainVariance");
  EXPECT_EQ(names[40], "aiResolve");
  EXPECT_EQ(names[41], "resolveContacts");
  EXPECT_EQ(names[56], "aiFind");
  EXPECT_EQ(names[115], "auditLog");
  EXPECT_EQ(names[167], "transferMoney");
  EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), names.size());
  for (std::string_view name : names) EXPECT_NE(core::find_method(name), nullptr) << name;
}

TEST_F(AssistantGroupTest, OtherNamesAreNotMine) {
  for (std::string_view method : {"listmodules", "listModules ", "getMeta", "checkuncategorised"}) {
    // "Not mine" is a successful outcome around an empty optional, so the two layers are checked
    // apart.
    const GroupOutcome outcome = call(method);
    ASSERT_TRUE(outcome) << method;
    EXPECT_FALSE(*outcome) << method;
  }
}

TEST_F(AssistantGroupTest, ListModulesOnANewKenyanBook) {
  const Json modules = reply("listModules", {"ignored"});
  ASSERT_EQ(modules.size(), 30u);
  std::vector<std::string> requested;
  for (const Json& module : modules) {
    if (module["requestedEnabled"] == true) requested.push_back(module["id"]);
  }
  EXPECT_EQ(requested,
            (std::vector<std::string>{"hr", "self_service", "leave", "final_dues", "sales",
                                      "quotes", "recurring", "purchases", "stock", "payroll",
                                      "etims", "reconciliation", "ai"}));
  // Leave is requested but not enabled: it depends on approvals, which is absent from the
  // requested list above.
  EXPECT_EQ(modules[2], core::parse_json(R"({"id":"leave","name":"Leave","place":"People",
      "depends":["hr","approvals"],"defaultOn":true,"enabled":false,"requestedEnabled":true,
      "changedAt":null,"changedBy":null})"));
}

TEST_F(AssistantGroupTest, PreviewShowsTheCascadeAndWritesNothing) {
  // Leave is already requested, so switching it on adds just the approvals it lacks; requests is
  // itself off, so the next case lists both, dependency first.
  EXPECT_EQ(reply("previewModuleChange", {"leave", true}), change({"approvals"}));
  EXPECT_EQ(reply("previewModuleChange", {"requests", true}), change({"approvals", "requests"}));
  EXPECT_EQ(reply("previewModuleChange", {"sales", true}), change({}));
  EXPECT_EQ(reply("previewModuleChange", {"payroll", false}), change({}, {"payroll"}));
  EXPECT_EQ(reply("previewModuleChange", {"consolidation", false}), change({}));
  EXPECT_EQ(count("SELECT count(*) FROM modules"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM audit_log"), 0);
}

TEST_F(AssistantGroupTest, ChangeRefusalsWriteNothing) {
  struct Case {
    std::string_view method;
    std::vector<Json> args;
    core::EngineError error;
  };
  // The module id is checked before the switch: no arguments at all fails on the text value, an id
  // alone on the missing switch.
  const std::vector<Case> cases = {
      {"setModuleEnabled", {}, core::invalid_input("Enter a text value")},
      {"setModuleEnabled", {7, true}, core::invalid_input("Enter a text value")},
      {"setModuleEnabled", {"leave"}, core::invalid_input(core::kCheckFields)},
      {"setModuleEnabled", {"leave", "yes"}, core::invalid_input(core::kCheckFields)},
      {"previewModuleChange", {"nope", true}, core::invalid_input("Unknown feature")},
      {"setModuleEnabled", {"x.shop", true}, core::invalid_input("Unknown feature")},
      // The first module in table order that needs People names it.
      {"setModuleEnabled", {"hr", false}, core::module_dependency("People", "Self-service")},
      {"previewModuleChange", {"hr", false}, core::module_dependency("People", "Self-service")},
      {"setModuleEnabled", {"sales", false}, core::module_dependency("Sales", "Quotes")},
  };
  for (const Case& c : cases) EXPECT_EQ(failure(c.method, c.args), c.error) << c.method;
  EXPECT_EQ(count("SELECT count(*) FROM modules"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM audit_log"), 0);
}

TEST_F(AssistantGroupTest, SetWritesEachSwitchWithItsClockAndTheActor) {
  int tick = 0;  // one more minute at every reading of the clock
  // If several switches shared one reading, their times would be equal and the distinct count
  // below would fall short of three. The modulo keeps the minute at two digits, so the texts sort
  // by time for the first sixty readings.
  ctx->host_clock = [&tick] {
    char text[32];
    std::snprintf(text, sizeof text, "2024-03-01T09:%02d:00.000Z", tick++ % 60);
    return std::string(text);
  };
  ctx->session_actor = core::Actor{"m1", "Wanjiku", {}, "Owner", {"settings.edit"}, {}};
  ASSERT_TRUE(set_meta_value(*ctx, "company", R"({"name":"Duka","packId":"za"})"));

  EXPECT_EQ(reply("setModuleEnabled", {"leave", true}), change({"hr", "approvals", "leave"}));
  // Sorting by time recovers the order of writing, which must put what leave depends on before
  // leave.
  const auto rows = query_all_rows(db(), "SELECT * FROM modules ORDER BY changed_at");
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 3u);
  std::set<SqlValue> times;
  for (std::size_t i = 0; i < 3; ++i) {
    const RowMap& row = (*rows)[i];
    EXPECT_EQ(row.at("id"), SqlValue(std::string(i == 0 ? "hr" : i == 1 ? "approvals" : "leave")));
    EXPECT_EQ(row.at("enabled"), SqlValue(std::int64_t{1}));
    EXPECT_EQ(row.at("changed_by"), SqlValue(std::string("m1")));
    times.insert(row.at("changed_at"));
  }
  EXPECT_EQ(times.size(), 3u);

  // One event covers the whole request, although three rows were written.
  const auto audit = query_first_row(db(), "SELECT * FROM audit_log");
  ASSERT_TRUE(audit && *audit);
  EXPECT_EQ((*audit)->at("action"), SqlValue(std::string("modules.changed")));
  EXPECT_EQ((*audit)->at("actor_id"), SqlValue(std::string("m1")));
  EXPECT_EQ((*audit)->at("actor_name"), SqlValue(std::string("Wanjiku")));
  EXPECT_EQ((*audit)->at("via"), SqlValue());

  // The same change again is empty: no row changes and no audit event.
  EXPECT_EQ(reply("setModuleEnabled", {"leave", true}), change({}));
  EXPECT_EQ(count("SELECT count(*) FROM audit_log"), 1);
  // Switched on, the modules now list as changed by the member.
  const Json listed = reply("listModules");
  EXPECT_EQ(listed[2]["enabled"], true);
  EXPECT_EQ(listed[2]["changedBy"], "m1");
}

TEST_F(AssistantGroupTest, SwitchingOffFollowsTheDependents) {
  EXPECT_EQ(reply("setModuleEnabled", {"leave", true}), change({"approvals"}));
  EXPECT_EQ(failure("setModuleEnabled", {"approvals", false}),
            core::module_dependency("Approvals", "Leave"));
  EXPECT_EQ(reply("setModuleEnabled", {"leave", false}), change({}, {"leave"}));
  EXPECT_EQ(reply("setModuleEnabled", {"approvals", false}), change({}, {"approvals"}));
  // Approvals was switched on and later off, and leave was switched off, which leaves two rows at
  // 0.
  EXPECT_EQ(count("SELECT count(*) FROM modules WHERE enabled=0"), 2);
  // Three changes went through with no session actor, so three events have a null actor; the
  // refused one added none.
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE actor_id IS NULL"), 3);
}

TEST_F(AssistantGroupTest, SwitchingApprovalsOffNeedsTheApprovalsGrant) {
  // Leave is off in this pack, so nothing on needs approvals.
  ASSERT_TRUE(set_meta_value(*ctx, "company", R"({"name":"Duka","packId":"za"})"));
  ASSERT_TRUE(reply("setModuleEnabled", {"approvals", true}) == change({"approvals"}));
  ctx->session_actor = core::Actor{"m2", "Otieno", {}, "Admin", {"settings.edit"}, {}};
  // The settings grant alone is not enough for this switch, and the refusal must leave the stored
  // row on.
  EXPECT_EQ(failure("setModuleEnabled", {"approvals", false}),
            core::hr_forbidden("You don't have access to this. Ask the owner for the right role."));
  EXPECT_EQ(count("SELECT enabled FROM modules WHERE id='approvals'"), 1);
  // The added grant is the one difference between the refused call and the accepted one.
  ctx->session_actor->permissions.push_back("approvals.manage");
  EXPECT_EQ(reply("setModuleEnabled", {"approvals", false}), change({}, {"approvals"}));
}

}  // namespace
}  // namespace tavoro::db
