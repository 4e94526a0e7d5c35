/*
 * Drives the settings commands by name, as a caller would, and checks their replies against the
 * meta table and the recon_events rows behind them. Most expectations start from one JSON text of
 * the defaults with a single member changed, so a failure points at that member. Replies are
 * compared as dumped text, which covers the key order as well as the values. The last test writes
 * broken texts straight into the meta table, because the set command would refuse to store them.
 */
#include "db/bank/settings/recon_settings.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/bank/testing/bank_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::BankTest;

// Repeats the struct's default values by hand, so changing a default in the header fails here
// until this text follows.
constexpr std::string_view kDefaults =
    R"({"signOff":false,"requireSeparateReviewer":false,"transferMaxDifference":50000,)"
    R"("transferMaxFeeBps":300,"transferWindowDays":3,"entryMatchWindowDays":3,"feeAccountId":null})";

class ReconSettingsTest : public BankTest {
 protected:
  // The defaults with one member replaced.
  static Json settings_with(std::string_view key, const Json& value) {
    Json settings = core::parse_json(kDefaults);
    settings[std::string(key)] = value;
    return settings;
  }

  // Counts the events a save appends; the tests compare the count before and after a call, since
  // earlier cases leave their own events behind.
  std::int64_t settings_events() {
    return count("SELECT COUNT(*) FROM recon_events WHERE action='settings'");
  }
};

TEST_F(ReconSettingsTest, ANewBookAnswersTheDefaultsAndStoresNothing) {
  EXPECT_EQ(call("getReconSettings")->dump(), core::parse_json(kDefaults).dump());
  EXPECT_EQ(call("defaultReconSettings")->dump(), core::parse_json(kDefaults).dump());
  EXPECT_EQ(count("SELECT COUNT(*) FROM meta WHERE key='reconciliation.settings'"), 0);
}

// The cases pair the last accepted value with the first refused one, such as 90 and 91 days. The
// fee share of -1 and the unknown key fail in the record reader, so they get its general message
// and not one from the settings check.
TEST_F(ReconSettingsTest, SavesWithinTheBoundsAndRefusesPastThem) {
  const struct {
    std::string_view key;
    Json value;
    std::string_view error;  // empty: saved
  } cases[] = {
      {"transferMaxFeeBps", 10'000, ""},
      {"transferMaxFeeBps", 10'001, "Use a transfer fee share from 0% to 100%"},
      {"entryMatchWindowDays", 90, ""},
      {"entryMatchWindowDays", 91, "Use an entry match window of 0 to 90 days"},
      {"transferMaxDifference", 0, ""},
      {"transferMaxDifference", -1, "Use a non-negative transfer tolerance"},
      {"transferWindowDays", 365, ""},
      {"requireSeparateReviewer", true, "Switch on sign-off to ask a second person to review"},
      {"feeAccountId", "no-such-account", "Account not found"},
      {"transferMaxFeeBps", -1,
       "Check the fields, kind and valid dates. Amounts must be whole minor units greater than "
       "zero where required."},
      {"unknownKey", 1,
       "Check the fields, kind and valid dates. Amounts must be whole minor units greater than "
       "zero where required."},
  };
  for (const auto& c : cases) {
    const Json settings = settings_with(c.key, c.value);
    const std::int64_t events = settings_events();
    // The cases share one book, so a refused save must leave whatever the previous accepted case
    // stored, not the defaults.
    const std::string before = call("getReconSettings")->dump();
    const auto saved = call_with("setReconSettings", {settings});
    if (c.error.empty()) {
      ASSERT_TRUE(saved) << c.key << " " << saved.error().message;
      EXPECT_EQ(saved->dump(), settings.dump()) << c.key;
      EXPECT_EQ(call("getReconSettings")->dump(), settings.dump()) << c.key;
      EXPECT_EQ(settings_events(), events + 1) << c.key;
    } else {
      ASSERT_FALSE(saved) << c.key << " " << c.value.dump();
      EXPECT_EQ(saved.error().message, c.error) << c.key;
      EXPECT_EQ(call("getReconSettings")->dump(), before) << c.key;
      // A refusal must leave no event either, since the event belongs to the same write as the
      // stored text.
      EXPECT_EQ(settings_events(), events) << c.key;
    }
  }
}

TEST_F(ReconSettingsTest, SeparateReviewerNeedsSignOffAndAFeeAccountIsKept) {
  Json settings = settings_with("signOff", true);
  settings["requireSeparateReviewer"] = true;
  settings["feeAccountId"] = account("6950");
  ASSERT_TRUE(call_with("setReconSettings", {settings}));
  EXPECT_EQ(call("getReconSettings")->dump(), settings.dump());

  // Left out, the fee account is stored as null.
  settings.erase("feeAccountId");
  ASSERT_TRUE(call_with("setReconSettings", {settings}));
  EXPECT_EQ((*call("getReconSettings"))["feeAccountId"], nullptr);
  // Reads the raw stored text, because the reply alone can't show that the null key is written out
  // in the declared order.
  const auto stored =
      query_scalar(db(), "SELECT value FROM meta WHERE key='reconciliation.settings'");
  ASSERT_TRUE(stored && std::holds_alternative<std::string>(*stored));
  EXPECT_EQ(std::get<std::string>(*stored),
            R"({"signOff":true,"requireSeparateReviewer":true,"transferMaxDifference":50000,)"
            R"("transferMaxFeeBps":300,"transferWindowDays":3,"entryMatchWindowDays":3,)"
            R"("feeAccountId":null})");
}

TEST_F(ReconSettingsTest, AStoredValueThatDoesNotReadBlocksEveryReaderButTheDefaults) {
  // In order: transferWindowDays is missing, an unknown key is added, signOff is given twice, and
  // text follows the object. The second and third cut the closing brace off the defaults and
  // append a member with a new one.
  const std::string cases[] = {
      R"({"signOff":false,"requireSeparateReviewer":false,"transferMaxDifference":50000,)"
      R"("transferMaxFeeBps":300,"entryMatchWindowDays":3,"feeAccountId":null})",
      std::string(kDefaults.substr(0, kDefaults.size() - 1)) + R"(,"extra":1})",
      std::string(kDefaults.substr(0, kDefaults.size() - 1)) + R"(,"signOff":true})",
      std::string(kDefaults) + " x",
  };
  for (const std::string& stored : cases) {
    ASSERT_TRUE(sql_execute(db(), "INSERT OR REPLACE INTO meta(key,value) VALUES(?,?)",
                            {std::string("reconciliation.settings"), stored}));
    // The two suggestion commands must stop with the same message instead of matching by the
    // default tolerances.
    for (const char* method : {"getReconSettings", "suggestTransfers", "suggestEntryMatches"}) {
      EXPECT_EQ(error_of(method, "[]"),
                "Matching settings could not be read. Save them again on the Match with bank page")
          << method << " " << stored;
    }
    // The defaults don't depend on the stored text, so they stay available for saving the settings
    // again.
    EXPECT_TRUE(call("defaultReconSettings")) << stored;
  }
}

}  // namespace
}  // namespace tavoro::db
