// Set-up's checks and the daily KRA checks over a scripted transport, where
// every byte sent can be read back and every answer chosen.
#include "etims-agent/agent/device_setup.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "etims-agent/agent/pending_setup.hpp"
#include "etims-agent/records/records.hpp"
#include "etims-agent/testing/agent_fixture.hpp"
#include "etims-agent/vault/vault.hpp"

namespace tavoro::etims {
namespace {

// Shared by the PIN, branch, serial and computer name cases below: set-up answers these with one
// text and doesn't say which detail was wrong.
constexpr const char* kDetailsRefused =
    "Check the KRA PIN, branch ID, serial number and computer name.";

// `data` is pasted in as raw JSON, so the caller passes an object or the word `null`, not a quoted
// text. The default `result_dt` is 03:00 on 1 March 2025 in Nairobi, the same instant as the
// fixture's clock, so an answer that leaves it alone implies no clock offset.
std::string kra_answer(const std::string& data, const std::string& result_dt = "20250301030000") {
  return R"({"resultCd":"000","resultMsg":"It is succeeded","resultDt":")" + result_dt +
         R"(","data":)" + data + "}";
}

// A complete answer that set-up accepts. The refusal cases each start from a new copy and remove
// one thing, so a refusal can only come from what was removed.
InitInfoVO init_info() {
  InitInfoVO info;
  info.tin = "P051234567X";
  info.taxpr_nm = "Duka";
  info.bhf_id = "00";
  info.bhf_nm = "HQ";
  info.dvc_id = "dvc";
  info.sdc_id = "KRACU01";
  info.mrc_no = "WIS01";
  info.intrl_key = "intrl";
  info.sign_key = "sign";
  info.cmc_key = "cmc";
  return info;
}

class DeviceSetupTest : public testing::AgentFixture {
 protected:
  // Valid details in the member order of `Setup`: service address, environment, PIN, branch,
  // serial, computer name. The environment text comes from the helper because a build may accept
  // the sandbox or refuse it.
  etims::Setup details() const {
    return {
        "https://svc.example", testing::build_kra_environment_text(), "P051234567X", "00", "SN-1",
        "Front desk"};
  }
  // Covers the vault, the `kv` table and the `device` table. It leaves out `request_log` on
  // purpose: an exchange with KRA is logged even when set-up then fails.
  void expect_nothing_written(const char* name) {
    EXPECT_TRUE(vault->entries.empty()) << name;
    EXPECT_EQ(count("kv"), 0) << name;
    EXPECT_EQ(count("device"), 0) << name;
  }
};

// These checks must come before the first request, since KRA gives out a device's keys once and
// refuses a second set-up. The short PIN has 10 characters where the valid one has 11. The long
// serial is 101 bytes between two blanks, so trimming still leaves it one byte over the limit of
// 100.
TEST_F(DeviceSetupTest, DetailsAreRefusedBeforeKraIsAsked) {
  const struct {
    const char* name;
    etims::Setup setup;
    std::string message;
  } cases[] = {
      {"PIN too short",
       {"https://svc.example", testing::build_kra_environment_text(), "P05123456X", "00", "SN",
        "PC"},
       kDetailsRefused},
      {"branch of one digit",
       {"https://svc.example", testing::build_kra_environment_text(), "P051234567X", "0", "SN",
        "PC"},
       kDetailsRefused},
      {"branch of letters",
       {"https://svc.example", testing::build_kra_environment_text(), "P051234567X", "0A", "SN",
        "PC"},
       kDetailsRefused},
      {"blank serial",
       {"https://svc.example", testing::build_kra_environment_text(), "P051234567X", "00", "  ",
        "PC"},
       kDetailsRefused},
      {"serial of 101 bytes",
       {"https://svc.example", testing::build_kra_environment_text(), "P051234567X", "00",
        " " + std::string(101, 's') + " ", "PC"},
       kDetailsRefused},
      {"blank computer name",
       {"https://svc.example", testing::build_kra_environment_text(), "P051234567X", "00", "SN",
        " \t "},
       kDetailsRefused},
      {"plain HTTP service",
       {"http://svc.example", testing::build_kra_environment_text(), "P051234567X", "00", "SN",
        "PC"},
       "Use the HTTPS address of the Tavoro service."},
      {"unknown environment",
       {"https://svc.example", "staging", "P051234567X", "00", "SN", "PC"},
       "Unknown eTIMS environment."},
  };
  for (const auto& c : cases) {
    auto status = setup_with_kra(*agent, c.setup);
    ASSERT_FALSE(status) << c.name;
    EXPECT_EQ(status.error(), EtimsAgentError::invalid_input(c.message)) << c.name;
    EXPECT_TRUE(transport->sent.empty()) << c.name;
    expect_nothing_written(c.name);
  }

  // A serial of 100 bytes passes and KRA is asked (here it does not answer).
  etims::Setup longest = details();
  // The upper bound itself: exactly 100 bytes goes through to KRA. The scripted transport has no
  // answer queued, so the call ends as unavailable after one request, and nothing may be left
  // behind.
  longest.serial = std::string(100, 's');
  EXPECT_EQ(setup_with_kra(*agent, longest).error(), EtimsAgentError::kra_unavailable());
  EXPECT_EQ(transport->sent.size(), 1u);
  expect_nothing_written("longest serial");

  // With a device row in place even valid details are refused, and the request count stays at 1
  // because the refusal comes before KRA is asked.
  sql(testing::kInsertDevice);
  EXPECT_EQ(setup_with_kra(*agent, details()).error(),
            EtimsAgentError::invalid_input("eTIMS is already set up on this computer."));
  EXPECT_EQ(transport->sent.size(), 1u);
}

// Two stages are tested: first answers that can't be read as complete set-up data, through
// `setup_with_kra`, then readable data lacking a needed value, handed straight to
// `setup_etims_device`.
TEST_F(DeviceSetupTest, KraAnswersThatDoNotCompleteADeviceWriteNothing) {
  const struct {
    const char* name;
    std::string data;
    std::string message;
  } answers[] = {
      {"no info", R"({"other":1})",
       "KRA's setup answer is incomplete. Ask KRA to check the device."},
      {"info without most members", R"({"info":{"tin":"P051234567X"}})",
       "KRA's setup answer is incomplete. Ask KRA to check the device."},
      {"no data", "null", "KRA's setup answer is incomplete. Ask KRA to check the device."},
  };
  for (const auto& c : answers) {
    transport->answer(200, kra_answer(c.data));
    EXPECT_EQ(setup_with_kra(*agent, details()).error(), EtimsAgentError::invalid_input(c.message))
        << c.name;
    expect_nothing_written(c.name);
  }

  // `spoil` may change KRA's data and the typed details alike. The branch case needs both: KRA's
  // branch is emptied and the typed one cut to "0", so neither side holds a valid branch.
  const struct {
    const char* name;
    void (*spoil)(InitInfoVO&, etims::Setup&);
    std::string message;
  } spoilt[] = {
      {"no branch anywhere",
       [](InitInfoVO& info, etims::Setup& setup) {
         info.bhf_id = "";
         setup.bhf_id = "0";
       },
       "KRA's setup answer has no valid branch ID. Ask KRA to check the device."},
      {"no cmcKey", [](InitInfoVO& info, etims::Setup&) { info.cmc_key.clear(); },
       "KRA did not return all the keys and device details. Ask KRA to check the device."},
      {"no signKey", [](InitInfoVO& info, etims::Setup&) { info.sign_key.clear(); },
       "KRA did not return all the keys and device details. Ask KRA to check the device."},
      {"no intrlKey", [](InitInfoVO& info, etims::Setup&) { info.intrl_key.clear(); },
       "KRA did not return all the keys and device details. Ask KRA to check the device."},
      {"no sdcId", [](InitInfoVO& info, etims::Setup&) { info.sdc_id.clear(); },
       "KRA did not return all the keys and device details. Ask KRA to check the device."},
      {"no mrcNo", [](InitInfoVO& info, etims::Setup&) { info.mrc_no.clear(); },
       "KRA did not return all the keys and device details. Ask KRA to check the device."},
  };
  // The three answers above each cost a request. Clearing them lets the last check show that
  // `setup_etims_device` refuses incomplete data before it sends anything to the ledger.
  transport->sent.clear();
  for (const auto& c : spoilt) {
    InitInfoVO info = init_info();
    etims::Setup setup = details();
    c.spoil(info, setup);
    EXPECT_EQ(setup_etims_device(*agent, setup, info, "01032025", std::nullopt).error(),
              EtimsAgentError::invalid_input(c.message))
        << c.name;
    expect_nothing_written(c.name);
  }
  EXPECT_TRUE(transport->sent.empty());
}

TEST_F(DeviceSetupTest, AParkedSetUpKeepsTheDetailsAsGivenAndTheKeysOutOfTheStore) {
  // KRA's own branch and no dvcId: the branch is KRA's, the parked copy the user's.
  InitInfoVO info = init_info();
  info.bhf_id = "01";
  info.dvc_id = "";
  // No answer is queued, so the registration fails after it was sent. That is the case parking
  // exists for: KRA has already handed over the keys and won't do so again.
  EXPECT_EQ(setup_etims_device(*agent, details(), info, "01032025", std::nullopt).error(),
            EtimsAgentError::ledger_unavailable());
  ASSERT_EQ(transport->sent.size(), 1u);
  const auto body = core::parse_json(transport->sent[0].body);
  EXPECT_EQ(body["bhfId"], "01");
  // An empty `dvcId` is passed on and doesn't stop set-up, unlike an empty `sdcId`, `mrcNo` or
  // key.
  EXPECT_EQ(body["dvcId"], "");

  auto pending = etims_pending_setup(*agent);
  ASSERT_TRUE(pending && *pending);
  const PendingSetup& parked = **pending;
  // Both branches are kept. The typed "00" is what a later attempt is compared with, while KRA's
  // "01" is the one the device gets.
  EXPECT_EQ(parked.bhf_id, "00");
  EXPECT_EQ(parked.info.bhf_id, "01");
  EXPECT_EQ(parked.info.cmc_key, "");
  EXPECT_EQ(parked.info.sign_key, "");
  EXPECT_EQ(parked.info.intrl_key, "");
  EXPECT_EQ(parked.install_date, "01032025");
  // A UUID's text is 36 characters. Its groups of 8 and 4 digits, each with a hyphen after it,
  // fill positions 0 to 13, so the version digit stands at 14.
  EXPECT_EQ(parked.vault_id.size(), 36u);
  EXPECT_EQ(parked.vault_id[14], '4');  // a version-4 UUID
  ASSERT_EQ(vault->entries.size(), 1u);
  // The parked record carries the vault id and blank key fields; the id leads to the vault entry
  // with the real keys. Resuming needs both halves.
  auto keys = read_vault_keys(vault->entries.at(device_keys_entry(parked.vault_id)));
  ASSERT_TRUE(keys);
  EXPECT_EQ(*keys, (StationKeys{SecretText("cmc"), SecretText("sign"), SecretText("intrl"), 1}));

  // A locked credential store parks nothing.
  ASSERT_TRUE(clear_pending_setup(*agent));
  vault->entries.clear();
  // The count of `kv` rows below must be 0: a parked record whose keys were never saved could not
  // be resumed.
  vault->locked = true;
  EXPECT_EQ(setup_etims_device(*agent, details(), init_info(), "01032025", std::nullopt).error(),
            EtimsAgentError::keychain_unavailable());
  EXPECT_EQ(count("kv"), 0);
}

// ---- daily checks ----------------------------------------------------------

class DailyChecksTest : public testing::AgentFixture {
 protected:
  void SetUp() override {
    sql(testing::kInsertDevice);
    // The keys have to be stored under the id of the inserted device row, because a KRA request
    // looks them up by that id. "cmc-7" shows up again as the `cmcKey` header.
    StationKeys keys{SecretText("cmc-7"), SecretText("s"), SecretText("i"), 1};
    ASSERT_TRUE(vault->vault_set(device_keys_entry("dev-7"), write_vault_keys(keys).view()));
  }
  // Reads the device row anew on each call, so a version or offset stored by one check is what the
  // next one starts from.
  AgentStatus check(std::string_view version = "1.0.7") {
    return daily_kra_checks(*agent, device(), version, clock->now);
  }
};

TEST_F(DailyChecksTest, EachCheckAsksKraOnceADayAndTheVersionFollowsKrasNewerOne) {
  // 03:00 in Nairobi; KRA's currentTime does not read, its resultDt is an hour on.
  transport->answer(200, kra_answer(R"({"currentTime":"soon"})", "20250301040000"));
  // Two version answers are queued because KRA's 1.0.8 is newer than the 1.0.7 sent, which makes
  // the check ask once more with 1.0.8.
  transport->answer(200, kra_answer(R"({"info":{"ver":"1.0.8"}})"));
  transport->answer(200, kra_answer(R"({"info":{"ver":"1.0.8"}})"));
  ASSERT_TRUE(check("1.0.7"));

  ASSERT_EQ(transport->sent.size(), 3u);
  EXPECT_EQ(transport->sent[0].url,
            kra_base_url(kra_urls, testing::build_kra_environment(), "selectServerTime"));
  EXPECT_EQ(transport->sent[1].url,
            kra_base_url(kra_urls, testing::build_kra_environment(), "selectSwVersion"));
  EXPECT_EQ(transport->sent[1].header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(transport->sent[1].header("cmcKey"), "cmc-7");
  EXPECT_EQ(transport->sent[1].body, "tin=P051234567X&bhfId=00&dvcSrlNo=SN-1&fnlIntlVer=1.0.7");
  EXPECT_EQ(transport->sent[2].body, "tin=P051234567X&bhfId=00&dvcSrlNo=SN-1&fnlIntlVer=1.0.8");
  // KRA's 04:00:00 less the clock's 03:00:00 is one hour, or 3'600'000 ms. `resultDt` serves as
  // the time here because `currentTime` can't be parsed.
  EXPECT_EQ(device().server_offset_ms, 3'600'000);
  EXPECT_EQ(device().kra_version, "1.0.8");
  EXPECT_EQ(kv(kDailyTimeKey), "20250301");
  EXPECT_EQ(kv(kDailyVersionKey), "20250301");
  EXPECT_EQ(count("request_log"), 3);

  // The same KRA day asks nothing: 20:59 UTC is 23:59 of 1 March in Nairobi.
  clock->now += 20 * 3'600'000 + 59 * 60'000;
  ASSERT_TRUE(check("1.0.7"));
  EXPECT_EQ(transport->sent.size(), 3u);

  // The next day KRA answers an older version: stored as received, asked once.
  clock->now += 60'000;
  transport->answer(200, kra_answer(R"({"currentTime":"20250302000100"})"));
  // Here the version is in a top-level `version` member instead of `info.ver`; both shapes are
  // read.
  transport->answer(200, kra_answer(R"({"version":" 1.0.7 "})"));
  ASSERT_TRUE(check("1.0.7"));
  ASSERT_EQ(transport->sent.size(), 5u);
  // The form carries the newer of the stored 1.0.8 and the running 1.0.7. KRA's older answer
  // replaces the stored value but causes no second request.
  EXPECT_EQ(transport->sent[4].body, "tin=P051234567X&bhfId=00&dvcSrlNo=SN-1&fnlIntlVer=1.0.8");
  EXPECT_EQ(device().kra_version, " 1.0.7 ");
  // The clock now stands at 00:00:00 in Nairobi and KRA says 00:01:00, so the new offset is 60'000
  // ms and the old hour is gone.
  EXPECT_EQ(device().server_offset_ms, 60'000);
}

TEST_F(DailyChecksTest, AFailedCheckIsRecordedAndTheOtherStillRuns) {
  transport->fail();  // selectServerTime
  // `ver` is a number and is passed over; the text in `fnlIntlVer` is used.
  transport->answer(200, kra_answer(R"({"fnlIntlVer":"1.0.7","ver":7})"));
  EXPECT_EQ(check("1.0.7").error(), EtimsAgentError::kra_unavailable());
  EXPECT_EQ(transport->sent.size(), 2u);  // 1.0.7 answered for 1.0.7: no second request
  EXPECT_EQ(device().kra_version, "1.0.7");
  EXPECT_EQ(
      device().last_error,
      "KRA's eTIMS is not answering right now. Your receipts are kept and sent automatically.");
  // Each check marks its own day only when it succeeds. The failed time check stays due, while the
  // version check is done for the day.
  EXPECT_EQ(kv(kDailyTimeKey), std::nullopt);
  EXPECT_EQ(kv(kDailyVersionKey), "20250301");

  // Only the time is asked again; a reply without a time stores nothing and
  // leaves it to the next call.
  transport->answer(200, R"({"resultCd":"000","resultMsg":"ok","data":{}})");
  EXPECT_TRUE(check("1.0.7"));
  EXPECT_EQ(transport->sent.size(), 3u);
  EXPECT_EQ(kv(kDailyTimeKey), std::nullopt);

  // A version refused by KRA is the error; an answer without a version is not.
  ASSERT_TRUE(agent->store().agent_kv_set(kDailyTimeKey, "20250301"));
  ASSERT_TRUE(agent->store().agent_kv_delete(kDailyVersionKey));
  transport->answer(200, R"({"resultCd":"901","resultMsg":"Not a device"})");
  EXPECT_EQ(check().error().kind(), EtimsAgentErrorCode::KraRejected);
  transport->answer(200, kra_answer(R"({"info":{"ver":"latest"}})"));
  // "latest" has no numeric fields and counts as no version, so the stored 1.0.7 stays.
  EXPECT_TRUE(check());
  EXPECT_EQ(kv(kDailyVersionKey), "20250301");
  EXPECT_EQ(device().kra_version, "1.0.7");

  // Keys that cannot be read end the check at once.
  ASSERT_TRUE(agent->store().agent_kv_delete(kDailyVersionKey));
  vault->entries.clear();
  const std::size_t sent = transport->sent.size();
  EXPECT_EQ(check().error(), EtimsAgentError::not_configured());
  EXPECT_EQ(transport->sent.size(), sent);
}

TEST_F(DailyChecksTest, TheVersionFormEncodesTheSerialByteByByte) {
  // A serial is free text, so it can hold characters that would break the form. The blank becomes
  // `+` and the slash `%2F`.
  sql("UPDATE device SET serial = 'AB 12/3' WHERE id = 1");
  ASSERT_TRUE(agent->store().agent_kv_set(kDailyTimeKey, "20250301"));
  transport->answer(200, kra_answer(R"({"info":{"ver":"1.0.7"}})"));
  ASSERT_TRUE(check("1.0.7"));
  ASSERT_EQ(transport->sent.size(), 1u);
  EXPECT_EQ(transport->sent[0].body,
            "tin=P051234567X&bhfId=00&dvcSrlNo=AB+12%2F3&fnlIntlVer=1.0.7");

  // Letters, digits and `*-._` stay as they are, a blank becomes `+`, and other bytes become `%`
  // with two upper-case hex digits. The last character is two bytes in UTF-8 and so gives two
  // escapes.
  EXPECT_EQ(kra_form_encode("Az09*-._ ~+&=%/\xC3\xA9"), "Az09*-._+%7E%2B%26%3D%25%2F%C3%A9");
}

TEST(KraVersions, AreComparedFieldByFieldAsNumbers) {
  // When the shared fields are equal the longer version is newer, so 1.2.0 beats 1.2 from either
  // side. Fields compare as numbers, hence 1.10 over 1.9. A missing or unreadable version loses to
  // a readable one, the winner comes back trimmed, and a tie returns `b`.
  const struct {
    std::optional<std::string_view> a;
    std::string_view b;
    std::string newer;
  } cases[] = {
      {"1.2", "1.2.0", "1.2.0"},     {"1.2.0", "1.2", "1.2.0"},      {"1.10", "1.9", "1.10"},
      {"1.9", "1.10", "1.10"},       {std::nullopt, " 2.0 ", "2.0"}, {"beta", " 2.0 ", "2.0"},
      {" 3.1 ", "unknown", "3.1"},   {"1.0.07", "1.0.7", "1.0.7"},  // equal: b
      {"1.0.7", "1.0.07", "1.0.07"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(newer_kra_version(c.a, c.b), c.newer) << c.a.value_or("none") << " / " << c.b;
  }

  using VersionFields = std::vector<std::uint64_t>;
  EXPECT_EQ(parse_kra_version(" 1.0.8\n"), (VersionFields{1, 0, 8}));
  EXPECT_EQ(parse_kra_version("1.2.3.4.5.6"), (VersionFields{1, 2, 3, 4, 5, 6}));
  // Refused are more than six fields, empty fields, signs, letters and inner blanks. The last
  // value is 2^64, one more than a 64-bit field can hold, and must fail instead of wrapping to 0.
  for (const char* bad : {"", "1.2.3.4.5.6.7", "1..2", "1.", ".1", "1.-2", "1.2a", "v1", "1 .2",
                          "18446744073709551616"}) {
    EXPECT_EQ(parse_kra_version(bad), std::nullopt) << bad;
  }
}

// The form is day, month, year, unlike the year-first daily keys. Kenya is three hours ahead of
// UTC all year, so its day starts at 21:00 UTC and the instant one millisecond earlier still
// belongs to 28 February.
TEST(KraInstallDate, IsTheKenyanDayOfTheInstant) {
  EXPECT_EQ(kra_install_date(1'740'787'200'000), "01032025");      // 2025-03-01 00:00 UTC
  EXPECT_EQ(kra_install_date(1'740'776'400'000), "01032025");      // 2025-02-28 21:00 UTC
  EXPECT_EQ(kra_install_date(1'740'776'400'000 - 1), "28022025");  // 20:59:59.999 UTC
}

}  // namespace
}  // namespace tavoro::etims
