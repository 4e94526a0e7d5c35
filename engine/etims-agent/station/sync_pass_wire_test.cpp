// The sync pass over the real HTTPS transport against the loopback KRA and
// cloud ledger: the queue survives KRA being away and is delivered once, in
// invoice order, when it answers again; the heartbeat and a fresh block for
// the lease holder go to the ledger; a day the clock has moved past is closed
// at the ledger and its Z report reaches KRA.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "etims-agent/station/day_close.hpp"
#include "etims-agent/station/issue_document.hpp"
#include "etims-agent/station/outbox_rows.hpp"
#include "etims-agent/station/sync_pass.hpp"
#include "etims-agent/testing/station_fixture.hpp"
#include "etims-agent/testing/wire_station_fixture.hpp"

namespace tavoro::etims {
namespace {

class SyncPassWireTest : public testing::WireStationFixture {};

TEST_F(SyncPassWireTest, AQueueHeldWhileKraWasAwayIsDeliveredOnceInOrder) {
  constexpr int kDocs = 12;
  for (int n = kDocs; n >= 1; --n) {
    sql(testing::insert_doc_sql(
        {.ref = "s" + std::to_string(n),
         .invc_no = n,
         .sale_body = R"({"invcNo":)" + std::to_string(n) + R"(,"itemList":[]})"}));
  }
  kra.script("saveTrnsSales", fakes::ScriptedFailure::dropped(), -1);
  ASSERT_TRUE(run_agent_sync_pass(*agent, clock->now));
  for (int n = 1; n <= kDocs; ++n) {
    const auto row = testing::stored_doc(agent->store(), "s" + std::to_string(n));
    EXPECT_EQ(row.state, "queued");
    EXPECT_EQ(row.attempts, 1);
  }
  EXPECT_TRUE(agent->ledger_online()) << "the heartbeat reached the ledger";

  kra.clear_scripts();
  kra.clear_requests();
  clock->now += 65'000;
  ASSERT_TRUE(run_agent_sync_pass(*agent, clock->now));
  const auto sales = kra.requests_to("saveTrnsSales");
  ASSERT_EQ(sales.size(), static_cast<std::size_t>(kDocs));
  for (int n = 1; n <= kDocs; ++n) {
    const auto body = core::parse_json(sales[static_cast<std::size_t>(n - 1)].body);
    EXPECT_EQ(body["invcNo"], n);
    EXPECT_EQ(testing::stored_doc(agent->store(), "s" + std::to_string(n)).state, "sent");
  }
  const auto held = kra.records(station.tin, station.bhf_id);
  EXPECT_EQ(held.sales.size(), static_cast<std::size_t>(kDocs));
  EXPECT_EQ(held.receipts.size(), static_cast<std::size_t>(kDocs));

  kra.clear_requests();
  clock->now += 65'000;
  ASSERT_TRUE(run_agent_sync_pass(*agent, clock->now));
  EXPECT_TRUE(kra.requests_to("saveTrnsSales").empty()) << "nothing is sent twice";
}

Issue tea_issue(std::string_view ref, DocKind kind, int quantity,
                std::optional<std::string> original = std::nullopt) {
  std::string input = R"({"traderInvoiceNumber":")" + std::string(ref) + R"(",)";
  if (original) {
    input += R"("originalTraderInvoiceNumber":")" + *original + R"(","reason":"Returned",)";
  }
  input += R"("date":"2025-03-01","paymentType":"CASH","lines":[{"name":"Tea",)"
           R"("itemClassCode":"5020110100","packagingUnit":"NT","quantityUnit":"U",)"
           R"("taxType":"B","quantity":)" +
           std::to_string(quantity) + R"(,"unitPrice":11600}]})";
  Issue issue;
  issue.ref = std::string(ref);
  issue.kind = kind;
  issue.original_ref = std::move(original);
  issue.input = core::RawJson(core::parse_json(input));
  return issue;
}

// A day of sales on the master, then the clock moves into the next KRA day:
// the pass closes the day at the ledger with the ledger's figures, the next
// pass sends its Z report, and the new day stays open.
TEST_F(SyncPassWireTest, ADayThatHasEndedIsClosedAndItsZReportReachesKra) {
  constexpr std::int64_t kHourMs = 3'600'000;
  ASSERT_TRUE(station_issue(*agent, tea_issue("s1", DocKind::Sale, 1), std::nullopt));
  clock->now += 7 * kHourMs;  // 10:00 in Nairobi
  ASSERT_TRUE(station_issue(*agent, tea_issue("s2", DocKind::Sale, 2), std::nullopt));
  ASSERT_TRUE(station_issue(*agent, tea_issue("c1", DocKind::CreditNote, 1, "s2"), std::nullopt));
  ASSERT_TRUE(run_agent_sync_pass(*agent, clock->now));
  EXPECT_TRUE(ledger.requests_to("zreport").empty()) << "the day is still open";

  clock->now += 17 * kHourMs + 5 * 60'000;  // 03:05 the next morning
  ASSERT_TRUE(station_issue(*agent, tea_issue("s3", DocKind::Sale, 1), std::nullopt));
  ASSERT_TRUE(run_agent_sync_pass(*agent, clock->now));
  ASSERT_EQ(ledger.requests_to("zreport").size(), 1u);
  auto closed = load_zreport(agent->store(), "20250301");
  ASSERT_TRUE(closed && *closed);
  EXPECT_EQ((*closed)->state, "queued");
  EXPECT_EQ((*closed)->receipts, 3);
  EXPECT_EQ((*closed)->sales_cents, 34'800);
  EXPECT_EQ((*closed)->returns_cents, 11'600);

  clock->now += 65'000;
  ASSERT_TRUE(run_agent_sync_pass(*agent, clock->now));
  EXPECT_EQ(load_zreport(agent->store(), "20250301").value()->state, "sent");
  const auto held = kra.records(station.tin, station.bhf_id);
  ASSERT_EQ(held.z_reports.size(), 1u) << "the new day stays open";
  const auto body = core::parse_json(held.z_reports.at("20250301"));
  EXPECT_EQ(body["rcptPbctCnt"], "3");
  EXPECT_EQ(body["nrmRcptPbctCnt"], 2);
  EXPECT_EQ(body["nrmSalesAmt"], 348.0);
  EXPECT_EQ(body["nrmSalesTaxAmt"], 48.0);
  EXPECT_EQ(body["nrmRfdAmt"], 116.0);
  EXPECT_EQ(body["nrmRfdTaxAmt"], 16.0);
  EXPECT_EQ(ledger.requests_to("zreport").size(), 1u) << "a closed day is asked once";
}

}  // namespace
}  // namespace tavoro::etims
