/*
 * Runs pairing end to end between two simulated computers, a master and a till, that talk to one
 * fake ledger over HTTPS. The fixture registers the master and fills its store and vault; start
 * then yields a code and join uses it on the till. Tests look at the requests the ledger received
 * as well as at both stores, since a refusal must come at the right point and leave the till
 * without a row or credentials. A last fixture replaces the ledger with canned answers to try
 * pairing ids that a till could not read.
 */
#include "etims-agent/pairing/pairing.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/base64.hpp"
#include "core/json.hpp"
#include "etims-agent/ledger/cloud_ledger.hpp"
#include "etims-agent/ledger/ledger_operations.hpp"
#include "etims-agent/pairing/pairing_key.hpp"
#include "etims-agent/testing/agent_fixture.hpp"
#include "etims-agent/testing/wire_station.hpp"
#include "etims-agent/vault/vault.hpp"
#include "fakes/etims-ledger/etims_ledger_fake.hpp"
#include "fakes/temp_dir.hpp"

namespace tavoro::etims {
namespace {

const std::string kInvalidCode(kInvalidPairingCode);
// Three distinct texts, so that swapped keys would show, and the key version 3 that appears as
// keyVersion in the sealed text.
const StationKeys kMasterKeys{SecretText("CMC-KEY"), SecretText("SIGN-KEY"),
                              SecretText("INTRL-KEY"), 3};

// One computer: its own store, vault, clock and random source.
struct Computer {
  // A store that fails to open is recorded with EXPECT, because ASSERT returns from its function
  // and cannot be used in a constructor.
  explicit Computer(std::shared_ptr<HttpsTransport> https) {
    auto store = AgentStore::open(folder.path());
    EXPECT_TRUE(store);
    agent = std::make_unique<EtimsAgent>(EtimsAgentParts{
        vault, std::move(https), {}, clock, random, store ? std::move(*store) : nullptr, {}});
  }

  void sql(const std::string& statement) {
    ASSERT_TRUE(agent->store().write([&](AgentConnection& connection) {
      return connection.execute(statement);
    })) << statement;
  }

  // None when the table has no row. A failed load also gives none, but marks the test as failed,
  // so the two are not confused.
  std::optional<DeviceRow> device() {
    auto row = agent->store().load_agent_device();
    EXPECT_TRUE(row);
    return row ? *row : std::nullopt;
  }

  // The folder is declared before the agent and so destroyed after it: the agent lets go of its
  // store before the directory goes.
  fakes::TempDir folder;
  std::shared_ptr<testing::MemoryVault> vault = std::make_shared<testing::MemoryVault>();
  std::shared_ptr<testing::ManualClock> clock = std::make_shared<testing::ManualClock>();
  std::shared_ptr<testing::CountingRandom> random = std::make_shared<testing::CountingRandom>();
  std::unique_ptr<EtimsAgent> agent;
};

class PairingTest : public ::testing::Test {
 protected:
  // Registers the device with the fake ledger first, then writes the same registration into the
  // master's store and vault, so that the ledger accepts the master's credential in later calls.
  void SetUp() override {
    auto made = testing::authority_transport(authority);
    ASSERT_TRUE(made);
    https = *made;
    master = std::make_unique<Computer>(https);
    till = std::make_unique<Computer>(https);

    auto registered = testing::register_master(https, fake.api_base());
    ASSERT_TRUE(registered);
    const Registration& registration = registered->registration;
    device_id = registration.ledger.device_id;
    master->sql(testing::registered_device_sql(registration, fake.api_base()));
    // ledger_json and last_error get values so that the sealed text can be seen to carry null for
    // them. The offset, version and sync time are chosen to be recognisable on the till.
    master->sql(
        "UPDATE device SET ledger_json = '{}', server_offset_ms = 1234, kra_version = '1.0.8', "
        "last_sync_at = 5, last_error = 'old error'");
    // The device keys and the install credential are separate vault entries under the same device
    // id; starting a pairing needs the keys, and calling the ledger needs the credential.
    ASSERT_TRUE(master->vault->vault_set(device_keys_entry(device_id),
                                         write_vault_keys(kMasterKeys).view()));
    ASSERT_TRUE(master->vault->vault_set(install_token_entry(device_id),
                                         registration.install_token.view()));
  }

  // start_pairing expects its caller to hold the issuing lock. join has no such guard because
  // join_by_pairing_code takes the lock itself.
  AgentResult<PairCode> start() {
    const std::lock_guard issuing(master->agent->issuing_lock());
    return start_pairing(*master->agent);
  }

  AgentResult<EtimsDeviceStatus> join(std::string_view code) {
    return join_by_pairing_code(*till->agent, till_address, code, "Till 2");
  }

  // The till has nothing of the device: no row, no credential entries.
  void expect_nothing_joined() {
    EXPECT_EQ(till->device(), std::nullopt);
    EXPECT_TRUE(till->vault->entries.empty());
  }

  // Order of declaration matters here: the authority is created in the folder, the fake uses the
  // authority, and till_address reads the fake's address.
  fakes::TempDir authority_folder;
  fakes::TestAuthority authority = fakes::TestAuthority::create(authority_folder.path());
  fakes::EtimsLedgerFake fake{authority};
  std::shared_ptr<HttpsTransport> https;
  std::unique_ptr<Computer> master;
  std::unique_ptr<Computer> till;
  std::string device_id;
  // The same service typed on the till, with a trailing "/".
  std::string till_address = fake.api_base() + "/";
};

TEST_F(PairingTest, ATillJoinsWithTheMastersCodeAndSharesItsDevice) {
  auto code = start();
  ASSERT_TRUE(code) << etims_agent_error_message(code.error());
  // The secret is the random source's first 20 bytes (0x00 to 0x13).
  ASSERT_EQ(code->code.size(), 49u);
  // The ledger picks the first 8 characters, so they are skipped: two groups of 4 with their
  // hyphens are 10 characters.
  EXPECT_EQ(code->code.substr(10), "000G-40R4-0M30-E209-185G-R38E-1W81-24GK");
  EXPECT_GT(code->expires_at, fake.now_ms());
  EXPECT_EQ(fake.requests_to("pair/start").size(), 1u);
  // The ledger gets only the sealed text; opened with the code's secret it is
  // the master's row without its ledger state and error, and its keys.
  const auto start_body = core::parse_json(fake.requests_to("pair/start")[0].body);
  ASSERT_TRUE(start_body.is_object() && start_body["sealed"].is_string());
  // A single member means that neither the secret nor any plain device data went along with the
  // sealed text.
  EXPECT_EQ(start_body.size(), 1u);
  const auto sealed = core::base64_decode(start_body["sealed"].get<std::string>());
  ASSERT_TRUE(sealed);
  auto opened = derive_pairing_key("000M51B20U30E643615MJ48D4B5417RC")->open(*sealed);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->view(),
            R"({"device":{"device_id":")" + device_id + R"(","role":"master","install_id":")" +
                master->device()->install_id + R"(","api_base":")" + fake.api_base() +
                R"(","environment":")" + testing::build_kra_environment_text() +
                R"(","tin":"P051234567X","bhf_id":"00",)"
                R"("serial":"SN-1","sdc_id":"KRACU01","mrc_no":"WIS01","dvc_id":"dvc",)"
                R"("taxpayer_name":"Duka","branch_name":"HQ","install_date":"31052024",)"
                R"("ledger_json":null,"server_offset_ms":1234,"kra_version":"1.0.8",)"
                R"("last_sync_at":5,"last_error":null},"keys":{"cmcKey":"CMC-KEY",)"
                R"("signKey":"SIGN-KEY","intrlKey":"INTRL-KEY","keyVersion":3}})");

  // Typed in lower case with blanks, the code joins.
  std::string typed = code->code;
  // The cast to unsigned char is needed because tolower is undefined for negative char values.
  for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Differs from the master's last_sync_at of 5, so the check below can tell the till's own time
  // from a copied one.
  till->clock->now = 9'000;
  auto status = join("  " + typed + " ");
  ASSERT_TRUE(status) << etims_agent_error_message(status.error());
  EXPECT_TRUE(status->configured);
  EXPECT_EQ(status->role, "till");
  EXPECT_TRUE(till->agent->ledger_online());
  // The till has no install credential before it joins, so this request goes out without an
  // authorization header.
  EXPECT_EQ(fake.requests_to("pair/join")[0].authorization, std::nullopt);
  EXPECT_NE(fake.requests_to("pair/join")[0].body.find(R"("deviceName":"Till 2")"),
            std::string::npos);

  const auto row = till->device();
  ASSERT_TRUE(row);
  const auto master_row = master->device();
  ASSERT_TRUE(master_row);
  EXPECT_EQ(row->device_id, device_id);
  EXPECT_EQ(row->role, "till");
  // The device is shared but the installation is not: the same device_id with an install_id of the
  // till's own.
  EXPECT_NE(row->install_id, master_row->install_id);
  // The trailing "/" shows that the row keeps the address typed on the till and not the one in the
  // sealed text.
  EXPECT_EQ(row->api_base, till_address);
  EXPECT_EQ(row->server_offset_ms, 1234);
  EXPECT_EQ(row->kra_version, "1.0.8");
  EXPECT_EQ(row->last_sync_at, 9'000);
  EXPECT_EQ(row->last_error, std::nullopt);
  EXPECT_EQ(row->install_date, "31052024");
  EXPECT_EQ(row->tin, "P051234567X");
  EXPECT_EQ(row->sdc_id, "KRACU01");
  EXPECT_EQ(row->mrc_no, "WIS01");
  EXPECT_EQ(row->taxpayer_name, "Duka");
  EXPECT_EQ(row->dvc_id, "dvc");
  EXPECT_EQ(row->branch_name, "HQ");
  ASSERT_TRUE(row->ledger_json);
  EXPECT_NE(row->ledger_json->find("\"role\":\"till\""), std::string::npos);

  // The till holds the master's keys and its own install credential, which the ledger takes.
  auto keys = etims_vault_keys(*till->vault, device_id);
  ASSERT_TRUE(keys);
  EXPECT_EQ(*keys, kMasterKeys);
  // A real allocation proves that the stored credential works, which reading the vault entry alone
  // would not.
  auto ledger = open_cloud_ledger(*till->agent, *row);
  ASSERT_TRUE(ledger);
  auto allocated = ledger_allocate(**ledger, "T-1", DocKind::Sale, 100, 14);
  EXPECT_TRUE(allocated) << etims_agent_error_message(allocated.error());

  // A joined computer is a device: it can be joined no more, and it cannot start a pairing.
  EXPECT_EQ(join(code->code).error(),
            EtimsAgentError::invalid_input("eTIMS is already set up on this computer."));
  // Locked only after the last join has returned, as join takes the same lock itself.
  const std::lock_guard issuing(till->agent->issuing_lock());
  EXPECT_EQ(start_pairing(*till->agent).error(),
            EtimsAgentError::invalid_input("Start pairing on the master computer."));
}

TEST_F(PairingTest, ACodeWithAnotherSecretFailsAfterTheLedgerAnswered) {
  auto code = start();
  ASSERT_TRUE(code);
  std::string changed = code->code;
  // The last character is swapped for another one of the alphabet, so the code still reads as
  // valid and the pairing id is untouched. The failure can come only from opening the sealed text
  // with a different key.
  changed.back() = changed.back() == 'K' ? 'M' : 'K';
  EXPECT_EQ(join(changed).error(), EtimsAgentError::invalid_input(kInvalidCode));
  // One request shows that the ledger was asked and that the wrong secret was noticed on the till.
  EXPECT_EQ(fake.requests_to("pair/join").size(), 1u);
  expect_nothing_joined();
}

TEST_F(PairingTest, MalformedCodesAreRefusedBeforeTheLedgerIsAsked) {
  const std::string good =
      "ABCD1234"
      "000M51B20U30E643615MJ48D4B5417RC";
  for (const std::string& bad :
       {good.substr(1), good + "0", "I" + good.substr(1), "L" + good.substr(1),
        "O" + good.substr(1), "U" + good.substr(1)}) {
    EXPECT_EQ(join(bad).error(), EtimsAgentError::invalid_input(kInvalidCode)) << bad;
  }
  // The code is well formed this time, so the plain HTTP address is what stops the join before a
  // request.
  till_address = "http://127.0.0.1:1";
  EXPECT_EQ(join(good).error(),
            EtimsAgentError::invalid_input("Use the HTTPS address of the Tavoro service."));
  EXPECT_TRUE(fake.requests_to("pair/join").empty());
  expect_nothing_joined();
}

TEST_F(PairingTest, SealedTextsOfAWrongLengthAreInvalidCodes) {
  const std::string secret = "000M51B20U30E643615MJ48D4B5417RC";
  auto master_ledger = open_cloud_ledger(*master->agent, *master->device());
  ASSERT_TRUE(master_ledger);
  // The first text decodes to 27 bytes, one short of a nonce and a tag; the second is no base64 at
  // all. Both go to the ledger directly, since seal_pairing_data would not produce them.
  for (const std::string& sealed :
       {core::base64_encode(std::string(27, 'x')), std::string("not base64!")}) {
    auto started = ledger_pair_start(**master_ledger, sealed);
    ASSERT_TRUE(started) << etims_agent_error_message(started.error());
    EXPECT_EQ(join(started->pairing_id + secret).error(),
              EtimsAgentError::invalid_input(kInvalidCode));
  }
  expect_nothing_joined();
}

TEST_F(PairingTest, ASealedRowOfAnotherDeviceIsRefusedAndNothingIsWritten) {
  // Changes the master's row alone. The ledger still has the registered "WIS01", so the sealed row
  // and the ledger's answer disagree about the device.
  master->sql("UPDATE device SET mrc_no = 'WIS02'");
  auto code = start();
  ASSERT_TRUE(code);
  EXPECT_EQ(join(code->code).error(), EtimsAgentError::invalid_input(
                                          "The pairing code belongs to a different eTIMS device."));
  expect_nothing_joined();
}

TEST_F(PairingTest, TheMasterStartsOnlyWithItsRowAndItsKeys) {
  master->vault->entries.erase(device_keys_entry(device_id));
  EXPECT_EQ(start().error(), EtimsAgentError::not_configured());
  master->vault->locked = true;
  EXPECT_EQ(start().error(), EtimsAgentError::keychain_unavailable());
  // The vault is still locked at this point, so not_configured instead of keychain_unavailable
  // shows that the row is looked for before the vault is read.
  master->sql("DELETE FROM device");
  EXPECT_EQ(start().error(), EtimsAgentError::not_configured());
  EXPECT_TRUE(fake.requests_to("pair/start").empty());
}

TEST_F(PairingTest, TheSealedTextMayHaveExactlyTheLimitsLength) {
  const std::string secret = "000M51B20U30E643615MJ48D4B5417RC";
  // 3,072 sealed bytes are 4,096 base64 characters: 12 + plaintext + 16.
  auto fits = seal_pairing_data(*master->agent, secret, std::string(3'044, 'p'));
  ASSERT_TRUE(fits);
  EXPECT_EQ(fits->size(), 4'096u);
  // One byte more makes 3,073 sealed bytes, and base64 rounds that up to 1,025 groups of 4, or
  // 4,100 characters.
  EXPECT_EQ(seal_pairing_data(*master->agent, secret, std::string(3'045, 'p')).error(),
            EtimsAgentError::invalid_input("This device's pairing information is too large."));
}

class PairingStartTest : public testing::AgentFixture {};

TEST_F(PairingStartTest, APairingIdNoTillCouldReadIsNotShownAsACode) {
  sql(testing::kInsertDevice);
  ASSERT_TRUE(vault->vault_set(device_keys_entry("dev-7"), write_vault_keys(kMasterKeys).view()));
  ASSERT_TRUE(vault->vault_set(install_token_entry("dev-7"), "tok"));
  // One character short, one too many, a letter outside the alphabet and lower case. The id is
  // checked as the ledger sent it, without the normalising that typed codes get.
  for (const char* id : {"ABCD123", "ABCD12345", "ABCD123I", "abcd1234"}) {
    transport->answer(200, std::string(R"({"pairingId":")") + id + R"(","expiresAt":1})");
    // The lock belongs to the loop body and is released after each id, so it can be taken again
    // below.
    const std::lock_guard issuing(agent->issuing_lock());
    EXPECT_EQ(start_pairing(*agent).error(), EtimsAgentError::ledger_unavailable()) << id;
  }
  transport->answer(200, R"({"pairingId":"ABCD1234","expiresAt":1})");
  const std::lock_guard issuing(agent->issuing_lock());
  auto code = start_pairing(*agent);
  ASSERT_TRUE(code);
  EXPECT_TRUE(code->code.starts_with("ABCD-1234-"));
  EXPECT_EQ(transport->sent.back().url, "https://svc.example/api/etims/ledger/pair/start");
}

}  // namespace
}  // namespace tavoro::etims
