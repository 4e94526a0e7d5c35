// One sync pass over a station whose KRA and ledger answer from scripts: the
// order of what it sends, its stop on the closing flag, the heartbeat's pacing
// and failure, the ledger duties it runs only while the ledger answers (block
// settlement, a fresh block for the lease holder), and the worker loop.
#include "etims-agent/station/sync_pass.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "etims-agent/station/outbox_rows.hpp"
#include "etims-agent/testing/station_fixture.hpp"

namespace tavoro::etims {
namespace {

// Serves both as the scripted reply and as the expected `ledger_json`, so a reply has to be stored
// in the same form it arrived in.
std::string ledger_body(const LedgerState& state) {
  return write_record_text(state);
}

// The fixture's state with the lease held by this station, without which a pass does not ask for a
// block.
LedgerState leased_state() {
  LedgerState state = testing::station_ledger_state();
  state.lease.holder = "inst-1";
  state.lease.mine = true;
  return state;
}

// The counters start at 101, while `insert_block` starts at 1, so a test can tell the fresh block
// from the old one.
std::string block_reply(std::string_view id, std::int64_t size) {
  return R"({"block":{"id":")" + std::string(id) + R"(","size":)" + std::to_string(size) +
         R"(,"first":{"invcNo":101,"curRcptNo":101,"totRcptNo":101,"rptNo":4},)" +
         R"("totals":{"normalCents":500,"returnCents":0}}})";
}

class SyncPassTest : public testing::StationFixture {
 protected:
  // Time stands still unless a test moves `clock->now`, so two passes in a row run at the same
  // instant.
  AgentStatus pass() { return run_agent_sync_pass(*agent, clock->now); }

  // No next attempt time is set, so a queued report is due at once. The body holds only the day;
  // the station's tin and bhfId are added when it is sent.
  void insert_zreport(std::string_view date, std::string_view state = "queued") {
    sql("INSERT INTO zreports (date, rpt_no, receipts, sales_cents, returns_cents, body, state, "
        "attempts, created_at) VALUES ('" +
        std::string(date) + "', 1, 0, 0, 0, '{\"rptDe\":\"" + std::string(date) + "\"}', '" +
        std::string(state) + "', 0, 1)");
  }
  void insert_block(std::string_view id, std::int64_t size, std::int64_t used) {
    sql("INSERT INTO block (id, size, used, first_json, totals_json, created_at) VALUES ('" +
        std::string(id) + "', " + std::to_string(size) + ", " + std::to_string(used) +
        R"(, '{"invcNo":1,"curRcptNo":1,"totRcptNo":1,"rptNo":1}', '{"normalCents":0,"returnCents":0}', 1))");
  }
  // The heartbeat is not due: it beat just now.
  void heartbeat_just_done() {
    sql("INSERT INTO kv (key, value) VALUES ('heartbeat_at', '" + std::to_string(clock->now) +
        "')");
  }
};

TEST_F(SyncPassTest, DueDocumentsGoByInvoiceNumberThenZReportsByDay) {
  heartbeat_just_done();
  // Documents and reports are inserted out of order, so insertion order cannot pass for the
  // expected sorting.
  sql(testing::insert_doc_sql({.ref = "seven", .invc_no = 7}));
  sql(testing::insert_doc_sql({.ref = "five", .invc_no = 5}));
  // One millisecond ahead is not yet due, while "due" below, set to exactly now, is: the limit is
  // inclusive.
  sql(testing::insert_doc_sql({.ref = "later", .invc_no = 6, .next_attempt_at = clock->now + 1}));
  sql(testing::insert_doc_sql({.ref = "due", .invc_no = 8, .next_attempt_at = clock->now}));
  // With the lowest invoice number, this one would be sent first if the state were not looked at.
  sql(testing::insert_doc_sql({.ref = "gone", .invc_no = 4, .state = "rejected"}));
  insert_zreport("20250228");
  insert_zreport("20250227");
  insert_zreport("20250226", "sent");
  // The one scripted answer goes to the first report sent, 20250227; the report after it is still
  // sent in the same pass.
  routed->kra("saveReportZ", "910");

  ASSERT_TRUE(pass());
  std::vector<std::string> bodies;
  for (const auto& request : routed->sent) bodies.push_back(request.body);
  const std::vector<std::string> expected{
      R"({"invcNo":5,"tin":"P051234567X","bhfId":"00"})",
      R"({"invcNo":5,"rcpt":true,"tin":"P051234567X","bhfId":"00"})",
      R"({"invcNo":7,"tin":"P051234567X","bhfId":"00"})",
      R"({"invcNo":7,"rcpt":true,"tin":"P051234567X","bhfId":"00"})",
      R"({"invcNo":8,"tin":"P051234567X","bhfId":"00"})",
      R"({"invcNo":8,"rcpt":true,"tin":"P051234567X","bhfId":"00"})",
      R"({"rptDe":"20250227","tin":"P051234567X","bhfId":"00"})",
      R"({"rptDe":"20250228","tin":"P051234567X","bhfId":"00"})",
  };
  EXPECT_EQ(bodies, expected);
  EXPECT_EQ(stored("later").state, "queued");

  const auto reports = agent->store().list_z_reports();
  ASSERT_TRUE(reports);
  ASSERT_EQ(reports->size(), 3u);
  // The list runs from the newest day to the oldest, so index 0 is 20250228 and index 2 is
  // 20250226, which had been sent before.
  EXPECT_EQ((*reports)[0].state, "sent");
  EXPECT_EQ((*reports)[1].state, "queued");  // 20250227, answered busy
  EXPECT_EQ((*reports)[1].attempts, 1);
  EXPECT_EQ((*reports)[1].error, "KRA answered 910");
  EXPECT_EQ(device().last_error, std::nullopt) << "a Z report's failure is not the device's";
}

TEST_F(SyncPassTest, ZReportAnswersAndTheTwelfthFailure) {
  heartbeat_just_done();
  insert_zreport("20250220");
  insert_zreport("20250221");
  insert_zreport("20250222");
  // With 11 failures already booked, the next one is the twelfth, at which the report is given up.
  sql("UPDATE zreports SET attempts = 11 WHERE date = '20250222'");
  // Answers are used in day order: 922 goes to 20250220, 955 to 20250221, and the failed call to
  // 20250222. The list checked below is newest first, so they appear there in reverse.
  routed->kra("saveReportZ", "922");
  routed->kra("saveReportZ", "955");
  routed->fail("saveReportZ");
  ASSERT_TRUE(pass());
  const auto reports = agent->store().list_z_reports();
  ASSERT_TRUE(reports);
  ASSERT_EQ(reports->size(), 3u);
  EXPECT_EQ((*reports)[2].state, "queued");
  EXPECT_EQ((*reports)[2].error, std::string(kZReportNotYetMessage));
  // A 955 rejects the report on its first attempt, whereas a 922 leaves it queued for another try.
  EXPECT_EQ((*reports)[1].state, "rejected");
  EXPECT_EQ((*reports)[1].error,
            "KRA did not accept this document (code 955). Check its details and retry.");
  EXPECT_EQ((*reports)[0].state, "rejected");
  EXPECT_EQ((*reports)[0].attempts, 12);
  EXPECT_EQ((*reports)[0].error, std::string(kZReportGivenUpMessage));
  // A report that was given up has no next attempt time, so no later pass picks it up.
  EXPECT_EQ((*reports)[0].next_attempt_at, std::nullopt);
}

TEST_F(SyncPassTest, KraUnreachableBooksOneFailureOnEveryDueDocumentAndThePassSucceeds) {
  heartbeat_just_done();
  for (int n = 1; n <= 3; ++n) {
    sql(testing::insert_doc_sql({.ref = "d" + std::to_string(n), .invc_no = n}));
  }
  // One failure for each document: the pass has to try all three rather than stop at the first.
  routed->fail("saveTrnsSales", 3);
  ASSERT_TRUE(pass());
  for (const char* ref : {"d1", "d2", "d3"}) {
    EXPECT_EQ(stored(ref).attempts, 1) << ref;
    EXPECT_EQ(stored(ref).state, "queued") << ref;
  }
  // The clock has not moved, and each failure put the next attempt later than now, so the count
  // stays at 3.
  EXPECT_TRUE(pass()) << "nothing is due again yet";
  EXPECT_EQ(routed->count("saveTrnsSales"), 3u);
}

TEST_F(SyncPassTest, WithoutADeviceOrWhileClosingAPassDoesNothing) {
  // A due document is queued, and no heartbeat has been stored, so an empty send list proves that
  // the pass did nothing rather than had nothing to do.
  sql(testing::insert_doc_sql({.ref = "d1", .invc_no = 1}));
  agent->set_closing();
  ASSERT_TRUE(pass());
  EXPECT_TRUE(routed->sent.empty());

  reopen(routed);
  sql("DELETE FROM device");
  ASSERT_TRUE(pass());
  EXPECT_TRUE(routed->sent.empty());
  EXPECT_EQ(stored("d1").attempts, 0);
}

TEST_F(SyncPassTest, ClosingDuringThePassStopsBeforeTheNextDocument) {
  heartbeat_just_done();
  sql(testing::insert_doc_sql({.ref = "d1", .invc_no = 1}));
  sql(testing::insert_doc_sql({.ref = "d2", .invc_no = 2}));
  insert_zreport("20250228");
  // The flag is set while the receipt of d1, the second half of its delivery, is being posted. The
  // pass looks at the flag again only before d2, so d1 is completed and neither d2 nor the Z
  // report goes out.
  routed->on_post = [this](const std::string& route) {
    if (route == "saveTrnsSalesReceipt") agent->set_closing();
  };
  ASSERT_TRUE(pass());
  EXPECT_EQ(stored("d1").state, "sent") << "the send in progress finishes";
  EXPECT_EQ(routed->routes_to_kra(),
            (std::vector<std::string>{"saveTrnsSales", "saveTrnsSalesReceipt"}));
}

TEST_F(SyncPassTest, TheHeartbeatIsDueOnceItsIntervalHasPassed) {
  struct Case {
    std::optional<std::string> stored;  // kv heartbeat_at; none: missing
    std::int64_t heartbeat_seconds;
    bool due;
  };
  const std::int64_t now = clock->now;
  // Missing or malformed text counts as time 0, long past, so a beat is due. At 60 s, 59,999 ms is
  // too early and 60,000 ms is enough. An interval of 0 behaves like 1 s, and a stored time 5 s
  // ahead of the clock is not due.
  const Case cases[] = {
      {std::nullopt, 60, true},
      {"not a number", 60, true},
      {"12abc", 60, true},
      {std::to_string(now - 59'999), 60, false},
      {std::to_string(now - 60'000), 60, true},
      {std::to_string(now - 999), 0, false},
      {std::to_string(now - 1'000), 0, true},
      {std::to_string(now - 999), 1, false},
      {std::to_string(now - 1'000), 1, true},
      {std::to_string(now + 5'000), 60, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.value_or("missing") + " / " + std::to_string(c.heartbeat_seconds));
    LedgerState state = testing::station_ledger_state();
    state.settings.heartbeat_seconds = c.heartbeat_seconds;
    // The pass judges the interval by the stored state; the scripted reply repeats it, so a beat
    // does not change it.
    store_state(state);
    // Removes the time the case before may have stored, so the missing case really has none.
    sql("DELETE FROM kv");
    if (c.stored) {
      ASSERT_TRUE(agent->store().agent_kv_set(kHeartbeatAtKey, *c.stored));
    }
    // Cleared so that the count below covers this case alone.
    routed->routes.clear();
    routed->always("heartbeat", 200, ledger_body(state));
    ASSERT_TRUE(pass());
    EXPECT_EQ(routed->count("heartbeat"), c.due ? 1u : 0u);
    if (c.due) {
      EXPECT_EQ(kv(kHeartbeatAtKey), std::to_string(now));
    }
  }
}

TEST_F(SyncPassTest, AHeartbeatStoresTheLedgersStateAndSetsTheLedgerOnline) {
  LedgerState answered = testing::station_ledger_state();
  // A till with block size 0 closes no days and asks for no block, so the only effects left are
  // those of the heartbeat.
  answered.role = "till";
  answered.settings.block_size = 0;
  routed->answer("heartbeat", 200, ledger_body(answered));
  ASSERT_FALSE(agent->ledger_online());
  ASSERT_TRUE(pass());
  EXPECT_TRUE(agent->ledger_online());
  EXPECT_EQ(device().role, "till");
  EXPECT_EQ(device().ledger_json, ledger_body(answered));
  EXPECT_EQ(device().last_sync_at, clock->now);
}

TEST_F(SyncPassTest, AFailedHeartbeatStillDeliversButSkipsTheLedgerDuties) {
  store_state(leased_state());
  // Set beforehand, so the failed beat has to turn it off.
  agent->set_ledger_online(true);
  // A held block and a held lease would call for a settlement, so the zero counts below prove that
  // the duties were skipped and not merely idle.
  insert_block("blk-1", 10, 0);
  sql(testing::insert_doc_sql({.ref = "d1", .invc_no = 1}));
  routed->answer("heartbeat", 401, R"({"error":"revoked","message":"gone"})");

  auto result = pass();
  ASSERT_FALSE(result);
  // The pass returns the heartbeat's error, although d1 was delivered after it.
  EXPECT_EQ(result.error(), EtimsAgentError::revoked());
  EXPECT_EQ(stored("d1").state, "sent");
  EXPECT_EQ(routed->count("settle"), 0u);
  EXPECT_EQ(routed->count("block"), 0u);
  EXPECT_FALSE(agent->ledger_online());
  EXPECT_EQ(kv("ledger_blocked"), "REVOKED");
  EXPECT_EQ(count("block"), 1);
}

TEST_F(SyncPassTest, WhileTheLedgerIsOfflineThePassEndsAfterTheZReports) {
  store_state(leased_state());
  // With no beat due, nothing in this pass can turn the ledger online, and the held block stays
  // unsettled without the pass failing.
  heartbeat_just_done();
  insert_block("blk-1", 10, 10);
  ASSERT_TRUE(pass());
  EXPECT_EQ(routed->count("settle"), 0u);
  EXPECT_EQ(routed->count("block"), 0u);
}

TEST_F(SyncPassTest, TheHeldBlockIsSettledAndTheLeaseHolderTakesAFreshOne) {
  insert_block("blk-1", 10, 2);
  // Inserted before b1 but with the higher invoice number, so the report below shows that a
  // block's documents go in invoice order.
  sql(testing::insert_doc_sql({.ref = "b2", .invc_no = 3, .block_id = "blk-1"}));
  // Already sent to KRA, yet still reported: settlement accounts for the numbers a block gave out,
  // whatever the delivery state.
  sql(testing::insert_doc_sql(
      {.ref = "b1", .invc_no = 2, .kind = "credit_note", .state = "sent", .block_id = "blk-1"}));
  // Belongs to no block, so it must not appear in the settlement.
  sql(testing::insert_doc_sql({.ref = "own", .invc_no = 1}));
  routed->answer("heartbeat", 200, ledger_body(leased_state()));
  routed->answer("settle", 200, ledger_body(leased_state()));
  // The ledger grants 25 although 50 is asked for; the stored block has to take the granted size.
  routed->answer("block", 200, block_reply("blk-2", 25));

  ASSERT_TRUE(pass());
  ASSERT_EQ(routed->count("settle"), 1u);
  EXPECT_EQ(routed->last_body("settle"),
            R"({"blockId":"blk-1","used":[)"
            R"({"ref":"b1","kind":"credit_note","invcNo":2,"curRcptNo":2,"totRcptNo":2,)"
            R"("amountCents":11600,"taxCents":1600,"issuedAt":1740787200000},)"
            R"({"ref":"b2","kind":"sale","invcNo":3,"curRcptNo":3,"totRcptNo":3,)"
            R"("amountCents":11600,"taxCents":1600,"issuedAt":1740787200000}]})");
  EXPECT_TRUE(stored("b1").settled);
  EXPECT_TRUE(stored("b2").settled);
  const auto block = agent->store().load_number_block();
  ASSERT_TRUE(block);
  ASSERT_TRUE(*block);
  EXPECT_EQ((*block)->id, "blk-2");
  EXPECT_EQ((*block)->size, 25);
  EXPECT_EQ((*block)->used, 0);
  EXPECT_EQ((*block)->first_json, R"({"invcNo":101,"curRcptNo":101,"totRcptNo":101,"rptNo":4})");
  EXPECT_EQ(routed->last_body("block"), R"({"size":50})") << "the ledger's block size is asked";
}

TEST_F(SyncPassTest, AnUnusedBlockIsStillSettledAndAFailedSettleKeepsIt) {
  // No document used this block; it is reported with an empty list so that the ledger can still
  // close it.
  insert_block("blk-1", 10, 0);
  routed->always("heartbeat", 200, ledger_body(leased_state()));
  routed->answer("settle", 503, "{}");
  auto failed = pass();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), EtimsAgentError::ledger_unavailable());
  EXPECT_FALSE(agent->ledger_online());
  EXPECT_EQ(device().last_error, std::string(etims_agent_error_message(failed.error())));
  // The block outlives the failed settlement, so the next pass can report it again.
  EXPECT_EQ(count("block"), 1);

  // The failed settlement turned the ledger offline. A minute later a beat is due again, and its
  // good reply turns the ledger back online; otherwise the duties would be skipped.
  clock->now += 60'000;
  routed->answer("settle", 200, ledger_body(leased_state()));
  routed->answer("block", 200, block_reply("blk-2", 50));
  ASSERT_TRUE(pass());
  EXPECT_EQ(routed->last_body("settle"), R"({"blockId":"blk-1","used":[]})");
  auto block = agent->store().load_number_block();
  ASSERT_TRUE(block && *block);
  EXPECT_EQ((*block)->id, "blk-2");
}

TEST_F(SyncPassTest, OnlyTheMasterClosesDaysAndAFailedCloseEndsThePass) {
  LedgerState till = testing::station_ledger_state();
  till.role = "till";
  routed->answer("heartbeat", 200, ledger_body(till));
  ASSERT_TRUE(pass());
  EXPECT_EQ(routed->count("zreport/days"), 0u);

  // Makes the next beat due, whose reply brings the fixture's own role, master, in place of till.
  clock->now += 60'000;
  routed->answer("heartbeat", 200, ledger_body(testing::station_ledger_state()));
  routed->answer("zreport/days", 503, "{}");
  auto failed = pass();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), EtimsAgentError::ledger_unavailable());
  EXPECT_EQ(routed->count("zreport/days"), 1u);
}

TEST_F(SyncPassTest, AFailedBlockRequestIsAFailedLedgerExchange) {
  // No block is held, so nothing is settled and the lease holder goes on to request one.
  routed->answer("heartbeat", 200, ledger_body(leased_state()));
  routed->answer("block", 403, R"({"error":"disabled","message":"off"})");
  auto failed = pass();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), EtimsAgentError::disabled());
  // The refusal is kept in the store as well as returned, and no block row is written.
  EXPECT_EQ(kv("ledger_blocked"), "DISABLED");
  EXPECT_EQ(count("block"), 0);
}

TEST_F(SyncPassTest, TheWorkerRecordsAFailedPassAndEndsOnItsStopFlag) {
  std::atomic<bool> stop{false};
  // This body does not parse, which makes the pass fail after its heartbeat and gives the worker
  // an error to record.
  sql(testing::insert_doc_sql({.ref = "bad", .invc_no = 1, .sale_body = "{not json"}));
  // The flag is set in the middle of the pass. Only the loop reads it, so the pass runs on to its
  // failure, the failure is recorded, and the first check of the wait then ends the thread.
  routed->on_post = [&stop](const std::string& route) {
    if (route == "heartbeat") stop = true;
  };
  std::thread worker([&] { etims_worker_loop(stop, *agent); });
  worker.join();
  EXPECT_EQ(routed->count("heartbeat"), 1u) << "one pass, then the stop flag ends the wait";
  EXPECT_EQ(device().last_error, "The local eTIMS store could not be read or written.");

  // The flag is still set from the first worker, so the loop's condition fails before a pass
  // starts.
  std::thread stopped([&] { etims_worker_loop(stop, *agent); });
  stopped.join();
  EXPECT_EQ(routed->count("heartbeat"), 1u) << "a set stop flag runs no pass";
}

}  // namespace
}  // namespace tavoro::etims
