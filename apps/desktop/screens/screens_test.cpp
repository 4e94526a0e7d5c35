// The trial standings of the bundle store across program runs, with bundles put
// into the store directly; the watchdog and sweeps are run by hand.
#include "desktop/screens/screens.hpp"

#include <gtest/gtest.h>

#include "desktop/screens/bundle_assets.hpp"
#include "desktop/screens/screens_commands.hpp"
#include "desktop/screens/testing/store_fixture.hpp"

namespace tavoro::desktop::screens {
namespace {

using testing::kStartSweep;
using testing::kSweepNow;
using testing::kWatchdogDelay;
using Ms = std::chrono::milliseconds;

// Plays whole program runs against one store folder. A test writes signed bundles and a state,
// calls run_program, then compares the served version, the state and the waiting jobs. Each
// run_program replaces the store and its job list, so jobs of an earlier run are gone while the
// folder and the fake application carry over. Jobs run only when a test names their delay, which
// also tells them apart: kWatchdogDelay, kStartSweep or kSweepNow.
class ScreensStore : public testing::StoreFixture {};

TEST_F(ScreensStore, APendingBundleGoesOnTrialAtStartAndConfirmationKeepsIt) {
  store_bundle("1.4.0");
  write_state(Disk{.pending = "1.4.0"});

  run_program();
  EXPECT_EQ(served(), "1.4.0");
  EXPECT_EQ(asset("/index.html"), "index of 1.4.0");
  // Starting moves 1.4.0 from pending to trial and counts this run as launch 1.
  EXPECT_EQ(screens->disk(), (Disk{.trial = Trial{"1.4.0", 1}}));
  EXPECT_EQ(state_text(),
            R"({"current":null,"pending":null,"trial":{"version":"1.4.0","launches":1},"bad":[]})");
  EXPECT_EQ(jobs->delays(), (std::vector<Ms>{kWatchdogDelay, kStartSweep}));

  ASSERT_TRUE(screens_ready(*screens).has_value());
  // Parsed from the file again, so this also shows that the confirmation was written and not just
  // held in memory.
  EXPECT_EQ(state_on_disk(), (Disk{.current = "1.4.0"}));
  EXPECT_EQ(served(), "1.4.0");
  // The watchdog finds no trial any more and changes nothing.
  EXPECT_EQ(jobs->run(kWatchdogDelay), 1u);
  EXPECT_EQ(screens->disk(), (Disk{.current = "1.4.0"}));
  EXPECT_EQ(app->reloads(), 0);

  run_program();  // the confirmed bundle is served in later runs, with no watchdog
  EXPECT_EQ(served(), "1.4.0");
  EXPECT_EQ(jobs->delays(), (std::vector<Ms>{kStartSweep}));
}

TEST_F(ScreensStore, AnUnconfirmedTrialIsCondemnedWhenItsTimeRunsOut) {
  store_bundle("1.3.0");
  store_bundle("1.4.0");
  write_state(Disk{.current = "1.3.0", .pending = "1.4.0"});
  run_program();
  ASSERT_EQ(served(), "1.4.0");

  EXPECT_EQ(jobs->run(kWatchdogDelay), 1u);
  EXPECT_EQ(served(), "1.3.0");
  EXPECT_EQ(asset("/index.html"), "index of 1.3.0");
  // The interface did not ask for this fallback, so the store has to request the reload;
  // screens_failed leaves that to its caller.
  EXPECT_EQ(app->reloads(), 1);
  EXPECT_EQ(state_on_disk(), (Disk{.current = "1.3.0", .bad = {"1.4.0"}}));
  // Confirming too late changes nothing.
  ASSERT_TRUE(screens_ready(*screens).has_value());
  EXPECT_EQ(screens->disk(), (Disk{.current = "1.3.0", .bad = {"1.4.0"}}));
}

TEST_F(ScreensStore, ATrialIsServedInTwoRunsAtMost) {
  for (const bool with_current : {false, true}) {
    SCOPED_TRACE(with_current ? "with a confirmed bundle" : "without one");
    std::filesystem::remove_all(store());
    if (with_current) store_bundle("1.3.0");
    store_bundle("1.4.0");
    write_state(Disk{.current = with_current ? std::optional<std::string>("1.3.0") : std::nullopt,
                     .pending = "1.4.0"});
    const std::string fallback = with_current ? "1.3.0" : "embedded";

    for (std::uint8_t run = 1; run <= 2; ++run) {
      run_program();
      EXPECT_EQ(served(), "1.4.0");
      ASSERT_TRUE(screens->disk().trial.has_value());
      EXPECT_EQ(screens->disk().trial->launches, run);
    }
    // The third start finds launches at 2, so it condemns 1.4.0 instead of serving it, and with no
    // trial left it queues no watchdog.
    run_program();
    EXPECT_EQ(served(), fallback);
    EXPECT_EQ(asset("/index.html"), with_current ? "index of 1.3.0" : "embedded index");
    EXPECT_EQ(state_on_disk().bad, std::vector<std::string>{"1.4.0"});
    EXPECT_FALSE(state_on_disk().trial.has_value());
    EXPECT_EQ(jobs->delays(), (std::vector<Ms>{kStartSweep}));
  }
}

TEST_F(ScreensStore, FailingATrialFallsBackAndOnlyOnce) {
  store_bundle("1.3.0");
  store_bundle("1.4.0");
  write_state(Disk{.current = "1.3.0", .pending = "1.4.0"});
  run_program();

  EXPECT_EQ(screens_failed(*screens), DesktopResult<bool>(true));
  EXPECT_EQ(served(), "1.3.0");
  EXPECT_EQ(app->reloads(), 0);  // the interface reloads itself
  EXPECT_EQ(screens_failed(*screens), DesktopResult<bool>(false));
  EXPECT_EQ(screens_apply(*screens), DesktopResult<bool>(false));
  // The watchdog from the start is still queued. The 1 counts jobs run, not changes made: it finds
  // no trial and leaves the state alone.
  EXPECT_EQ(jobs->run(kWatchdogDelay), 1u);
  EXPECT_EQ(state_on_disk(), (Disk{.current = "1.3.0", .bad = {"1.4.0"}}));
}

TEST_F(ScreensStore, ReadyWithoutATrialChangesNothing) {
  store_bundle("1.3.0");
  // The bad entry shows that a confirmation without a trial does not clear that list either.
  write_state(Disk{.current = "1.3.0", .bad = {"1.1.0"}});
  run_program();
  const std::string before = state_text();
  ASSERT_TRUE(screens_ready(*screens).has_value());
  EXPECT_EQ(state_text(), before);
  EXPECT_EQ(jobs->delays(), (std::vector<Ms>{kStartSweep}));
}

TEST_F(ScreensStore, ANewerPendingBundleReplacesTheTrialWithoutCondemningIt) {
  store_bundle("1.4.0");
  store_bundle("1.5.0");
  // Both are set: the pending 1.5.0 wins, its count begins at 1 instead of continuing from 1.4.0,
  // and 1.4.0 stays out of the bad list.
  write_state(Disk{.pending = "1.5.0", .trial = Trial{"1.4.0", 1}});
  run_program();
  EXPECT_EQ(served(), "1.5.0");
  EXPECT_EQ(screens->disk(), (Disk{.trial = Trial{"1.5.0", 1}}));
}

TEST_F(ScreensStore, BundlesThatDoNotLoadAtStartAreDroppedOrCondemned) {
  struct Case {
    const char* name;
    std::function<void(testing::StoreFixture&)> prepare;
    Disk before;
    Disk after;
  };
  // The outcome depends on the role of the bundle: one that fails as a trial, or as a pending
  // bundle about to go on trial, ends in the bad list, while a current one is just forgotten. The
  // file named 1.5.0 that holds 1.4.0 shows both: as pending it leaves 1.5.0 in bad, as current it
  // leaves an empty state.
  const Case cases[] = {
      {"a trial whose manifest is gone", [](auto&) {}, Disk{.trial = Trial{"1.4.0", 0}},
       Disk{.bad = {"1.4.0"}}},
      {"a current bundle equal to the built-in version",
       [](testing::StoreFixture& f) { f.store_bundle("0.3.0"); }, Disk{.current = "0.3.0"}, Disk{}},
      {"a file named for 1.5.0 that holds 1.4.0",
       [](testing::StoreFixture& f) {
         f.store_bundle("1.4.0", testing::files_of("1.4.0"), "1.5.0");
       },
       Disk{.current = "1.5.0"}, Disk{}},
      {"a trial whose manifest holds another version",
       [](testing::StoreFixture& f) {
         f.store_bundle("1.4.0", testing::files_of("1.4.0"), "1.5.0");
       },
       Disk{.pending = "1.5.0"}, Disk{.bad = {"1.5.0"}}},
      {"a current text that is not a version", [](auto&) {}, Disk{.current = "latest"}, Disk{}},
      {"a trial already launched twice", [](testing::StoreFixture& f) { f.store_bundle("1.4.0"); },
       Disk{.trial = Trial{"1.4.0", 2}}, Disk{.bad = {"1.4.0"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(store());
    c.prepare(*this);
    write_state(c.before);
    run_program();
    EXPECT_EQ(served(), "embedded");
    EXPECT_EQ(state_on_disk(), c.after);
    EXPECT_EQ(asset("/index.html"), "embedded index");
  }
}

TEST_F(ScreensStore, AManifestSignedByAnotherKeyIsNeverServed) {
  const auto other = fakes::MinisignKey::generate();
  const auto bundle = fakes::make_signed_bundle(other, "1.4.0", testing::files_of("1.4.0"));
  store_bundle("1.4.0");
  // Only the envelope is replaced. The contents are the same, so the objects written above still
  // match their hashes and the signing key is the one thing that differs.
  write(store() / "bundles" / "1.4.0.json", bundle.envelope);
  write_state(Disk{.current = "1.4.0"});
  run_program();
  EXPECT_EQ(served(), "embedded");
}

TEST_F(ScreensStore, AMissingOrAlteredObjectCondemnsTheServedBundle) {
  // The hash names the object behind /v.js, which 1.3.0 does not share, so the fallback stays
  // whole.
  const auto sha = fakes::sha256_hex_of("only 1.4.0");
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> damage;
  };
  // The altered text has 10 bytes like the original, so its size fits and only the hash tells them
  // apart. The longer text differs in size as well.
  const Case cases[] = {
      {"deleted", [](const auto& path) { std::filesystem::remove(path); }},
      {"altered, same length", [](const auto& path) { write(path, "only 1.4.1"); }},
      {"longer", [](const auto& path) { write(path, "only 1.4.0 and more"); }},
      {"a folder in its place",
       [](const auto& path) {
         std::filesystem::remove(path);
         std::filesystem::create_directory(path);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(store());
    store_bundle("1.3.0");
    store_bundle("1.4.0");
    write_state(Disk{.current = "1.3.0", .pending = "1.4.0"});
    run_program();
    const int reloads = app->reloads();
    ASSERT_EQ(asset("/v.js"), "only 1.4.0");

    c.damage(store() / "objects" / sha);
    // The request that finds the damage gets nothing rather than the bytes of 1.3.0; the fallback
    // answers from the next request on. The good read above does not exempt the object from being
    // checked again.
    EXPECT_EQ(asset("/v.js"), "<none>");
    EXPECT_EQ(served(), "1.3.0");
    EXPECT_EQ(app->reloads(), reloads + 1);
    EXPECT_EQ(state_on_disk(), (Disk{.current = "1.3.0", .bad = {"1.4.0"}}));
    EXPECT_EQ(asset("/v.js"), "only 1.3.0");
  }
}

TEST_F(ScreensStore, ADamagedConfirmedBundleIsForgottenAndCondemned) {
  store_bundle("1.3.0");
  write_state(Disk{.current = "1.3.0"});
  run_program();
  std::filesystem::remove(store() / "objects" / fakes::sha256_hex_of("index of 1.3.0"));
  EXPECT_EQ(asset("/index.html"), "<none>");
  EXPECT_EQ(served(), "embedded");
  // Unlike a current bundle that fails to load at start, one found damaged while served is also
  // listed as bad. With no other bundle the embedded assets take over.
  EXPECT_EQ(state_on_disk(), (Disk{.bad = {"1.3.0"}}));
  EXPECT_EQ(asset("/index.html"), "embedded index");
}

TEST_F(ScreensStore, AnActiveBundleAnswersOnlyItsOwnPaths) {
  store_bundle("1.4.0");
  write_state(Disk{.current = "1.4.0"});
  run_program();
  const BundleAssets assets(screens);
  const int embedded_lookups = embedded->lookups();
  EXPECT_EQ(assets.lookup("/index.html"), "index of 1.4.0");
  EXPECT_EQ(assets.lookup("///index.html"), "index of 1.4.0");
  EXPECT_EQ(assets.lookup("index.html"), "index of 1.4.0");
  // Names are matched as written: case counts, dot segments are not resolved and a bare slash does
  // not stand for the index page.
  for (const std::string path :
       {"/INDEX.html", "/missing.js", "/../state.json", "/objects/x", "/./index.html", "/"}) {
    EXPECT_EQ(assets.lookup(path), std::nullopt) << path;
  }
  // The count is unchanged after nine look-ups: a path the bundle lacks is not tried in the
  // embedded assets.
  EXPECT_EQ(embedded->lookups(), embedded_lookups);
  EXPECT_EQ(served(), "1.4.0");  // a path it lacks condemns nothing
  EXPECT_TRUE(assets.csp_hashes("/index.html").empty());
  EXPECT_EQ(assets.listing(), embedded->listing());
}

TEST_F(ScreensStore, TheEmbeddedAssetsAreServedWhenNoBundleIs) {
  run_program();
  const BundleAssets assets(screens);
  EXPECT_EQ(assets.lookup("/index.html"), "embedded index");
  EXPECT_EQ(assets.lookup("/v.js"), std::nullopt);
  EXPECT_EQ(assets.csp_hashes("/index.html"),
            std::vector<std::string>{"'sha256-embedded-/index.html'"});
  EXPECT_EQ(state_text(), R"({"current":null,"pending":null,"trial":null,"bad":[]})");

  // This store is neither given embedded assets nor started, and its reads answer empty instead of
  // failing.
  Screens bare(ScreensSetup{.built_in_version = built_in,
                            .settings = settings,
                            .jobs = std::make_shared<testing::ManualJobs>()});
  EXPECT_EQ(bare.read_bundle_asset("/index.html"), std::nullopt);
  EXPECT_TRUE(bare.list_assets().empty());
  EXPECT_TRUE(bare.csp_hashes("/index.html").empty());
}

TEST_F(ScreensStore, WithoutAFolderTheStoreServesTheEmbeddedInterfaceAllRun) {
  platform::testing::TempFolder other;
  other.write("file", "a file where a folder should be");
  // The second path is a plain file, so no screens folder can be made below it.
  for (const std::optional<std::filesystem::path>& folder :
       {std::optional<std::filesystem::path>(), std::optional(other.path() / "file")}) {
    app = std::make_shared<testing::FakeApplication>(folder);
    run_program();
    EXPECT_EQ(screens->store_folder(), std::nullopt);
    EXPECT_EQ(asset("/index.html"), "embedded index");
    EXPECT_TRUE(jobs->delays().empty());
    EXPECT_EQ(screens_apply(*screens), DesktopResult<bool>(false));
  }
}

TEST_F(ScreensStore, AnUnreadableStateFileIsTheEmptyState) {
  store_bundle("1.4.0");
  std::filesystem::create_directories(store());
  // One missing field voids the whole state, so the current bundle it names is not served.
  write(store() / "state.json", R"({"current":"1.4.0"})");  // no `bad`
  run_program();
  EXPECT_EQ(served(), "embedded");
  EXPECT_EQ(state_on_disk(), Disk{});
}

TEST_F(ScreensStore, StartingTwiceInOneRunStartsOnce) {
  store_bundle("1.4.0");
  write_state(Disk{.pending = "1.4.0"});
  run_program();
  // run_program has already started the store. A second real start would raise launches to 2 and
  // add to the two jobs already waiting.
  screens->start_bundle_store(app);
  EXPECT_EQ(screens->disk().trial, (Trial{"1.4.0", 1}));
  EXPECT_EQ(jobs->delays().size(), 2u);
}

TEST_F(ScreensStore, SweepsKeepOnlyTheFilesOfKeptBundles) {
  store_bundle("1.2.0");  // no longer named by the state
  store_bundle("1.3.0");
  store_bundle("1.4.0");
  write_state(Disk{.current = "1.3.0", .pending = "1.4.0"});
  write(store() / "objects" / "stray", "left by a failed check");
  write(store() / "bundles" / "\xff\xfe.json", "a name that is not UTF-8");
  // Sweeps delete entries as files, so this folder survives both and is expected below.
  std::filesystem::create_directory(store() / "objects" / "folder");
  run_program();

  EXPECT_EQ(jobs->run(kStartSweep), 1u);
  // 1.3.0 is kept beside the trial because it is the fallback.
  EXPECT_EQ(names_in("bundles"), (std::vector<std::string>{"1.3.0.json", "1.4.0.json"}));
  // Two versions of three files give five names, not six, since app.js is the same object in both.
  auto kept = object_names({"1.3.0", "1.4.0"});
  kept.push_back("folder");
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(names_in("objects"), kept);

  ASSERT_TRUE(screens_ready(*screens).has_value());
  // The start sweep has run and left the queue; the confirmation adds one at delay zero, since the
  // state no longer names 1.3.0.
  EXPECT_EQ(jobs->delays(), (std::vector<Ms>{kWatchdogDelay, kSweepNow}));
  EXPECT_EQ(jobs->run(kSweepNow), 1u);
  EXPECT_EQ(names_in("bundles"), std::vector<std::string>{"1.4.0.json"});
  kept = object_names({"1.4.0"});
  kept.push_back("folder");
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(names_in("objects"), kept);
  EXPECT_EQ(asset("/v.js"), "only 1.4.0");
}

}  // namespace
}  // namespace tavoro::desktop::screens
