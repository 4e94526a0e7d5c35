// Status, set-up, takeover, pairing and reset through the commands, against
// the loopback KRA and cloud ledger.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "desktop/etims_station/testing/station_fixture.hpp"
#include "etims-agent/etims.hpp"

namespace tavoro::desktop::etims {
namespace {

using testing::Answer;
using testing::StationFixture;

class SetupCommands : public StationFixture {};

TEST_F(SetupCommands, AComputerNeverSetUpShowsItsStatusWithoutADevice) {
  const Answer status = call("etims_status");
  ASSERT_TRUE(status.ok) << status.text;
  EXPECT_EQ(status.json["configured"], false);
  for (const char* member : {"role", "environment", "tin", "bhfId", "serial", "sdcId", "mrcNo",
                             "taxpayerName", "branchName", "pendingSetup"}) {
    EXPECT_TRUE(status.json[member].is_null()) << member;
  }
  EXPECT_EQ(status.text.find(R"({"configured":false,"role":null)"), 0U) << "members in order";
  EXPECT_TRUE(state().worker_started()) << "the first command opened the agent";
}

TEST_F(SetupCommands, ASetUpMakesThisComputerTheMasterOfItsDevice) {
  add_kra_device();
  const Answer status = call("etims_setup", setup_body());
  ASSERT_TRUE(status.ok) << status.text;
  EXPECT_EQ(status.json["configured"], true);
  EXPECT_EQ(status.json["role"], "master");
  EXPECT_EQ(status.json["tin"], testing::kTin);
  EXPECT_EQ(kra.requests_to("selectInitInfo").size(), 1U);

  kra.clear_requests();
  const Answer again = call("etims_setup", setup_body());
  EXPECT_EQ(again.code(), "INVALID_INPUT");
  EXPECT_EQ(again.message(), "eTIMS is already set up on this computer.");
  EXPECT_TRUE(kra.requests().empty()) << "refused without asking KRA";
}

TEST_F(SetupCommands, TheMobileNumberIsCheckedInItsPlaceAmongTheSetUpChecks) {
  add_kra_device();
  const auto body = [&](std::string_view key, std::string_view value, std::string_view phone) {
    auto made = core::Json::parse(setup_body(phone));
    made[std::string(key)] = value;
    return made.dump();
  };
  const struct {
    std::string body;
    std::string_view message;
  } cases[] = {
      {setup_body("0712345678"), "Type a Kenyan mobile number, like 0712 345 678."},
      {setup_body("254812345678"), "Type a Kenyan mobile number, like 0712 345 678."},
      {setup_body("25471234567x"), "Type a Kenyan mobile number, like 0712 345 678."},
      {body("bhfId", "7", "0712"),
       "Check the KRA PIN, branch ID, serial number and computer name."},
      {body("environment", "staging", "0712"), "Unknown eTIMS environment."},
      {body("apiBase", "http://ledger", "0712"), "Use the HTTPS address of the Tavoro service."},
      {body("bhfId", "7", "254712345678"),
       "Check the KRA PIN, branch ID, serial number and computer name."},
  };
  for (const auto& c : cases) {
    const Answer answer = call("etims_setup", c.body);
    EXPECT_EQ(answer.code(), "INVALID_INPUT") << c.body;
    EXPECT_EQ(answer.message(), c.message) << c.body;
  }
  EXPECT_TRUE(kra.requests().empty());
  auto missing = core::Json::parse(setup_body());
  missing.erase("phone");
  EXPECT_EQ(call("etims_setup", missing.dump()).message(),
            "Check the eTIMS details and try again.");
  EXPECT_TRUE(call("etims_setup", setup_body("254112345678")).ok) << "2541… is a mobile number";
}

TEST_F(SetupCommands, TheTakeoverChecksConsentThenTheDeviceThenTheNumber) {
  const auto body = [&](bool consent, std::string_view phone) {
    return core::Json{{"consent", consent},
                      {"apiBase", ledger.api_base()},
                      {"deviceName", "Front desk"},
                      {"phone", phone}}
        .dump();
  };
  EXPECT_EQ(call("etims_import_paypoint", body(false, "07")).message(),
            "Allow Tavoro to read the KRA Client installation first.");
  EXPECT_EQ(call("etims_import_paypoint", body(false, "254712345678")).message(),
            "Allow Tavoro to read the KRA Client installation first.");
  EXPECT_EQ(call("etims_import_paypoint", body(true, "07")).message(),
            "Type a Kenyan mobile number, like 0712 345 678.");
  set_up_master();
  EXPECT_EQ(call("etims_import_paypoint", body(true, "07")).message(),
            "eTIMS is already set up on this computer.");
}

TEST_F(SetupCommands, CancellingASetUpWithNothingPendingOnlyAnswersTheStatus) {
  const Answer before = call("etims_status");
  const Answer cancelled = call("etims_cancel_setup", "\"anything\"");
  ASSERT_TRUE(cancelled.ok) << cancelled.text;
  EXPECT_EQ(cancelled.text, before.text);
}

TEST_F(SetupCommands, CancellingAFailedRegistrationLetsOtherDetailsBeSetUp) {
  add_kra_device();
  ledger.script("register", fakes::ScriptedFailure::http_status(503), -1);
  const Answer failed = call("etims_setup", setup_body());
  ASSERT_FALSE(failed.ok);
  EXPECT_EQ(failed.code(), "LEDGER_UNAVAILABLE");
  const Answer pending = call("etims_status");
  ASSERT_TRUE(pending.json["pendingSetup"].is_object()) << pending.text;
  const std::size_t kept = vault->entries.size();
  ASSERT_EQ(kept, 1U) << "the keys wait for the set-up to finish";

  const Answer cancelled = call("etims_cancel_setup");
  ASSERT_TRUE(cancelled.ok) << cancelled.text;
  EXPECT_TRUE(cancelled.json["pendingSetup"].is_null());
  EXPECT_TRUE(vault->entries.empty());

  ledger.clear_scripts();
  fakes::KraDeviceSetup other;
  other.serial = "SN-2";
  other.tin = std::string(testing::kTin);
  kra.add_device(other);
  auto body = core::Json::parse(setup_body());
  body["serial"] = "SN-2";
  const Answer done = call("etims_setup", body.dump());
  ASSERT_TRUE(done.ok) << done.text;
  EXPECT_EQ(done.json["serial"], "SN-2");
}

TEST_F(SetupCommands, ATillJoinsTheMastersDeviceWithItsPairingCode) {
  set_up_master();
  const Answer code = call("etims_pair_start", "{\"ignored\":1}");
  ASSERT_TRUE(code.ok) << code.text;
  EXPECT_EQ(code.text.find(R"({"code":")"), 0U);
  EXPECT_TRUE(code.json["expiresAt"].is_number_integer());

  fakes::TempDir till_folder;
  EtimsHostSettings till_settings = settings();
  till_settings.app_data_folder = till_folder.path();
  till_settings.vault = std::make_shared<tavoro::etims::testing::MemoryVault>();
  EtimsState till(till_settings);
  const core::Json join{{"apiBase", ledger.api_base()},
                        {"code", code.json["code"]},
                        {"deviceName", "Back counter"},
                        {"extra", "ignored"}};
  const Answer joined = call_on(till, "etims_pair_join", join.dump());
  ASSERT_TRUE(joined.ok) << joined.text;
  EXPECT_EQ(joined.json["role"], "till");
  EXPECT_EQ(joined.json["tin"], testing::kTin);

  const Answer refused = call_on(till, "etims_pair_start");
  EXPECT_EQ(refused.code(), "INVALID_INPUT");
  EXPECT_EQ(refused.message(), "Start pairing on the master computer.");
}

TEST_F(SetupCommands, AResetIsRefusedWhileTheKeysAreStillThere) {
  set_up_master();
  const Answer refused = call("etims_reset");
  EXPECT_EQ(refused.code(), "INVALID_INPUT");
  EXPECT_EQ(refused.message(), "eTIMS on this computer still has its keys. Nothing to reset.");
  EXPECT_EQ(call("etims_status").json["configured"], true);
}

TEST_F(SetupCommands, AResetWithTheTokenGoneDeletesTheKeysAndEmptiesTheStore) {
  set_up_master();
  auto device = agent()->store().require_agent_device();
  ASSERT_TRUE(device);
  vault->entries.erase(tavoro::etims::install_token_entry(device->device_id));
  sql("INSERT INTO docs (ref, kind, invc_no, cur_rcpt_no, tot_rcpt_no, amount_cents, tax_cents, "
      "issued_at, receipt_json, sale_body, receipt_body, state) VALUES ('S-1', 'sale', 1, 1, 1, "
      "100, 0, 5, '{}', '{}', '{}', 'queued')");
  const Answer reset = call("etims_reset");
  ASSERT_TRUE(reset.ok) << reset.text;
  EXPECT_EQ(reset.json["configured"], false);
  EXPECT_FALSE(reset.json["online"].get<bool>());
  EXPECT_TRUE(vault->entries.empty()) << "the station keys went too";
  EXPECT_EQ(call("etims_outbox").text, "[]") << "documents not yet sent are gone too";
  EXPECT_EQ(call("etims_reset").code(), "NOT_CONFIGURED");
}

}  // namespace
}  // namespace tavoro::desktop::etims
