/*
 * Checks the module table and the switch rules on states built in memory, with no database. Most
 * tests build a state with `book`, run one rule on it and compare the result or the error. The ke
 * pack serves as the case where pack-bound defaults apply and za as the one where they do not. The
 * extension layer is replaced by lambdas that record or count their calls, which also shows when
 * it is left alone. Several expectations rest on row positions and labels, so a change to the
 * table has to be carried over here.
 */
#include "db/base/modules.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "core/registry.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Builds a state from a pack and the switches given. A pack of nullopt means there is no company
// record, and a module not listed has no stored row, so its default applies. The change stamps
// stay empty.
ModuleSwitchState book(std::optional<std::string> pack,
                       std::map<std::string, bool, std::less<>> switches = {}) {
  ModuleSwitchState state;
  state.pack_id = std::move(pack);
  for (const auto& [id, enabled] : switches) state.stored[id].enabled = enabled;
  return state;
}

// Dereferences the search result unchecked, so it may only be given ids that are in the table.
const ModuleDef& module(std::string_view id) {
  return *find_module_def(id);
}

// Collects the modules whose own switch is on, whatever their requirements say. The result is
// dereferenced at once, so the state needs a readable pack.
std::set<std::string> requested_on(const ModuleSwitchState& state) {
  std::set<std::string> on;
  for (const ModuleDef& def : module_table()) {
    if (*read_module_switch(state, def)) on.emplace(def.id);
  }
  return on;
}

TEST(ModuleTable, RowsInOrderWithRequirementsOneLevelDeep) {
  // An assertion rather than an expectation, because the lines below index into the table.
  ASSERT_EQ(module_table().size(), kModuleCount);
  EXPECT_EQ(module_table().front().id, "hr");
  EXPECT_EQ(module_table()[19].label, "Branches and projects");
  EXPECT_EQ(module_table().back().label, "Your own lists and tasks");
  std::set<std::string_view> ids;
  for (const ModuleDef& def : module_table()) {
    // Ids must be unique: a search returns the first match, so a second row with the same id could
    // not be found.
    EXPECT_TRUE(ids.insert(def.id).second) << def.id;
    for (std::string_view required : def.required_modules) {
      const ModuleDef* target = find_module_def(required);
      ASSERT_NE(target, nullptr) << def.id << " requires " << required;
      // A required module may have no requirements itself, which also rules out cycles that would
      // keep the recursive rules from ending.
      EXPECT_TRUE(target->required_modules.empty()) << def.id;
    }
  }
  EXPECT_EQ(module_place_name(module("leave").place), "People");
  EXPECT_EQ(module("leave").required_modules.size(), 2u);
}

TEST(ModuleTable, FindIsExactAndCaseSensitive) {
  // Compares addresses, which proves that the search returns the table's own row and not a copy,
  // and fixes etims at index 25.
  EXPECT_EQ(find_module_def("etims"), &module_table()[25]);
  for (std::string_view id : {"Etims", "etims ", "", "x.shop"}) {
    EXPECT_EQ(find_module_def(id), nullptr) << id;
    EXPECT_EQ(find_feature(id).error(), core::invalid_input("Unknown feature")) << id;
  }
}

TEST(ModuleTable, EveryRegistryModuleIsAModule) {
  for (const core::MethodEntry& entry : core::method_table()) {
    if (entry.module.empty()) continue;
    // find_feature would reject a registry entry whose module is not in the table. Entries with an
    // empty module name none and are skipped.
    EXPECT_NE(find_module_def(entry.module), nullptr) << entry.name << " " << entry.module;
  }
}

TEST(ModuleSwitch, NewBookFollowsItsPack) {
  const std::set<std::string> ke_on = {
      "hr",        "self_service", "leave",   "final_dues", "sales",          "quotes", "recurring",
      "purchases", "stock",        "payroll", "etims",      "reconciliation", "ai"};
  const ModuleSwitchState ke = book("ke");
  // Own switches only: leave is in this set although approvals, which it needs, is off.
  EXPECT_EQ(requested_on(ke), ke_on);
  EXPECT_FALSE(*module_enabled(ke, "leave"));  // approvals is off by default
  EXPECT_TRUE(*module_enabled(ke, "payroll"));

  const ModuleSwitchState za = book("za");
  std::set<std::string> za_on = ke_on;
  // These five defaults are bound to the ke pack. The other eight apply to every pack and remain.
  for (const char* id : {"hr", "leave", "final_dues", "payroll", "etims"}) za_on.erase(id);
  EXPECT_EQ(requested_on(za), za_on);
  // Self-service starts on in every pack, but hr does not start in za, so its own switch and its
  // effective state differ.
  EXPECT_TRUE(*read_module_switch(za, module("self_service")));
  EXPECT_FALSE(*module_enabled(za, "self_service"));
}

TEST(ModuleSwitch, StoredSwitchWinsOverThePackDefault) {
  // One override in each direction. Quotes keeps its own default of on and is held back by sales,
  // while leave becomes effective once approvals is on.
  const ModuleSwitchState state = book("ke", {{"sales", false}, {"approvals", true}});
  EXPECT_FALSE(*read_module_switch(state, module("sales")));
  EXPECT_FALSE(*module_enabled(state, "quotes"));
  EXPECT_TRUE(*module_enabled(state, "leave"));
}

TEST(ModuleSwitch, BookWithoutCompanyRecord) {
  // Pack-bound defaults are off; defaults for every pack need no company record.
  const ModuleSwitchState state = book(std::nullopt);
  EXPECT_FALSE(*read_module_switch(state, module("hr")));
  EXPECT_TRUE(*read_module_switch(state, module("sales")));
}

TEST(ModuleSwitch, UnreadableCompanyRecordFailsOnlyPackBoundReads) {
  ModuleSwitchState state = book("ke", {{"etims", true}});
  state.pack_id = std::unexpected(core::storage_error());
  // Fails despite the stored row for etims, because the pack default is worked out before the row
  // is consulted. Sales names no pack and assets is off by default, so neither touches the broken
  // record.
  EXPECT_EQ(read_module_switch(state, module("etims")).error().code, "STORAGE_ERROR");
  EXPECT_TRUE(*read_module_switch(state, module("sales")));
  EXPECT_FALSE(*read_module_switch(state, module("assets")));
  // The list covers pack-bound modules too, hr being the first, so it cannot be answered.
  EXPECT_EQ(list_module_states(state).error().code, "STORAGE_ERROR");
}

TEST(FeatureEnabled, NamesTheFirstModuleFoundOff) {
  struct Case {
    std::optional<std::string> pack;
    std::map<std::string, bool, std::less<>> switches;
    std::string feature;
    std::optional<std::string> message;  // none: passes
  };
  // The leave rows walk the order of the tests. In za its own switch is off and Leave is named;
  // with that stored as on, hr is the next one off, so People is named ahead of Approvals, which
  // is off as well. In ke only approvals is missing.
  const std::vector<Case> cases = {
      {"ke", {}, "", std::nullopt},
      {"ke", {}, "sales", std::nullopt},
      {"ke", {}, "leave", "Switch on Approvals in Settings to make changes"},
      {"za", {}, "leave", "Switch on Leave in Settings to make changes"},
      {"za", {{"leave", true}}, "leave", "Switch on People in Settings to make changes"},
      {"ke", {{"approvals", true}}, "leave", std::nullopt},
      {"ke", {{"sales", false}}, "recurring", "Switch on Sales in Settings to make changes"},
  };
  for (const Case& c : cases) {
    const auto result = feature_enabled(book(c.pack, c.switches), c.feature, nullptr);
    if (!c.message) {
      EXPECT_TRUE(result) << c.feature;
      continue;
    }
    ASSERT_FALSE(result) << c.feature;
    EXPECT_EQ(result.error(), (core::EngineError{"MODULE_OFF", *c.message})) << c.feature;
  }
  // Ids are case-sensitive, so the label "Sales" is not accepted in place of the id.
  EXPECT_EQ(feature_enabled(book("ke"), "Sales", nullptr).error().message, "Unknown feature");
}

TEST(FeatureEnabled, ExtensionIdsGoToTheExtensionLayer) {
  std::vector<std::string> asked;
  const ExtensionFeatureTest extensions = [&](std::string_view id) -> core::Status {
    asked.emplace_back(id);
    if (id == "x.shop") return {};
    return std::unexpected(core::module_off("Shop tools"));
  };
  EXPECT_TRUE(feature_enabled(book("ke"), "x.shop", extensions));
  EXPECT_EQ(feature_enabled(book("ke"), "x.other", extensions).error().message,
            "Switch on Shop tools in Settings to make changes");
  // The full id reaches the extension layer, prefix included, once for each call.
  EXPECT_EQ(asked, (std::vector<std::string>{"x.shop", "x.other"}));
  // With no extension layer nothing is installed.
  EXPECT_EQ(feature_enabled(book("ke"), "x.shop", nullptr).error(), core::module_off("x.shop"));
}

TEST(ModuleList, ReplyShape) {
  ModuleSwitchState state = book("ke");
  // Gives approvals a time but no author, so one field of the row is text and the other null in
  // the same reply.
  state.stored["approvals"] = {true, "2024-05-01T08:00:00.000Z", std::nullopt};
  const Json list = *list_module_states(state);
  ASSERT_EQ(list.size(), kModuleCount);
  // Leave shows enabled as true because approvals is stored as on. It has no row of its own, so
  // both change fields are null.
  EXPECT_EQ(list[2], core::parse_json(R"({"id":"leave","name":"Leave","place":"People",
      "depends":["hr","approvals"],"defaultOn":true,"enabled":true,"requestedEnabled":true,
      "changedAt":null,"changedBy":null})"));
  EXPECT_EQ(list[23]["changedAt"], "2024-05-01T08:00:00.000Z");
  EXPECT_TRUE(list[23]["changedBy"].is_null());
  EXPECT_EQ(list[3]["defaultOn"], false);
}

TEST(PlanModuleChange, SwitchingOnAddsRequirementsFirst) {
  struct Case {
    std::optional<std::string> pack;
    std::map<std::string, bool, std::less<>> switches;
    std::string id;
    std::vector<std::string> enable;
  };
  // What is on already is left out: ke leave needs only approvals, za leave needs all three in
  // order of requirement, and sales needs nothing. Self-service is on by its own default, so only
  // the hr that was switched off is listed.
  const std::vector<Case> cases = {
      {"ke", {}, "leave", {"approvals"}},
      {"za", {}, "leave", {"hr", "approvals", "leave"}},
      {"ke", {}, "sales", {}},
      {"ke", {{"hr", false}}, "self_service", {"hr"}},
      {"ke", {}, "extensions", {"approvals", "extensions"}},
  };
  for (const Case& c : cases) {
    const auto change = plan_module_change(book(c.pack, c.switches), c.id, true, nullptr);
    ASSERT_TRUE(change) << c.id;
    EXPECT_EQ(change->enable, c.enable) << c.id;
    EXPECT_TRUE(change->disable.empty());
  }
}

TEST(PlanModuleChange, SwitchingOffIsRefusedWhileSomethingNeedsIt) {
  // Both self_service and payroll need hr: the first in table order is named.
  EXPECT_EQ(plan_module_change(book("ke"), "hr", false, nullptr).error(),
            (core::EngineError{"MODULE_DEPENDENCY",
                               "Switch off Self-service before switching off People"}));
  // A dependent that is itself off does not hold the module.
  EXPECT_EQ(plan_module_change(book("ke"), "approvals", false, nullptr)->disable,
            std::vector<std::string>{});
  // With approvals on, leave becomes effective in a ke book and now holds it; in the check above
  // it was idle and did not.
  const ModuleSwitchState approvals_on = book("ke", {{"approvals", true}});
  EXPECT_EQ(plan_module_change(approvals_on, "approvals", false, nullptr).error().message,
            "Switch off Leave before switching off Approvals");
  // Payroll needs hr, but nothing needs payroll, so it can go off and hr is left as it is.
  EXPECT_EQ(plan_module_change(book("ke"), "payroll", false, nullptr)->disable,
            std::vector<std::string>{"payroll"});
}

TEST(PlanModuleChange, SwitchedOnExtensionsHoldTheirModules) {
  int reads = 0;
  const SwitchedOnExtensions extensions = [&]() -> core::Result<std::vector<SwitchedOnExtension>> {
    ++reads;
    // Zeta comes first here although the message must name Alpha first, which shows the sorting by
    // id. Alpha lists stock second, so the whole requirement list is searched, and Other needs
    // only sales and must not be named.
    return std::vector<SwitchedOnExtension>{{"x.zeta", "Zeta counts", {"stock"}},
                                            {"x.alpha", "Alpha shelves", {"x.zeta", "stock"}},
                                            {"x.other", "Other", {"sales"}}};
  };
  EXPECT_EQ(plan_module_change(book("ke"), "stock", false, extensions).error().message,
            "Switch off Alpha shelves, Zeta counts before switching off Stock");
  EXPECT_EQ(plan_module_change(book("ke"), "reconciliation", false, extensions)->disable,
            std::vector<std::string>{"reconciliation"});
  // One read for each of the two switch-offs above, the refused one and the accepted one.
  EXPECT_EQ(reads, 2);
  EXPECT_TRUE(plan_module_change(book("ke"), "stock", true, extensions));
  EXPECT_EQ(reads, 2);  // switching on never reads the extensions

  const SwitchedOnExtensions failing = []() -> core::Result<std::vector<SwitchedOnExtension>> {
    return std::unexpected(core::storage_error());
  };
  // No built-in module that needs stock is on in this book, so planning gets as far as the
  // extensions and passes their error on.
  EXPECT_EQ(plan_module_change(book("ke"), "stock", false, failing).error().code, "STORAGE_ERROR");
}

TEST(PlanModuleChange, ExtensionIdsAreUnknownHere) {
  // Planning searches the table alone and has no route to the extension layer, unlike
  // feature_enabled.
  EXPECT_EQ(plan_module_change(book("ke"), "x.shop", true, nullptr).error().message,
            "Unknown feature");
}

TEST(ModuleChangeArgs, TextIdAndBooleanState) {
  const std::vector<Json> good = {"leave", true};
  EXPECT_EQ(*read_module_change_args(good), (ModuleChangeRequest{"leave", true}));
  struct Case {
    std::vector<Json> args;
    std::string_view message;
  };
  // Covers absent, null and wrongly typed arguments. Neither 1 nor the text "true" is converted to
  // a boolean, and an empty list reports the text error because the id is read first.
  const std::vector<Case> cases = {
      {{}, "Enter a text value"},
      {{5, true}, "Enter a text value"},
      {{nullptr, true}, "Enter a text value"},
      {{"leave"}, core::kCheckFields},
      {{"leave", nullptr}, core::kCheckFields},
      {{"leave", 1}, core::kCheckFields},
      {{"leave", "true"}, core::kCheckFields},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_module_change_args(c.args).error(), core::invalid_input(c.message));
  }
  // The state passes the shared input check before it is read as a boolean.
  const std::vector<Json> bad_date = {"leave", Json{{"date", "2024-02-30"}}};
  // An object is no boolean either, yet the error is about the date inside it, which proves the
  // order of the two checks.
  EXPECT_EQ(read_module_change_args(bad_date).error().code, "INVALID_DATE");
}

TEST(ModuleChangeApply, PlansRowsAuditSettlingAndSeeding) {
  const ModuleChangeApply on = *plan_module_apply(book("za"), {"leave", true}, nullptr);
  // In za all three modules start off, so each gets a row, with requirements first. Leave is on
  // once these are written, which is why seeding is expected.
  EXPECT_EQ(on.writes,
            (std::vector<ModuleSwitchWrite>{{"hr", true}, {"approvals", true}, {"leave", true}}));
  EXPECT_TRUE(on.write_audit);
  EXPECT_TRUE(on.seed_leave_types);
  EXPECT_FALSE(on.settle_approval_submissions);
  EXPECT_EQ(module_change_json(on.change),
            core::parse_json(R"({"enable":["hr","approvals","leave"],"disable":[]})"));

  // Sales is already on in ke, so the plan is empty, and without writes there is no audit entry
  // either.
  const ModuleChangeApply nothing = *plan_module_apply(book("ke"), {"sales", true}, nullptr);
  EXPECT_TRUE(nothing.writes.empty());
  EXPECT_FALSE(nothing.write_audit);
  EXPECT_FALSE(nothing.seed_leave_types);  // leave still waits for approvals

  // Leave is off by default in za, so nothing holds approvals and it may go off, which calls for
  // settling the open submissions.
  const ModuleSwitchState approvals_only = book("za", {{"approvals", true}});
  const ModuleChangeApply off = *plan_module_apply(approvals_only, {"approvals", false}, nullptr);
  EXPECT_EQ(off.writes, (std::vector<ModuleSwitchWrite>{{"approvals", false}}));
  EXPECT_TRUE(off.settle_approval_submissions);
  EXPECT_FALSE(off.seed_leave_types);

  // The extra grant depends on both parts of the request: the id has to be approvals and the
  // direction off.
  EXPECT_TRUE(change_needs_approvals_manage({"approvals", false}));
  EXPECT_FALSE(change_needs_approvals_manage({"approvals", true}));
  EXPECT_FALSE(change_needs_approvals_manage({"leave", false}));
}

}  // namespace
}  // namespace tavoro::db
