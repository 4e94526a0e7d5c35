// Set-up over the real HTTPS transport against the loopback stand-ins of KRA
// and of the cloud ledger.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "etims-agent/agent/device_setup.hpp"
#include "etims-agent/agent/kra_client.hpp"
#include "etims-agent/agent/pending_setup.hpp"
#include "etims-agent/masterdata/code_lists.hpp"
#include "etims-agent/masterdata/notices.hpp"
#include "etims-agent/station/device_status.hpp"
#include "etims-agent/testing/kra_station_fixture.hpp"
#include "fakes/etims-ledger/etims_ledger_fake.hpp"
#include "fakes/kra-etims/kra_etims_fake.hpp"
#include "fakes/temp_dir.hpp"

namespace tavoro::etims {
namespace {

// Puts a fake KRA and a fake ledger behind the agent's real client code, so these tests cover what
// the scripted transport can't: the real exchange of both services in one set-up.
class DeviceSetupWireTest : public testing::KraWireFixture {
 protected:
  void SetUp() override {
    fakes::KraDeviceSetup setup = testing::sample_kra_device();
    // Differs from the typed "00" so that each later check shows which of the two branches was
    // used.
    setup.bhf_id = "01";  // KRA's branch, whatever the user typed
    // A number other than zero, so that the registration body proves KRA's last invoice number
    // reaches the ledger.
    setup.last_sale_invc_no = 120;
    connect_to_kra(setup);
  }

  // Typed carelessly on purpose: the PIN has lower-case letters and a blank inside, and branch and
  // serial have blanks around them. Set-up has to turn these into P051234567X, 00 and SN-1 before
  // sending them.
  etims::Setup typed() const {
    return {ledger.api_base(), testing::build_kra_environment_text(),
            " p051 234567x ",  " 00 ",
            " SN-1 ",          "Front desk"};
  }

  fakes::EtimsLedgerFake ledger{authority};
};

TEST_F(DeviceSetupWireTest, ASetUpMakesAWorkingDeviceFromWhatKraAndTheLedgerAnswer) {
  // What an earlier device left: its documents stay, its numbering goes.
  sql("INSERT INTO docs (ref, kind, invc_no, cur_rcpt_no, tot_rcpt_no, amount_cents, tax_cents, "
      "issued_at, receipt_json, sale_body, receipt_body, state) VALUES ('OLD-1', 'sale', 1, 1, 1, "
      "100, 0, 5, '{}', '{}', '{}', 'queued')");
  // The rows in `item_codes`, `records` and `block` must be gone after set-up, while the `docs`
  // row above and the `zreports` row below must survive. The counts near the end of the test check
  // both.
  sql("INSERT INTO item_codes (key, item_cd) VALUES ('k', 'KE1')");
  sql("INSERT INTO records (kind, ref, number) VALUES ('stock', 'r', 1)");
  sql("INSERT INTO block (id, size, first_json, totals_json, created_at) VALUES ('b', 5, '{}', "
      "'{}', 1)");
  sql("INSERT INTO zreports (date, rpt_no, receipts, sales_cents, returns_cents, body, state, "
      "created_at) VALUES ('20250227', 3, 0, 0, 0, '{}', 'sent', 1)");

  auto status = setup_with_kra(*agent, typed());
  ASSERT_TRUE(status) << etims_agent_error_message(status.error());
  EXPECT_TRUE(status->configured);
  EXPECT_EQ(status->tin, "P051234567X");
  EXPECT_EQ(status->bhf_id, "01");
  EXPECT_TRUE(status->online);
  EXPECT_FALSE(status->keys_missing);
  EXPECT_EQ(status->pending_setup, std::nullopt);

  // KRA is asked with the typed branch, since its own is only known from the answer. No `cmcKey`
  // is sent because the device has none yet.
  const auto init = kra.requests_to("selectInitInfo");
  ASSERT_EQ(init.size(), 1u);
  EXPECT_EQ(init[0].body, R"({"tin":"P051234567X","bhfId":"00","dvcSrlNo":"SN-1"})");
  EXPECT_EQ(init[0].tin, "P051234567X");
  EXPECT_EQ(init[0].bhf_id, "00");
  EXPECT_EQ(init[0].cmc_key, std::nullopt);

  // From here on the branch is KRA's "01". The comparison is of the exact text, so member order
  // counts, and it also shows that none of the three keys is sent to the ledger.
  const auto registered = ledger.requests_to("register");
  ASSERT_EQ(registered.size(), 1u);
  EXPECT_EQ(registered[0].body,
            R"({"environment":")" + testing::build_kra_environment_text() +
                R"(","tin":"P051234567X","bhfId":"01","serial":"SN-1",)"
                R"("sdcId":")" +
                station.sdc_id + R"(","mrcNo":")" + station.mrc_no + R"(","dvcId":")" +
                station.dvc_id +
                R"(","taxpayerName":"Test Traders Ltd","branchName":"Head office",)"
                R"("last":{"saleInvcNo":120,"rcptNo":0,"zreportRptNo":0,"pchsInvcNo":0},)"
                R"("installDate":"01032025","deviceName":"Front desk"})");

  const DeviceRow row = device();
  // The device id is the ledger's to give: the row must hold the one id the ledger has registered.
  ASSERT_EQ(ledger.device_ids(), std::vector<std::string>{row.device_id});
  EXPECT_EQ(row.role, "master");
  EXPECT_EQ(row.api_base, ledger.api_base());
  EXPECT_EQ(row.bhf_id, "01");
  EXPECT_EQ(row.serial, "SN-1");
  EXPECT_EQ(row.sdc_id, station.sdc_id);
  EXPECT_EQ(row.dvc_id, station.dvc_id);
  EXPECT_EQ(row.taxpayer_name, "Test Traders Ltd");
  EXPECT_EQ(row.install_date, "01032025");
  EXPECT_EQ(row.last_sync_at, clock->now);
  EXPECT_EQ(row.last_error, std::nullopt);
  EXPECT_EQ(row.kra_version, "1.0.0");  // the daily checks ran
  EXPECT_NE(row.server_offset_ms, 0);   // KRA's clock is the real one, ours is fixed

  // The keys live under the device id alone, with the install token beside them.
  ASSERT_EQ(vault->entries.size(), 2u);
  auto keys = etims_vault_keys(*vault, row.device_id);
  ASSERT_TRUE(keys);
  EXPECT_EQ(keys->cmc_key.view(), station.cmc_key);
  EXPECT_EQ(keys->sign_key.view(), station.sign_key);
  EXPECT_EQ(keys->intrl_key.view(), station.intrl_key);
  EXPECT_TRUE(vault->entries.contains(install_token_entry(row.device_id)));

  // One request is enough, as KRA's answer isn't newer than the 1.0.0 that was sent. The body uses
  // KRA's branch, so the check ran with the finished device.
  const auto version = kra.requests_to("selectSwVersion");
  ASSERT_EQ(version.size(), 1u);
  EXPECT_EQ(version[0].content_type, "application/x-www-form-urlencoded");
  EXPECT_EQ(version[0].result_cd, "000");
  EXPECT_EQ(version[0].body, "tin=P051234567X&bhfId=01&dvcSrlNo=SN-1&fnlIntlVer=1.0.0");
  EXPECT_EQ(kv(kPendingSetupKey), std::nullopt);
  EXPECT_EQ(kv(kDailyTimeKey), "20250301");
  EXPECT_EQ(kv(kDailyVersionKey), "20250301");
  EXPECT_EQ(count("docs"), 1);
  EXPECT_EQ(count("item_codes"), 0);
  EXPECT_EQ(count("records"), 0);
  EXPECT_EQ(count("block"), 0);
  EXPECT_EQ(count("zreports"), 1);

  // The code cache was filled from KRA; within the day it answers without KRA.
  ASSERT_TRUE(kv(kCodesKey));
  // Forgets the requests made so far, so the empty list below proves that the codes came from the
  // cache.
  kra.clear_requests();
  auto codes = refresh_kra_codes(agent->store(), kra_device_request(*agent, row), clock->now);
  ASSERT_TRUE(codes);
  EXPECT_EQ(codes->code_lists.at("07").size(), 6u);  // CASH/CREDIT is out of use
  EXPECT_TRUE(kra.requests().empty());

  kra.add_notice(R"({"title":"Maintenance","cont":"Sunday night","regDt":"20250228120000"})");
  auto notices = fetch_kra_notices(kra_device_request(*agent, row));
  ASSERT_TRUE(notices) << etims_agent_error_message(notices.error());
  // `regDt` holds a date and a time; the notice keeps only the date, written with hyphens.
  EXPECT_EQ(notices->items,
            (std::vector<KraNotice>{{"Maintenance", "Sunday night", "2025-02-28"}}));

  EXPECT_EQ(setup_with_kra(*agent, typed()).error(),
            EtimsAgentError::invalid_input("eTIMS is already set up on this computer."));
}

TEST_F(DeviceSetupWireTest, AFailedRegistrationResumesWithoutAskingKraAgain) {
  // Fails the registration after KRA has answered, which is the point where the keys exist but the
  // device doesn't.
  ledger.script("register", fakes::ScriptedFailure::http_status(503, "down"));
  EXPECT_EQ(setup_with_kra(*agent, typed()).error(), EtimsAgentError::ledger_unavailable());
  EXPECT_EQ(count("device"), 0);
  auto pending = etims_pending_setup(*agent);
  ASSERT_TRUE(pending && *pending);
  EXPECT_EQ((*pending)->bhf_id, "00");
  EXPECT_EQ((*pending)->tin, "P051234567X");
  // Only the keys are in the vault, under the parked vault id. The install token belongs to a
  // registered device and isn't there yet.
  EXPECT_EQ(vault->entries.size(), 1u);
  EXPECT_TRUE(vault->entries.contains(device_keys_entry((*pending)->vault_id)));
  auto status = agent_device_status(*agent);
  ASSERT_TRUE(status);
  ASSERT_TRUE(status->pending_setup);
  EXPECT_EQ(status->pending_setup->serial, "SN-1");

  etims::Setup other = typed();
  // One differing detail is enough to make it another device. It is refused instead of replacing
  // the parked set-up, whose keys KRA would not issue again.
  other.serial = "SN-2";
  EXPECT_EQ(setup_with_kra(*agent, other).error(),
            EtimsAgentError::invalid_input(
                "Finish or cancel the eTIMS setup for P051234567X branch 00 first."));

  // The same details as typed the first time (branch 00, though KRA's is 01).
  auto resumed = setup_with_kra(*agent, typed());
  ASSERT_TRUE(resumed) << etims_agent_error_message(resumed.error());
  // Still the one request from the first attempt. The fake refuses a second `selectInitInfo`, as
  // the next test shows, so resuming has to work from the parked data.
  EXPECT_EQ(kra.requests_to("selectInitInfo").size(), 1u);
  // The scripted failure and the successful retry.
  EXPECT_EQ(ledger.requests_to("register").size(), 2u);
  EXPECT_EQ(device().bhf_id, "01");
  EXPECT_EQ(kv(kPendingSetupKey), std::nullopt);
  // The keys under the new device id and the install token.
  EXPECT_EQ(vault->entries.size(), 2u);
  // `pending` is a copy read before the resume, so its vault id can still be used to check that
  // the old entry is gone.
  EXPECT_FALSE(vault->entries.contains(device_keys_entry((*pending)->vault_id)));
}

TEST_F(DeviceSetupWireTest, ADeviceKraSetUpBeforeIsRefusedWithWhatToDo) {
  // Uses up the one set-up the fake allows. The empty logger keeps this exchange out of
  // `request_log`, so the single row counted at the end comes from the agent's own attempt.
  ASSERT_TRUE(kra_post(agent->transport(), agent->kra_urls(), "selectInitInfo",
                       KraIdentity{"P051234567X", "00", std::nullopt}, KraEnvironment::Sandbox,
                       R"({"tin":"P051234567X","bhfId":"00","dvcSrlNo":"SN-1"})", {}));
  // KRA's refusal is turned into advice the user can follow. Nothing is parked, because no keys
  // were received.
  EXPECT_EQ(setup_with_kra(*agent, typed()).error(),
            EtimsAgentError::kra_rejected(
                "KRA has already set up this eTIMS device. Ask KRA to reset it, or import it from "
                "KRA's eTIMS Client on this computer."));
  EXPECT_TRUE(ledger.requests().empty());
  EXPECT_TRUE(vault->entries.empty());
  EXPECT_EQ(count("kv"), 0);
  EXPECT_EQ(count("request_log"), 1);  // the refused exchange is logged all the same
}

}  // namespace
}  // namespace tavoro::etims
