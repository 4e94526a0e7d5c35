// The package methods through the engine entry, with packages signed by a key
// made for the run: inspecting, installing, binding, switching on through the
// activation approval, updating and removing, and the install state replayed
// from its events whatever order they arrive in.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "db/approvals/approvals.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"
#include "db/ext/testing/signed_packages.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::fleet_manifest;
using test_support::FleetChange;

// Drives package setup through the engine's method names and compares the replies, the exact
// refusals and the rows left in the book. SetUp makes one key trusted as maker and switches on the
// modules, and the helpers sign with that key and send the package as text. The usual path is
// install, which leaves a feature off, then bind, then switching on, which passes through an
// approval. Helpers built on `run` return a Result so that a test can check a refusal, while those
// built on `ok` hand back the reply itself. Later groups reuse the fixture for policy templates
// and for tasks that start on the same event.
class PackageSetupTest : public test_support::DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    // Without this trust a correctly signed package is still refused as PACKAGE_UNSIGNED, which is
    // what the stranger's key shows further down.
    test_support::trust_as_maker(books(), key);
    set_module("approvals", true);
    set_module("extensions", true);
  }

  // The package goes in as a string holding JSON, not as a JSON object, which is why tests can
  // also send text that is malformed or names a member twice.
  Json signed_text(const Json& manifest) {
    return Json(test_support::signed_package(manifest, key).dump());
  }
  // Null roles leave the grants to the manifest's role defaults.
  core::Result<Json> install(const Json& manifest, Json roles = nullptr) {
    return run("extInstall", {signed_text(manifest), std::move(roles)});
  }
  core::Result<Json> upgrade(const Json& manifest) {
    return run("extUpgrade", {signed_text(manifest), nullptr});
  }
  core::Result<Json> bind(Json settings) {
    return run("extBind", {"x.fleet", std::move(settings)});
  }
  core::Result<Json> switch_on(Json note) { return run("extSetEnabled", {"x.fleet", true, note}); }
  Json inspect(Json package) { return ok("extInspect", {Json(package.dump())}); }

  // Fleet installed, bound and switched on by the device owner.
  void fleet_on() {
    // The order matters: switching on before `approvers` is bound is refused with SLOT_UNBOUND. A
    // failed ASSERT here leaves just this helper, so the calling test would carry on.
    ASSERT_TRUE(install(fleet_manifest()));
    ASSERT_TRUE(bind({{"approvers", "Owner"}}));
    const auto on = switch_on("Checked the settings");
    ASSERT_TRUE(on) << on.error().message;
    ASSERT_EQ((*on)["enabled"], true);
  }

  // GoogleTest builds a new fixture object for each test, so a key is made per test and not shared
  // between them.
  test_support::PackageKey key = test_support::new_package_key();
};

core::EngineError error_of(std::string code, std::string message) {
  return {std::move(code), std::move(message)};
}

TEST_F(PackageSetupTest, InspectionShowsTheAddSheetOfAPackageItCannotAdd) {
  // Unsigned but readable: the refusal is set and the preview is still filled in, so a person can
  // see what the package would add.
  const Json sheet = inspect(test_support::unsigned_package(fleet_manifest()));
  EXPECT_EQ(sheet["refusal"], "PACKAGE_UNSIGNED");
  EXPECT_EQ(sheet["signedBy"], nullptr);
  EXPECT_EQ(sheet["findings"], Json::array());
  EXPECT_EQ(sheet["runsPerDayCap"], 2000);
  const Json& preview = sheet["preview"];
  EXPECT_EQ(preview["title"], "Fleet");
  EXPECT_EQ(preview["adds"], Json::array({"Trips under Stock"}));
  EXPECT_EQ(preview["canDo"], Json::array({"Post a notice in the Home feed"}));
  EXPECT_EQ(preview["setUp"], Json::array({"Approvers"}));
  EXPECT_EQ(preview["settings"], Json::array({"Limit: 5000.00", "Tax class: standard"}));
  EXPECT_EQ(preview["who"], Json::parse(R"([{"role":"Owner","can":["Everything in Fleet"]},
                                            {"role":"Viewer","can":["See trips"]}])"));
  EXPECT_EQ(preview["workflows"][0]["when"], "When a trip becomes sent");
  EXPECT_EQ(preview["workflows"][0]["cloudOnly"], false);
  EXPECT_EQ(preview["diagram"]["nodes"].size(), 4u);
  // Takes the last edge, so the order in which the diagram lists its edges is part of what is
  // checked here.
  EXPECT_EQ(preview["diagram"]["edges"].back(),
            Json::parse(R"({"from":"x.fleet.trip#sent","to":"wf#tell","label":"starts",
                            "by":"trigger"})"));

  const Json signed_sheet = inspect(test_support::signed_package(fleet_manifest(), key));
  EXPECT_EQ(signed_sheet["refusal"], nullptr);
  EXPECT_EQ(signed_sheet["signedBy"], "morvanta");
  EXPECT_EQ(signed_sheet["installedVersion"], nullptr);

  // A text that does not read: the refusal and nothing else.
  const Json unreadable = ok("extInspect", {Json(R"({"format": 1,})")});
  // The trailing comma makes the text invalid JSON, so there is no manifest to build a preview
  // from.
  EXPECT_EQ(unreadable["refusal"], "PACKAGE_INVALID");
  EXPECT_EQ(unreadable["findings"], Json::array());
  EXPECT_EQ(unreadable["preview"], nullptr);

  // A manifest that does not validate is refused by its first error.
  Json broken = fleet_manifest();
  // The view now names a record type the manifest does not define. The change is made before
  // signing, so the signature holds and the refusal comes from validation.
  broken["views"][0]["record"] = "x.fleet.ship";
  const Json refused = inspect(test_support::signed_package(broken, key));
  // Must stop the test when there are no findings, as the next line reads the first one.
  ASSERT_FALSE(refused["findings"].empty());
  EXPECT_EQ(refused["refusal"], refused["findings"][0]["code"]);
}

TEST_F(PackageSetupTest, InspectionOfAnUpdateTellsTheChangeAgainstTheInstalledVersion) {
  ASSERT_TRUE(install(fleet_manifest()));
  const struct {
    FleetChange change;
    const char* version;
    const char* word;
  } cases[] = {{FleetChange::Compatible, "1.0.1", "compatible"},
               {FleetChange::Reactivation, "1.1.0", "reactivation"},
               {FleetChange::Breaking, "2.0.0", "breaking"}};
  // Inspecting changes nothing in the book, so all three candidates are compared with the same
  // installed 1.0.0, whatever order they come in.
  for (const auto& c : cases) {
    const Json sheet =
        inspect(test_support::signed_package(fleet_manifest(c.version, c.change), key));
    EXPECT_EQ(sheet["installedVersion"], "1.0.0") << c.word;
    EXPECT_EQ(sheet["change"], c.word);
    EXPECT_EQ(sheet["expectedRunsPerDay"], 0);
  }
}

TEST_F(PackageSetupTest, APackageIsInstalledOnlyWhenItCanBeTrustedAndRead) {
  const std::string good = signed_text(fleet_manifest()).get<std::string>();
  // Edits the signed text directly, because a Json object cannot hold the same member twice.
  // `from` must occur in the text: otherwise find gives npos and replace throws.
  const auto edited = [&good](std::string_view from, std::string_view to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  Json tampered = test_support::signed_package(fleet_manifest(), key);
  // The manifest is altered after signing and stays readable, so what gives it away is that it no
  // longer matches what was signed.
  tampered["manifest"]["summary"] = "Changed.";
  const test_support::PackageKey stranger = test_support::new_package_key();
  // The place of a doubled member decides the refusal: in the provenance the package counts as
  // unsigned, in the manifest it counts as unreadable.
  const struct {
    const char* name;
    std::string text;
    core::EngineError error;
  } cases[] = {
      {"unsigned", test_support::unsigned_package(fleet_manifest()).dump(),
       error_of("PACKAGE_UNSIGNED", "This package carries no signature.")},
      {"a provenance member twice", edited(R"("by":"tests")", R"("by":"tests","by":"tests")"),
       error_of("PACKAGE_UNSIGNED", "This package carries no signature.")},
      {"a manifest member twice", edited(R"("name":"Fleet")", R"("name":"Fleet","name":"Other")"),
       error_of("PACKAGE_INVALID", "This package could not be read.")},
      {"not a block package", R"({"format":1})",
       error_of("PACKAGE_INVALID", "This package is not a Tavoro block package.")},
      {"changed after signing", tampered.dump(),
       error_of("PACKAGE_INVALID", "This package changed after it was signed.")},
      {"an untrusted key", test_support::signed_package(fleet_manifest(), stranger).dump(),
       error_of("PACKAGE_UNSIGNED",
                "This package is not signed by Morvanta or by the factory for this business.")},
  };
  for (const auto& c : cases) {
    const auto reply = run("extInstall", {Json(c.text), nullptr});
    ASSERT_FALSE(reply) << c.name;
    EXPECT_EQ(reply.error(), c.error) << c.name;
  }
  // A refused package leaves no install event. The unedited text then installs, which shows that
  // the edits caused the refusals above and not the base package.
  EXPECT_EQ(count("SELECT COUNT(*) FROM ext_install_events"), 0);
  EXPECT_TRUE(run("extInstall", {Json(good), nullptr}));
}

// A factory package's last day is a day of the book's own zone: late on its
// last day in UTC it is already the next day in Nairobi.
TEST_F(PackageSetupTest, AFactoryPackageExpiresByTheBooksOwnToday) {
  // Emptying maker_keys matters: the key trusted in SetUp would otherwise still count as a
  // maker's, and the package has to pass as a factory one.
  set_package_trust(books(),
                    {.maker_keys = {}, .factory_keys = {key.public_key}, .factory_org = "tests"});
  // Nairobi is three hours ahead of UTC, so this moment is 01:30 on 1 March there. With no zone
  // stored the day is still 29 February, and the last day itself is accepted.
  host->now = "2024-02-29T22:30:00.000Z";
  const Json package = test_support::signed_package(fleet_manifest(), key, "2024-02-29");
  EXPECT_EQ(ok("extInspect", {Json(package.dump())})["signedBy"], "factory");
  // The clock and the package stay as they were; the stored zone alone turns the accepted package
  // into an expired one.
  exec("INSERT INTO meta(key,value) VALUES('business.timezone','Africa/Nairobi')");
  EXPECT_EQ(ok("extInspect", {Json(package.dump())})["refusal"], "PACKAGE_EXPIRED");
  EXPECT_EQ(run("extInstall", {Json(package.dump()), nullptr}).error(),
            error_of("PACKAGE_EXPIRED", "This factory package has expired."));
}

TEST_F(PackageSetupTest, InstallingKeepsEachVersionOnceAndRefusesWhatIsAlreadyThere) {
  // x.fleet.edit is the block's own and would pass; bills.create is not, and refuses the whole
  // install.
  EXPECT_EQ(
      install(fleet_manifest(), {{"Viewer", {"x.fleet.edit", "bills.create"}}}).error(),
      error_of("FOREIGN_PERMISSION", "A role can only get this block's own permissions here."));
  // A bare string in place of a list fails while the argument is being read, so it gets the
  // general input error and not a message about permissions.
  EXPECT_EQ(install(fleet_manifest(), {{"Viewer", "x.fleet.edit"}}).error(), core::fields_error());
  // That this succeeds also shows the two refusals above installed nothing, since a second install
  // is refused.
  const auto installed = install(fleet_manifest());
  ASSERT_TRUE(installed) << installed.error().message;
  EXPECT_EQ((*installed)["enabled"], false);
  // No roles were given, so these are the manifest's defaults.
  EXPECT_EQ((*installed)["roles"], Json::parse(R"({"Owner":["*"],"Viewer":["x.fleet.view"]})"));
  EXPECT_EQ((*installed)["activation"], nullptr);
  EXPECT_EQ(install(fleet_manifest()).error(),
            core::invalid_input("This feature is already installed. Use the update instead."));

  // Removing the feature keeps its row in ext_versions, and later installs of that version are
  // compared with it.
  ASSERT_TRUE(run("extUninstall", {"x.fleet", "Trying it again"}));
  // The same version with other contents is not the version that was kept.
  EXPECT_EQ(
      install(fleet_manifest("1.0.0", FleetChange::Compatible)).error(),
      error_of("VERSION_NOT_BUMPED",
               "This version was already installed with different contents. Bump the version."));
  ASSERT_TRUE(install(fleet_manifest()));
  // Two installs of the same contents share one version row, while each leaves its own audit
  // entry.
  EXPECT_EQ(count("SELECT COUNT(*) FROM ext_versions"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action='ext.installed'"), 2);
}

TEST_F(PackageSetupTest, BindingChecksEachSettingAndTheBindingAsAWhole) {
  ASSERT_TRUE(install(fleet_manifest()));
  Json many = Json::object();
  // None of the names s0 to s60 is a setting of the block, yet the expected answer is about the
  // number, so the count is checked before the names.
  for (int i = 0; i < 61; ++i) many["s" + std::to_string(i)] = "x";
  // A limit of 9.99 is refused and 10.00 is taken, so meeting the minimum exactly is enough. The
  // daily cap has to be text such as "100.00"; a JSON number is refused.
  const struct {
    const char* name;
    Json settings;
    std::optional<core::EngineError> error;
  } cases[] = {
      {"nothing bound", Json::object(),
       error_of("SLOT_UNBOUND", "Required slot `approvers` is unbound.")},
      {"a blank slot", {{"approvers", "  "}}, core::invalid_input("Choose a value for approvers")},
      {"a tax class the catalogue lacks",
       {{"approvers", "Owner"}, {"vat", "luxury"}},
       core::invalid_input("Check the value for vat")},
      {"a limit under its minimum",
       {{"approvers", "Owner"}, {"limit", "9.99"}},
       core::invalid_input("Check the value for limit")},
      {"a daily cap as a number",
       {{"$dailyValueCap", 100}, {"approvers", "Owner"}},
       core::invalid_input("Check the daily amount limit")},
      {"a setting the block lacks",
       {{"approvers", "Owner"}, {"colour", "red"}},
       core::invalid_input("colour is not a setting of this feature")},
      {"too many", many, core::invalid_input("Too many settings")},
      {"in bounds",
       {{"$dailyValueCap", "100.00"},
        {"approvers", "Owner"},
        {"limit", "10.00"},
        {"vat", "zero_rated"}},
       std::nullopt},
  };
  for (const auto& c : cases) {
    const auto reply = bind(c.settings);
    if (c.error) {
      ASSERT_FALSE(reply) << c.name;
      EXPECT_EQ(reply.error().code, c.error->code) << c.name;
      // For an unbound slot the code alone is compared; the other refusals must match in code and
      // message.
      if (c.error->code != "SLOT_UNBOUND") {
        EXPECT_EQ(reply.error(), *c.error) << c.name;
      }
    } else {
      ASSERT_TRUE(reply) << c.name << ": " << reply.error().message;
      // A SHA-256 written in hex is 64 characters long.
      EXPECT_EQ((*reply)["bindingHash"].get<std::string>().size(), 64u);
    }
  }
  // One row for each setting of the last case, `$dailyValueCap` included. The refused cases before
  // it added none.
  EXPECT_EQ(count("SELECT COUNT(*) FROM ext_bindings"), 4);
  // Binding again with fewer settings drops the ones left out.
  ASSERT_TRUE(bind({{"approvers", "Owner"}}));
  // A binding replaces the whole set and is not merged into it: four rows become one.
  EXPECT_EQ(count("SELECT COUNT(*) FROM ext_bindings"), 1);
}

TEST_F(PackageSetupTest, APersonBindsOnlyWhatTheirOwnGrantsCover) {
  ASSERT_TRUE(install(fleet_manifest("1.0.0", FleetChange::Reactivation)));
  // The member becomes the actor after the install, so the refusal below concerns the binding
  // alone. ext.manage gives the right to bind but does not cover what the block itself asks for.
  books().session_actor = test_support::member_actor({"ext.manage"});
  const auto reply = bind({{"approvers", "Owner"}});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().code, "PERMISSION_GAP");
  // sales.view is the one difference from the refused attempt, so it is the grant that was
  // lacking.
  books().session_actor = test_support::member_actor({"ext.manage", "sales.view"});
  EXPECT_TRUE(bind({{"approvers", "Owner"}}));
}

TEST_F(PackageSetupTest, TheOnlyApproverSwitchesOnWithANoteAndAnotherOwnerDecidesAMembersRequest) {
  ASSERT_TRUE(install(fleet_manifest()));
  // No note is given either, yet the answer is about the slot: the binding is checked before the
  // note.
  EXPECT_EQ(switch_on(nullptr).error().code, "SLOT_UNBOUND");
  ASSERT_TRUE(bind({{"approvers", "Owner"}}));
  // The text "true" is not taken for the boolean.
  EXPECT_EQ(run("extSetEnabled", {"x.fleet", "true", nullptr}).error(),
            core::invalid_input("Choose on or off"));

  // The device owner is the only one who could give the OK: without a note the
  // request would wait for ever, so it is refused and nothing is kept.
  EXPECT_EQ(switch_on("  ").error(),
            core::note_required("Add a note to approve your own request."));
  // The refused request is undone along with its submission, so nothing stays waiting.
  EXPECT_EQ(count("SELECT COUNT(*) FROM approval_submissions"), 0);
  // With a note, the request and its approval happen within the one call, so the reply is already
  // enabled and has no activation waiting.
  const auto on = switch_on("Checked the settings");
  ASSERT_TRUE(on) << on.error().message;
  EXPECT_EQ((*on)["enabled"], true);
  EXPECT_EQ((*on)["activation"], nullptr);
  // What was approved is the binding as it stands now; the two hashes would differ if other
  // settings had been activated.
  EXPECT_EQ((*on)["activatedHash"], (*on)["bindingHash"]);
  // Follows the `enabled` event through its decision_id to the approval that allowed it.
  EXPECT_EQ(
      count("SELECT COUNT(*) FROM ext_install_events e JOIN approvals a ON a.id=e.decision_id "
            "WHERE e.action='enabled' AND a.doc_kind='extension_activation'"),
      1);
  // On again writes nothing; off records it.
  ASSERT_TRUE(switch_on(nullptr));
  // One event for the install and one for switching on. Binding adds none, and neither does
  // switching on a second time.
  EXPECT_EQ(count("SELECT COUNT(*) FROM ext_install_events"), 2);
  const auto off = run("extSetEnabled", {"x.fleet", false, nullptr});
  ASSERT_TRUE(off);
  EXPECT_EQ((*off)["enabled"], false);

  // A member's request waits for another owner.
  core::Actor asking = test_support::member_actor({"ext.manage", "approvals.approve"});
  asking.role = "Owner";
  books().session_actor = asking;
  // The same missing note that was refused as unbound at first now gives a waiting request, since
  // this member need not be the one who decides.
  const auto waiting = switch_on(nullptr);
  ASSERT_TRUE(waiting) << waiting.error().message;
  EXPECT_EQ((*waiting)["enabled"], false);
  EXPECT_EQ((*waiting)["activation"]["status"], "pending_approval");
  // A copy with another id is a different person holding the same role and permissions, so the
  // decision does not count as the asker's own.
  core::Actor deciding = asking;
  deciding.id = "m-2";
  deciding.name = "Wanjiru";
  books().session_actor = deciding;
  // The activation is filed under the extension's id, so that id is the document to decide on.
  const auto decided =
      decide_approval(books(), "extension_activation", "x.fleet", true, std::nullopt);
  ASSERT_TRUE(decided) << decided.error().message;
  // Drops the member again, so the list is read as the device owner.
  books().session_actor.reset();
  EXPECT_EQ(ok("extList", {})[0]["enabled"], true);
}

TEST_F(PackageSetupTest, AnUpdateKeepsACompatibleChangeOnAndSwitchesOffForANewActivation) {
  fleet_on();
  const auto compatible = upgrade(fleet_manifest("1.0.1", FleetChange::Compatible));
  ASSERT_TRUE(compatible) << compatible.error().message;
  EXPECT_EQ((*compatible)["version"], "1.0.1");
  EXPECT_EQ((*compatible)["enabled"], true);
  // Sending 1.0.1 once more fails because an update has to be newer than what is installed; equal
  // is not enough.
  EXPECT_EQ(
      upgrade(fleet_manifest("1.0.1", FleetChange::Compatible)).error(),
      error_of("VERSION_NOT_BUMPED", "This is not a newer version of the installed feature."));
  // Refused outright, so 1.0.1 is still the installed version that the next update is compared
  // with.
  EXPECT_EQ(upgrade(fleet_manifest("2.0.0", FleetChange::Breaking)).error().code,
            "MANIFEST_BREAKING");
  const auto reactivation = upgrade(fleet_manifest("1.1.0", FleetChange::Reactivation));
  ASSERT_TRUE(reactivation) << reactivation.error().message;
  EXPECT_EQ((*reactivation)["version"], "1.1.0");
  EXPECT_EQ((*reactivation)["enabled"], false);
  // The two accepted updates are audited; the two refused ones leave no entry.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action='ext.upgraded'"), 2);
}

// The fleet without its task and what the task reads.
Json taskless_fleet(std::string_view version) {
  Json manifest = fleet_manifest(version);
  // The four go together because the task is what uses the params, slots and scopes. With no slots
  // left, the tests below can switch the feature on without binding it.
  for (const char* key : {"workflows", "params", "slots", "scopes"}) manifest.erase(key);
  return manifest;
}

// Without states either, its destination not indexed: what the records made
// before an upgrade were made under.
Json stateless_fleet() {
  Json manifest = taskless_fleet("1.1.0");
  manifest["records"][0].erase("states");
  return manifest;
}

TEST_F(PackageSetupTest, AnUpgradeBringsTheRecordsAlreadyMadeAlong) {
  const auto installed = install(stateless_fleet());
  ASSERT_TRUE(installed) << installed.error().message;
  ASSERT_TRUE(switch_on("Checked the settings"));
  // Created while the record type has neither states nor an index, so this trip has no step and no
  // index entry until the update.
  ok("xrCreate",
     {{{"id", "t-1"}, {"type", "x.fleet.trip"}, {"fields", {{"destination", "Nyeri"}}}}});
  // The taskless manifest still has its states, so this update adds both the steps and the index
  // that the installed version lacks.
  Json upgraded = taskless_fleet("1.2.0");
  upgraded["records"][0]["fields"][0]["index"] = true;
  const auto done = upgrade(upgraded);
  ASSERT_TRUE(done) << done.error().message;
  // Either outcome of the update is accepted here; the feature just has to be on for the record
  // calls that follow.
  if (!(*done)["enabled"].get<bool>()) {
    ASSERT_TRUE(switch_on("The trips now have steps"));
  }
  // The trip was saved as "Nyeri" and is searched for as "nyeri", so the match on an indexed field
  // ignores case.
  const Json page = ok(
      "xrList",
      {{{"type", "x.fleet.trip"},
        {"filters", Json::array({{{"field", "destination"}, {"op", "eq"}, {"value", "nyeri"}}})}}});
  ASSERT_EQ(page["rows"].size(), 1u) << "the new index holds the record made before it";
  EXPECT_EQ(page["rows"][0]["state"], "draft") << "the new steps start at their first state";
  // Moving the old record along shows that its state is a working one and not merely displayed.
  EXPECT_EQ(ok("xrTransition", {{{"id", "t-1"}, {"action", "send"}}})["state"], "sent");
}

// An update that makes a field unique claims the values the records already
// hold: two live records sharing one keep it from standing, named; once they
// differ, the old values are claimed like new ones.
TEST_F(PackageSetupTest, AnUpgradeThatMakesAFieldUniqueClaimsTheValuesAlreadyKept) {
  ASSERT_TRUE(install(stateless_fleet()));
  ASSERT_TRUE(switch_on("Checked the settings"));
  // "nyeri " differs from "Nyeri" in case and a trailing blank, yet the two count as one value, so
  // t-1 and t-3 clash while t-2 stands apart.
  for (const auto& [id, destination] :
       {std::pair{"t-1", "Nyeri"}, {"t-2", "Embu"}, {"t-3", "nyeri "}})
    ok("xrCreate",
       {{{"id", id}, {"type", "x.fleet.trip"}, {"fields", {{"destination", destination}}}}});
  Json unique = stateless_fleet();
  unique["version"] = "1.2.0";
  unique["records"][0]["fields"][0]["unique"] = true;
  // The message shows the value as t-1 holds it, not the form used for comparing.
  EXPECT_EQ(upgrade(unique).error(),
            core::invalid_input("Destination: more than one record already uses Nyeri. Make them "
                                "differ before this update."));
  EXPECT_EQ(ok("extList", {})[0]["version"], "1.1.0") << "the refused update changed nothing";
  // The refusal leaves no claims behind, not even one for Embu, which clashes with nothing.
  EXPECT_EQ(count("SELECT COUNT(*) FROM xr_unique"), 0);

  // A discarded record holds no claim, so the three trips leave two values, Nyeri and Embu.
  ok("xrDiscard", {"t-3", "Entered twice"});
  const auto done = upgrade(unique);
  ASSERT_TRUE(done) << done.error().message;
  EXPECT_EQ(count("SELECT COUNT(*) FROM xr_unique"), 2) << "Nyeri and Embu are claimed";
  if (!(*done)["enabled"].get<bool>()) {
    ASSERT_TRUE(switch_on("Destinations are unique now"));
  }
  // A claim made by the update works like one made on saving: EMBU meets the Embu that was entered
  // before the field was unique.
  EXPECT_EQ(run("xrCreate",
                {{{"id", "t-4"}, {"type", "x.fleet.trip"}, {"fields", {{"destination", "EMBU"}}}}})
                .error(),
            core::invalid_input("Destination: another record already uses this"));
  // Whole values are compared, so sharing a beginning with Nyeri is no clash.
  EXPECT_TRUE(run(
      "xrCreate",
      {{{"id", "t-5"}, {"type", "x.fleet.trip"}, {"fields", {{"destination", "Nyeri town"}}}}}));
}

TEST_F(PackageSetupTest, APackageOverItsSizeIsRefusedInTheWordsOfInspectionAndInstall) {
  Json package = test_support::signed_package(fleet_manifest(), key);
  package["padding"] = std::string(1'048'576, 'x');
  // The padding alone is 1,048,576 characters, so the text as a whole is longer than that,
  // although the manifest in it is a good one.
  const std::string text = package.dump();
  const Json sheet = ok("extInspect", {Json(text)});
  EXPECT_EQ(sheet["refusal"], "PACKAGE_INVALID");
  EXPECT_EQ(sheet["findings"], Json::array());
  EXPECT_EQ(sheet["preview"], nullptr);
  EXPECT_EQ(run("extInstall", {Json(text), nullptr}).error(),
            error_of("PACKAGE_INVALID", "This package is too large."));
  // Nothing is installed at this point, and still the answer is about size: that check comes
  // before the search for a version to update.
  EXPECT_EQ(run("extUpgrade", {Json(text), nullptr}).error(),
            error_of("PACKAGE_INVALID", "This package is too large."));
}

TEST_F(PackageSetupTest, AFeatureIsRemovedOnlyOnceNothingNeedsIt) {
  ASSERT_TRUE(install(fleet_manifest()));
  // Fleet is installed but not switched on, which is enough here, because installing asks just
  // that a required extension is present.
  ASSERT_TRUE(install(test_support::bare_manifest("x.route", Json::array({"x.fleet"}))));
  // x.route still needs Fleet at this moment, so the answer about the note shows that the note is
  // checked first.
  EXPECT_EQ(run("extUninstall", {"x.fleet", "   "}).error(),
            core::invalid_input("Add a note saying why it is removed"));
  // The refusal names the block that still needs it, and that block has to go first.
  EXPECT_EQ(run("extUninstall", {"x.fleet", "Done with it"}).error(),
            core::module_dependency("Fleet", "x.route"));
  ASSERT_TRUE(run("extUninstall", {"x.route", "Done with it"}));
  const auto removed = run("extUninstall", {"x.fleet", "Done with it"});
  ASSERT_TRUE(removed) << removed.error().message;
  EXPECT_EQ((*removed)["uninstalled"], true);
  // The removed feature keeps a row marked uninstalled, which require_installed treats like one
  // that is absent.
  EXPECT_EQ(run("extUninstall", {"x.fleet", "Again"}).error(),
            core::not_found("This feature is not installed"));
}

TEST_F(PackageSetupTest, TheTwentyFirstFeatureWaitsForOneToBeRemoved) {
  const auto id = [](int n) { return "x.block" + std::to_string(n); };
  for (int n = 1; n <= 20; ++n) ASSERT_TRUE(install(test_support::bare_manifest(id(n)))) << n;
  EXPECT_EQ(
      install(test_support::bare_manifest(id(21))).error(),
      error_of("EXT_CAP_REACHED",
               "These books already have the most features they can hold. Remove one first."));
  // Removed features free their place: 21 different ones have been installed by the end, but no
  // more than 20 at a time.
  ASSERT_TRUE(run("extUninstall", {id(1), "Making room"}));
  EXPECT_TRUE(install(test_support::bare_manifest(id(21))));
}

TEST_F(PackageSetupTest, InstallEventsAppliedInAnyOrderGiveTheSameInstalls) {
  fleet_on();
  ASSERT_TRUE(upgrade(fleet_manifest("1.0.1", FleetChange::Compatible)));
  ASSERT_TRUE(run("extSetEnabled", {"x.fleet", false, nullptr}));
  ASSERT_TRUE(upgrade(fleet_manifest("1.1.0", FleetChange::Reactivation)));
  ASSERT_TRUE(install(test_support::bare_manifest("x.route", Json::array({"x.fleet"}))));
  ASSERT_TRUE(run("extUninstall", {"x.route", "Not needed"}));
  // Sorted by ext_id, so two books compare equal whatever order their rows were written in.
  constexpr std::string_view kInstalls = "SELECT * FROM ext_installs ORDER BY ext_id";
  const auto installs = *query_all_rows(db(), kInstalls);
  const auto versions = *query_all_rows(db(), "SELECT * FROM ext_versions");
  auto events = *query_all_rows(db(), "SELECT * FROM ext_install_events");
  ASSERT_GE(events.size(), 8u);

  // Builds the statement from the row itself: names, marks and values are collected in the same
  // pass, so they line up and each column is copied as it was, ids and times included.
  const auto insert = [](Connection& connection, std::string_view table, const RowMap& row) {
    std::string columns;
    std::string marks;
    std::vector<SqlValue> values;
    for (const auto& [name, value] : row) {
      columns += (columns.empty() ? "" : ",") + name;
      marks += marks.empty() ? "?" : ",?";
      values.push_back(value);
    }
    ASSERT_TRUE(sql_execute(
        connection, "INSERT INTO " + std::string(table) + "(" + columns + ") VALUES(" + marks + ")",
        values));
  };
  // The fixed seed repeats the same four orders from run to run with a given standard library, so
  // a failing round can be reproduced.
  std::mt19937 shuffle_order(7);
  for (int round = 0; round < 4; ++round) {
    std::ranges::shuffle(events, shuffle_order);
    auto other = test_support::open_memory_test_books(host);
    ASSERT_TRUE(other);
    // The versions go in before the events and are not shuffled; what may arrive in whatever order
    // is the events.
    for (const RowMap& row : versions) insert(other->connection, "ext_versions", row);
    for (const RowMap& row : events) {
      insert(other->connection, "ext_install_events", row);
      const auto ext_id = std::get<std::string>(row.at("ext_id"));
      // Rebuilding after each event means that half a history must work too, such as an update
      // that arrives before its install. The result is compared once the last event is in.
      ASSERT_TRUE(rebuild_ext_install(*other, ext_id));
    }
    EXPECT_EQ(*query_all_rows(other->connection, kInstalls), installs) << round;
  }
}

}  // namespace
}  // namespace tavoro::db

namespace tavoro::db {
namespace {

// Trips held for approval over the limit, by the roles bound as approvers.
core::Json fleet_with_policy_template() {
  core::Json manifest = test_support::fleet_manifest();
  core::Json& trip = manifest["records"][0];
  trip["fields"][1]["material"] = true;
  trip["states"]["list"] = core::Json::array({"draft", "sent", "approved", "rejected", "done"});
  trip["states"]["editableIn"] = core::Json::array({"rejected"});
  // The steps marked `"by": "approvals"` lead out of `sent`, so a sent trip waits there for a
  // decision. A rejected one can be sent again.
  trip["states"]["transitions"] = core::parse_json(R"([
    {"from": "draft", "action": "send", "to": "sent"},
    {"from": "sent", "action": "approve", "to": "approved", "by": "approvals"},
    {"from": "sent", "action": "reject", "to": "rejected", "by": "approvals"},
    {"from": "rejected", "action": "send_again", "to": "sent"},
    {"from": "approved", "action": "close", "to": "done"}])");
  // The amount and the approver are references to the limit and the `approvers` slot, so the
  // stored policy depends on what was bound at activation.
  trip["approval"] = core::parse_json(R"({"submitAction": "send", "amountField": "cost",
    "policyTemplate": {"minAmount": "$param.limit", "steps": [{"slot": "approvers"}]}})");
  return manifest;
}

TEST_F(PackageSetupTest, SwitchingOnStoresTheListsPolicyTemplatesAndSwitchingOffRetiresThem) {
  const auto installed = install(fleet_with_policy_template());
  ASSERT_TRUE(installed) << installed.error().message;
  // The bound 250.00 is stored as 25000 minor units, which the row below shows.
  ASSERT_TRUE(bind({{"approvers", "Accountant"}, {"limit", "250.00"}}));
  ASSERT_TRUE(switch_on("Checked the settings"));
  // The expected text starts with `active`, although the query names it last: the columns appear
  // in order of name.
  EXPECT_EQ(rows_text("SELECT doc_kind,min_amount,steps,active FROM approval_policies"),
            R"(1 x.fleet.trip 25000 [{"kind":"role","id":"Accountant"}])");
  ASSERT_TRUE(run("extSetEnabled", {"x.fleet", false, nullptr}));
  // Retiring clears the active flag and leaves the row in place.
  EXPECT_EQ(count("SELECT COUNT(*) FROM approval_policies WHERE active=1"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action='approval.template_retired'"), 1);
  // On again, the template is stored switched on once more.
  ASSERT_TRUE(switch_on("Back on"));
  // The template's id comes from the extension and the record type, so it is the same each time,
  // and one active template results, not two.
  EXPECT_EQ(count("SELECT COUNT(*) FROM approval_policies WHERE active=1"), 1);
}

}  // namespace
}  // namespace tavoro::db

namespace tavoro::db {
namespace {

// A block whose one task tells its approvers of each new invoice, in `order`.
// A feature whose tasks each tell of a new invoice, one for each order given
// (none: a task without an order).
core::Json invoice_watchers(std::string_view id, const std::vector<std::optional<int>>& orders) {
  core::Json manifest = test_support::bare_manifest(id);
  manifest["scopes"] = core::Json::array({"notify.inApp@1", "invoices.get@1"});
  // The slot is not marked as required, so the tests below switch these blocks on without binding
  // it.
  manifest["slots"] = core::parse_json(R"([{"id": "approvers", "kind": "ref<role>"}])");
  manifest["workflows"] = core::Json::array();
  for (const std::optional<int>& order : orders) {
    core::Json task = core::parse_json(R"({"label": "Tell of invoices",
      "trigger": {"record": "sales.invoice", "created": true},
      "steps": [{"id": "note", "notify": {"to": [{"role": "$slot.approvers"}],
                                          "text": "An invoice was made"}}],
      "limits": {"steps": 1, "postings": 0, "value": "0"}})");
    // The size is read before the task is added, so the ids run `invoiced`, `invoiced1`,
    // `invoiced2` and stay distinct within the manifest.
    const std::size_t index = manifest["workflows"].size();
    task["id"] = index == 0 ? std::string("invoiced") : "invoiced" + std::to_string(index);
    // Without an order the member is left out altogether, which is the case the clash tests depend
    // on.
    if (order) task["order"] = *order;
    manifest["workflows"].push_back(std::move(task));
  }
  return manifest;
}

core::Json invoice_watch(std::string_view id, std::optional<int> order) {
  return invoice_watchers(id, {order});
}

// `count` tasks ordered from `first` on.
core::Json ordered_invoice_watchers(std::string_view id, int first, int count) {
  std::vector<std::optional<int>> orders;
  // From 8 with a count of 7, the orders are 8 to 14.
  for (int order = first; order < first + count; ++order) orders.emplace_back(order);
  return invoice_watchers(id, orders);
}

TEST_F(PackageSetupTest, TasksOfTwoFeaturesOnOneEventNeedOrdersThatTellThemApart) {
  // The fixture's switch_on is bound to x.fleet, so blocks with other ids need their own call.
  const auto switch_on_block = [this](std::string_view id) {
    return run("extSetEnabled", {core::Json(id), true, "Checked"});
  };
  ASSERT_TRUE(install(invoice_watch("x.watch", 1)));
  ASSERT_TRUE(install(invoice_watch("x.count", std::nullopt)));
  ASSERT_TRUE(switch_on_block("x.watch"));
  // One missing order is enough for a clash: x.watch has order 1, but x.count has none to be told
  // apart by.
  EXPECT_EQ(
      switch_on_block("x.count").error(),
      error_of("ORDER_AMBIGUOUS",
               "Another feature's automatic task starts on the same event in the same order."));
  ASSERT_TRUE(run("extUninstall", {"x.count", "Ordering it"}));
  core::Json ordered = invoice_watch("x.count", 2);
  // The changed contents need a new version, as a version that was installed before is kept and
  // cannot return with other contents.
  ordered["version"] = "1.0.1";
  ASSERT_TRUE(install(ordered));
  const auto on = switch_on_block("x.count");
  ASSERT_TRUE(on) << on.error().message;
  EXPECT_EQ((*on)["enabled"], true);
}

// Each feature alone starts seven tasks on a new invoice, within the budget;
// the engine runs twenty under one change, so the third is refused when it is
// switched on, and one of six fits.
TEST_F(PackageSetupTest, TheTasksOfTheFeaturesOnCountTogetherForOneChange) {
  const auto switch_on_block = [this](std::string_view id) {
    return run("extSetEnabled", {core::Json(id), true, "Checked"});
  };
  // Orders 1 to 7 and 8 to 14 do not overlap, so the features do not clash by order and the number
  // of tasks alone is tested.
  for (const auto& [id, first] : {std::pair{"x.watch", 1}, std::pair{"x.count", 8}}) {
    ASSERT_TRUE(install(ordered_invoice_watchers(id, first, 7)));
    const auto on = switch_on_block(id);
    ASSERT_TRUE(on) << on.error().message;
  }
  // Seven more would make 21 tasks on one new invoice, one above the limit. Installing is still
  // accepted, since the tasks are counted on switching on.
  ASSERT_TRUE(install(ordered_invoice_watchers("x.tally", 15, 7)));
  EXPECT_EQ(switch_on_block("x.tally").error(),
            error_of("LIMIT_ABOVE_BUDGET",
                     "With this feature, one change would start more than 20 automatic tasks."));
  for (const Json& summary : ok("extList", {})) {
    if (summary["id"] == "x.tally") {
      EXPECT_EQ(summary["enabled"], false);
    }
  }
  ASSERT_TRUE(run("extUninstall", {"x.tally", "Fewer tasks"}));
  // With six tasks the total is 7 + 7 + 6 = 20, which is exactly the limit and is allowed.
  core::Json fewer = ordered_invoice_watchers("x.tally", 15, 6);
  fewer["version"] = "1.0.1";
  ASSERT_TRUE(install(fewer));
  const auto on = switch_on_block("x.tally");
  ASSERT_TRUE(on) << on.error().message;
  EXPECT_EQ((*on)["enabled"], true);
}

TEST_F(PackageSetupTest, ATaskAPersonPausedClashesWithNothing) {
  // Neither task has an order, so the two would clash if both were active.
  ASSERT_TRUE(install(invoice_watch("x.watch", std::nullopt)));
  ASSERT_TRUE(install(invoice_watch("x.count", std::nullopt)));
  ASSERT_TRUE(run("extSetEnabled", {"x.watch", true, "Checked"}));
  // `invoiced` is the id given to the first task of a block. Pausing it takes it out of the
  // comparison although x.watch itself stays on.
  const auto paused = run("wfSetPaused", {"x.watch", "invoiced", true});
  ASSERT_TRUE(paused) << paused.error().message;
  const auto on = run("extSetEnabled", {"x.count", true, "Checked"});
  ASSERT_TRUE(on) << on.error().message;
  EXPECT_EQ((*on)["enabled"], true);
}

}  // namespace
}  // namespace tavoro::db
