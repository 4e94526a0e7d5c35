// The desktop program end to end: WebKitWebDriver starts the real program under
// Xvfb on a private session bus with an unlocked Secret Service, and the test
// drives its window over WebDriver: the embedded interface boots to its first
// routed screen (a new book lands on set-up), and host commands make the round
// trip (an answer, a failure payload, the shell's refusals, a raw body), engine
// requests among them reaching a real book on disk. A Kenyan book's settings open
// the eTIMS page, whose set-up card stands on the device status the program's own
// eTIMS agent answered through its host command. A category's name typed at the
// keyboard's full speed into the picker of "Record money out" stays whole while the
// picker's list opens and filters under it, also after a dialog with a picker was
// opened and closed; a search typed straight after Ctrl+K reaches the palette's input
// on a fresh window. Started on its own under Xvfb
// with TAVORO_STARTUP_REPORT set, the program writes the report of the
// interface's boot. The program alone without a display ends with status 1.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/temp_dir.hpp"

// The desktop program as the build made it (tavoro_test_path in cmake/TavoroTargets.cmake).
// The Kenyan country pack the interface sets a book up from.
namespace tavoro::test_paths {
const char* desktop_program();
const char* kenya_pack();
}  // namespace tavoro::test_paths

namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

struct HttpAnswer {
  long status = 0;
  std::string body;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

std::optional<HttpAnswer> http(const std::string& method, const std::string& url,
                               const std::string& body = "", long timeout_s = 60) {
  CURL* curl = curl_easy_init();
  HttpAnswer answer;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeout_s);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
  if (method != "GET") curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  const CURLcode code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  if (code != CURLE_OK) return std::nullopt;
  return answer;
}

int free_loopback_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// Members of a group may outlive its leader by a moment: the keyring daemon
// takes its own files away as it ends. The test process adopts the group's
// orphans (it is their subreaper) so that each can be reaped here, and the wait
// ends when no member is left, killing what lingers after ten seconds.
void await_group_end(pid_t group) {
  auto deadline = std::chrono::steady_clock::now() + 10s;
  bool killed = false;
  while (kill(-group, 0) == 0) {
    while (waitpid(-group, nullptr, WNOHANG) > 0) {
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      if (killed) {
        ADD_FAILURE() << "process group " << group << " did not end";
        return;
      }
      kill(-group, SIGKILL);
      killed = true;
      deadline = std::chrono::steady_clock::now() + 5s;
    }
    std::this_thread::sleep_for(20ms);
  }
}

// A child in a process group of its own, ended with the whole group.
class Child {
 public:
  Child(std::vector<std::string> argv, std::vector<std::string> environment) {
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    pid_ = fork();
    if (pid_ != 0) return;
    setpgid(0, 0);
    for (const std::string& entry : environment) putenv(strdup(entry.c_str()));
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  ~Child() { stop(); }

  // The exit status once the child has ended by itself within `limit`.
  std::optional<int> wait_for(std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
  }

  // Ends the whole group and returns once every member of it has ended.
  void stop() {
    if (pid_ <= 0) return;
    const pid_t group = pid_;
    kill(-group, SIGTERM);
    if (!wait_for(10s)) {
      kill(-group, SIGKILL);
      waitpid(group, nullptr, 0);
    }
    pid_ = -1;
    await_group_end(group);
  }

 private:
  pid_t pid_ = -1;
};

// A home of its own, with a private runtime folder so that the keyring daemon of
// the test's session never meets one of the surrounding session.
std::string scratch_home() {
  char name[] = "/tmp/tavoro-smoke-XXXXXX";
  const std::string home = mkdtemp(name);
  std::filesystem::create_directories(home + "/runtime");
  std::filesystem::permissions(home + "/runtime", std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  return home;
}

// Called once the program's group has ended (Child::stop), so the keyring
// daemon is no longer taking its files away; the removal never throws.
void remove_scratch(const std::string& home) {
  std::error_code error;
  if (!tavoro::fakes::remove_folder(home, error)) {
    ADD_FAILURE() << "could not remove " << home << ": " << error.message();
  }
}

// `command` under Xvfb on a private session bus whose Secret Service is a fresh
// keyring unlocked with a throwaway password, as the interface's boot reads the
// device identity from it.
std::vector<std::string> with_display_and_keyring(std::vector<std::string> command) {
  std::vector<std::string> argv{
      "xvfb-run",
      "-a",
      "-s",
      "-screen 0 1280x800x24",
      "dbus-run-session",
      "--",
      "sh",
      "-c",
      "printf test | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec \"$@\"",
      "keyring"};
  argv.insert(argv.end(), command.begin(), command.end());
  return argv;
}

// Everything the harness sets for the program; the sandbox switch is a test-only
// need of WebKit run as root, never a default of the program.
std::vector<std::string> program_environment(const std::string& home) {
  return {"HOME=" + home,
          "XDG_CONFIG_HOME=" + home + "/config",
          "XDG_DATA_HOME=" + home + "/data",
          "XDG_STATE_HOME=" + home + "/state",
          "XDG_CACHE_HOME=" + home + "/cache",
          "XDG_RUNTIME_DIR=" + home + "/runtime",
          "TAVORO_TEST_AUTOMATION=1",
          "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1",
          "ASAN_OPTIONS=detect_leaks=0"};
}

class DesktopSmoke : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = free_loopback_port();
    base_ = "http://127.0.0.1:" + std::to_string(port_);
    home_ = scratch_home();
    driver_.emplace(
        with_display_and_keyring({"WebKitWebDriver", "--port=" + std::to_string(port_)}),
        program_environment(home_));
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (auto ready = http("GET", base_ + "/status", "", 2); ready && ready->status == 200) break;
      std::this_thread::sleep_for(200ms);
    }
    const Json capabilities = {{"capabilities",
                                {{"alwaysMatch",
                                  {{"webkitgtk:browserOptions",
                                    {{"binary", tavoro::test_paths::desktop_program()},
                                     {"args", Json::array({"--automation"})}}}}}}}};
    auto session = http("POST", base_ + "/session", capabilities.dump(), 120);
    ASSERT_TRUE(session) << "WebKitWebDriver did not answer";
    ASSERT_EQ(session->status, 200) << session->body;
    session_ =
        base_ + "/session/" + Json::parse(session->body)["value"]["sessionId"].get<std::string>();
  }

  void TearDown() override {
    if (!session_.empty()) http("DELETE", session_, "", 30);
    driver_.reset();
    remove_scratch(home_);
  }

  Json script(const std::string& body) {
    auto answer = http("POST", session_ + "/execute/sync",
                       Json{{"script", body}, {"args", Json::array()}}.dump());
    EXPECT_TRUE(answer && answer->status == 200) << (answer ? answer->body : "no answer");
    return answer ? Json::parse(answer->body)["value"] : Json();
  }

  // Calls a host command from the page as the interface does (POST /ipc/<command>,
  // a JSON argument object, {raw, headers}, or {written}: the bytes of an argument
  // object's JSON text); {ok}, {status, payload} or {status, text}.
  Json invoke(const std::string& call) {
    const std::string body =
        "const done = arguments[arguments.length - 1];"
        "async function call(name, args = {}) {"
        "  const raw = args && args.raw instanceof Uint8Array;"
        "  const written = args && args.written instanceof Uint8Array;"
        "  const response = await fetch('/ipc/' + encodeURIComponent(name), {method: 'POST',"
        "    headers: raw ? {'content-type': 'application/octet-stream', ...args.headers}"
        "                 : {'content-type': 'application/json'},"
        "    body: raw ? args.raw : written ? args.written : JSON.stringify(args)});"
        "  const type = response.headers.get('content-type') || '';"
        "  if (response.ok) return {ok: type.startsWith('application/json') ? await response.json()"
        "    : Array.from(new Uint8Array(await response.arrayBuffer()))};"
        "  if (response.status === 400 && type.startsWith('application/json'))"
        "    return {status: 400, payload: await response.json()};"
        "  return {status: response.status, text: await response.text()};"
        "}"
        "call(" +
        call + ").then(done, e => done({text: String(e)}));";
    auto answer = http("POST", session_ + "/execute/async",
                       Json{{"script", body}, {"args", Json::array()}}.dump());
    EXPECT_TRUE(answer && answer->status == 200) << (answer ? answer->body : "no answer");
    return answer ? Json::parse(answer->body)["value"] : Json();
  }

  // Waits until the script `condition` returns true, at most `limit`; its last answer.
  Json await_script(const std::string& condition, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    Json seen;
    while (std::chrono::steady_clock::now() < deadline) {
      seen = script(condition);
      if (seen == true) break;
      std::this_thread::sleep_for(250ms);
    }
    return seen;
  }

  void await_ready() {
    ASSERT_EQ(await_script("const root = document.getElementById('root');"
                           "return !!root && root.dataset.ready === 'true';",
                           60s),
              true)
        << "the interface never reached its first routed screen: "
        << script("return document.body.innerText;").dump();
  }

  int port_ = 0;
  std::string home_;
  std::string base_;
  std::string session_;
  std::optional<Child> driver_;
};

TEST_F(DesktopSmoke, BootsTheInterfaceAndAnswersHostCommands) {
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  Json ready;
  while (std::chrono::steady_clock::now() < deadline) {
    ready = script(
        "const root = document.getElementById('root');"
        "return root ? (root.dataset.ready || null) : null;");
    if (ready == "true") break;
    std::this_thread::sleep_for(250ms);
  }
  ASSERT_EQ(ready, "true") << "the interface never reached its first routed screen: "
                           << script("return document.body.innerText;").dump();
  // A new book has no company yet: the root guard sends it to set-up.
  EXPECT_EQ(
      script("return document.querySelector('h1') && document.querySelector('h1').textContent;"),
      "Set up your business");
  auto url = http("GET", session_ + "/url");
  ASSERT_TRUE(url);
  EXPECT_EQ(Json::parse(url->body)["value"], "tavoro://localhost/setup");
  // The theme was chosen before the first paint, and the boot page's entry module
  // and the main module both ran under the program's security policy, which
  // allows no eval.
  EXPECT_EQ(script("return document.documentElement.classList.contains('light') ||"
                   " document.documentElement.classList.contains('dark');"),
            true);
  EXPECT_EQ(script("return performance.getEntriesByName('tavoro:main-import').length;"), 1);
  EXPECT_EQ(script("try { eval('1'); return 'ran'; } catch (e) { return 'refused'; }"), "refused");

  EXPECT_EQ(invoke("'app_version'"), (Json{{"ok", "0.3.0"}}));

  const Json modules =
      invoke("'db_request', {businessId: 'shop2024', method: 'listModules', args: []}");
  ASSERT_TRUE(modules["ok"].is_array()) << modules.dump();
  EXPECT_FALSE(modules["ok"].empty());
  EXPECT_EQ(invoke("'db_request', {businessId: 'shop2024', method: 'setMeta',"
                   " args: ['checklist.smoke', 'done']}"),
            (Json{{"ok", nullptr}}));
  EXPECT_EQ(invoke("'db_request', {businessId: 'shop2024', method: 'getMeta',"
                   " args: ['checklist.smoke']}"),
            (Json{{"ok", "done"}}));
  // A request written already, as a large save sends it, goes as its JSON text's bytes.
  EXPECT_EQ(invoke("'db_request', {written: new TextEncoder().encode(JSON.stringify("
                   "{businessId: 'shop2024', method: 'getMeta', args: ['checklist.smoke']}))}"),
            (Json{{"ok", "done"}}));
  EXPECT_TRUE(
      std::filesystem::is_regular_file(home_ + "/data/tavoro/tavoro-books/shop2024/books.sqlite3"));
  const Json status = invoke("'db_request', {businessId: 'shop2024', method: 'status', args: []}");
  EXPECT_EQ(status["ok"]["storage"], "native");

  const Json refused = invoke("'db_request', {businessId: 'Shop', method: 'status', args: []}");
  EXPECT_EQ(refused["status"], 400);
  EXPECT_EQ(refused["payload"], (Json{{"code", "INVALID_INPUT"},
                                      {"message", "Choose a valid business and try again."}}));

  const Json raw = invoke(
      "'db_request', {raw: new Uint8Array([1, 2, 3]), headers: {'tavoro-business': 'shop2024',"
      " 'tavoro-method': 'importDatabase'}}");
  EXPECT_EQ(raw["payload"], (Json{{"code", "INVALID_DATABASE"},
                                  {"message", "This file does not hold Tavoro books"}}));
  EXPECT_EQ(invoke("'db_request', {businessId: 'shop2024', method: 'getMeta',"
                   " args: ['checklist.smoke']}"),
            (Json{{"ok", "done"}}))
      << "a refused import leaves the book as it was";

  EXPECT_EQ(invoke("'download_chunk'")["status"], 404);
  EXPECT_EQ(invoke("'open_external', {url: 42}")["status"], 422);
  const Json link = invoke("'open_external', {url: 'file:///etc/passwd'}");
  EXPECT_EQ(link["payload"], (Json{{"code", "INVALID_INPUT"},
                                   {"message", "Choose a supported file name and try again."}}));
}

// The set-up as the interface sends it from the Kenyan pack, as the book's first call.
Json kenyan_book() {
  std::FILE* file = std::fopen(tavoro::test_paths::kenya_pack(), "r");
  EXPECT_NE(file, nullptr) << tavoro::test_paths::kenya_pack();
  if (file == nullptr) return Json();
  const Json pack = Json::parse(file);
  std::fclose(file);
  return {{"name", "Mama Mboga Stores"},
          {"packId", pack["id"]},
          {"packVersion", pack["version"]},
          {"currency", pack["currency"]["code"]},
          {"fiscalYearStart", pack["fiscalYearStart"]},
          {"startDate", "2026-01-01"},
          {"accounts", pack["chartOfAccounts"]},
          {"rules", pack["defaultRules"]}};
}

TEST_F(DesktopSmoke, OpensTheEtimsSetUpCardOfAKenyanBook) {
  await_ready();
  const Json business =
      script("return JSON.parse(localStorage.getItem('tavoro.businesses'))[0].id;");
  ASSERT_TRUE(business.is_string()) << business.dump();
  const std::string id = business.get<std::string>();
  const auto db = [&](const std::string& method, const Json& args) {
    return invoke("'db_request', " +
                  Json{{"businessId", id}, {"method", method}, {"args", args}}.dump());
  };
  ASSERT_TRUE(db("setupCompany", Json::array({kenyan_book()})).contains("ok"));
  ASSERT_TRUE(
      db("setBusinessProfile", Json::array({{{"taxId", "P051234567X"}, {"vatRegistered", true}}}))
          .contains("ok"));

  // A fresh program's agent holds no device yet.
  const Json device = invoke("'etims_status'");
  ASSERT_TRUE(device["ok"].is_object()) << device.dump();
  EXPECT_EQ(device["ok"]["configured"], false);

  ASSERT_TRUE(
      http("POST", session_ + "/url", Json{{"url", "tavoro://localhost/settings/etims"}}.dump()));
  await_ready();
  EXPECT_EQ(await_script("const card = document.querySelector('[data-slot=etims-setup]');"
                         "return !!card && card.innerText.includes("
                         "'Sign eTIMS receipts on this computer');",
                         30s),
            true)
      << script("return document.body.innerText;").dump();
  EXPECT_EQ(script("return [...document.querySelectorAll('[data-slot=etims-setup] button')]"
                   ".some(b => b.textContent.trim() === 'Set up this computer');"),
            true);
  EXPECT_EQ(script("return [...document.querySelectorAll('[data-slot=etims-setup] label')]"
                   ".map(l => l.textContent.trim()).includes('KRA PIN');"),
            true);
}

// A Kenyan book set up on the program's first business, its window then at `path`.
class DesktopBook : public DesktopSmoke {
 protected:
  void open_book_at(const std::string& path) {
    await_ready();
    const Json business =
        script("return JSON.parse(localStorage.getItem('tavoro.businesses'))[0].id;");
    ASSERT_TRUE(business.is_string()) << business.dump();
    const Json set_up = invoke("'db_request', " + Json{{"businessId", business},
                                                       {"method", "setupCompany"},
                                                       {"args", Json::array({kenyan_book()})}}
                                                      .dump());
    ASSERT_TRUE(set_up.contains("ok")) << set_up.dump();
    ASSERT_TRUE(http("POST", session_ + "/url", Json{{"url", "tavoro://localhost" + path}}.dump()));
    await_ready();
  }

  // Clicks the first button whose text is `text`, once there is one.
  void click_button(const std::string& text) {
    ASSERT_EQ(
        await_script("const button = [...document.querySelectorAll('button')]"
                     ".find(b => b.textContent.trim() === " +
                         Json(text).dump() + "); if (button) button.click(); return !!button;",
                     30s),
        true)
        << script("return document.body.innerText;").dump();
  }

  // A script's start that names `picker`: the combobox "What was it for?" of the dialog
  // whose text holds `dialog`.
  static std::string category_in(const std::string& dialog) {
    return "const dialog = [...document.querySelectorAll('[role=dialog]')]"
           ".find(d => d.textContent.includes(" +
           Json(dialog).dump() +
           "));"
           "const picker = dialog && [...dialog.querySelectorAll('input[role=combobox]')]"
           ".find(i => [...i.labels].some(l => l.textContent.includes('What was it for?')));";
  }

  // The WebDriver reference of the element `find` (a script's start) names `picker`.
  std::string reference_of(const std::string& find) {
    if (await_script(find + "return !!picker;", 30s) != true) {
      ADD_FAILURE() << script("return document.body.innerText;").dump();
      return "";
    }
    const Json element = script(find + "return picker;");
    if (!element.is_object() || element.size() != 1) {
      ADD_FAILURE() << element.dump();
      return "";
    }
    return element.begin().value().get<std::string>();
  }

  // Element Send Keys: the keys one after another with no pause.
  void send_keys(const std::string& reference, const std::string& keys) {
    auto typed =
        http("POST", session_ + "/element/" + reference + "/value", Json{{"text", keys}}.dump());
    ASSERT_TRUE(typed && typed->status == 200) << (typed ? typed->body : "no answer");
  }

  // From now on counts in its data-focus-left how often focus leaves `picker`, before
  // anything of the page's own can stop the event: a key that lands while focus is
  // elsewhere is lost. Answers the script that reads the count.
  std::string count_focus_leaving(const std::string& find) {
    script(find +
           "picker.dataset.focusLeft = '0';"
           "document.addEventListener('focusout', (event) => { if (event.target === picker)"
           " picker.dataset.focusLeft = String(Number(picker.dataset.focusLeft) + 1); }, true);");
    return find + "return picker.dataset.focusLeft;";
  }

  // Escape, and Leave where what was entered asks first.
  void close_dialog(const std::string& title) {
    script(
        "document.activeElement.dispatchEvent(new KeyboardEvent('keydown',"
        " {key: 'Escape', bubbles: true}));");
    ASSERT_EQ(await_script("const open = [...document.querySelectorAll('[role=dialog]')]"
                           ".some(d => d.textContent.includes(" +
                               Json(title).dump() +
                               "));"
                               "const leave = [...document.querySelectorAll('button')]"
                               ".find(b => b.textContent.trim() === 'Leave');"
                               "if (leave) leave.click(); return !open;",
                           10s),
              true);
  }
};

TEST_F(DesktopBook, KeepsEveryLetterTypedIntoACategoryPicker) {
  open_book_at("/money");
  click_button("Money out");
  const std::string category = category_in("Record money out");
  const std::string reference = reference_of(category);
  ASSERT_FALSE(reference.empty());
  const std::string focus_left = count_focus_leaving(category);

  for (const std::string name :
       {"Electricity (KPLC)", "Repairs & maintenance", "Transport & fuel"}) {
    const Json left_before = script(focus_left);
    send_keys(reference, name);
    EXPECT_EQ(script(category + "return picker.value;"), name);
    EXPECT_EQ(script(focus_left), left_before) << "focus left the input typing " << name;
    EXPECT_EQ(script(category +
                     "const active = document.getElementById("
                     "picker.getAttribute('aria-activedescendant'));"
                     "return !!active && active.textContent.startsWith(" +
                     Json(name).dump() + ");"),
              true)
        << name;
    // Escape closes the list, and the input shows again what is chosen: nothing yet.
    send_keys(reference, "\uE00C");
    ASSERT_EQ(await_script(category + "return picker.value === '';", 10s), true);
  }
}

// A dialog with a picker opened, its list left by Tab while open, and closed; then a
// picker of another dialog typed into at once.
TEST_F(DesktopBook, KeepsEveryLetterTypedIntoAPickerAfterADialogWithOneWasClosed) {
  open_book_at("/money");
  click_button("Money in");
  const std::string first = reference_of(category_in("Record money in"));
  ASSERT_FALSE(first.empty());
  send_keys(first, "Sal");
  ASSERT_EQ(await_script("return !!document.querySelector('[role=listbox]');", 10s), true);
  send_keys(first, "\uE004");
  close_dialog("Record money in");

  click_button("Money out");
  const std::string category = category_in("Record money out");
  const std::string reference = reference_of(category);
  ASSERT_FALSE(reference.empty());
  const std::string focus_left = count_focus_leaving(category);
  send_keys(reference, "Electricity (KPLC)");
  EXPECT_EQ(script(category + "return picker.value;"), "Electricity (KPLC)");
  EXPECT_EQ(script(focus_left), "0");
}

// Ctrl+K and a search in one WebDriver action, with no pause between the keys, on a
// freshly loaded window whose palette has not yet loaded: every letter reaches its input.
TEST_F(DesktopBook, TheSearchPaletteTakesEveryLetterTypedStraightAfterCtrlK) {
  open_book_at("/money");
  ASSERT_EQ(await_script("return [...document.querySelectorAll('h1')]"
                         ".some(h => h.textContent.includes('Money in & out'));",
                         30s),
            true);
  const std::string typed = "payroll may";
  Json keys = Json::array({{{"type", "keyDown"}, {"value", "\uE009"}},
                           {{"type", "keyDown"}, {"value", "k"}},
                           {{"type", "keyUp"}, {"value", "k"}},
                           {{"type", "keyUp"}, {"value", "\uE009"}}});
  for (const char letter : typed) {
    keys.push_back({{"type", "keyDown"}, {"value", std::string(1, letter)}});
    keys.push_back({{"type", "keyUp"}, {"value", std::string(1, letter)}});
  }
  auto pressed = http(
      "POST", session_ + "/actions",
      Json{{"actions", Json::array({{{"type", "key"}, {"id", "keyboard"}, {"actions", keys}}})}}
          .dump());
  ASSERT_TRUE(pressed && pressed->status == 200) << (pressed ? pressed->body : "no answer");
  const std::string search = "const search = document.querySelector('input[aria-label=Search]');";
  ASSERT_EQ(await_script(search + "return !!search && document.activeElement === search;", 30s),
            true);
  EXPECT_EQ(script(search + "return search.value;"), typed);
}

TEST(DesktopStart, WritesItsStartupReportWhenAsked) {
  const std::string home = scratch_home();
  const std::string report = home + "/startup-report.json";
  std::vector<std::string> environment = program_environment(home);
  environment.push_back("TAVORO_STARTUP_REPORT=" + report);
  Child program(with_display_and_keyring({tavoro::test_paths::desktop_program()}), environment);
  const auto deadline = std::chrono::steady_clock::now() + 90s;
  while (std::chrono::steady_clock::now() < deadline && !std::filesystem::exists(report)) {
    std::this_thread::sleep_for(250ms);
  }
  ASSERT_TRUE(std::filesystem::exists(report)) << "no report within 90 seconds";
  std::this_thread::sleep_for(250ms);  // a report is moved into place whole
  std::FILE* file = std::fopen(report.c_str(), "r");
  ASSERT_NE(file, nullptr);
  std::string text(65536, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), file));
  std::fclose(file);
  const Json parsed = Json::parse(text, nullptr, false);
  ASSERT_TRUE(parsed.is_object()) << text;
  EXPECT_EQ(parsed["version"], "0.3.0");
  EXPECT_EQ(parsed["outcome"], "ready");
  // The interface's boot read the device identity and loaded its main module.
  EXPECT_GT(parsed["keychainMs"].get<double>(), 0.0) << text;
  EXPECT_GT(parsed["mainModuleMs"].get<double>(), 0.0) << text;
  EXPECT_TRUE(parsed["processToUsableMs"].is_number()) << text;
  EXPECT_GT(parsed["native"]["setupMs"].get<double>(), 0.0) << text;
  EXPECT_TRUE(parsed["native"]["nativeSplashPresentedMs"].is_number()) << text;
  EXPECT_EQ(text.find(' '), std::string::npos) << "written compactly";
  program.stop();
  remove_scratch(home);
}

// Stands in for the keyring daemon: a member of the group that, told to end,
// takes a moment and then removes its own folder. Stopping the group returns
// only after it has done so, so the home is never removed under it.
TEST(DesktopStart, StoppingWaitsForEveryMemberOfTheGroup) {
  const std::string home = scratch_home();
  const std::string own = home + "/runtime/keyring";
  std::filesystem::create_directories(own);
  Child group({"sh", "-c",
               "(trap 'sleep 0.5; rm -rf \"$0\"; exit 0' TERM; while :; do sleep 0.05; done) &"
               " exec sleep 60",
               own},
              {});
  std::this_thread::sleep_for(300ms);  // the member has set its trap
  group.stop();
  EXPECT_FALSE(std::filesystem::exists(own)) << "a member of the group was still at work";
  remove_scratch(home);
}

TEST(DesktopStart, WithoutADisplayEndsWithStatusOneAndItsSentence) {
  const std::string home = scratch_home();
  const std::string err = home + "/stderr.txt";
  std::vector<std::string> environment = program_environment(home);
  Child program({"sh", "-c", "unset DISPLAY WAYLAND_DISPLAY; exec \"$0\" 2>\"$1\"",
                 tavoro::test_paths::desktop_program(), err},
                environment);
  const auto status = program.wait_for(60s);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 1);
  std::FILE* file = std::fopen(err.c_str(), "r");
  ASSERT_NE(file, nullptr);
  char text[256] = {};
  const std::size_t read = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  EXPECT_EQ(std::string(text, read),
            "Tavoro could not start. Check that your system webview is installed.\n");
  remove_scratch(home);
}

}  // namespace
