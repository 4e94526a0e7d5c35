// Checks against the loopback download service over HTTPS: what is fetched,
// what is stored, what is refused, and how often the network is asked.
#include <gtest/gtest.h>

#include <future>
#include <nlohmann/json.hpp>

#include "core/json.hpp"
#include "desktop/screens/screens.hpp"
#include "desktop/screens/screens_commands.hpp"
#include "desktop/screens/testing/store_fixture.hpp"
#include "fakes/bundle_service_fake.hpp"
#include "fakes/temp_dir.hpp"
#include "fakes/test_authority.hpp"

namespace tavoro::desktop::screens {
namespace {

using Check = DesktopResult<std::optional<std::string>>;
using testing::files_of;
using testing::maker_key;

const Check kUnavailable = std::unexpected(desktop_error(DesktopErrorCode::Unavailable));

// Runs the store against a local HTTPS service whose certificate comes from a test authority; the
// settings point at both before a test starts the program.
class ScreensCheck : public testing::StoreFixture {
 public:
  ScreensCheck() {
    settings.bundle_base_url = service.base_url();
    settings.test_ca_file = authority.ca_cert.string();
  }

  // The request path of an object depends on its content alone, so tests can name expected
  // requests from the file text.
  std::string object_path(const std::string& content) const {
    return "/objects/" + fakes::sha256_hex_of(content);
  }

  // Declaration order matters: the authority writes into this folder and the service is built from
  // the authority, and they are destroyed in reverse.
  fakes::TempDir certificates;
  fakes::TestAuthority authority = fakes::TestAuthority::create(certificates.path());
  fakes::BundleServiceFake service{authority};
};

TEST_F(ScreensCheck, DownloadsAnOfferedBundleOverHttpsAndServesItOnceApplied) {
  run_program();
  const auto bundle = fakes::make_signed_bundle(maker_key(), "1.4.0", files_of("1.4.0"));
  service.publish(bundle);

  EXPECT_EQ(screens_check(*screens), Check("1.4.0"));
  // "app.js" equals the embedded file and is taken from there; the rest in path order.
  EXPECT_EQ(service.requests(),
            (std::vector<std::string>{"/api-1/latest.json", object_path("index of 1.4.0"),
                                      object_path("only 1.4.0")}));
  // One for each of the three requests, so objects carry the same user agent as the manifest.
  EXPECT_EQ(service.user_agents(), std::vector<std::string>(3, "Tavoro"));
  EXPECT_EQ(read(store() / "bundles" / "1.4.0.json"), bundle.envelope);
  // All the bundle's objects are stored, including "app.js", which was copied and not requested.
  EXPECT_EQ(names_in("objects"), object_names({"1.4.0"}));
  EXPECT_EQ(state_on_disk(), (Disk{.pending = "1.4.0"}));
  // A check only records the bundle; what is served changes at apply or at the next start.
  EXPECT_EQ(served(), "embedded");

  // A pending bundle is answered at once, whatever the time since the last check.
  clock.advance(std::chrono::seconds(1000));
  EXPECT_EQ(screens_check(*screens), Check("1.4.0"));
  // 1000 seconds is past the 900-second interval, so it is the pending record that keeps the count
  // at 3.
  EXPECT_EQ(service.requests().size(), 3u);

  EXPECT_EQ(screens_apply(*screens), DesktopResult<bool>(true));
  EXPECT_EQ(served(), "1.4.0");
  EXPECT_EQ(asset("/index.html"), "index of 1.4.0");
  EXPECT_EQ(asset("/app.js"), "shared");
  // Applying counts this run as the first launch, which leaves one more start before the trial is
  // given up.
  EXPECT_EQ(screens->disk(), (Disk{.trial = Trial{"1.4.0", 1}}));
  EXPECT_EQ(jobs->delays().back(), testing::kWatchdogDelay);
  // The first apply used up the pending record, so there is nothing left to put on trial.
  EXPECT_EQ(screens_apply(*screens), DesktopResult<bool>(false));

  ASSERT_TRUE(screens_ready(*screens).has_value());
  EXPECT_EQ(state_on_disk(), (Disk{.current = "1.4.0"}));
}

TEST_F(ScreensCheck, ABundleNeverAppliedIsTriedAtTheNextStart) {
  run_program();
  service.publish(fakes::make_signed_bundle(maker_key(), "1.4.0", files_of("1.4.0")));
  ASSERT_EQ(screens_check(*screens), Check("1.4.0"));
  // A second start on the same store: the pending bundle becomes a trial with 0 launches and is
  // raised to 1 as it is served.
  run_program();
  EXPECT_EQ(served(), "1.4.0");
  EXPECT_EQ(screens->disk(), (Disk{.trial = Trial{"1.4.0", 1}}));
}

TEST_F(ScreensCheck, ObjectsAlreadyStoredAreNotFetchedAgain) {
  run_program();
  // Stored under its hash, the object is taken as present. "app.js" comes from the embedded
  // assets, so only the index is left to fetch.
  write(store() / "objects" / fakes::sha256_hex_of("only 1.4.0"), "only 1.4.0");
  service.publish(fakes::make_signed_bundle(maker_key(), "1.4.0", files_of("1.4.0")));
  ASSERT_EQ(screens_check(*screens), Check("1.4.0"));
  EXPECT_EQ(service.requests(),
            (std::vector<std::string>{"/api-1/latest.json", object_path("index of 1.4.0")}));
}

TEST_F(ScreensCheck, TheNetworkIsAskedAtMostOnceIn900Seconds) {
  run_program();
  // An older version is offered on purpose: a newer one would become pending, and later checks
  // would then be answered without reaching the interval test.
  service.publish(fakes::make_signed_bundle(maker_key(), "0.3.0", files_of("0.3.0")));
  EXPECT_EQ(screens_check(*screens), Check(std::nullopt));
  EXPECT_EQ(screens_check(*screens), Check(std::nullopt));
  // 899 seconds is still inside the interval; one more makes 900, where the network is asked
  // again.
  clock.advance(std::chrono::seconds(899));
  EXPECT_EQ(screens_check(*screens), Check(std::nullopt));
  EXPECT_EQ(service.requests().size(), 1u);
  clock.advance(std::chrono::seconds(1));
  EXPECT_EQ(screens_check(*screens), Check(std::nullopt));
  EXPECT_EQ(service.requests().size(), 2u);
}

TEST_F(ScreensCheck, OffersNotNewerThanWhatIsKeptOrOnceFailedAreIgnored) {
  store_bundle("1.3.0");
  // The base is now 1.3.0. The older versions, the equal one and its release candidate fail the
  // comparison; 1.5.0 is newer but listed as bad.
  write_state(Disk{.current = "1.3.0", .bad = {"1.5.0"}});
  run_program();
  for (const std::string version : {"0.3.0", "1.2.9", "1.3.0", "1.3.0-rc.1", "1.5.0"}) {
    service.clear_requests();
    service.publish(fakes::make_signed_bundle(maker_key(), version, files_of(version)));
    EXPECT_EQ(screens_check(*screens), Check(std::nullopt)) << version;
    // The manifest is the only request, so a refused offer costs no object downloads.
    EXPECT_EQ(service.requests(), std::vector<std::string>{"/api-1/latest.json"}) << version;
    // Without a full interval between rounds the next check would return nothing without asking,
    // and its offer would go untested.
    clock.advance(kCheckInterval);
  }
  EXPECT_EQ(screens->disk(), (Disk{.current = "1.3.0", .bad = {"1.5.0"}}));
}

TEST_F(ScreensCheck, AFailedCheckIsUnavailableLeavesNothingPendingAndWaits) {
  const auto good = fakes::make_signed_bundle(maker_key(), "1.4.0", files_of("1.4.0"));
  const std::string index_sha = fakes::sha256_hex_of("index of 1.4.0");
  const std::string hostile_manifest = [] {
    auto manifest =
        tavoro::core::parse_json(fakes::bundle_manifest_json("1.4.0", files_of("1.4.0")));
    // The manifest is signed with the maker's key further down, so the path itself is the only
    // thing wrong with it.
    manifest["files"]["../escape.js"] = {{"sha256", fakes::sha256_hex_of("x")}, {"size", 1}};
    return manifest.dump();
  }();
  struct Case {
    const char* name;
    std::function<void(fakes::BundleServiceFake&)> damage;
  };
  // The sizes sit on the edges: 1'048'577 is one byte over the envelope limit. The index is 14
  // bytes, so the 15-byte body breaks the download limit, while the 13-byte body and the altered
  // 14-byte one get through it and fail against the entry.
  const Case cases[] = {
      {"manifest 404", [](auto& s) { s.set_status("/api-1/latest.json", 404); }},
      {"manifest 500", [](auto& s) { s.set_status("/api-1/latest.json", 500); }},
      {"manifest over 1 MiB", [](auto& s) { s.set_latest(std::string(1'048'577, ' ')); }},
      {"manifest not an envelope", [](auto& s) { s.set_latest("{}"); }},
      {"manifest signed by another key",
       [](auto& s) {
         s.publish(
             fakes::make_signed_bundle(fakes::MinisignKey::generate(), "1.4.0", files_of("1.4.0")));
       }},
      {"legacy signature",
       [](auto& s) {
         // The right key signs the right data; only the algorithm is refused.
         s.publish(fakes::make_signed_bundle(maker_key(), "1.4.0", files_of("1.4.0"),
                                             fakes::SignatureAlgorithm::Legacy));
       }},
      {"a hostile path",
       [&](auto& s) {
         s.set_latest(fakes::bundle_envelope(hostile_manifest, maker_key().sign(hostile_manifest)));
       }},
      {"object 404", [&](auto& s) { s.set_status("/objects/" + index_sha, 404); }},
      {"object longer", [&](auto& s) { s.set_object(index_sha, "index of 1.4.0!"); }},
      {"object shorter", [&](auto& s) { s.set_object(index_sha, "index of 1.4."); }},
      {"object altered", [&](auto& s) { s.set_object(index_sha, "index of 1.4.1"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case begins with an empty store and a new run. The clock does not move between cases,
    // so a check time carried over would silence the next one.
    std::filesystem::remove_all(store());
    run_program();
    // The good bundle goes first and the damage second, so each case spoils one thing and the rest
    // stays valid.
    service.publish(good);
    c.damage(service);
    service.clear_requests();

    EXPECT_EQ(screens_check(*screens), kUnavailable);
    EXPECT_EQ(kUnavailable.error().message,
              "Tavoro could not check for updates. It will try again later.");
    EXPECT_EQ(screens->disk(), Disk{});
    EXPECT_EQ(state_on_disk(), Disk{});
    // Only the envelopes are checked: in the object cases "app.js" may already be stored when the
    // index fails.
    EXPECT_TRUE(names_in("bundles").empty());
    EXPECT_FALSE(std::filesystem::exists(store() / "escape.js"));
    const auto asked = service.requests().size();
    // A failed check starts the interval as well, so the second answer is "nothing new" and no
    // request is made.
    EXPECT_EQ(screens_check(*screens), Check(std::nullopt));
    EXPECT_EQ(service.requests().size(), asked);
    EXPECT_EQ(served(), "embedded");
  }
}

TEST_F(ScreensCheck, TrialCommandsDoNotWaitForACheckAndASecondCheckWaitsForTheFirst) {
  store_bundle("1.4.0");
  // Pending at the start, 1.4.0 goes on trial, so the trial commands below have something to end
  // while 1.5.0 is being checked.
  write_state(Disk{.pending = "1.4.0"});
  run_program();
  service.publish(fakes::make_signed_bundle(maker_key(), "1.5.0", files_of("1.5.0")));
  service.hold_answers(true);

  auto first = std::async(std::launch::async, [&] { return screens_check(*screens); });
  // Once a request has arrived, the first check is known to hold the store lock, so the second
  // must queue behind it.
  ASSERT_TRUE(service.wait_for_requests(1, std::chrono::seconds(10)));
  auto second = std::async(std::launch::async, [&] { return screens_check(*screens); });
  // The check holds the store lock across the network; the trial commands take
  // only the state lock and answer meanwhile.
  EXPECT_EQ(screens_failed(*screens), DesktopResult<bool>(true));
  EXPECT_EQ(screens_apply(*screens), DesktopResult<bool>(false));
  // The trial has already failed, so this confirmation succeeds without changing anything.
  EXPECT_TRUE(screens_ready(*screens).has_value());
  // Still blocked on the store lock, although the trial commands were answered.
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);

  service.hold_answers(false);
  EXPECT_EQ(first.get(), Check("1.5.0"));
  // The clock has not moved, so without the pending record the interval would have made this
  // answer empty.
  EXPECT_EQ(second.get(), Check("1.5.0"));  // from the state the first left
  EXPECT_EQ(screens->disk(), (Disk{.pending = "1.5.0", .bad = {"1.4.0"}}));
}

TEST_F(ScreensCheck, AnUnreachableServiceIsUnavailableThenQuietForAWhile) {
  run_program();
  service.stop();
  EXPECT_EQ(screens_check(*screens), kUnavailable);
  // 60 seconds is well within the interval, which the failed attempt had started.
  clock.advance(std::chrono::seconds(60));
  EXPECT_EQ(screens_check(*screens), Check(std::nullopt));
}

TEST_F(ScreensCheck, AChecksNeedsTheEmbeddedAssetsAndAStoreFolder) {
  service.publish(fakes::make_signed_bundle(maker_key(), "1.4.0", files_of("1.4.0")));

  // Built by hand so that set_embedded_assets is not called. The manifest is fetched and verified
  // first; the fault comes when its files are to be gathered.
  Screens no_embedded(ScreensSetup{.built_in_version = built_in,
                                   .settings = settings,
                                   .clock = clock,
                                   .jobs = std::make_shared<testing::ManualJobs>()});
  no_embedded.start_bundle_store(app);
  EXPECT_EQ(no_embedded.check_for_bundle(), CheckResult(std::unexpected(CheckFault::NoEmbedded)));

  // An application without a local data folder: the store does not open, and the check fails at
  // the first object path it needs.
  app = std::make_shared<testing::FakeApplication>(std::nullopt);
  run_program();
  EXPECT_EQ(screens->check_for_bundle(), CheckResult(std::unexpected(CheckFault::NoStore)));
}

}  // namespace
}  // namespace tavoro::desktop::screens
