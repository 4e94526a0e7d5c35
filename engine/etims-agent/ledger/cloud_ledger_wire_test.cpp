// The cloud ledger client over the real HTTPS transport against the loopback
// stand-in of the ledger, which checks the installation's credential.
#include <gtest/gtest.h>

#include "etims-agent/ledger/cloud_ledger.hpp"
#include "etims-agent/testing/wire_station.hpp"
#include "fakes/etims-ledger/etims_ledger_fake.hpp"
#include "fakes/temp_dir.hpp"

namespace tavoro::etims {
namespace {

RegisterRequest master_registration() {
  RegisterRequest request = testing::sample_master_registration();
  request.last = RegisterLast{100, 40, 6, 9};
  return request;
}

// The leading "::" is needed: inside this namespace a plain `testing` finds the project's own test
// helpers, not GoogleTest.
class CloudLedgerWireTest : public ::testing::Test {
 protected:
  // Making the transport can fail, and `ASSERT_TRUE` works in a function returning void, so this
  // is done here and not in a member initializer.
  void SetUp() override {
    auto made = testing::authority_transport(authority);
    ASSERT_TRUE(made);
    transport = *made;
  }

  // Without arguments this is a client with an empty credential, as before registration.
  std::shared_ptr<CloudLedger> client(std::string_view install_id = {},
                                      const SecretText& token = SecretText()) {
    return testing::ledger_client(transport, ledger.api_base() + "/", install_id, token);
  }

  // A master registered at the ledger, and its own client.
  std::shared_ptr<CloudLedger> registered(Registration* out = nullptr) {
    auto master =
        testing::register_master(transport, ledger.api_base() + "/", master_registration());
    // An `ASSERT_` macro cannot be used in a function that returns a value. The failure is
    // recorded here and null returned, so callers must check the pointer before they use it.
    EXPECT_TRUE(master) << etims_agent_error_message(master.error());
    if (!master) return nullptr;
    if (out != nullptr) *out = std::move(master->registration);
    return master->client;
  }

  // The order of these members matters: the authority is created in the folder and the ledger is
  // built on the authority. They are destroyed in reverse, so the folder outlives both.
  fakes::TempDir authority_folder;
  fakes::TestAuthority authority = fakes::TestAuthority::create(authority_folder.path());
  fakes::EtimsLedgerFake ledger{authority};
  std::shared_ptr<HttpsTransport> transport;
};

TEST_F(CloudLedgerWireTest, AMasterRegistersAndItsHeartbeatAnswersTheDeviceState) {
  Registration registration;
  auto mine = registered(&registration);
  ASSERT_TRUE(mine);
  EXPECT_FALSE(registration.install_token.view().empty());
  EXPECT_EQ(registration.ledger.role, "master");
  EXPECT_EQ(registration.ledger.tin, "P051234567X");
  EXPECT_EQ(registration.ledger.settings.offline_days, 10);

  auto state = mine->ledger_heartbeat();
  ASSERT_TRUE(state) << etims_agent_error_message(state.error());
  EXPECT_EQ(state->device_id, registration.ledger.device_id);
  EXPECT_EQ(state->install_id, registration.install_id);

  const auto seen = ledger.requests();
  // Must stop the test on a mismatch, since the lines below index both requests.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].path, "register");
  EXPECT_EQ(seen[0].authorization, std::nullopt);
  EXPECT_EQ(seen[1].path, "heartbeat");
  // The header must be made of the id and token that the registration just returned.
  EXPECT_EQ(seen[1].authorization, "EtimsInstall " + registration.install_id + "." +
                                       std::string(registration.install_token.view()));
  EXPECT_EQ(seen[1].body, "{}");
}

TEST_F(CloudLedgerWireTest, TheLedgersRefusalsBecomeTheAgentsErrors) {
  Registration registration;
  auto mine = registered(&registration);
  ASSERT_TRUE(mine);
  // The install id is right and the token is not, so the refusal comes from the ledger's own check
  // of the credential.
  EXPECT_EQ(client(registration.install_id, SecretText("wrong"))->ledger_heartbeat().error(),
            EtimsAgentError::revoked());

  // Each heartbeat in the loop meets the next scripted failure. A 503, a malformed reply, a
  // dropped connection and an HTML 404 take different ways through the client but must end in the
  // same error.
  ledger.script("heartbeat", fakes::ScriptedFailure::http_status(503, "down"));
  ledger.script("heartbeat", fakes::ScriptedFailure::malformed());
  ledger.script("heartbeat", fakes::ScriptedFailure::dropped());
  ledger.script("heartbeat", fakes::ScriptedFailure::http_status(404, "<html>no</html>"));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(mine->ledger_heartbeat().error(), EtimsAgentError::ledger_unavailable()) << i;
  }
  // The ledger's own refusal, with its message: the body is not an object.
  auto refused = mine->cloud_ledger_request("allocate", "[]");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), EtimsAgentErrorCode::InvalidInput);
  EXPECT_EQ(etims_agent_error_message(refused.error()), "The request body must be a JSON object.");

  // The credential is still the right one; the device's state alone turns the answer into
  // disabled, not revoked.
  ledger.set_disabled(registration.ledger.device_id, true);
  EXPECT_EQ(mine->ledger_heartbeat().error(), EtimsAgentError::disabled());
}

TEST_F(CloudLedgerWireTest, AnAddressWhereNothingListensIsUnavailable) {
  // No connection means no answer at all, which the client reports like a ledger that is down. The
  // id and token are never judged.
  auto nowhere = new_cloud_ledger(transport, "https://127.0.0.1:1", "i", SecretText("t"));
  EXPECT_EQ(nowhere->ledger_heartbeat().error(), EtimsAgentError::ledger_unavailable());
}

}  // namespace
}  // namespace tavoro::etims
