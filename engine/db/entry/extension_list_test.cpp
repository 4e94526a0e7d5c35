// extList and extManifest over extensions installed through the install
// history's own writers, and the list access rules as a table.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/base/write_transaction.hpp"
#include "db/books/company/module_switches.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"
#include "db/ext/ext.hpp"

namespace tavoro::db {
namespace {

// One record type with separate view and edit permissions, so a test can grant one and show that
// the other is still refused.
constexpr std::string_view kFleet = R"({
  "manifest": 1, "id": "x.fleet", "version": "1.0.0", "catalogue": 44,
  "name": "Fleet", "summary": "Vehicles and their trips.", "place": "Stock",
  "permissions": [{"id": "x.fleet.view", "label": "See trips"},
                  {"id": "x.fleet.edit", "label": "Record trips"}],
  "records": [
    {"type": "x.fleet.trip", "label": {"one": "Trip", "many": "Trips"},
     "permissions": {"view": "x.fleet.view", "edit": "x.fleet.edit"},
     "fields": [{"key": "destination", "type": "text", "max": 100}],
     "display": "destination"}]
})";

// Builds an extension's history as a sequence of install events, each committed in its own write.
// The tests then read the state back through public calls or the domain's own functions.
class ExtensionListTest : public test_support::DispatchTest {
 protected:
  ext::Manifest fleet() {
    auto manifest = ext::read_manifest_text(kFleet);
    EXPECT_TRUE(manifest.has_value());
    return *manifest;
  }

  // The manifest version and the install event go into one write, so neither is kept without the
  // other. The role grants travel in the event's detail, which is where the replayed state gets
  // them.
  void install(const ext::Manifest& manifest, core::Json roles) {
    ASSERT_TRUE(write_transaction(books(), [&](BooksContext& inner) -> core::Status {
      TAVORO_TRY(store_ext_version(inner, manifest));
      return insert_ext_install_event(inner, {.ext_id = manifest.id,
                                              .version = manifest.version,
                                              .action = InstallAction::Installed,
                                              .decision_id = std::nullopt,
                                              .detail = {{"roles", roles}, {"signer", "morvanta"}},
                                              .note = std::nullopt});
    }));
  }

  // An extension of its own id that requires the given blocks.
  ext::Manifest requiring(std::string id, std::vector<std::string> blocks) {
    ext::Manifest manifest = fleet();
    manifest.id = std::move(id);
    manifest.name = manifest.id;
    // The copied record type x.fleet.trip belongs to x.fleet by its name and would not fit the new
    // id, so the records are dropped.
    manifest.records.clear();
    manifest.requires_blocks.blocks = std::move(blocks);
    return manifest;
  }

  // Adds a bare history entry with no roles in its detail. The id need not have been installed,
  // which the replay test uses for x.never.
  void add_event(InstallAction action, std::string ext_id = "x.fleet") {
    ASSERT_TRUE(write_transaction(books(), [&](BooksContext& inner) -> core::Status {
      return insert_ext_install_event(inner, {.ext_id = ext_id,
                                              .version = "1.0.0",
                                              .action = action,
                                              .decision_id = std::nullopt,
                                              .detail = core::Json::object(),
                                              .note = std::nullopt});
    }));
  }
};

TEST_F(ExtensionListTest, ListsInstalledExtensionsAndServesTheirManifests) {
  // With nothing installed the list is an empty array, while asking for one manifest is an error.
  EXPECT_EQ(*call("extList"), core::Json::array());
  EXPECT_EQ(call("extManifest", R"(["x.fleet"])").error(), core::not_found("No such list"));
  const ext::Manifest manifest = fleet();
  install(manifest, {{"Clerk", {"x.fleet.view"}}});
  const core::Json listed = *call("extList");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["id"], "x.fleet");
  // Installing does not switch an extension on; that takes an Enabled event of its own.
  EXPECT_EQ(listed[0]["enabled"], false);
  EXPECT_EQ(listed[0]["uninstalled"], false);
  EXPECT_EQ(listed[0]["roles"], (core::Json{{"Clerk", {"x.fleet.view"}}}));
  EXPECT_EQ(*call("extManifest", R"(["x.fleet"])"), ext::manifest_to_value(manifest));
  // A number in place of the id is refused as bad input, not answered as an extension that was not
  // found.
  EXPECT_EQ(call("extManifest", "[7]").error(), core::invalid_input("Enter a text value"));

  // An uninstalled extension is still listed and its manifest still served.
  add_event(InstallAction::Uninstalled);
  EXPECT_EQ((*call("extList"))[0]["uninstalled"], true);
  EXPECT_EQ(*call("extManifest", R"(["x.fleet"])"), ext::manifest_to_value(manifest));
}

TEST_F(ExtensionListTest, AStoredManifestThatNoLongerHashesIsNotServed) {
  install(fleet(), core::Json::object());
  // Stored versions are guarded by a trigger that refuses updates, so it has to go before the test
  // can alter one.
  ASSERT_TRUE(sql_execute(books().connection, "DROP TRIGGER ext_versions_no_update"));
  // Only the summary text changes and the JSON stays well formed, so the refusal cannot come from
  // a parse failure. The manifest has to be checked against its recorded hash to be caught.
  ASSERT_TRUE(sql_execute(books().connection,
                          "UPDATE ext_versions SET manifest_json=replace(manifest_json,"
                          "'Vehicles and their trips.','Changed.')"));
  EXPECT_EQ(call("extManifest", R"(["x.fleet"])").error(), core::storage_error());
}

TEST_F(ExtensionListTest, HistoryIsKeptAsItWas) {
  install(fleet(), core::Json::object());
  // The deletion is tried straight on the connection, past the engine's methods, so the refusal
  // comes from the database itself. The count of 1 is the install event, still there.
  const auto changed = sql_execute(books().connection, "DELETE FROM ext_install_events");
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error(), core::record_kept());
  EXPECT_EQ(std::get<std::int64_t>(
                *query_scalar(books().connection, "SELECT COUNT(*) FROM ext_install_events")),
            1);
}

TEST_F(ExtensionListTest, ListAccessFollowsGrantsRolesAndInstallState) {
  // The grant is stored for "clerk" and the rows use the role "Clerk", which is what shows that
  // case is ignored. Owner holds "*", which reaches x.fleet.edit but not x.other.view, since the
  // latter is not a permission of this extension.
  install(fleet(), {{"clerk", {"x.fleet.view"}}, {"Owner", {"*"}}});
  struct Case {
    const char* name;
    core::ActorVia via;
    std::optional<std::string> role;
    std::vector<std::string> permissions;
    bool uninstalled;
    std::string perm;
    bool allowed;
  };
  const core::ActorVia member = core::ActorVia::direct();
  const core::ActorVia key = core::ActorVia::api_key("k1");
  const Case cases[] = {
      {"ext.use alone opens nothing",
       member,
       std::nullopt,
       {"ext.use"},
       false,
       "x.fleet.view",
       false},
      {"own permission", member, std::nullopt, {"x.fleet.edit"}, false, "x.fleet.edit", true},
      {"role grant ignores case", member, "Clerk", {}, false, "x.fleet.view", true},
      {"role grant is exact on the permission", member, "Clerk", {}, false, "x.fleet.edit", false},
      {"a role granted * holds the block's own", member, "Owner", {}, false, "x.fleet.edit", true},
      {"* holds no permission of another block", member, "Owner", {}, false, "x.other.view", false},
      {"uninstalled: manager may view",
       member,
       std::nullopt,
       {"ext.manage"},
       true,
       "x.fleet.view",
       true},
      {"uninstalled: manager may not edit",
       member,
       std::nullopt,
       {"ext.manage"},
       true,
       "x.fleet.edit",
       false},
      {"uninstalled: role grants lapse", member, "Clerk", {}, true, "x.fleet.view", false},
      {"key with the permission", key, std::nullopt, {"x.fleet.view"}, false, "x.fleet.view", true},
      {"key without it", key, std::nullopt, {"x.fleet.edit"}, false, "x.fleet.view", false},
      {"key never through ext.use", key, std::nullopt, {"ext.use"}, false, "ext.use", false},
  };
  const std::optional<InstalledExtension> installed = *load_ext_install(books(), "x.fleet");
  ASSERT_TRUE(installed);
  // Each row edits a copy of the loaded state and does not add an uninstall event. The role grants
  // are therefore still present in the uninstalled rows, so the refusal for Clerk comes from the
  // access rule and not from an emptied role list.
  for (const Case& c : cases) {
    InstalledExtension state = *installed;
    state.uninstalled = c.uninstalled;
    core::Actor actor;
    actor.id = "m1";
    actor.name = "Member";
    actor.via = c.via;
    actor.role = c.role;
    actor.permissions = c.permissions;
    books().session_actor = actor;
    EXPECT_EQ(ext_access_allowed(books(), state, "xrGet", c.perm), c.allowed) << c.name;
  }
  // With no session actor there are no grants to consult, and even the edit permission is allowed.
  books().session_actor.reset();
  EXPECT_TRUE(ext_access_allowed(books(), *installed, "xrGet", "x.fleet.edit"));
  // With an empty permission a key is refused for xrGet but let through for listAccounts, so an
  // extension record method is not opened to keys merely because no permission is named.
  EXPECT_FALSE(check_key_permission(key, {}, "xrGet", ""));
  EXPECT_TRUE(check_key_permission(key, {}, "listAccounts", ""));
}

TEST_F(ExtensionListTest, AMemberReadsAManifestThroughAListOrTheExtensionGrants) {
  install(fleet(), {{"clerk", {"x.fleet.view"}}});
  // Each call replaces the session actor completely, so grants from an earlier check cannot carry
  // over into the next.
  const auto as_member = [this](std::optional<std::string> role,
                                std::vector<std::string> permissions) {
    core::Actor actor;
    actor.id = "m1";
    actor.name = "Member";
    actor.role = std::move(role);
    actor.permissions = std::move(permissions);
    books().session_actor = actor;
    return call("extManifest", R"(["x.fleet"])");
  };
  EXPECT_EQ(
      as_member(std::nullopt, {}).error(),
      core::no_permission(
          "Your role cannot do this with this list. Ask the owner to give your role access."));
  // Any one of the three is enough by itself: a role granted a list permission, ext.use or
  // ext.manage. Reading the manifest is wider than reading the list, because ext.use alone opens
  // no list in the table above.
  EXPECT_TRUE(as_member("Clerk", {}));
  EXPECT_TRUE(as_member(std::nullopt, {"ext.use"}));
  EXPECT_TRUE(as_member(std::nullopt, {"ext.manage"}));
}

TEST_F(ExtensionListTest, AnExtensionIsOnOnlyWhileEnabledAndWhatItRequiresIsOn) {
  install(requiring("x.alone", {}), core::Json::object());
  // An extension that is installed but not enabled gives the same kind of error as an unknown id
  // below: the module is off, under the id that was asked for.
  EXPECT_EQ(feature_enabled(books(), "x.alone"), std::unexpected(core::module_off("x.alone")));
  add_event(InstallAction::Enabled, "x.alone");
  EXPECT_TRUE(feature_enabled(books(), "x.alone"));
  EXPECT_EQ(feature_enabled(books(), "x.unknown"), std::unexpected(core::module_off("x.unknown")));

  // Two extensions that require each other never come on.
  install(requiring("x.one", {"x.two"}), core::Json::object());
  install(requiring("x.two", {"x.one"}), core::Json::object());
  add_event(InstallAction::Enabled, "x.one");
  add_event(InstallAction::Enabled, "x.two");
  EXPECT_FALSE(feature_enabled(books(), "x.one"));

  // Uninstalling turns the extension off even though no Disabled or Paused event came first.
  add_event(InstallAction::Uninstalled, "x.alone");
  EXPECT_EQ(feature_enabled(books(), "x.alone"), std::unexpected(core::module_off("x.alone")));
}

TEST_F(ExtensionListTest, TheInstallStateIsReplayedFromTheHistory) {
  install(fleet(), {{"clerk", {"x.fleet.view"}}});
  add_event(InstallAction::Enabled);
  add_event(InstallAction::Uninstalled);
  // Enabling after an uninstall has no effect: the state stays uninstalled and off, with no roles.
  // The fresh install below clears the uninstalled mark but leaves the extension off, and its
  // roles replace the earlier ones, so clerk does not come back.
  add_event(InstallAction::Enabled);
  std::optional<InstalledExtension> state = *load_ext_install(books(), "x.fleet");
  EXPECT_TRUE(state->uninstalled);
  EXPECT_FALSE(state->enabled);
  EXPECT_TRUE(state->roles.empty());
  install(fleet(), {{"owner", {"*"}}});
  state = *load_ext_install(books(), "x.fleet");
  EXPECT_FALSE(state->uninstalled);
  EXPECT_FALSE(state->enabled);
  EXPECT_EQ(state->roles, (std::map<std::string, std::vector<std::string>>{{"owner", {"*"}}}));
  // Only a pause, never installed: no install state.
  add_event(InstallAction::Paused, "x.never");
  EXPECT_EQ(*load_ext_install(books(), "x.never"), std::nullopt);
}

TEST_F(ExtensionListTest, RecordTypesNameTheirExtension) {
  // The last dotted part is the record's own name and the rest is the extension id, however many
  // parts that has.
  EXPECT_EQ(ext_id_of_type("x.a.b"), "x.a");
  EXPECT_EQ(ext_id_of_type("x.fleet.vehicle.part"), "x.fleet.vehicle");
  // Each of these lacks something: a part after the extension id, any id at all, the x prefix, or
  // a last part that is not empty.
  for (const char* none : {"x.fleet", "x.", "y.fleet.vehicle", "x.fleet.", "fleet.vehicle"})
    EXPECT_EQ(ext_id_of_type(none), std::nullopt) << none;
}

}  // namespace
}  // namespace tavoro::db
