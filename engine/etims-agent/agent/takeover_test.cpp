// The takeover of a KRA client installation, from synthetic installation files
// laid out as KRA's client writes them: a 20-digit length and a form-encoded
// JSON text for each of its two records.
#include "etims-agent/agent/takeover.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "etims-agent/agent/device_setup.hpp"
#include "etims-agent/agent/kra_client.hpp"
#include "etims-agent/agent/pending_setup.hpp"
#include "etims-agent/testing/agent_fixture.hpp"
#include "etims-agent/testing/wire_station.hpp"
#include "fakes/etims-ledger/etims_ledger_fake.hpp"
#include "fakes/kra-etims/kra_etims_fake.hpp"
#include "fakes/temp_dir.hpp"

namespace tavoro::etims {
namespace {

constexpr const char* kIncomplete =
    "KRA's eTIMS Client installation file is missing or incomplete. Open the KRA client and finish "
    "setting it up first.";

// The client's own encoding of a record text: a space as "+", "+" and "%" escaped.
std::string client_encoded(std::string_view json) {
  std::string out;
  for (const char c : json) {
    if (c == ' ') {
      out += '+';
    } else if (c == '+') {
      out += "%2B";
    } else if (c == '%') {
      out += "%25";
    } else {
      out += c;
    }
  }
  return out;
}

std::string length_field(std::size_t n) {
  std::string digits = std::to_string(n);
  return std::string(20 - digits.size(), '0') + digits;
}

// Bytes of a file with `text` (already encoded) placed as the record at `place`.
void place_record(std::string& file, KraClientRecordPlace place, std::string_view length,
                  std::string_view text) {
  const auto end = static_cast<std::size_t>(place.text_offset) + text.size();
  if (file.size() < end) file.resize(end, '\0');
  file.replace(static_cast<std::size_t>(place.length_offset), length.size(), length);
  file.replace(static_cast<std::size_t>(place.text_offset), text.size(), text);
}

std::string device_record_json(const std::string& tin, const std::string& bhf_id,
                               const std::string& dvc_id, const std::string& cmc_key) {
  return R"({"tin":")" + tin + R"(","taxprNm":"Duka Bora Ltd","bsnsActv":"","bhfId":")" + bhf_id +
         R"(","bhfNm":"Head office","prvncNm":"","dstrtNm":"","sctrNm":"","locDesc":"",)"
         R"("hqYn":"Y","mgrNm":"","mgrTelNo":"","mgrEmail":"","dvcId":")" +
         dvc_id +
         R"(","sdcId":"KRACU0100001","mrcNo":"WIS00000001","intrlKey":"intrl+key",)"
         R"("signKey":"sign key","cmcKey":")" +
         cmc_key +
         R"(","lastSaleInvcNo":41,"lastPchsInvcNo":3,"lastRcptNo":41,"lastZreportRptNo":9,)"
         R"("vatTyCd":"2"})";
}

class TakeoverTest : public testing::AgentFixture {
 protected:
  std::filesystem::path file_path() const { return folder.path() / "EBM2x" / kKraClientFile; }
  void write_file(const std::string& bytes) {
    std::filesystem::create_directories(file_path().parent_path());
    std::ofstream(file_path(), std::ios::binary | std::ios::trunc) << bytes;
  }
  // A whole installation file: the device record and the settings with this
  // PosInstallDate member (none: left out).
  void write_install(const std::string& device_record,
                     std::optional<std::string> install_date_member = R"("15032024 10:30")") {
    std::string file;
    const std::string device = client_encoded(device_record);
    place_record(file, kKraClientDeviceRecord, length_field(device.size()), device);
    const std::string settings = client_encoded(
        install_date_member ? R"({"PosLang":"en","PosInstallDate":)" + *install_date_member + "}"
                            : R"({"PosLang":"en"})");
    place_record(file, kKraClientSettingsRecord, length_field(settings.size()), settings);
    write_file(file);
  }
  AgentResult<EtimsDeviceStatus> take_over(bool consent = true) {
    return import_kra_client_install(*agent,
                                     ImportPaypoint{consent, "https://svc.example", "Till 2"},
                                     file_path().parent_path());
  }
  // The registration fails here (nothing answers), so the parked set-up shows
  // what the takeover handed to the set-up.
  PendingSetup parked() {
    auto pending = etims_pending_setup(*agent);
    EXPECT_TRUE(pending && *pending);
    return pending && *pending ? **pending : PendingSetup{};
  }
  void forget_parked() {
    ASSERT_TRUE(clear_pending_setup(*agent));
    vault->entries.clear();
  }

  const std::string device_json = device_record_json("P051234567X", "00", "DVC-77", "cmc");
};

TEST_F(TakeoverTest, TheDeviceRecordBecomesAProductionSetUpWithTheClientsDate) {
  write_install(device_json);
  EXPECT_EQ(take_over().error(), EtimsAgentError::ledger_unavailable());
  const PendingSetup pending = parked();
  EXPECT_EQ(pending.environment, "production");
  EXPECT_EQ(pending.tin, "P051234567X");
  EXPECT_EQ(pending.bhf_id, "00");
  EXPECT_EQ(pending.serial, "DVC-77");
  EXPECT_EQ(pending.install_date, "15032024");
  EXPECT_EQ(pending.info.last_sale_invc_no, 41);
  auto keys = etims_vault_keys(*vault, pending.vault_id);
  ASSERT_TRUE(keys);
  EXPECT_EQ(keys->intrl_key.view(), "intrl+key");  // %2B decodes to a plus sign
  EXPECT_EQ(keys->sign_key.view(), "sign key");    // a plus sign to a space

  ASSERT_EQ(transport->sent.size(), 1u);
  const auto body = core::parse_json(transport->sent[0].body);
  EXPECT_EQ(body["environment"], "production");
  EXPECT_EQ(body["serial"], "DVC-77");
  EXPECT_EQ(body["deviceName"], "Till 2");
  EXPECT_EQ(body["last"]["zreportRptNo"], 9);

  // A parked set-up is finished by the set-up command, never by another takeover.
  EXPECT_EQ(take_over().error(),
            EtimsAgentError::invalid_input(
                "Finish or cancel the eTIMS setup for P051234567X branch 00 first."));
  EXPECT_EQ(transport->sent.size(), 1u);
}

TEST_F(TakeoverTest, WithoutTheClientsOwnDateTheInstallDateIsToday) {
  const struct {
    const char* name;
    std::optional<std::string> member;
    std::string install_date;
  } cases[] = {
      {"absent", std::nullopt, "01032025"},
      {"null", "null", "01032025"},
      {"empty", R"("")", "01032025"},
      {"blank", R"("  ")", "01032025"},
      {"a leap day", R"(" 29022024 23:59 ")", "29022024"},
  };
  for (const auto& c : cases) {
    write_install(device_json, c.member);
    EXPECT_EQ(take_over().error(), EtimsAgentError::ledger_unavailable()) << c.name;
    EXPECT_EQ(parked().install_date, c.install_date) << c.name;
    forget_parked();
  }
}

TEST_F(TakeoverTest, AnInstallationThatCannotBeTakenOverChangesNothing) {
  const std::string file_of_16_mib_and_a_byte(kMaxKraClientFileBytes + 1, '\0');
  const struct {
    const char* name;
    std::function<void()> arrange;
    std::string message;
  } cases[] = {
      {"no file", [] {}, kIncomplete},
      {"a device record that is not one",
       [&] { write_install(R"({"tin":"P051234567X","bhfId":"00"})"); }, kIncomplete},
      {"a PosInstallDate of a number", [&] { write_install(device_json, "15032024"); },
       kIncomplete},
      {"a PosInstallDate in another form",
       [&] { write_install(device_json, R"("2024-03-15 10:30")"); }, kIncomplete},
      {"a PosInstallDate without its time", [&] { write_install(device_json, R"("15032024")"); },
       kIncomplete},
      {"a PosInstallDate of no real day",
       [&] { write_install(device_json, R"("30022024 10:30")"); }, kIncomplete},
      {"a PosInstallDate at 24:00", [&] { write_install(device_json, R"("15032024 24:00")"); },
       kIncomplete},
      {"no valid branch",
       [&] { write_install(device_record_json("P051234567X", "1", "DVC-77", "cmc")); },
       "KRA's setup answer has no valid branch ID. Ask KRA to check the device."},
      {"no keys", [&] { write_install(device_record_json("P051234567X", "00", "DVC-77", "")); },
       "KRA did not return all the keys and device details. Ask KRA to check the device."},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(file_path().parent_path());
    c.arrange();
    EXPECT_EQ(take_over().error(), EtimsAgentError::invalid_input(c.message)) << c.name;
    EXPECT_TRUE(transport->sent.empty()) << c.name;
    EXPECT_TRUE(vault->entries.empty()) << c.name;
    EXPECT_EQ(count("kv"), 0) << c.name;
  }

  write_install(device_json);
  EXPECT_EQ(
      take_over(false).error(),
      EtimsAgentError::invalid_input("Allow Tavoro to read the KRA Client installation first."));
  EXPECT_EQ(import_kra_client_install(*agent, {true, "https://svc.example", "Till 2"}, std::nullopt)
                .error(),
            EtimsAgentError::invalid_input(
                "KRA's eTIMS Client installation is not available on this computer."));
  EXPECT_EQ(import_kra_client_install(*agent, {true, "http://svc.example", "Till 2"},
                                      file_path().parent_path())
                .error(),
            EtimsAgentError::invalid_input("Use the HTTPS address of the Tavoro service."));
  sql(testing::kInsertDevice);
  EXPECT_EQ(take_over().error(),
            EtimsAgentError::invalid_input("eTIMS is already set up on this computer."));
  EXPECT_TRUE(transport->sent.empty());
  EXPECT_TRUE(vault->entries.empty());
}

TEST_F(TakeoverTest, AFileOfSixteenMebibytesIsReadAndOneByteMoreIsNot) {
  write_install(device_json);
  std::filesystem::resize_file(file_path(), kMaxKraClientFileBytes);
  EXPECT_EQ(take_over().error(), EtimsAgentError::ledger_unavailable());
  forget_parked();

  std::filesystem::resize_file(file_path(), kMaxKraClientFileBytes + 1);
  EXPECT_EQ(take_over().error(), EtimsAgentError::invalid_input(kIncomplete));
  EXPECT_EQ(count("kv"), 0);
}

TEST_F(TakeoverTest, ARecordIsItsLengthFieldAndItsFormEncodedText) {
  const std::string long_text = '"' + std::string(510, 'a') + '"';
  const struct {
    const char* name;
    std::string length;
    std::string text;
    std::optional<std::string> value;  // none: the incomplete-file error
  } cases[] = {
      {"seventeen zeros and 512", "00000000000000000512", long_text, long_text},
      {"plus and %2B", length_field(9), R"("a+b%2Bc")", R"("a b+c")"},
      {"% at the end", length_field(9), R"("a+b%2Bc%)", std::nullopt},
      {"escaped UTF-8", length_field(8), R"("%C3%A9")", "\"\xC3\xA9\""},
      {"JSON null", length_field(4), "null", "null"},
      {"a space in the length", "0000000000000000 512", long_text, std::nullopt},
      {"a sign in the length", "+0000000000000000512", long_text, std::nullopt},
      {"a length of 0", length_field(0), "", std::nullopt},
      {"a length of 65,537", length_field(65'537), std::string(65'537, '1'), std::nullopt},
      {"a length of twenty nines", std::string(20, '9'), "1", std::nullopt},
      {"a text past the end", length_field(5), "1", std::nullopt},
      {"% and one hex digit at the end", length_field(4), R"("a%4)", std::nullopt},
      {"% and no hex digits", length_field(5), R"("%zz")", std::nullopt},
      {"bytes that are not UTF-8", length_field(3), "\"\xFF\"", std::nullopt},
      {"an escape that is not UTF-8", length_field(5), R"("%FF")", std::nullopt},
      {"text that is not JSON", length_field(3), "{a}", std::nullopt},
  };
  for (const auto& c : cases) {
    std::string bytes;
    place_record(bytes, {100, 200}, c.length, c.text);
    write_file(bytes);
    auto file = KraClientFile::open(file_path());
    ASSERT_TRUE(file) << c.name;
    auto record = read_kra_client_record(*file, {100, 200});
    if (c.value) {
      ASSERT_TRUE(record) << c.name;
      EXPECT_EQ(record->value(), core::parse_json(*c.value)) << c.name;
    } else {
      ASSERT_FALSE(record) << c.name;
      EXPECT_EQ(record.error(), EtimsAgentError::invalid_input(kIncomplete)) << c.name;
    }
  }

  // A file that ends inside the length field.
  write_file(std::string(119, '0'));
  EXPECT_FALSE(read_kra_client_record(*KraClientFile::open(file_path()), {100, 200}));
  EXPECT_FALSE(KraClientFile::open(folder.path() / "missing"));
  EXPECT_FALSE(KraClientFile::open(folder.path()));  // a folder is not the file
}

TEST(KraClientFolder, IsTheUsersDataFolder) {
  EXPECT_EQ(kra_client_folder("/data", "/home/wanjiru"), std::filesystem::path("/data/EBM2x"));
  EXPECT_EQ(kra_client_folder("relative", "/home/wanjiru"),
            std::filesystem::path("/home/wanjiru/.local/share/EBM2x"));
  EXPECT_EQ(kra_client_folder(nullptr, "/home/wanjiru"),
            std::filesystem::path("/home/wanjiru/.local/share/EBM2x"));
  EXPECT_EQ(kra_client_folder("", nullptr), std::nullopt);
}

// ---- over the wire ---------------------------------------------------------

class TakeoverWireTest : public TakeoverTest {
 protected:
  void SetUp() override {
    fakes::KraDeviceSetup setup;
    setup.serial = "SN-9";
    setup.tin = "P051234567X";
    setup.dvc_id = "SN-9";  // KRA's client keeps the serial as its device id
    setup.last_sale_invc_no = 41;
    station = kra.add_device(setup);
    kra_urls.production = kra.base_url();
    kra_urls.sandbox = "https://127.0.0.1:9/unused";
    auto curl = testing::authority_transport(authority);
    ASSERT_TRUE(curl);
    reopen(*curl);
    // KRA's own client initialised the device; KRA now refuses anyone else.
    ASSERT_TRUE(kra_post(agent->transport(), agent->kra_urls(), "selectInitInfo",
                         KraIdentity{"P051234567X", "00", std::nullopt}, KraEnvironment::Production,
                         R"({"tin":"P051234567X","bhfId":"00","dvcSrlNo":"SN-9"})", {}));
    kra.clear_requests();
  }

  fakes::TempDir authority_folder;
  fakes::TestAuthority authority = fakes::TestAuthority::create(authority_folder.path());
  fakes::KraEtimsFake kra{authority};
  fakes::EtimsLedgerFake ledger{authority};
  fakes::KraDeviceSetup station;
};

TEST_F(TakeoverWireTest, TheClientsDeviceIsRegisteredAndWorksWithKra) {
  write_install(device_record_json(station.tin, station.bhf_id, station.dvc_id, station.cmc_key));
  auto status = import_kra_client_install(*agent, {true, ledger.api_base(), "Till 2"},
                                          file_path().parent_path());
  ASSERT_TRUE(status) << etims_agent_error_message(status.error());
  EXPECT_TRUE(status->configured);
  EXPECT_EQ(status->environment, "production");
  EXPECT_EQ(status->serial, "SN-9");
  EXPECT_TRUE(kra.requests_to("selectInitInfo").empty());

  const auto registered = ledger.requests_to("register");
  ASSERT_EQ(registered.size(), 1u);
  const auto body = core::parse_json(registered[0].body);
  EXPECT_EQ(body["installDate"], "15032024");
  EXPECT_EQ(body["last"]["saleInvcNo"], 41);
  EXPECT_EQ(device().install_date, "15032024");

  // The keys from the file are the ones KRA knows: the daily checks went through.
  for (const auto& request : kra.requests())
    EXPECT_EQ(request.result_cd, "000") << request.endpoint;
  EXPECT_EQ(kra.requests_to("selectSwVersion").size(), 1u);
  EXPECT_EQ(device().kra_version, "1.0.0");
  EXPECT_EQ(vault->entries.size(), 2u);
}

}  // namespace
}  // namespace tavoro::etims
