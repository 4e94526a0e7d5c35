// The KRA client over the real HTTPS transport against the loopback stand-in of
// KRA's device API, which checks the header set and the station's key.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "etims-agent/agent/curl_transport.hpp"
#include "etims-agent/agent/kra_client.hpp"
#include "etims-agent/testing/kra_station_fixture.hpp"
#include "fakes/kra-etims/kra_etims_fake.hpp"
#include "fakes/temp_dir.hpp"

namespace tavoro::etims {
namespace {

class KraWireTest : public testing::KraWireFixture {
 protected:
  void SetUp() override {
    connect_to_kra();
    sql(testing::kInsertDevice);
  }
};

TEST_F(KraWireTest, ARequestCarriesTheStationHeadersAndIsAnsweredAndLogged) {
  initialise_station();
  auto answer = kra_request_checked(*agent, device(), "selectServerTime", "{}");
  ASSERT_TRUE(answer) << etims_agent_error_message(answer.error());
  EXPECT_EQ(answer->result_cd, "000");
  EXPECT_EQ(answer->data.value()["currentTime"].get<std::string>().size(), 14u);

  const auto seen = kra.requests_to("selectServerTime");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].content_type, "application/json");
  EXPECT_EQ(seen[0].tin, "P051234567X");
  EXPECT_EQ(seen[0].bhf_id, "00");
  EXPECT_EQ(seen[0].cmc_key, station.cmc_key);
  EXPECT_EQ(seen[0].body, R"({"tin":"P051234567X","bhfId":"00"})");
  EXPECT_EQ(count("request_log"), 1);  // the agent's request only; set-up's went unlogged
}

TEST_F(KraWireTest, KrasRefusalsAndFailuresSortAsTheirOutcomes) {
  initialise_station();
  kra.script("selectServerTime", fakes::ScriptedFailure::kra_result("910", "busy"));
  kra.script("selectServerTime", fakes::ScriptedFailure::kra_result("955", "Invalid custTin"));
  kra.script("selectServerTime", fakes::ScriptedFailure::http_status(503, "down"));
  kra.script("selectServerTime", fakes::ScriptedFailure::http_status(404, "gone"));
  kra.script("selectServerTime", fakes::ScriptedFailure::dropped());
  kra.script("selectServerTime", fakes::ScriptedFailure::malformed());
  const std::vector<KraSorted> expected{
      {KraOutcome::Temporary, "KRA answered 910"},
      {KraOutcome::Final,
       "KRA did not accept the customer's PIN. Check it, or leave it out for a walk-in customer."},
      {KraOutcome::Temporary, "KRA answered HTTP 503"},
      {KraOutcome::Final, "KRA refused the request (HTTP 404)."},
      {KraOutcome::Temporary, "KRA did not answer"},
      {KraOutcome::Temporary, "KRA did not answer"},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(kra_result_message(kra_request(*agent, device(), "selectServerTime", "{}")),
              expected[i])
        << i;
  }
  // One request each: the client never retries.
  EXPECT_EQ(kra.requests_to("selectServerTime").size(), expected.size());
  EXPECT_EQ(count("request_log"), static_cast<std::int64_t>(expected.size()));
}

// Each request opens its own connection; all after the first resume the TLS
// session over X25519 instead of a full handshake, and a request whose
// connection is dropped before the answer still reaches KRA once.
TEST_F(KraWireTest, LaterRequestsResumeTheSessionAndADroppedOneIsNotSentAgain) {
  initialise_station();
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(kra_request_checked(*agent, device(), "selectServerTime", "{}"));
  }
  kra.script("selectServerTime", fakes::ScriptedFailure::dropped());
  EXPECT_EQ(kra_result_message(kra_request(*agent, device(), "selectServerTime", "{}")),
            (KraSorted{KraOutcome::Temporary, "KRA did not answer"}));

  const fakes::TlsHandshakes seen = kra.handshakes();
  EXPECT_EQ(seen.full, 1u);
  EXPECT_EQ(seen.resumed, 3u);
  EXPECT_EQ(seen.last_group, "X25519");
  EXPECT_EQ(kra.requests_to("selectServerTime").size(), 3u);
}

TEST_F(KraWireTest, AWrongKeyIsKrasFinalRefusalOfTheDevice) {
  initialise_station();
  ASSERT_TRUE(vault->vault_set(device_keys_entry("dev-7"),
                               R"({"cmcKey":"not-the-key","signKey":"s","intrlKey":"i"})"));
  EXPECT_EQ(kra_request_checked(*agent, device(), "selectServerTime", "{}").error(),
            EtimsAgentError::kra_rejected(
                "KRA did not accept this device's eTIMS key. Set the device up again."));
}

TEST_F(KraWireTest, AnUntrustedServerIsNoAnswer) {
  auto curl = make_curl_transport(CurlTransportSettings{});  // the system's authorities only
  ASSERT_TRUE(curl);
  auto init =
      kra_post(**curl, kra_urls, "selectInitInfo", KraIdentity{"P051234567X", "00", std::nullopt},
               KraEnvironment::Sandbox, "{}", {});
  EXPECT_EQ(init.error(), KraError{});
  EXPECT_TRUE(kra.requests().empty());
}

}  // namespace
}  // namespace tavoro::etims
