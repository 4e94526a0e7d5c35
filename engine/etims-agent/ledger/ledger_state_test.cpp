/*
 * Tests the offline limits as plain arithmetic and the recording of ledger outcomes against a real
 * store. The first two tests pass fixed times to `offline_figures` and need no agent. The others
 * share a fixture with a device row in place, then store states or record failures and read the
 * row, the block word and the online flag back, since a success or a failure has to leave the
 * three in agreement.
 */
#include "etims-agent/ledger/ledger_state.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "etims-agent/records/records.hpp"
#include "etims-agent/testing/agent_fixture.hpp"

namespace tavoro::etims {
namespace {

// Ages are given instead of times so that a row reads as a distance from the fixture's fixed now;
// a negative age is an issue time in the future.
struct OfflineCase {
  const char* name;
  std::optional<std::int64_t> oldest_age_ms;  // none: nothing queued
  std::int64_t queued_cents;
  std::optional<Settings> settings;  // none: no stored state
  bool warning;
  bool blocked;
};

// Only the days and the amount matter to the figures; the other values just fill the record.
Settings limits(double days, std::int64_t kes) {
  return Settings{"1.0.0", days, kes, 60, 50};
}

TEST(OfflineFigures, WarnAtEightyPercentAndBlockAtTheLimitOfEither) {
  // Rows without settings use the defaults of 10 days (240 hours) and 20,000,000 KES, so warnings
  // begin at 192 hours and 16,000,000 KES. The last two digits of the queued sums are cents. Rows
  // one millisecond or one cent short pin the comparisons as "at least".
  const std::vector<OfflineCase> cases{
      {"nothing queued", std::nullopt, 0, std::nullopt, false, false},
      {"young and small", 1 * testing::kHourMs, 100'00, std::nullopt, false, false},
      {"just under 80 % of the days", 192 * testing::kHourMs - 1, 0, std::nullopt, false, false},
      {"80 % of the days", 192 * testing::kHourMs, 0, std::nullopt, true, false},
      {"exactly the days", 240 * testing::kHourMs, 0, std::nullopt, true, true},
      {"80 % of the amount", 0, 16'000'000'00, std::nullopt, true, false},
      {"just under the amount", 0, 20'000'000'00 - 1, std::nullopt, true, false},
      {"exactly the amount", 0, 20'000'000'00, std::nullopt, true, true},
      {"2.5 days, at 60 hours", 60 * testing::kHourMs, 0, limits(2.5, 1'000), true, true},
      {"2.5 days, before", 60 * testing::kHourMs - 1, 0, limits(2.5, 1'000), true, false},
      {"amount limit from the state", 0, 800'00, limits(10, 1'000), true, false},
      {"a zero limit blocks an empty queue", std::nullopt, 0, limits(0, 1'000), true, true},
      {"a negative amount limit blocks", std::nullopt, 0, limits(10, -5), true, true},
      {"a queue in the future counts 0 days", -testing::kHourMs, 0, std::nullopt, false, false},
  };
  for (const auto& c : cases) {
    // Nothing queued stays an empty optional; an age of 0 is a document queued just now, which is
    // a different case.
    const std::optional<std::int64_t> oldest =
        c.oldest_age_ms ? std::optional<std::int64_t>(testing::kFixtureNow - *c.oldest_age_ms)
                        : std::nullopt;
    const Offline offline = offline_figures(oldest, c.queued_cents, testing::kFixtureNow,
                                            c.settings ? &*c.settings : nullptr);
    EXPECT_EQ(offline.warning, c.warning) << c.name;
    EXPECT_EQ(offline.blocked, c.blocked) << c.name;
  }
}

TEST(OfflineFigures, CarryTheQueuesFiguresAndTheLimits) {
  const Offline none = offline_figures(std::nullopt, 0, testing::kFixtureNow, nullptr);
  // Without settings the limits are still reported, 10 days and 20,000,000 KES, so a reader of the
  // figures can show them.
  EXPECT_EQ(none, (Offline{std::nullopt, 0, 10, 0, 20'000'000, false, false}));
  const Settings settings = limits(2.5, 5'000);
  // 36 hours before the fixture's now, which is 03:00 on 1 March in Kenyan time, gives 15:00 on 27
  // February and 1.5 days; 123,456 cents give 1,234.56 KES.
  const Offline queued = offline_figures(testing::kFixtureNow - 36 * testing::kHourMs, 1'234'56,
                                         testing::kFixtureNow, &settings);
  EXPECT_EQ(queued.since, "2025-02-27T15:00:00");  // Kenyan time, no zone
  EXPECT_DOUBLE_EQ(queued.days, 1.5);
  EXPECT_DOUBLE_EQ(queued.amount_kes, 1234.56);
  EXPECT_EQ(queued.days_limit, 2.5);
  EXPECT_EQ(queued.amount_limit_kes, 5'000);
}

// Written exactly as the record code writes it, because a test compares the stored column with
// this text character by character. Its role is till while the inserted row says master, so taking
// over the role is visible.
const char* const kLeaseHolderStateText =
    R"({"deviceId":"dev-7","role":"till","installId":"inst-1","environment":"sandbox",)"
    R"("tin":"P051234567X","bhfId":"00","serial":"SN-1","sdcId":"KRACU01","mrcNo":"WIS01",)"
    R"("installDate":"31052024","lease":{"holder":"inst-1","mine":true,"block":null,)"
    R"("holderSeenAt":5},"tills":[{"installId":"inst-1","name":"Front","role":"till",)"
    R"("pairedAt":1,"revoked":false,"seenAt":2}],"settings":{"clientVersion":"1.0.0",)"
    R"("offlineDays":2.5,"offlineAmountKes":1000,"heartbeatSeconds":60,"blockSize":50}})";

class LedgerStateTest : public testing::AgentFixture {
 protected:
  // The row starts without a ledger state, which the first test relies on.
  void SetUp() override { sql(testing::kInsertDevice); }

  // A failed read fails the test, while an empty optional means that the key was never written.
  std::optional<std::string> blocked() {
    auto value = agent->store().agent_kv_get(kLedgerBlockedKey);
    EXPECT_TRUE(value);
    return value ? *value : std::nullopt;
  }
};

TEST_F(LedgerStateTest, AStoredStateReadsBackAsItWasWritten) {
  EXPECT_EQ(read_ledger_state(device()).error(), EtimsAgentError::not_configured());
  auto state = read_record_text<LedgerState>(kLeaseHolderStateText);
  ASSERT_TRUE(state);
  // An old error is planted so that its clearing can be seen.
  sql("UPDATE device SET last_error = 'was down'");
  ASSERT_TRUE(store_ledger_state(*agent, *state, testing::kFixtureNow));
  const DeviceRow row = device();
  EXPECT_EQ(row.ledger_json, kLeaseHolderStateText);  // compact, members in their order, block null
  EXPECT_EQ(row.last_sync_at, testing::kFixtureNow);
  EXPECT_EQ(row.last_error, std::nullopt);
  EXPECT_EQ(row.role, "till");  // the ledger decides the role
  EXPECT_EQ(blocked(), "");
  EXPECT_TRUE(agent->ledger_online());
  EXPECT_EQ(read_ledger_state(row), *state);

  // Valid JSON, but with a number where the identifier must be text: a stored state that does not
  // read is a storage error, not a missing configuration.
  sql("UPDATE device SET ledger_json = '{\"deviceId\":1}'");
  EXPECT_EQ(read_ledger_state(device()).error(), EtimsAgentError::storage_error());
}

TEST_F(LedgerStateTest, AStateThatCannotBeStoredWholeChangesNothing) {
  auto state = read_record_text<LedgerState>(kLeaseHolderStateText);
  ASSERT_TRUE(state);
  sql("UPDATE device SET last_error = 'was down'");
  // The key has to exist beforehand, because the trigger below refuses updates of the table, not
  // inserts.
  sql("INSERT INTO kv (key, value) VALUES ('ledger_blocked', 'REVOKED')");
  const DeviceRow before = device();
  // The unblocking is the last of the state's writes; its failure takes the others back.
  sql("CREATE TRIGGER refuse BEFORE UPDATE ON kv BEGIN SELECT RAISE(ABORT, 'no'); END");
  EXPECT_EQ(store_ledger_state(*agent, *state, testing::kFixtureNow).error(),
            EtimsAgentError::storage_error());
  // The whole row is compared, so a leftover of the state, the role or the cleared error would
  // show.
  EXPECT_EQ(device(), before);
  EXPECT_EQ(blocked(), "REVOKED");
  EXPECT_FALSE(agent->ledger_online());
}

// Two kinds of failure block issuing and two do not, though all four take the ledger offline and
// leave their sentence in the row.
TEST_F(LedgerStateTest, RevokedAndDisabledBlockUntilTheNextStoredState) {
  struct Case {
    EtimsAgentError error;
    std::optional<std::string> blocked_after;
  };
  auto state = read_record_text<LedgerState>(kLeaseHolderStateText);
  ASSERT_TRUE(state);
  for (const Case& c :
       {Case{EtimsAgentError::revoked(), "REVOKED"}, Case{EtimsAgentError::disabled(), "DISABLED"},
        Case{EtimsAgentError::ledger_unavailable(), ""},
        Case{EtimsAgentError::lease_offline(), ""}}) {
    // Storing a state first lifts the block left by the previous case, so each one starts open.
    ASSERT_TRUE(store_ledger_state(*agent, *state, testing::kFixtureNow));
    ASSERT_TRUE(record_ledger_failure(*agent, c.error));
    EXPECT_FALSE(agent->ledger_online());
    EXPECT_EQ(blocked(), c.blocked_after) << etims_agent_error_code(c.error);
    EXPECT_EQ(device().last_error, std::string(etims_agent_error_message(c.error)));
    if (c.blocked_after == "") {
      EXPECT_TRUE(ledger_block(agent->store()));
    } else {
      EXPECT_EQ(ledger_block(agent->store()).error(), c.error);
    }
  }
  // A block stays through failures of other kinds, and goes with the next state.
  ASSERT_TRUE(record_ledger_failure(*agent, EtimsAgentError::revoked()));
  // An outage says nothing about the revocation, so the earlier word has to survive it.
  ASSERT_TRUE(record_ledger_failure(*agent, EtimsAgentError::ledger_unavailable()));
  EXPECT_EQ(ledger_block(agent->store()).error(), EtimsAgentError::revoked());
  ASSERT_TRUE(store_ledger_state(*agent, *state, testing::kFixtureNow));
  EXPECT_TRUE(ledger_block(agent->store()));
}

TEST_F(LedgerStateTest, EachDeviceChangeTouchesOnlyItsColumns) {
  // Three changes in a row, each leaving the columns set by the others as they were.
  ASSERT_TRUE(update_device_row(agent->store(), ErrorTextChange{"KRA did not answer"}));
  ASSERT_TRUE(update_device_row(agent->store(), ServerOffsetChange{-1500}));
  ASSERT_TRUE(update_device_row(agent->store(), KraVersionChange{"2.1.0"}));
  DeviceRow row = device();
  EXPECT_EQ(row.last_error, "KRA did not answer");
  EXPECT_EQ(row.server_offset_ms, -1500);
  EXPECT_EQ(row.kra_version, "2.1.0");
  // Neither an error text nor an offset or version counts as a sync.
  EXPECT_EQ(row.last_sync_at, std::nullopt);
  // A success sets the sync time and clears the error, but stores no state, so `ledger_json`
  // remains empty.
  ASSERT_TRUE(update_device_row(agent->store(), SuccessChange{testing::kFixtureNow}));
  row = device();
  EXPECT_EQ(row.last_sync_at, testing::kFixtureNow);
  EXPECT_EQ(row.last_error, std::nullopt);
  EXPECT_EQ(row.kra_version, "2.1.0");
  EXPECT_EQ(row.ledger_json, std::nullopt);
  // The schema keeps the role to what it knows: a failed change is the store's error.
  EXPECT_EQ(update_device_row(agent->store(), RoleChange{"boss"}).error(),
            EtimsAgentError::storage_error());
  // The refused change leaves the earlier role in place.
  EXPECT_EQ(device().role, "master");
}

}  // namespace
}  // namespace tavoro::etims
