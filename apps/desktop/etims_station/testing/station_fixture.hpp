// The eTIMS commands as the shell serves them, on an agent over a temporary
// store whose KRA and cloud ledger are the loopback counterparts, reached over
// the shell's real HTTPS client. The vault is in memory and the clock is set
// by hand. The worker's pass does nothing, so only the commands themselves
// talk to the counterparts.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.hpp"
#include "desktop/etims/etims_module.hpp"
#include "desktop/etims/etims_state.hpp"
#include "desktop/lib/host_commands.hpp"
#include "etims-agent/testing/agent_fixture.hpp"
#include "fakes/etims-ledger/etims_ledger_fake.hpp"
#include "fakes/kra-etims/kra_etims_fake.hpp"
#include "fakes/temp_dir.hpp"
#include "fakes/test_authority.hpp"

namespace tavoro::desktop::etims::testing {

inline constexpr std::string_view kTin = "P051234567X";
inline constexpr std::string_view kSerial = "SN-1";

// What a call answered: the JSON of a result, or the {code, message} of a failure.
struct Answer {
  bool ok = false;
  core::Json json;
  std::string text;  // the reply's body as sent

  std::string code() const { return ok ? "" : json.value("code", ""); }
  std::string message() const { return ok ? "" : json.value("message", ""); }
};

inline void PrintTo(const Answer& answer, std::ostream* out) {
  *out << (answer.ok ? "ok " : "failed ") << answer.text;
}

class StationFixture : public ::testing::Test {
 protected:
  StationFixture() { kra_urls.sandbox = kra.base_url(); }

  EtimsHostSettings settings() {
    EtimsHostSettings made;
    made.app_data_folder = folder.path();
    made.vault = vault;
    made.kra = kra_urls;
    made.test_ca_file = authority.ca_cert.string();
    made.clock = clock;
    made.random = random;
    made.pass = [](tavoro::etims::EtimsAgent&, std::int64_t) -> tavoro::etims::AgentStatus {
      return {};
    };
    return made;
  }

  EtimsState& state() {
    if (!state_) state_ = std::make_unique<EtimsState>(settings());
    return *state_;
  }

  static Answer answer_of(const CommandReply& reply) {
    Answer answer;
    answer.ok = reply.kind == CommandReply::Kind::Json;
    answer.text = reply.body;
    answer.json = core::Json::parse(reply.body, nullptr, false);
    return answer;
  }

  // A call with a JSON body (given as text), as the shell hands it on.
  Answer call(std::string_view name, std::string_view body = "{}") {
    return call_on(state(), name, body);
  }
  static Answer call_on(EtimsState& on, std::string_view name, std::string_view body = "{}") {
    CommandCall command;
    command.name = std::string(name);
    command.window = "main";
    command.arguments = std::make_shared<const core::Json>(core::Json::parse(body));
    return answer_of(serve_etims_call(on, command));
  }
  Answer call_raw(std::string_view name, std::string bytes) {
    CommandCall command;
    command.name = std::string(name);
    command.window = "main";
    command.raw = RawBody{std::move(bytes), {}};
    return answer_of(serve_etims_call(state(), command));
  }

  // KRA knows the serial; the setup body the interface would send.
  std::string setup_body(std::string_view phone = "254712345678") const {
    return core::Json{{"apiBase", ledger.api_base()},
                      {"environment", "sandbox"},
                      {"tin", kTin},
                      {"bhfId", "00"},
                      {"serial", kSerial},
                      {"deviceName", "Front desk"},
                      {"phone", phone}}
        .dump();
  }

  void add_kra_device() {
    fakes::KraDeviceSetup device;
    device.serial = std::string(kSerial);
    device.tin = std::string(kTin);
    kra.add_device(device);
  }

  // This computer set up as the master of a new device.
  void set_up_master() {
    add_kra_device();
    const Answer done = call("etims_setup", setup_body());
    ASSERT_TRUE(done.ok) << done.text;
    kra.clear_requests();
    ledger.clear_requests();
  }

  std::shared_ptr<tavoro::etims::EtimsAgent> agent() {
    auto opened = state().open_etims_agent();
    EXPECT_TRUE(opened);
    return opened ? *opened : nullptr;
  }

  void sql(std::string_view statement) {
    auto done = agent()->store().write(
        [&](tavoro::etims::AgentConnection& connection) { return connection.execute(statement); });
    ASSERT_TRUE(done) << statement;
  }

  fakes::TempDir folder;
  fakes::TempDir authority_folder;
  fakes::TestAuthority authority = fakes::TestAuthority::create(authority_folder.path());
  fakes::KraEtimsFake kra{authority};
  fakes::EtimsLedgerFake ledger{authority};
  tavoro::etims::KraBaseUrls kra_urls;
  std::shared_ptr<tavoro::etims::testing::MemoryVault> vault =
      std::make_shared<tavoro::etims::testing::MemoryVault>();
  std::shared_ptr<tavoro::etims::testing::ManualClock> clock =
      std::make_shared<tavoro::etims::testing::ManualClock>();
  std::shared_ptr<tavoro::etims::testing::CountingRandom> random =
      std::make_shared<tavoro::etims::testing::CountingRandom>();

 private:
  std::unique_ptr<EtimsState> state_;
};

}  // namespace tavoro::desktop::etims::testing
