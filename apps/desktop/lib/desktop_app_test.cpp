/*
 * Drives the whole program object with fakes for the window system, the link opener, the dialogs,
 * the credentials and the task runner, while the books and bundle folders are real ones on disk.
 * Jobs wait in the manual runner until a test runs them, so a test can look at the state between
 * an event and the job it spawned. Most tests build the app with `make` or `started`, send run
 * events or scheme requests, and then read what the fakes recorded.
 */
#include "desktop/lib/desktop_app.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "desktop/credentials/credential_gate.hpp"
#include "desktop/db/native_books.hpp"
#include "desktop/etims/etims_state.hpp"
#include "desktop/files/file_grants.hpp"
#include "desktop/lib/command_table.hpp"
#include "desktop/lib/self_update.hpp"
#include "desktop/lib/testing/manual_task_runner.hpp"
#include "desktop/native_auth/native_auth.hpp"
#include "desktop/platform/testing/fake_window_system.hpp"
#include "desktop/platform/testing/memory_credential_store.hpp"
#include "desktop/platform/testing/recording_url_opener.hpp"
#include "desktop/platform/testing/temp_folder.hpp"
#include "desktop/screens/screens_module.hpp"

namespace tavoro::desktop {
namespace {

using platform::RunEvent;
using platform::SchemeRequest;
using platform::SchemeResponse;

// Answers every request as a cancelled dialog: a successful answer that holds no path.
class NoDialogs final : public platform::FileDialogs {
 public:
  platform::DialogAnswer choose(const platform::FileDialogRequest&) override {
    return std::optional<std::filesystem::path>();
  }
};

// Knows a single asset, with a text the embedded page does not have, so a test can tell which
// provider answered.
class MapAssets final : public AssetProvider {
 public:
  std::optional<std::string> lookup(std::string_view path) const override {
    if (path == "/index.html") return std::string("<p>bundle</p>");
    return std::nullopt;
  }
  std::vector<std::pair<std::string, std::string>> listing() const override { return {}; }
  std::vector<std::string> csp_hashes(std::string_view) const override { return {}; }
};

class App : public ::testing::Test {
 protected:
  // A folder of its own: tests run in parallel, and the bundle store writes there.
  App() : local_(folder_.path()) {}

  // Calling it again destroys the previous app and builds a new one over the same fakes, so
  // windows, credentials and startup marks carry over within a test.
  DesktopApp& make(bool updater = true, std::vector<ShellModule> modules = shell_modules()) {
    app_.emplace(*build_host_context(generated::generated_context_data()),
                 ShellServices{.windows = windows,
                               .opener = opener,
                               .dialogs = dialogs,
                               .credentials = credentials,
                               .tasks = tasks,
                               .folders = platform::KnownFolders{local_ / "data", local_ / "state",
                                                                 local_ / "config"},
                               .startup = startup},
                 std::move(modules), updater);
    return *app_;
  }

  // Leaves the app just after Ready: the splash is painted, but the set-up jobs and the web view
  // job are still queued.
  DesktopApp& started() {
    DesktopApp& app = make();
    EXPECT_TRUE(app.setup_app());
    app.on_run_event(RunEvent::Ready);
    return app;
  }

  // Sends one request as if from a page of the main window; the default page is the program's own.
  // Needs `make` to have been called.
  SchemeResponse request(std::string method, std::string path, std::string body = "",
                         std::string page = "tavoro://localhost/index.html") {
    std::optional<SchemeResponse> answer;
    app_->scheme_request(SchemeRequest{std::move(method),
                                       std::move(path),
                                       {{"Content-Type", "application/json"}},
                                       std::move(body),
                                       "main",
                                       std::move(page)},
                         [&answer](SchemeResponse response) { answer = std::move(response); });
    // Commands may answer from a job, so the queue is run before the answer is read. This also
    // runs whatever was queued earlier, such as the set-up jobs.
    tasks.run_all();
    EXPECT_TRUE(answer);
    return answer.value_or(SchemeResponse{});
  }

  // Dereferences the lookup, so it may be used only while the main window exists, that is after
  // `setup_app` and before a close.
  platform::testing::FakeWindow& main() { return *windows.window("main"); }

  platform::testing::TempFolder folder_;
  // Declared after `folder_`, because it is initialised from that folder's path.
  std::filesystem::path local_;
  platform::testing::FakeWindowSystem windows;
  platform::testing::RecordingUrlOpener opener;
  NoDialogs dialogs;
  platform::testing::MemoryCredentialStore credentials;
  testing::ManualTaskRunner tasks;
  std::shared_ptr<startup::Startup> startup = std::make_shared<startup::Startup>();
  // Declared last so that it is destroyed first: the app holds references to the fakes above.
  std::optional<DesktopApp> app_;
};

TEST_F(App, SetUpCreatesTheMainWindowWhileTheBooksOpen) {
  // The task runner is never run in this test, so the window has to appear while the modules'
  // set-up jobs are still waiting.
  ASSERT_TRUE(make().setup_app());
  EXPECT_EQ(main().title, "Tavoro — Opening your books…");
  // The size counts UTF-8 bytes, not characters: 7 for "Tavoro" and its space, 3 for the dash, 19
  // for " Opening your books" and 3 for the ellipsis make 32.
  EXPECT_EQ(kOpeningTitle.size(), 32U);
  EXPECT_EQ(std::tuple(main().options.width, main().options.height, main().options.min_width,
                       main().options.min_height),
            std::tuple(1120U, 680U, 640U, 480U));
  EXPECT_EQ(main().options.background, (platform::Rgb{0xF6, 0xF5, 0xF0}));
  // The fake keeps the creation options apart from a later `set_background`, so an empty value
  // here proves that no such call was made.
  EXPECT_FALSE(main().background) << "a light theme keeps the configured colour";
}

TEST_F(App, ADarkThemeDarkensTheWindowAndAnUnreadableOneFailsTheSetUp) {
  windows.theme_for_new_windows = platform::Theme::Dark;
  ASSERT_TRUE(make().setup_app());
  EXPECT_EQ(main().background, (platform::Rgb{0x16, 0x19, 0x1A}));

  // The window system is shared by both apps, so the first app's window is removed before the
  // second creates its own.
  windows.windows.clear();
  windows.theme_for_new_windows = std::nullopt;
  EXPECT_FALSE(make().setup_app());
}

TEST_F(App, ReadyPaintsTheSplashThenTheJobOpensTheWebView) {
  DesktopApp& app = started();
  // One frame after Ready alone, at the full size of the window.
  ASSERT_EQ(main().presented.size(), 1U);
  EXPECT_EQ(main().presented[0], (platform::PhysicalSize{1120, 680}));
  EXPECT_TRUE(app.splash_kept());
  EXPECT_TRUE(startup->native_timings()->native_splash_presented_ms);
  EXPECT_FALSE(windows.webview) << "the web view is the job's, not the event's";

  // Until now the job was only queued; running it is what opens the web view and creates its data
  // folder.
  tasks.run_all();
  ASSERT_TRUE(windows.webview);
  EXPECT_EQ(windows.webview->background, (platform::Rgb{0xF6, 0xF5, 0xF0}));
  EXPECT_EQ(windows.webview->size, (platform::PhysicalSize{1120, 680}));
  EXPECT_TRUE(std::filesystem::is_directory(local_ / "state" / "webview"));
  EXPECT_FALSE(windows.exit_status);
}

TEST_F(App, FirstPaintRetitlesTheWindowAndTheNextEventDropsTheSplash) {
  DesktopApp& app = started();
  // The second round shows that a repeated call is harmless: same answer, same title.
  for (int call = 0; call < 2; ++call) {
    const SchemeResponse answer = request("POST", "/ipc/first_paint");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "null");
    EXPECT_EQ(main().title, "Tavoro");
  }
  EXPECT_TRUE(startup->first_painted());
  // The command only marks the first paint. The splash goes with the next run event, whichever
  // that is, and Wake has no other effect.
  app.on_run_event(RunEvent::Wake);
  EXPECT_FALSE(app.splash_kept());
  EXPECT_TRUE(main().released);
}

TEST_F(App, FirstPaintWithoutTheWindowFailsYetTheSplashGoes) {
  DesktopApp& app = started();
  // Without the window the command cannot set the title, so it answers with an error, yet the
  // paint must still be marked; otherwise the splash would be kept for good.
  windows.close("main");
  const SchemeResponse answer = request("POST", "/ipc/first_paint");
  EXPECT_EQ(answer.status, 400);
  EXPECT_EQ(
      answer.body,
      R"({"code":"FILE_ACCESS","message":"Tavoro could not access this file. Check its permissions and try again."})");
  EXPECT_TRUE(startup->first_painted());
  app.on_run_event(RunEvent::Wake);
  EXPECT_FALSE(app.splash_kept());
}

TEST_F(App, ASplashThatCannotBePaintedStopsTheProgramWithStatusOne) {
  DesktopApp& app = make();
  ASSERT_TRUE(app.setup_app());
  // Emptying the queue first makes the last check exact: a job found there could only come from
  // Ready.
  tasks.run_all();  // the set-up jobs
  // A size the splash refuses to paint, as the exit status below shows.
  main().size = platform::PhysicalSize{4096, 4097};
  app.on_run_event(RunEvent::Ready);
  EXPECT_EQ(windows.exit_status, 1);
  EXPECT_FALSE(app.splash_kept());
  EXPECT_TRUE(tasks.jobs.empty()) << "no web view without a splash";
}

TEST_F(App, ResizesRepaintAndAFailedRepaintKeepsTheSplash) {
  DesktopApp& app = started();
  main().size = platform::PhysicalSize{800, 600};
  app.on_run_event(RunEvent::MainResized);
  // A window without area cannot be painted. Of the three attempts only Ready and the 800 by 600
  // resize count as presented, hence two frames.
  main().size = platform::PhysicalSize{0, 0};
  app.on_run_event(RunEvent::MainResized);
  ASSERT_EQ(main().presented.size(), 2U);
  EXPECT_EQ(main().presented[1], (platform::PhysicalSize{800, 600}));
  EXPECT_TRUE(app.splash_kept());
}

TEST_F(App, ASecondStartBringsTheMainWindowForward) {
  DesktopApp& app = started();
  app.bring_main_forward({"tavoro", "--ignored"}, "/somewhere");
  // The order is part of the check. The arguments and the folder of the second start leave no
  // trace.
  EXPECT_EQ(main().calls, (std::vector<std::string>{"unminimize", "show", "focus"}));
}

TEST_F(App, TheUpdaterAnswersUnavailableAndIsAbsentForAStorePackage) {
  make(true);
  // The escapes stand for ":" and "|", so this is the command "plugin:updater|check". The request
  // for the resource command below sends the characters unescaped, and both forms are understood.
  const SchemeResponse check = request("POST", "/ipc/plugin%3Aupdater%7Ccheck");
  EXPECT_EQ(check.status, 400);
  EXPECT_NE(check.body.find("\"UNAVAILABLE\""), std::string::npos);
  EXPECT_EQ(request("POST", "/ipc/plugin:resources|close").body, "null");

  make(false);
  // Without the updater the command was never registered, so the answer is 404 instead of the 400
  // of a registered one that fails.
  EXPECT_EQ(request("POST", "/ipc/plugin:updater|check").status, 404);

  const auto folder = local_ / "bin";
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(self_update_registered(folder / "tavoro"));
  // The manifest beside the executable is what marks a store package; the same path counted as
  // updatable one line earlier.
  std::ofstream(folder / kStorePackageManifest) << "<Package/>";
  EXPECT_FALSE(self_update_registered(folder / "tavoro"));
  // With no executable path to look beside, the updater counts as registered.
  EXPECT_TRUE(self_update_registered(std::nullopt));
}

TEST_F(App, RestartIsHandedToTheWindowSystem) {
  make();
  request("POST", "/ipc/plugin:process%7Crestart");
  EXPECT_EQ(windows.restarts, 1);
}

TEST_F(App, NavigationStaysHomeAndOutsideLinksGoThroughTheCheckedOpener) {
  DesktopApp& app = make();
  EXPECT_TRUE(app.allow_navigation("tavoro://localhost/reports?x=1"));
  EXPECT_FALSE(app.allow_navigation("https://example.com/help"));
  // Refused twice: it is not a page of the program, and the checked opener does not pass it on
  // either, so it is absent from the opened links below.
  EXPECT_FALSE(app.allow_navigation("javascript:alert(1)"));
  app.deny_new_window("https://example.com/new");
  EXPECT_TRUE(opener.opened().empty()) << "opening is a job of its own";
  tasks.run_all();
  EXPECT_EQ(opener.opened(),
            (std::vector<std::string>{"https://example.com/help", "https://example.com/new"}));
}

TEST_F(App, OpenExternalAnswersNullOrTheLinkError) {
  make();
  EXPECT_EQ(request("POST", "/ipc/open_external", R"({"url":"https://example.com"})").body, "null");
  // The argument has the right type but the link is not allowed: 400 from the command itself. The
  // number in the next request never becomes a link and is refused as an argument with 422.
  EXPECT_EQ(request("POST", "/ipc/open_external", R"({"url":"http://example.com"})").status, 400);
  EXPECT_EQ(request("POST", "/ipc/open_external", R"({"url":7})").status, 422);
  // From here on the opener reports failure, which the command turns into FILE_ACCESS.
  opener.answer = false;
  EXPECT_NE(
      request("POST", "/ipc/open_external", R"({"url":"mailto:a@b.co"})").body.find("FILE_ACCESS"),
      std::string::npos);
  // Five requests would be too many to expect here: the plain http link and the number never reach
  // the opener, while the mail link is recorded even though opening it failed.
  EXPECT_EQ(opener.opened(), (std::vector<std::string>{"https://example.com", "mailto:a@b.co"}));
}

TEST_F(App, CommandsAreServedOnlyToTheProgramsOwnPages) {
  make();
  // The body is JSON, so the version keeps its quotes.
  EXPECT_EQ(request("POST", "/ipc/app_version").body, "\"0.3.0\"");
  EXPECT_EQ(request("POST", "/ipc/app_version", "", "https://example.com/").status, 403);
  // The page is the program's own, so it is the method alone that is refused.
  EXPECT_EQ(request("PUT", "/ipc/app_version").status, 405);
}

TEST_F(App, ModulesPlugInTheirStatesJobsExitsAndAssets) {
  int setups = 0;
  int exits = 0;
  std::vector<ShellModule> modules = shell_modules();
  // The hooks left out stay empty and are skipped by the app. The module is pushed last, so its
  // provider ends up in front of the others.
  modules.push_back(ShellModule{
      .name = "bundles",
      .serve_assets = [](std::shared_ptr<const AssetProvider>,
                         const ShellServices&) { return std::make_shared<MapAssets>(); },
      .setup_job = [&setups](const ShellStates&, const ShellServices&) { ++setups; },
      .on_exit = [&exits](const ShellStates&) { ++exits; },
  });
  DesktopApp& app = make(true, std::move(modules));
  EXPECT_TRUE(app.states().has<NativeBooks>());
  EXPECT_TRUE(app.states().has<startup::Startup>());
  ASSERT_TRUE(app.setup_app());
  // The set-up hook runs as a job, so the counter moves only once the queue has run.
  tasks.run_all();
  EXPECT_EQ(setups, 1);
  // "/" is looked up as "/index.html", the one path this provider knows.
  EXPECT_EQ(request("GET", "/").body, "<p>bundle</p>");
  app.on_run_event(RunEvent::Exit);
  EXPECT_EQ(exits, 1);
}

TEST_F(App, ThePageIsServedWithThePolicyAndItsScriptHashes) {
  make();
  const SchemeResponse page = request("GET", "/");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.content_type, "text/html");
  const std::string* policy = platform::find_header(page.headers, "Content-Security-Policy");
  ASSERT_NE(policy, nullptr);
  const auto& hashes = generated::generated_context_data().script_hashes;
  ASSERT_FALSE(hashes.empty());
  // The hash must directly follow the fixed script sources, so the search text joins the two.
  EXPECT_NE(policy->find("script-src 'self' 'wasm-unsafe-eval' " + std::string(hashes[0])),
            std::string::npos);
  EXPECT_NE(policy->find("style-src 'self' 'unsafe-inline';"), std::string::npos);
  // A path that names no asset gets the page itself, so a route of the interface can be loaded
  // directly.
  EXPECT_EQ(request("GET", "/reports/monthly").body, page.body) << "routes load the interface";
}

TEST_F(App, TheSevenStatesAreRegisteredInTheirOrder) {
  const ShellStates& states = make().states();
  EXPECT_EQ(states.size(), 7U);
  EXPECT_EQ(states.position<etims::EtimsState>(), 0U);
  EXPECT_EQ(states.position<files::FileGrants>(), 1U);
  EXPECT_EQ(states.position<credentials::CredentialGate>(), 2U);
  EXPECT_EQ(states.position<native_auth::NativeAuth>(), 3U);
  EXPECT_EQ(states.position<startup::Startup>(), 4U);
  EXPECT_EQ(states.position<screens::Screens>(), 5U);
  EXPECT_EQ(states.position<NativeBooks>(), 6U);
  // Compares the pointers: the app must share the object made at start, not create another, or the
  // marks taken before it would be lost.
  EXPECT_EQ(states.shared<startup::Startup>(), startup) << "the one taken at start";
}

TEST_F(App, EveryCommandOfTheTableIsServed) {
  const HostCommands& commands = make().commands();
  // Catches a name that is in the table but whose body no module has added.
  for (std::string_view name : kHostCommandTable) {
    EXPECT_NE(commands.find(name), nullptr) << name;
  }
}

TEST_F(App, TheModulesAnswerThroughTheirCommands) {
  make();
  const auto body = [this](std::string command, std::string arguments = "") {
    return request("POST", "/ipc/" + command, std::move(arguments)).body;
  };
  const auto status = request("POST", "/ipc/db_request",
                              R"({"businessId":"shop2024","method":"status","args":[]})");
  EXPECT_EQ(status.status, 200) << status.body;
  // The status request is enough to create the database, in a folder named after the business.
  EXPECT_TRUE(std::filesystem::is_regular_file(local_ / "data" / "tavoro-books" / "shop2024" /
                                               "books.sqlite3"));
  EXPECT_EQ(body("db_request", R"({"businessId":"shop2024","method":"getMeta","args":["x.y"]})"),
            "null");
  EXPECT_EQ(body("books_directory"),
            nlohmann::json((local_ / "data" / "tavoro-books").string()).dump());

  const std::string identity = body("device_identity");
  // A UUID of 36 characters and the two quotes of a JSON string make 38; `substr(1, 36)` below
  // strips the quotes to compare it with the stored value.
  EXPECT_EQ(identity.size(), 38U) << identity;
  EXPECT_EQ(credentials.peek("ke.tavoro.desktop", "device-id"), identity.substr(1, 36));
  EXPECT_EQ(body("native_auth_token"), "null");

  EXPECT_EQ(body("screens_apply"), "false");
  EXPECT_EQ(body("screens_ready"), "null");
  EXPECT_EQ(body("screens_failed"), "false");

  // Both bodies are valid JSON and still refused as arguments: the first has no metrics, the
  // second has metrics that hold only an outcome.
  EXPECT_EQ(request("POST", "/ipc/startup_complete", "{}").status, 422);
  EXPECT_EQ(request("POST", "/ipc/startup_complete", R"({"metrics":{"outcome":"ready"}})").status,
            422);

  EXPECT_EQ(body("choose_file", R"({"kind":"backup","access":"read"})"), "null")
      << "the dialog was cancelled";
  // The unknown kind is refused with 422, whereas the valid request above got as far as the
  // dialog.
  EXPECT_EQ(request("POST", "/ipc/choose_file", R"({"kind":"photo","access":"read"})").status, 422);
  EXPECT_NE(body("read_selected_file", R"({"token":"nothing"})").find("PERMISSION_DENIED"),
            std::string::npos);
}

TEST_F(App, TheSetUpRetriesPendingSignOutsAndTheExitStopsTheEtimsWorker) {
  // Exactly one read of this entry will fail. If the set-up job does not use up that failure, the
  // direct read below meets it and the test fails.
  credentials.inject_fault(platform::testing::CredentialOp::Read, "session-revoke",
                           platform::CredentialFailure::Locked, 1);
  DesktopApp& app = make();
  ASSERT_TRUE(app.setup_app());
  tasks.run_all();
  EXPECT_TRUE(credentials.read("ke.tavoro.desktop", "session-revoke"))
      << "the set-up job made the one read that fails";
  EXPECT_FALSE(app.states().get<etims::EtimsState>().stop_requested());
  // The worker is stopped by a module's exit hook, so the flag must still be clear just before
  // this event.
  app.on_run_event(RunEvent::Exit);
  EXPECT_TRUE(app.states().get<etims::EtimsState>().stop_requested());
}

TEST_F(App, TheBundleStoreStartsInFrontOfTheEmbeddedAssets) {
  DesktopApp& app = make();
  // Checked before `setup_app`: building the app is enough to create the store's folder.
  EXPECT_TRUE(std::filesystem::is_directory(local_ / "state" / "screens"));
  // Nothing has been applied in the fresh folder, so there is no served version, only the built-in
  // one.
  EXPECT_FALSE(app.states().get<screens::Screens>().served_version());
  EXPECT_EQ(app.states().get<screens::Screens>().built_in_version(),
            *screens::parse_version("0.3.0"));

  screens::ShellRunningApplication running(windows, local_ / "state");
  running.reload_web_views();
  EXPECT_EQ(windows.reloads, 1) << "handed to the main thread";
  // The reload depends on a running loop; once that has ended the request is dropped and the count
  // stays at one.
  windows.loop_running = false;
  running.reload_web_views();
  EXPECT_EQ(windows.reloads, 1) << "nothing once the loop has ended";
}

}  // namespace
}  // namespace tavoro::desktop
