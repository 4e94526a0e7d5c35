// The desktop's eTIMS HTTPS transport against a loopback server.
#include "desktop/etims/https_transport.hpp"

#include <gtest/gtest.h>

#include <httplib.h>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fakes/loopback_https_server.hpp"
#include "fakes/temp_dir.hpp"
#include "fakes/test_authority.hpp"

namespace tavoro::desktop::etims {
namespace {

namespace agent = tavoro::etims;

// Drives the transport's POST and GET calls against an HTTPS server on loopback, built from a test
// authority that is created in a temporary folder. SetUp registers the routes, starts the server
// and makes the transport from the authority's CA file, so a test begins with a working client.
// The /echo handler leaves the headers it received in fixture fields, which a test reads once its
// call has returned. The make failure is tested without the fixture, since it needs no server.
class HttpsTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.routes().Post("/echo",
                         [this](const httplib::Request& request, httplib::Response& response) {
                           user_agent = request.get_header_value("User-Agent");
                           token = request.get_header_value("Authorization");
                           // An error status with a body lets a test tell an HTTP answer from a
                           // transport failure.
                           response.status = 500;
                           response.set_content("posted " + request.body, "text/plain");
                         });
    server.routes().Get("/slow", [this](const httplib::Request&, httplib::Response& response) {
      // Waits at most 100 x 20 ms = 2 s, ten times the 200 ms the client allows, and leaves within
      // about one step once stopping is set.
      for (int i = 0; i < 100 && !stopping; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      response.set_content("late", "text/plain");
    });
    server.start();
    auto made = ShellHttpsTransport::make(authority.ca_cert.string());
    ASSERT_TRUE(made);
    transport = *made;
  }
  void TearDown() override { stopping = true; }

  // Declaration order matters: the authority is built from the folder's path and the server from
  // the authority.
  fakes::TempDir folder;
  fakes::TestAuthority authority = fakes::TestAuthority::create(folder.path());
  fakes::LoopbackHttpsServer server{authority};
  std::shared_ptr<ShellHttpsTransport> transport;
  std::string user_agent;
  std::string token;
  // Atomic because the test's thread sets it while a server thread reads it.
  std::atomic<bool> stopping{false};
};

TEST_F(HttpsTransportTest, AnyStatusIsAnAnswerAndTheClientNamesItselfTavoro) {
  const std::vector<agent::HttpsHeader> headers{{"Authorization", "EtimsInstall a.b"}};
  const auto answer = transport->https_post(server.origin() + "/echo", headers, "body",
                                            std::chrono::milliseconds(30'000));
  ASSERT_TRUE(answer) << answer.error().detail;
  EXPECT_EQ(answer->status, 500);
  EXPECT_EQ(answer->body, "posted body");
  EXPECT_EQ(user_agent, "Tavoro");
  EXPECT_EQ(token, "EtimsInstall a.b");
}

TEST_F(HttpsTransportTest, EachRequestHasItsOwnConnectionAndResumesTheSession) {
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(transport->https_post(server.origin() + "/echo", {}, "body",
                                      std::chrono::milliseconds(30'000)));
  }
  const fakes::TlsHandshakes seen = server.handshakes();
  // Three requests give 1 + 2 = 3 handshakes; a reused connection would show fewer.
  EXPECT_EQ(seen.full, 1u);
  EXPECT_EQ(seen.resumed, 2u);
  EXPECT_EQ(seen.last_group, "X25519");
}

TEST_F(HttpsTransportTest, TheRequestsOwnTimeOutBoundsTheExchange) {
  const auto late =
      transport->https_get(server.origin() + "/slow", {}, std::chrono::milliseconds(200));
  ASSERT_FALSE(late) << "answered " << late->status;
}

TEST_F(HttpsTransportTest, NoServerAndPlainHttpAreTransportFailures) {
  EXPECT_FALSE(transport->https_get("https://127.0.0.1:1/x", {}, std::chrono::milliseconds(2'000)));
  EXPECT_FALSE(transport->https_get("http://" + server.origin().substr(8) + "/echo", {},
                                    std::chrono::milliseconds(2'000)));
}

TEST(HttpsTransportMake, AnUnreadableAuthorityIsKraUnavailable) {
  const auto made = ShellHttpsTransport::make("/nowhere/ca.pem");
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error(), agent::EtimsAgentError::kra_unavailable());
}

}  // namespace
}  // namespace tavoro::desktop::etims
