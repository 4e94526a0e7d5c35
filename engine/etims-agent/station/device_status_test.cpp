/*
 * Checks the device status against rows each test writes into the agent's store with SQL, so the
 * figures shown can be traced to what was inserted. The fixture supplies a device with a ledger
 * state and two vault secrets, and its helpers add documents and closed days relative to a fixed
 * clock. The tests then vary the lease, the queue, the secrets or a stored text and ask for the
 * status again.
 */
#include "etims-agent/station/device_status.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "etims-agent/agent/pending_setup.hpp"
#include "etims-agent/ledger/ledger_state.hpp"
#include "etims-agent/records/records.hpp"
#include "etims-agent/testing/agent_fixture.hpp"

namespace tavoro::etims {
namespace {

// Held by the back office, which the ledger lists; offline for 2.5 days or 1,000 KES.
const char* const kHeldElsewhereStateText =
    R"({"deviceId":"dev-7","role":"till","installId":"inst-1","environment":"sandbox",)"
    R"("tin":"P051234567X","bhfId":"00","serial":"SN-1","sdcId":"KRACU01","mrcNo":"WIS01",)"
    R"("installDate":"31052024","lease":{"holder":"inst-2","mine":false,"block":null,)"
    R"("holderSeenAt":5},"tills":[{"installId":"inst-1","name":"Front","role":"till",)"
    R"("pairedAt":1,"revoked":false,"seenAt":2},{"installId":"inst-2","name":"Back office",)"
    R"("role":"master","pairedAt":1,"revoked":false,"seenAt":2}],"settings":{)"
    R"("clientVersion":"1.0.0","offlineDays":2.5,"offlineAmountKes":1000,)"
    R"("heartbeatSeconds":60,"blockSize":50}})";

// A set-up for branch 01 and serial SN-9, both unlike the device in the ledger text (00, SN-1), so
// a status that mixed the two up would show it.
const char* const kPendingText =
    R"({"vaultId":"0b1c","environment":"sandbox","tin":"P051234567X","bhfId":"01",)"
    R"("serial":"SN-9","installDate":"01032025","info":{"tin":"P051234567X","taxprNm":"Duka",)"
    R"("bsnsActv":"","bhfId":"01","bhfNm":"HQ","prvncNm":"","dstrtNm":"","sctrNm":"",)"
    R"("locDesc":"","hqYn":"Y","mgrNm":"","mgrTelNo":"","mgrEmail":"","dvcId":"","sdcId":"S",)"
    R"("mrcNo":"M","intrlKey":"","signKey":"","cmcKey":"","lastSaleInvcNo":0,)"
    R"("lastPchsInvcNo":0,"lastRcptNo":0,"lastZreportRptNo":0,"vatTyCd":"1"}})";

struct Doc {
  std::string kind;
  std::string state;
  std::int64_t age_ms;
  // Literals group the digits as shillings and cents: 1'234'56 is 123456 cents, or 1,234.56 KES.
  std::int64_t amount_cents;
};

struct ZReport {
  std::string date;
  std::string state;
};

class DeviceStatusTest : public testing::AgentFixture {
 protected:
  // Stores the device row, its ledger state and both secrets. The state is dated one hour before
  // the clock, hence a last sync of 02:00 against a clock of 03:00. The result is void because
  // ASSERT_TRUE needs a function that returns nothing.
  void set_up_device(std::string_view ledger_text = kHeldElsewhereStateText) {
    sql(testing::kInsertDevice);
    auto state = read_record_text<LedgerState>(ledger_text);
    ASSERT_TRUE(state);
    ASSERT_TRUE(store_ledger_state(*agent, *state, testing::kFixtureNow - testing::kHourMs));
    // Both entries are named after the deviceId in the ledger text; with either one gone the
    // status reports keys_missing.
    vault->entries["etims-device:dev-7"] = R"({"cmcKey":"c","signKey":"s","intrlKey":"i"})";
    vault->entries["etims-install:dev-7"] = "token";
  }

  // One running number serves as reference, invoice number and both receipt numbers. It goes on
  // across calls within a test, so rows added after a DELETE still get new references.
  void add_docs(const std::vector<Doc>& docs) {
    for (const Doc& doc : docs) {
      ++serial_;
      const std::string n = std::to_string(serial_);
      sql("INSERT INTO docs (ref, kind, invc_no, cur_rcpt_no, tot_rcpt_no, amount_cents, "
          "tax_cents, issued_at, receipt_json, sale_body, receipt_body, state) VALUES ('D-" +
          n + "', '" + doc.kind + "', " + n + ", " + n + ", " + n + ", " +
          std::to_string(doc.amount_cents) + ", 0, " +
          std::to_string(testing::kFixtureNow - doc.age_ms) + ", '{}', '{}', '{}', '" + doc.state +
          "')");
    }
  }

  void add_z_reports(const std::vector<ZReport>& reports) {
    for (const ZReport& report : reports) {
      sql("INSERT INTO zreports (date, rpt_no, receipts, sales_cents, returns_cents, body, "
          "state, created_at) VALUES ('" +
          report.date + "', 1, 0, 0, 0, '{}', '" + report.state + "', 1)");
    }
  }

  // Reports a failed status without ending the test and hands back an empty one, so the
  // comparisons that follow still run instead of reading a missing value.
  EtimsDeviceStatus status() {
    auto built = agent_device_status(*agent);
    EXPECT_TRUE(built) << (built ? "" : etims_agent_error_message(built.error()));
    return built ? *built : EtimsDeviceStatus{};
  }

 private:
  int serial_ = 0;
};

TEST_F(DeviceStatusTest, WithoutADeviceItShowsTheQueueThePendingSetupAndTheDefaultLimits) {
  sql("INSERT INTO kv (key, value) VALUES ('pending_setup', '" + std::string(kPendingText) + "')");
  // 50 numbers with 45 used give the blockLeft of 5 below, even with no device and no holder to
  // name.
  sql("INSERT INTO block (id, size, used, first_json, totals_json, created_at) "
      "VALUES ('b-1', 50, 45, '{}', '{}', 1)");
  // 36 hours back from 03:00 on 1 March is 15:00 on 27 February, or 1.5 days. The rejected
  // document counts as failed and its 99 cents stay out of amountKes.
  add_docs({{"sale", "queued", 36 * testing::kHourMs, 1'234'56},
            {"sale", "rejected", testing::kHourMs, 99}});
  EXPECT_EQ(write_record_text(status()),
            R"({"configured":false,"role":null,"environment":null,"tin":null,"bhfId":null,)"
            R"("serial":null,"sdcId":null,"mrcNo":null,"taxpayerName":null,"branchName":null,)"
            R"("online":false,"lease":{"mine":false,"holderName":null,"blockLeft":5},)"
            R"("outbox":{"queued":1,"failed":1,"oldestQueuedAt":"2025-02-27T15:00:00"},)"
            R"("offline":{"since":"2025-02-27T15:00:00","days":1.5,"daysLimit":10.0,)"
            R"("amountKes":1234.56,"amountLimitKes":20000000,"warning":false,"blocked":false},)"
            R"("lastSyncAt":null,"lastError":null,)"
            R"("pendingSetup":{"tin":"P051234567X","bhfId":"01","serial":"SN-9"},)"
            R"("keysMissing":false})");
}

TEST_F(DeviceStatusTest, ADeviceShowsItsRowTheLedgersLeaseAndItsLimits) {
  set_up_device();
  // Has to follow set_up_device: storing a ledger state turns the computer online, as the end of
  // this test shows, while the failure leaves it offline with the message checked below.
  ASSERT_TRUE(record_ledger_failure(*agent, EtimsAgentError::ledger_unavailable()));
  sql("INSERT INTO block (id, size, used, first_json, totals_json, created_at) "
      "VALUES ('b-1', 50, 20, '{}', '{}', 1)");
  const EtimsDeviceStatus shown = status();
  EXPECT_TRUE(shown.configured);
  EXPECT_EQ(shown.role, "till");  // as the ledger decided, not as set up
  EXPECT_EQ(shown.environment, testing::build_kra_environment_text());
  EXPECT_EQ(shown.tin, "P051234567X");
  EXPECT_EQ(shown.bhf_id, "00");
  EXPECT_EQ(shown.serial, "SN-1");
  EXPECT_EQ(shown.sdc_id, "KRACU01");
  EXPECT_EQ(shown.mrc_no, "WIS01");
  EXPECT_EQ(shown.taxpayer_name, "Duka");
  EXPECT_EQ(shown.branch_name, "HQ");
  EXPECT_FALSE(shown.online);
  // The holder inst-2 gets its name from the tills list, and 50 - 20 leaves 30 numbers.
  EXPECT_EQ(shown.lease, (StatusLease{false, "Back office", 30}));
  EXPECT_EQ(shown.last_sync_at, "2025-03-01T02:00:00");  // Kenyan time
  EXPECT_EQ(shown.last_error,
            "Tavoro's eTIMS service is not reachable. Check the internet connection and try "
            "again.");
  EXPECT_EQ(shown.offline.days_limit, 2.5);
  EXPECT_EQ(shown.offline.amount_limit_kes, 1000);
  EXPECT_EQ(shown.pending_setup, std::nullopt);
  EXPECT_FALSE(shown.keys_missing);

  auto state = read_ledger_state(device());
  ASSERT_TRUE(state);
  ASSERT_TRUE(store_ledger_state(*agent, *state, testing::kFixtureNow));
  EXPECT_TRUE(status().online);
}

// Runs one ledger state through several holders and blocks. A name needs a match in the tills
// list, so inst-9 gives none, while the numbers left are shown whether or not the lease is held
// here. 50 numbers with 53 used would leave -3, shown as 0.
TEST_F(DeviceStatusTest, TheLeaseViewNamesOnlyAListedHolderAndNeverShowsANegativeBlock) {
  struct Case {
    const char* name;
    std::string holder;
    bool mine;
    std::optional<std::pair<int, int>> block;  // size, used
    StatusLease shown;
  };
  const std::vector<Case> cases{
      {"held here with a fresh block", "inst-1", true, std::pair{50, 0}, {true, "Front", 50}},
      {"a holder no till names", "inst-9", false, std::pair{50, 10}, {false, std::nullopt, 40}},
      {"no holder", "", false, std::nullopt, {false, std::nullopt, 0}},
      {"used past its size", "inst-1", true, std::pair{50, 53}, {true, "Front", 0}},
      {"used up", "inst-1", true, std::pair{50, 50}, {true, "Front", 0}},
  };
  sql(testing::kInsertDevice);
  auto state = read_record_text<LedgerState>(kHeldElsewhereStateText);
  ASSERT_TRUE(state);
  for (const Case& c : cases) {
    state->lease.holder = c.holder;
    state->lease.mine = c.mine;
    ASSERT_TRUE(store_ledger_state(*agent, *state, testing::kFixtureNow));
    // Otherwise the block of the round before would remain, and the case without a block could not
    // show 0.
    sql("DELETE FROM block");
    if (c.block) {
      sql("INSERT INTO block (id, size, used, first_json, totals_json, created_at) VALUES "
          "('b', " +
          std::to_string(c.block->first) + ", " + std::to_string(c.block->second) +
          ", '{}', '{}', 1)");
    }
    EXPECT_EQ(status().lease, c.shown) << c.name;
  }
}

// Measures each queue against the limits in the ledger text, 2.5 days and 1,000 KES. Reaching a
// limit exactly already blocks: 60 hours / 24 is 2.5 days, and 1'000'00 cents is 1,000 KES. At 850
// of 1,000 KES there is a warning but no block, while 1 of 2.5 days gives neither.
TEST_F(DeviceStatusTest, TheQueueCountsDocumentsAndClosedDaysButOnlyDocumentsAgeAndAmount) {
  struct Case {
    const char* name;
    std::vector<Doc> docs;
    std::vector<ZReport> reports;
    std::int64_t queued;
    std::int64_t failed;
    std::optional<std::string> oldest;
    double days;
    double amount_kes;
    bool warning;
    bool blocked;
  };
  // Amounts add up over queued documents alone: in the second case 100 + 50 makes 150, and the
  // sent 10 KES are left out.
  const std::vector<Case> cases{
      {"nothing queued",
       {{"sale", "sent", 100 * testing::kHourMs, 500'00}},
       {},
       0,
       0,
       std::nullopt,
       0,
       0,
       false,
       false},
      {"the oldest queued document sets the age",
       {{"sale", "queued", 12 * testing::kHourMs, 100'00},
        {"sale", "queued", 24 * testing::kHourMs, 50'00},
        {"sale", "sent", 50 * testing::kHourMs, 10'00}},
       {},
       2,
       0,
       "2025-02-28T03:00:00",
       1.0,
       150.0,
       false,
       false},
      {"a credit note adds its amount like a sale",
       {{"sale", "queued", testing::kHourMs, 500'00},
        {"credit_note", "queued", testing::kHourMs, 350'00}},
       {},
       2,
       0,
       "2025-03-01T02:00:00",
       1.0 / 24,
       850.0,
       true,
       false},
      {"rejected documents fail but neither age nor weigh",
       {{"sale", "rejected", 100 * testing::kHourMs, 5'000'00}},
       {},
       0,
       1,
       std::nullopt,
       0,
       0,
       false,
       false},
      {"closed days count in the queue, not in the age",
       {},
       {{"20250227", "queued"}, {"20250226", "rejected"}, {"20250225", "sent"}},
       1,
       1,
       std::nullopt,
       0,
       0,
       false,
       false},
      {"2.5 days block at 60 hours",
       {{"sale", "queued", 60 * testing::kHourMs, 1'00}},
       {},
       1,
       0,
       "2025-02-26T15:00:00",
       2.5,
       1.0,
       true,
       true},
      {"the amount limit blocks at 1,000 KES",
       {{"sale", "queued", 0, 1'000'00}},
       {},
       1,
       0,
       "2025-03-01T03:00:00",
       0,
       1000.0,
       true,
       true},
  };
  set_up_device();
  for (const Case& c : cases) {
    // The device stays from case to case, but both tables feed the counts and so both are emptied.
    sql("DELETE FROM docs");
    sql("DELETE FROM zreports");
    add_docs(c.docs);
    add_z_reports(c.reports);
    const EtimsDeviceStatus shown = status();
    EXPECT_EQ(shown.outbox, (StatusOutbox{c.queued, c.failed, c.oldest})) << c.name;
    EXPECT_EQ(shown.offline.since, c.oldest) << c.name;
    // Compared with a tolerance because one hour, 1.0 / 24 of a day, has no exact binary value.
    EXPECT_DOUBLE_EQ(shown.offline.days, c.days) << c.name;
    EXPECT_DOUBLE_EQ(shown.offline.amount_kes, c.amount_kes) << c.name;
    EXPECT_EQ(shown.offline.warning, c.warning) << c.name;
    EXPECT_EQ(shown.offline.blocked, c.blocked) << c.name;
  }
}

// Inserts days 0 to 400 counted from 2023-01-01, then rejects the first of them. Had that day been
// among those counted, the second check would read 399 queued and 1 failed.
TEST_F(DeviceStatusTest, OnlyTheFourHundredLatestClosedDaysCount) {
  // 401 queued days: the oldest falls outside the listing.
  sql("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
      "INSERT INTO zreports (date, rpt_no, receipts, sales_cents, returns_cents, body, state, "
      "created_at) SELECT strftime('%Y%m%d', '2023-01-01', '+' || i || ' days'), i + 1, 0, 0, 0, "
      "'{}', 'queued', 1 FROM n");
  EXPECT_EQ(status().outbox.queued, 400);
  sql("UPDATE zreports SET state = 'rejected' WHERE date = '20230101'");
  EXPECT_EQ(status().outbox, (StatusOutbox{400, 0, std::nullopt}));
}

// A locked store cannot tell whether the secrets are there, so it must not be reported as having
// lost them.
TEST_F(DeviceStatusTest, KeysMissingWhenEitherSecretIsGoneButNotWhenTheStoreIsLocked) {
  set_up_device();
  EXPECT_FALSE(status().keys_missing);
  vault->locked = true;
  EXPECT_FALSE(status().keys_missing);
  vault->locked = false;
  vault->entries.erase("etims-install:dev-7");
  EXPECT_TRUE(status().keys_missing);
  // Put back so that the next check rests on the device secret alone.
  vault->entries["etims-install:dev-7"] = "token";
  vault->entries.erase("etims-device:dev-7");
  EXPECT_TRUE(status().keys_missing);
}

TEST_F(DeviceStatusTest, AStateOrSetupThatDoesNotReadBackFailsTheStatus) {
  sql(testing::kInsertDevice);
  // The inserted row has no ledger state yet, which counts as not configured rather than as
  // damaged storage.
  EXPECT_EQ(agent_device_status(*agent).error(), EtimsAgentError::not_configured());
  // Valid JSON, but with deviceId alone it does not read back as a LedgerState.
  sql("UPDATE device SET ledger_json = '{\"deviceId\":\"dev-7\"}'");
  EXPECT_EQ(agent_device_status(*agent).error(), EtimsAgentError::storage_error());
  sql("UPDATE device SET ledger_json = '" + std::string(kHeldElsewhereStateText) + "'");
  // Shows that the state reads again, so the error after the next insert can come only from the
  // pending set-up.
  ASSERT_TRUE(agent_device_status(*agent));
  sql("INSERT INTO kv (key, value) VALUES ('pending_setup', '{\"vaultId\":\"0b1c\"}')");
  EXPECT_EQ(agent_device_status(*agent).error(), EtimsAgentError::storage_error());
  EXPECT_EQ(etims_pending_setup(*agent).error(), EtimsAgentError::storage_error());
}

}  // namespace
}  // namespace tavoro::etims
