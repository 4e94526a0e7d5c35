/*
 * Checks day closing at two levels. `DayCloseTest` puts documents straight into the store and
 * scripts the ledger's HTTP answers, which pins down day boundaries, the exact body and the single
 * close. `DayCloseWireTest` runs a master and a till against a loopback ledger, to cover days
 * whose documents never reach the master's store. The expected days rest on KRA days starting at
 * 21:00 UTC.
 */
#include "etims-agent/station/day_close.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "etims-agent/ledger/ledger_operations.hpp"
#include "etims-agent/testing/agent_fixture.hpp"
#include "etims-agent/testing/wire_station.hpp"
#include "fakes/etims-ledger/etims_ledger_fake.hpp"
#include "fakes/kenya_time.hpp"

namespace tavoro::etims {
namespace {

constexpr std::int64_t kCloseMarch1Utc = 1'740'787'200'000;  // 2025-03-01T00:00:00Z
constexpr std::int64_t kCloseHourMs = 3'600'000;

// Three sales totalling 1234.56 shillings and no returns. The `returns` group has no first or last
// receipt number, so the record must also read without them.
const std::string kReply =
    R"({"rptNo":12,"closedAt":1,"day":{"receipts":3,"firstRcptNo":40,"lastRcptNo":42,)"
    R"("normal":{"count":3,"firstRcptNo":40,"lastRcptNo":42,"amountCents":123456,)"
    R"("taxCents":17029},"returns":{"count":0,"amountCents":0,"taxCents":0}}})";

class DayCloseTest : public testing::AgentFixture {
 protected:
  DayCloseTest() {
    // The device row must exist before a test runs: `device()` and `docs_issued_between` depend on
    // it.
    sql(testing::kInsertDevice);
    ledger = new_cloud_ledger(transport, "https://svc.example", "inst-1", SecretText("tok"));
  }

  void issued(std::string_view ref, std::int64_t at) {
    // The counter is static, so it keeps rising across tests in one process. Tests that depend on
    // particular receipt numbers set them afterwards with an UPDATE. `ref` is pasted into the SQL
    // and must not contain a quote.
    static std::int64_t number = 0;
    ++number;
    const std::string n = std::to_string(number);
    sql("INSERT INTO docs (ref, kind, invc_no, cur_rcpt_no, tot_rcpt_no, amount_cents, "
        "tax_cents, issued_at, receipt_json, sale_body, receipt_body, state) VALUES ('" +
        std::string(ref) + "', 'sale', " + n + ", " + n + ", " + n + ", 100, 14, " +
        std::to_string(at) + ", '{}', '{}', '{}', 'sent')");
  }

  std::shared_ptr<CloudLedger> ledger;
};

// The whole text is compared, so key order, the quoted `rptNo` and `rcptPbctCnt`, and zeros
// written as 0.0 for amounts but 0 for counts are all fixed by this test.
TEST_F(DayCloseTest, TheZReportBodyIsKrasExactly) {
  auto reply = read_record_text<ZReportReply>(kReply);
  ASSERT_TRUE(reply);
  EXPECT_EQ(
      z_report_body(device(), "20250301", *reply),
      R"({"tin":"P051234567X","bhfId":"00","rptDe":"20250301","sdcId":"KRACU01","rptNo":"12",)"
      R"("rcptPbctCnt":"3","rcptOpnNo":40,"rcptClsNo":42,"nrmRcptPbctCnt":3,"nrmRcptOpnNo":40,)"
      R"("nrmRcptClsNo":42,"nrmSalesAmt":1234.56,"nrmRfdAmt":0.0,"nrmSalesTaxAmt":170.29,)"
      R"("nrmRfdTaxAmt":0.0,"cpyRcptPbctCnt":0,"cpyRcptOpnNo":0,"cpyRcptClsNo":0,)"
      R"("cpySalesAmt":0.0,"cpyRfdAmt":0.0,"cpySalesTaxAmt":0.0,"cpyRfdTaxAmt":0.0,)"
      R"("trnRcptPbctCnt":0,"trnRcptOpnNo":0,"trnRcptClsNo":0,"trnSalesAmt":0.0,)"
      R"("trnRfdAmt":0.0,"trnSalesTaxAmt":0.0,"trnRfdTaxAmt":0.0,"pfmRcptPbctCnt":0,)"
      R"("pfmRcptOpnNo":0,"pfmRcptClsNo":0,"pfmSalesAmt":0.0,"pfmRfdAmt":0.0,)"
      R"("pfmSalesTaxAmt":0.0,"pfmRfdTaxAmt":0.0,"regrId":"system","regrNm":"system"})");
}

TEST_F(DayCloseTest, DaysToCloseArePastKraDaysOfDocumentsWithoutARow) {
  // 20:59:59.999 and 21:00:00.000 UTC of one UTC date are two KRA days.
  issued("a", kCloseMarch1Utc + 21 * kCloseHourMs - 1);
  issued("b", kCloseMarch1Utc + 21 * kCloseHourMs);
  // Ten documents at 09:00 in Kenya on 2 March fall on the same day as "b", so the expected list
  // also proves that a day is named once.
  for (int i = 0; i < 10; ++i)
    issued("c" + std::to_string(i), kCloseMarch1Utc + 30 * kCloseHourMs + i);
  issued("today", kCloseMarch1Utc + 48 * kCloseHourMs);  // 20250303, 03:00 in Kenya
  EXPECT_EQ(days_to_close(agent->store(), "20250303"),
            (std::vector<std::string>{"20250301", "20250302"}));

  transport->answer(200, kReply);
  ASSERT_TRUE(build_z_report(*agent, device(), *ledger, "20250301", 77));
  // The stored row takes 1 March off the list even though its documents are still there.
  EXPECT_EQ(days_to_close(agent->store(), "20250303"), std::vector<std::string>{"20250302"});
  // With 2 March as today nothing is due: 1 March has its row, and today itself is never listed.
  EXPECT_EQ(days_to_close(agent->store(), "20250302"), std::vector<std::string>{});
}

TEST_F(DayCloseTest, ADayIsClosedOnceAndAFailedCloseStoresNothing) {
  transport->answer(503, "down");
  EXPECT_EQ(build_z_report(*agent, device(), *ledger, "20250301", 77).error(),
            EtimsAgentError::ledger_unavailable());
  // The failed call must leave no row, because a row would make the day count as closed and the
  // retry below would never reach the ledger.
  EXPECT_EQ(count("zreports"), 0);

  transport->answer(200, kReply);
  auto row = build_z_report(*agent, device(), *ledger, "20250301", 77);
  ASSERT_TRUE(row) << etims_agent_error_message(row.error());
  EXPECT_EQ(row->rpt_no, 12);
  EXPECT_EQ(row->receipts, 3);
  EXPECT_EQ(row->sales_cents, 123'456);
  EXPECT_EQ(row->returns_cents, 0);
  EXPECT_EQ(row->state, "queued");
  EXPECT_EQ(row->attempts, 0);
  EXPECT_EQ(row->next_attempt_at, std::nullopt);
  EXPECT_EQ(row->created_at, 77);
  EXPECT_EQ(row->body,
            z_report_body(device(), "20250301", *read_record_text<ZReportReply>(kReply)));
  // Two requests so far: the one answered with 503 and the one that closed the day.
  ASSERT_EQ(transport->sent.size(), 2u);
  EXPECT_EQ(transport->sent[1].body, R"({"date":"20250301"})");

  // Asked again, the stored row answers and the ledger is not asked.
  EXPECT_EQ(build_z_report(*agent, device(), *ledger, "20250301", 99), row);
  EXPECT_EQ(transport->sent.size(), 2u);

  // Gives both columns values first, so the checks below can tell a cleared `next_attempt_at` from
  // one that was never set, and see that `attempts` stays at 2.
  sql("UPDATE zreports SET next_attempt_at = 5, attempts = 2");
  ASSERT_TRUE(set_zreport_state(agent->store(), "20250301", "rejected", "Bad report."));
  auto stored = load_zreport(agent->store(), "20250301");
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ((*stored)->state, "rejected");
  EXPECT_EQ((*stored)->error, "Bad report.");
  EXPECT_EQ((*stored)->next_attempt_at, std::nullopt);
  EXPECT_EQ((*stored)->attempts, 2);
  auto missing = load_zreport(agent->store(), "20250302");
  // A day without a row is a successful read with an empty optional, not an error.
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->has_value());
}

TEST(ParseReportDay, DashedOrEightDigitsAndNothingElse) {
  struct Case {
    std::string_view text;
    std::optional<std::string_view> day;
  };
  // The two cases with escaped bytes differ in where a character starts. In "2025-03-0\xC3\xA9"
  // the tenth byte opens a character that the eleventh completes, so the text is refused; in
  // "2025-03-01\xCC\x81" the eleventh byte starts a new character, so the ten before it stand.
  // 2024-02-29 passes and 2025-02-29 fails because only 2024 is a leap year.
  const Case cases[] = {
      {"2025-03-01", "20250301"},
      {"  2025-03-01\t", "20250301"},
      {"20250301", "20250301"},
      {" 20250301 ", "20250301"},
      {"2025-03-01T08:00:00", "20250301"},
      {"2024-02-29", "20240229"},
      {"2025-3-1", std::nullopt},
      {"01/03/2025", std::nullopt},
      {"2025-02-29", std::nullopt},
      {"20250230", std::nullopt},
      {"2025-13-01", std::nullopt},
      {"2025030", std::nullopt},
      {"202503011", std::nullopt},
      {"", std::nullopt},
      {"2025-03-0\xC3\xA9", std::nullopt},
      {"2025-03-01\xCC\x81", "20250301"},
      {"+025-03-01", std::nullopt},
  };
  for (const auto& [text, day] : cases) {
    const auto parsed = parse_report_day(text);
    if (day) {
      EXPECT_EQ(parsed, std::string(*day)) << text;
    } else {
      ASSERT_FALSE(parsed) << text;
      EXPECT_EQ(parsed.error(), EtimsAgentError::invalid_input("Choose a valid date.")) << text;
    }
  }
}

TEST_F(DayCloseTest, TheDocumentsOfADayInReceiptOrder) {
  // "late" is the last millisecond of 1 March in Kenya, "next day" the first of 2 March, and
  // "early" the first of 1 March, though its UTC date is 28 February.
  issued("late", kCloseMarch1Utc + 21 * kCloseHourMs - 1);
  issued("next day", kCloseMarch1Utc + 21 * kCloseHourMs);
  issued("early", kCloseMarch1Utc - 3 * kCloseHourMs);
  sql("UPDATE docs SET cur_rcpt_no = 100 WHERE ref = 'early'");
  // The later document gets the lower receipt number, so the result shows sorting by number and
  // not by time.
  sql("UPDATE docs SET cur_rcpt_no = 50 WHERE ref = 'late'");
  auto day = docs_issued_between(*agent, std::string(" 2025-03-01"));
  ASSERT_TRUE(day);
  EXPECT_EQ(day->day, "20250301");
  ASSERT_EQ(day->docs.size(), 2u);
  EXPECT_EQ(day->docs[0].ref, "late");
  EXPECT_EQ(day->docs[1].ref, "early");

  // Without a day: KRA's today, the clock moved by the device's server offset.
  clock->now = kCloseMarch1Utc + 20 * kCloseHourMs;
  // 20:00 UTC is 23:00 in Kenya, still 1 March; the two hours of offset make it 01:00 on 2 March.
  // Without the offset the answer would be 20250301.
  sql("UPDATE device SET server_offset_ms = " + std::to_string(2 * kCloseHourMs));
  auto today = docs_issued_between(*agent, std::nullopt);
  ASSERT_TRUE(today);
  EXPECT_EQ(today->day, "20250302");
  ASSERT_EQ(today->docs.size(), 1u);
  EXPECT_EQ(today->docs[0].ref, "next day");

  EXPECT_EQ(docs_issued_between(*agent, std::string("1.3.2025")).error(),
            EtimsAgentError::invalid_input("Choose a valid date."));
  sql("DELETE FROM device");
  // With no day given, the offset has to come from the device, so a missing device is an error and
  // not an empty list.
  EXPECT_EQ(docs_issued_between(*agent, std::nullopt).error(), EtimsAgentError::not_configured());
}

// The master against the loopback ledger, with a till of the same device.
class DayCloseWireTest : public testing::AgentFixture {
 protected:
  // Each step needs the one before: the master registers, opens a pairing, a client without
  // credentials joins with the pairing id, and the till's client is then built from the install id
  // and token that the join returned.
  void SetUp() override {
    auto made = testing::authority_transport(authority);
    ASSERT_TRUE(made);
    https = *made;
    auto registered = testing::register_master(https, fake.api_base());
    ASSERT_TRUE(registered);
    master = registered->client;
    auto started = ledger_pair_start(*master, "c2VhbGVk");
    ASSERT_TRUE(started);
    auto joined = ledger_pair_join(*testing::ledger_client(https, fake.api_base()),
                                   {started->pairing_id, "Till 2"});
    ASSERT_TRUE(joined);
    till =
        testing::ledger_client(https, fake.api_base(), joined->install_id, joined->install_token);
    sql(testing::kInsertDevice);
  }

  fakes::TempDir authority_folder;
  // Members are built in this order: the authority needs the folder's path and the fake needs the
  // authority. Moving them would use a member before it exists.
  fakes::TestAuthority authority = fakes::TestAuthority::create(authority_folder.path());
  fakes::EtimsLedgerFake fake{authority};
  std::shared_ptr<HttpsTransport> https;
  std::shared_ptr<CloudLedger> master;
  std::shared_ptr<CloudLedger> till;
};

TEST_F(DayCloseWireTest, TheMasterClosesADayOnWhichOnlyATillIssued) {
  // The till allocates at the ledger and the test inserts nothing into `docs`, so the day can only
  // be found through the ledger's list.
  ASSERT_TRUE(ledger_allocate(*till, "T-1", DocKind::Sale, 11'600, 1'600));
  ASSERT_TRUE(ledger_allocate(*till, "T-2", DocKind::CreditNote, 1'000, 138));
  const std::string till_day = fakes::kenya_day(fake.now_ms());
  const std::int64_t now = fake.now_ms();

  // While the day is open nothing closes.
  auto none = close_completed_days(*agent, device(), *master, now);
  ASSERT_TRUE(none) << etims_agent_error_message(none.error());
  EXPECT_TRUE(none->empty());

  // The ledger's clock and the `now` passed to the agent both move by a day, because each side
  // judges for itself whether the day is over.
  fake.set_clock_offset(std::chrono::hours(24));
  auto closed = close_completed_days(*agent, device(), *master, now + 24 * kCloseHourMs);
  ASSERT_TRUE(closed) << etims_agent_error_message(closed.error());
  ASSERT_EQ(closed->size(), 1u);
  EXPECT_EQ((*closed)[0].date, till_day);
  EXPECT_EQ((*closed)[0].receipts, 2);
  EXPECT_EQ((*closed)[0].sales_cents, 11'600);
  EXPECT_EQ((*closed)[0].returns_cents, 1'000);
  // The credit note's 1,000 cents appear as 10.0 and the sale's 1,600 cents of VAT as 16.0.
  EXPECT_NE((*closed)[0].body.find(R"("nrmRfdAmt":10.0,"nrmSalesTaxAmt":16.0)"), std::string::npos);

  // The next pass finds the row and asks for no Z report again.
  fake.clear_requests();
  auto again = close_completed_days(*agent, device(), *master, now + 24 * kCloseHourMs);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->empty());
  // Only Z report requests are ruled out; the pass still asks the ledger which days hold
  // documents.
  EXPECT_TRUE(fake.requests_to("zreport").empty());
}

}  // namespace
}  // namespace tavoro::etims
