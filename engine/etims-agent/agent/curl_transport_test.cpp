// The real HTTPS transport against a loopback server that keeps TLS sessions as
// a real one does.
#include "etims-agent/agent/curl_transport.hpp"

#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "etims-agent/testing/wire_station.hpp"
#include "fakes/loopback_https_server.hpp"
#include "fakes/temp_dir.hpp"
#include "fakes/test_authority.hpp"

namespace tavoro::etims {
namespace {

constexpr std::chrono::milliseconds kTimeout{10'000};

class CurlTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.routes().Post("/ping", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content("pong " + request.body, "text/plain");
    });
    server.start();
    auto made = testing::authority_transport(authority);
    ASSERT_TRUE(made);
    transport = *made;
  }

  fakes::TempDir folder;
  fakes::TestAuthority authority = fakes::TestAuthority::create(folder.path());
  fakes::LoopbackHttpsServer server{authority};
  std::shared_ptr<HttpsTransport> transport;
};

// The worker and the commands send through one transport at once: every request
// is answered on a connection of its own, and most resume a session (senders
// starting together all make a full handshake, and one may race another's
// ticket).
TEST_F(CurlTransportTest, SendersAtOnceShareTheSessionsAndEachRequestHasItsOwnConnection) {
  constexpr int kSenders = 4;
  constexpr int kEach = 6;
  std::vector<int> answered(kSenders, 0);
  std::vector<std::thread> senders;
  for (int sender = 0; sender < kSenders; ++sender) {
    senders.emplace_back([&, sender] {
      for (int i = 0; i < kEach; ++i) {
        const auto answer = transport->https_post(server.origin() + "/ping", {}, "x", kTimeout);
        if (answer && answer->status == 200 && answer->body == "pong x")
          ++answered[static_cast<std::size_t>(sender)];
      }
    });
  }
  for (auto& sender : senders) sender.join();
  EXPECT_EQ(answered, std::vector<int>(kSenders, kEach));
  const fakes::TlsHandshakes seen = server.handshakes();
  EXPECT_EQ(seen.full + seen.resumed, static_cast<std::uint64_t>(kSenders * kEach))
      << "one handshake, so one connection, per request";
  EXPECT_LE(seen.full, static_cast<std::uint64_t>(2 * kSenders)) << seen.full;
}

TEST_F(CurlTransportTest, AnotherTransportKeepsItsOwnSessions) {
  ASSERT_TRUE(transport->https_post(server.origin() + "/ping", {}, "a", kTimeout));
  auto other = testing::authority_transport(authority);
  ASSERT_TRUE(other);
  ASSERT_TRUE((*other)->https_post(server.origin() + "/ping", {}, "b", kTimeout));
  EXPECT_EQ(server.handshakes().full, 2u);
  EXPECT_EQ(server.handshakes().resumed, 0u);
}

TEST(CurlTransportMake, AnUnreadableAuthorityIsKraUnavailable) {
  CurlTransportSettings settings;
  settings.test_ca_file = "/nowhere/ca.pem";
  const auto made = make_curl_transport(settings);
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error(), EtimsAgentError::kra_unavailable());
}

}  // namespace
}  // namespace tavoro::etims
