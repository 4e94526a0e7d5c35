/*
 * Runs the client against a real HTTPS server on the loopback interface, whose certificate
 * authority is made afresh for each test. The fixture registers a few routes, starts the server
 * and supplies settings that trust that authority; each test changes one setting or request and
 * checks the typed result. The last test needs no server, as it checks only which settings make()
 * accepts.
 */
#include "desktop/platform/http_client.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "fakes/loopback_https_server.hpp"
#include "fakes/temp_dir.hpp"
#include "fakes/test_authority.hpp"

namespace tavoro::desktop::platform {
namespace {

class HttpClientOverLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& routes = server_.routes();
    routes.Get("/hello", [](const httplib::Request& req, httplib::Response& res) {
      res.set_header("X-Echo-Agent", req.get_header_value("User-Agent"));
      res.set_content("hello", "text/plain");
    });
    // Sends back the content type and body it received, so a test can check what went over the
    // wire.
    routes.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.status = 201;
      res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
    });
    routes.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(100'000, 'x'), "text/plain");
    });
    // Sleeps far longer than the 300 ms limit the time-out test sets, yet well within the default
    // of 30 seconds.
    routes.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      res.set_content("late", "text/plain");
    });
    server_.start();
  }

  HttpClientSettings settings() const {
    HttpClientSettings s;
    s.user_agent = "Tavoro/0.3.0 (linux)";
    s.test_ca_file = authority_.ca_cert.string();
    return s;
  }
  HttpClient client(HttpClientSettings s) const {
    auto made = HttpClient::make(std::move(s));
    EXPECT_TRUE(made.has_value());
    return *made;
  }

  // The order of these members matters: the authority writes into the folder and the server takes
  // the authority, so each must be built after the one it uses.
  fakes::TempDir dir_;
  fakes::TestAuthority authority_ = fakes::TestAuthority::create(dir_.path());
  fakes::LoopbackHttpsServer server_{authority_};
};

TEST_F(HttpClientOverLoopback, GetsAndPostsOverHttpsTrustingTheTestAuthority) {
  const auto http = client(settings());
  auto hello = http.get(server_.origin() + "/hello");
  ASSERT_TRUE(hello.has_value()) << hello.error().detail;
  EXPECT_EQ(hello->status, 200);
  EXPECT_EQ(hello->body, "hello");
  EXPECT_FALSE(hello->body_truncated);
  EXPECT_EQ(hello->header("x-echo-agent"), "Tavoro/0.3.0 (linux)");
  // Two spellings of one name must find the same header, whatever case the server sent.
  EXPECT_EQ(hello->header("X-ECHO-AGENT"), "Tavoro/0.3.0 (linux)");

  auto json = http.post_json(server_.origin() + "/echo", R"({"a":1})");
  ASSERT_TRUE(json.has_value());
  EXPECT_EQ(json->status, 201);
  EXPECT_EQ(json->body, R"(application/json|{"a":1})");

  // The space becomes "+" and the "&" inside the value becomes "%26", so "1&2" stays one field.
  auto form = http.post_form(server_.origin() + "/echo", {{"grant", "a b"}, {"x", "1&2"}});
  ASSERT_TRUE(form.has_value());
  EXPECT_EQ(form->body, "application/x-www-form-urlencoded|grant=a+b&x=1%262");

  auto missing = http.get(server_.origin() + "/nothing-here");
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(missing->status, 404);
}

TEST_F(HttpClientOverLoopback, TrustsOnlyWhatItIsToldAndRequiresHttps) {
  auto system_trust = settings();
  // An empty path means the system's authorities, which do not include the one made for this test.
  system_trust.test_ca_file.clear();
  auto untrusted = client(system_trust).get(server_.origin() + "/hello");
  ASSERT_FALSE(untrusted.has_value());
  EXPECT_EQ(untrusted.error().failure, HttpFailure::Tls);

  const auto http = client(settings());
  // The port is the live server's, but the scheme check refuses the request before any connection;
  // an attempt to connect would give another failure kind.
  auto plain = http.get("http://127.0.0.1:" + std::to_string(server_.port()) + "/hello");
  ASSERT_FALSE(plain.has_value());
  EXPECT_EQ(plain.error().failure, HttpFailure::Request);

  auto not_a_url = http.get("https://exa mple.test/");
  ASSERT_FALSE(not_a_url.has_value());
  EXPECT_EQ(not_a_url.error().failure, HttpFailure::Request);

  // Sent unchecked, this value would put a second header, X-B, on the wire.
  auto injected =
      http.send(HttpRequest{"GET", server_.origin() + "/hello", {{"X-A", "1\r\nX-B: 2"}}, {}});
  ASSERT_FALSE(injected.has_value());
  EXPECT_EQ(injected.error().failure, HttpFailure::Request);
}

// The 100,000-byte body exceeds the cap, so on_body() aborts the transfer, yet the result is still
// a response with status 200. The size is exact however libcurl cuts the pieces: if the first
// fills the cap, the next finds no room, adds nothing and sets the flag.
TEST_F(HttpClientOverLoopback, KeepsAtMostTheCapAndStopsReading) {
  auto capped = settings();
  capped.max_response_bytes = 16384;
  auto big = client(capped).get(server_.origin() + "/big");
  ASSERT_TRUE(big.has_value()) << big.error().detail;
  EXPECT_EQ(big->status, 200);
  EXPECT_EQ(big->body.size(), 16384u);
  EXPECT_TRUE(big->body_truncated);
}

TEST_F(HttpClientOverLoopback, TimeOutsAndRefusedConnectionsAreTyped) {
  auto quick = settings();
  quick.request_timeout = std::chrono::milliseconds(300);
  auto slow = client(quick).get(server_.origin() + "/slow");
  ASSERT_FALSE(slow.has_value());
  EXPECT_EQ(slow.error().failure, HttpFailure::Timeout);

  // Taken before the stop, so the address is that of a port where nothing listens any more. The
  // slow request needs the running server and has to come first.
  const auto closed_origin = server_.origin();
  server_.stop();
  auto refused = client(settings()).get(closed_origin + "/hello");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().failure, HttpFailure::Connect);
}

TEST(HttpClientSettingsCheck, RefusesWhatCannotMakeAClient) {
  // Each case starts from valid settings and applies one change. The unchanged case must pass,
  // which shows that each refusal below comes from its change.
  auto with = [](auto change) {
    HttpClientSettings s;
    s.user_agent = "Tavoro/0.3.0 (linux)";
    change(s);
    return HttpClient::make(s);
  };
  EXPECT_TRUE(with([](HttpClientSettings&) {}).has_value());
  EXPECT_FALSE(with([](HttpClientSettings& s) { s.user_agent.clear(); }).has_value());
  EXPECT_FALSE(with([](HttpClientSettings& s) { s.user_agent = "a\r\nX: y"; }).has_value());
  // Empty braces give zero milliseconds, which is refused as not positive.
  EXPECT_FALSE(with([](HttpClientSettings& s) { s.request_timeout = {}; }).has_value());
  EXPECT_FALSE(with([](HttpClientSettings& s) { s.max_response_bytes = 0; }).has_value());
  EXPECT_FALSE(
      with([](HttpClientSettings& s) { s.test_ca_file = "/nonexistent/ca.pem"; }).has_value());
}

}  // namespace
}  // namespace tavoro::desktop::platform
