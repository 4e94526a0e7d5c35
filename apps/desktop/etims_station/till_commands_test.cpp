// The commands over the cloud ledger and the queue: tills, the lease, retry,
// reconcile and the day close, against the loopback KRA and ledger.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "desktop/etims_station/testing/station_fixture.hpp"
#include "fakes/kenya_time.hpp"
#include "fakes/scripted_failure.hpp"

namespace tavoro::desktop::etims {
namespace {

using testing::Answer;
using testing::StationFixture;

// Builds an etims_issue body for a one-line cash sale. The reference doubles as
// traderInvoiceNumber and is pasted into the JSON unescaped, so it must hold no quote or
// backslash.
std::string sale_issue(std::string_view ref) {
  return R"({"ref":")" + std::string(ref) +
         R"(","kind":"sale","originalRef":null,"input":{"traderInvoiceNumber":")" +
         std::string(ref) +
         R"(","date":"2025-03-01","paymentType":"CASH","lines":[{"name":"Tea",)"
         R"("itemClassCode":"5020110100","packagingUnit":"NT","quantityUnit":"U",)"
         R"("taxType":"B","quantity":1,"unitPrice":11600}]}})";
}

class LedgerCommands : public StationFixture {
 protected:
  // set_up_master ends by clearing the requests both counterparts recorded, so the counts checked
  // in the tests cover only what the test itself sends.
  void SetUp() override { set_up_master(); }

  // Reads the state through etims_outbox, as the interface would. An unknown reference gives an
  // empty string, which matches none of the states expected below, so a document that was never
  // stored fails the check.
  std::string doc_state(std::string_view ref) {
    // The loop binds to a member of the returned Answer, which keeps that temporary alive until
    // the loop ends.
    for (const auto& row : call("etims_outbox").json) {
      if (row["ref"] == ref) return row["state"];
    }
    return "";
  }
};

TEST_F(LedgerCommands, TheTillsAreTheLedgersListRevokedComputersIncluded) {
  const Answer code = call("etims_pair_start");
  ASSERT_TRUE(code.ok) << code.text;
  fakes::TempDir till_folder;
  // A second computer of the same business: it shares the clock, the random source and both
  // counterparts, but needs its own folder and vault, or it would open the first one's store and
  // keys. The folder is declared before the state so that it outlives it.
  EtimsHostSettings till_settings = settings();
  till_settings.app_data_folder = till_folder.path();
  till_settings.vault = std::make_shared<tavoro::etims::testing::MemoryVault>();
  EtimsState till(till_settings);
  const core::Json join{
      {"apiBase", ledger.api_base()}, {"code", code.json["code"]}, {"deviceName", "Back"}};
  ASSERT_TRUE(call_on(till, "etims_pair_join", join.dump()).ok);

  const Answer tills = call("etims_tills");
  ASSERT_TRUE(tills.ok) << tills.text;
  ASSERT_EQ(tills.json.size(), 2U);
  EXPECT_EQ(tills.json[0]["role"], "master");
  EXPECT_EQ(tills.json[1]["name"], "Back");
  const std::string till_id = tills.json[1]["installId"];

  const Answer revoked = call("etims_revoke_till", core::Json{{"installId", till_id}}.dump());
  ASSERT_TRUE(revoked.ok) << revoked.text;
  ASSERT_EQ(revoked.json.size(), 2U);
  EXPECT_EQ(revoked.json[1]["revoked"], true);
  // The revoked computer stays in the list, and its own next heartbeat is what tells it of the
  // removal.
  EXPECT_EQ(call_on(till, "etims_tills").code(), "REVOKED");

  const Answer unknown = call("etims_revoke_till", R"({"installId":"nobody"})");
  EXPECT_EQ(unknown.code(), "INVALID_INPUT");
  EXPECT_EQ(unknown.message(), "This computer is not a till of the device.");
}

TEST_F(LedgerCommands, AnsweredHeartbeatLiftsARevokedBlock) {
  // The block is planted straight into the store. etims_tills then passes the answered heartbeat
  // to store_ledger_state, and the check after it takes a missing key and an empty value alike as
  // no block.
  sql("INSERT OR REPLACE INTO kv (key, value) VALUES ('ledger_blocked', 'REVOKED')");
  ASSERT_TRUE(call("etims_tills").ok);
  EXPECT_EQ(agent()->store().agent_kv_get("ledger_blocked").value().value_or(""), "");
  const Answer issued = call("etims_issue", sale_issue("S-1"));
  EXPECT_TRUE(issued.ok) << "issuing is no longer refused: " << issued.text;
}

// Follows the lease through three steps: taken without a block, kept when settling fails, and
// handed over once settling works. The lease count stays at 1 through the failed step, since only
// the first call reached that endpoint.
TEST_F(LedgerCommands, TheLeaseSettlesAHeldBlockFirst) {
  const Answer taken = call("etims_lease", R"({"take":true})");
  ASSERT_TRUE(taken.ok) << taken.text;
  EXPECT_EQ(taken.json["lease"]["mine"], true);
  EXPECT_TRUE(ledger.requests_to("settle").empty()) << "no block: only the lease call";
  EXPECT_EQ(ledger.requests_to("lease").size(), 1U);

  ASSERT_TRUE(call("etims_reconcile").ok);  // the pass takes a block for the lease holder
  ASSERT_TRUE(agent()->store().load_number_block().value());

  // Scripted for one request only, so the same hand-over succeeds when it is called again below.
  ledger.script("settle", fakes::ScriptedFailure::http_status(503), 1);
  const Answer down = call("etims_lease", R"({"take":false})");
  EXPECT_EQ(down.code(), "LEDGER_UNAVAILABLE");
  EXPECT_TRUE(agent()->store().load_number_block().value()) << "the block stays as it was";
  EXPECT_EQ(ledger.requests_to("lease").size(), 1U) << "no lease call after a failed settle";

  const Answer handed = call("etims_lease", R"({"take":false})");
  ASSERT_TRUE(handed.ok) << handed.text;
  EXPECT_EQ(handed.json["lease"]["mine"], false);
  EXPECT_EQ(handed.json["lease"]["blockLeft"], 0);
  EXPECT_FALSE(agent()->store().load_number_block().value());
}

// The ledger's failure must come back as the command's own error, not as a successful answer that
// merely mentions it.
TEST_F(LedgerCommands, ReconcileAnswersTheHeartbeatsErrorWhenTheLedgerIsDown) {
  ledger.script("heartbeat", fakes::ScriptedFailure::http_status(503), -1);
  const Answer answer = call("etims_reconcile");
  EXPECT_EQ(answer.code(), "LEDGER_UNAVAILABLE");
}

TEST_F(LedgerCommands, RetrySendsARejectedDocumentAgainAtOnce) {
  kra.script("saveTrnsSales", fakes::ScriptedFailure::http_status(503), -1);
  const Answer issued = call("etims_issue", sale_issue("S-1"));
  ASSERT_TRUE(issued.ok) << issued.text;
  EXPECT_EQ(issued.json["delivery"], "queued");
  // The 503 leaves the document queued, so the rejection is written into the store directly. KRA's
  // script is cleared next, or the retry would meet the same 503.
  sql("UPDATE docs SET state = 'rejected', attempts = 12 WHERE ref = 'S-1'");
  kra.clear_scripts();

  ASSERT_TRUE(call("etims_retry", R"({"ref":"other"})").ok);
  EXPECT_EQ(doc_state("S-1"), "rejected") << "another reference changes nothing";
  // A null reference selects every rejected document, while the unmatched one above succeeded
  // without sending anything.
  const Answer retried = call("etims_retry", R"({"ref":null})");
  ASSERT_TRUE(retried.ok) << retried.text;
  EXPECT_EQ(doc_state("S-1"), "sent");
  EXPECT_EQ(call("etims_receipt", R"({"ref":"S-1"})").json["delivery"], "sent")
      << "the receipt shows the delivery as it is now";
}

// A refused sale corrected and sent again goes under a renewed reference; a
// retry of everything must not send the refused one too, or KRA signs the sale
// twice.
TEST_F(LedgerCommands, RetryLeavesARefusedSaleThatWasSentAgainCorrected) {
  // S-3-r2 is already a renewed reference, so the test also covers a correction of a correction,
  // whose next copy is S-3-r3.
  for (const char* ref : {"S-1", "S-2", "S-3-r2"}) {
    ASSERT_TRUE(call("etims_issue", sale_issue(ref)).ok) << ref;
  }
  // This marks every document in the store, so it must run before the corrected copies are issued,
  // or they would be rejected too.
  sql("UPDATE docs SET state = 'rejected', attempts = 12");
  ASSERT_TRUE(call("etims_issue", sale_issue("S-1-r2")).ok);
  ASSERT_TRUE(call("etims_issue", sale_issue("S-3-r3")).ok);

  ASSERT_TRUE(call("etims_retry").ok);
  EXPECT_EQ(doc_state("S-1"), "rejected") << "its corrected copy went as S-1-r2";
  EXPECT_EQ(doc_state("S-3-r2"), "rejected") << "its corrected copy went as S-3-r3";
  EXPECT_EQ(doc_state("S-2"), "sent") << "nothing replaced it: sent again";
  EXPECT_EQ(doc_state("S-1-r2"), "sent");
  EXPECT_EQ(doc_state("S-3-r3"), "sent");
}

// The computer's clock runs a day and more ahead of KRA's, which the agent
// knows from its time check: the pass closes days by KRA's time, so it asks
// the ledger to close no day still open there and goes on to its later duties.
TEST_F(LedgerCommands, RetryWithTheClockAheadDeliversAndReportsSuccess) {
  // 26 hours is 93,600,000 ms, more than a full day, so the computer's date is always past KRA's.
  // The stored offset is the same amount negated: adding it to the computer's time gives back the
  // system time.
  constexpr std::int64_t kAheadMs = 26LL * 3'600'000;
  clock->now = fakes::system_now_ms() + kAheadMs;
  sql("UPDATE device SET server_offset_ms = " + std::to_string(-kAheadMs));
  // The lease is needed for the last checks: the pass takes a number block only for its holder.
  ASSERT_TRUE(call("etims_lease", R"({"take":true})").ok);
  kra.script("saveTrnsSales", fakes::ScriptedFailure::http_status(503), 1);
  const Answer issued = call("etims_issue", sale_issue("S-1"));
  ASSERT_TRUE(issued.ok) << issued.text;
  ASSERT_EQ(issued.json["delivery"], "queued");
  // Drops the requests made by the lease and the issue, so the counts below belong to the retry
  // alone.
  ledger.clear_requests();

  const Answer retried = call("etims_retry");
  ASSERT_TRUE(retried.ok) << retried.text;
  EXPECT_EQ(retried.json["lastError"], nullptr);
  EXPECT_EQ(doc_state("S-1"), "sent");
  EXPECT_TRUE(ledger.requests_to("zreport").empty()) << "KRA's today is still open";
  EXPECT_EQ(ledger.requests_to("block").size(), 1U) << "the lease holder takes its block";
  EXPECT_TRUE(agent()->store().load_number_block().value());
}

TEST_F(LedgerCommands, AZReportClosesACompletedDayOnce) {
  const Answer today = call("etims_z_report", R"({"date":"2025-03-01"})");
  EXPECT_EQ(today.message(), "Close a completed day. Today's receipts are still open.");
  // A day that does not exist, a leading space and a day-first order are each refused with the
  // same message.
  for (const char* bad :
       {R"({"date":"2025-02-30"})", R"({"date":" 20250228"})", R"({"date":"28/02/2025"})"}) {
    EXPECT_EQ(call("etims_z_report", bad).message(), "Choose a valid Z-report date.") << bad;
  }
  const Answer closed = call("etims_z_report");
  ASSERT_TRUE(closed.ok) << closed.text;
  EXPECT_EQ(closed.json["date"], "20250228") << "no open day: yesterday";
  EXPECT_EQ(closed.json["state"], "queued");
  EXPECT_EQ(ledger.requests_to("zreport").size(), 1U);

  // The same day in another form, with a time of day, must find the report stored under 20250228.
  // The reply is compared as text, and the ledger's count stays at 1.
  const Answer again = call("etims_z_report", R"({"date":"2025-02-28T10:00:00"})");
  ASSERT_TRUE(again.ok) << again.text;
  EXPECT_EQ(again.text, closed.text) << "the stored report, unchanged";
  EXPECT_EQ(ledger.requests_to("zreport").size(), 1U);
  EXPECT_EQ(call("etims_z_reports").json.size(), 1U);
  EXPECT_EQ(call("etims_outbox").json[0]["ref"], "z-20250228");
}

}  // namespace
}  // namespace tavoro::desktop::etims
