/*
 * Checks the ledger operations in two ways. The first tests script the transport's answers, which
 * pins the exact path and body of a request, the reading of its reply and the mapping of bad
 * replies and refusals to errors. The wire test then runs the operations against a loopback ledger
 * that keeps real counters, so there the order of calls matters: numbers, lease, block, settlement
 * and day closing build on one another.
 */
#include "etims-agent/ledger/ledger_operations.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "etims-agent/records/records.hpp"
#include "etims-agent/testing/agent_fixture.hpp"
#include "etims-agent/testing/wire_station.hpp"
#include "fakes/etims-ledger/etims_ledger_fake.hpp"
#include "fakes/kenya_time.hpp"
#include "fakes/temp_dir.hpp"

namespace tavoro::etims {
namespace {

using testing::ScriptedTransport;

// The client carries a credential, so the table test can tell a request that leaves it out on
// purpose from one that never had any.
std::shared_ptr<CloudLedger> scripted_ledger(std::shared_ptr<ScriptedTransport> transport) {
  return new_cloud_ledger(std::move(transport), "https://svc.example", "inst-1",
                          SecretText("tok-SECRET"));
}

// The total receipt number (9) differs from the invoice and current receipt numbers (both 7), so a
// check on it fails if the members are mixed up.
const std::string kAllocation =
    R"({"ref":"S-1","numbers":{"invcNo":7,"curRcptNo":7,"totRcptNo":9,"rptNo":2},)"
    R"("totals":{"normalCents":100,"returnCents":0}})";
const std::string kBlock =
    R"({"block":{"id":"b1","size":50,"first":{"invcNo":8,"curRcptNo":8,"totRcptNo":10,)"
    R"("rptNo":2},"totals":{"normalCents":100,"returnCents":5}}})";
const std::string kZReport =
    R"({"rptNo":3,"closedAt":9,"day":{"receipts":2,"firstRcptNo":4,"lastRcptNo":5,)"
    R"("normal":{"count":1,"firstRcptNo":4,"lastRcptNo":4,"amountCents":500,"taxCents":69},)"
    R"("returns":{"count":1,"amountCents":100,"taxCents":14}}})";

// One row of the table: `call` runs the operation and also checks the decoded fields, while `path`
// and `body` are compared with what the transport was given.
struct OperationCase {
  const char* name;
  std::string reply;
  std::function<bool(CloudLedger&)> call;  // true when the reply read
  std::string path;
  std::string body;
};

TEST(LedgerOperations, EachSendsItsBodyToItsPathAndReadsItsReply) {
  // A default state written by the same record code serves as the reply of the operations that
  // answer the device's state.
  const std::string state = write_record_text(LedgerState{});
  // Each amount, number and time sits in a position checked against the written body: 500 and 69
  // are amount and tax in cents, 1234 the issue time.
  const SettleItem credit_note{"C-1", DocKind::CreditNote, 8, 8, 10, 500, 69, 1234};
  const CloudAllocateRequest cloud{"book", "doc", "tkt", "S-2", DocKind::Sale, 300, 41, "dg"};
  const std::vector<OperationCase> cases{
      {"allocate", kAllocation,
       [](CloudLedger& l) {
         auto a = ledger_allocate(l, "S-1", DocKind::Sale, 11600, 1600);
         return a && a->numbers.tot_rcpt_no == 9 && a->totals.normal_cents == 100;
       },
       "allocate", R"({"ref":"S-1","kind":"sale","amountCents":11600,"taxCents":1600})"},
      {"cloud allocate", kAllocation,
       [&](CloudLedger& l) { return ledger_cloud_allocate(l, cloud).has_value(); },
       "cloud/allocate",
       R"({"bookId":"book","docId":"doc","ticket":"tkt","ref":"S-2","kind":"sale",)"
       R"("amountCents":300,"taxCents":41,"cloudDigest":"dg"})"},
      {"block", kBlock,
       [](CloudLedger& l) {
         // The fields are read directly from the result, which shows that the outer `block` member
         // has been taken off.
         auto b = ledger_request_block(l, 50);
         return b && b->id == "b1" && b->first.invc_no == 8 && b->totals.return_cents == 5;
       },
       "block", R"({"size":50})"},
      {"settle nothing", state,
       [](CloudLedger& l) { return ledger_settle(l, "b1", {}).has_value(); }, "settle",
       R"({"blockId":"b1","used":[]})"},
      {"settle a credit note", state,
       [&](CloudLedger& l) {
         // A span over the single local item; it has to outlive the call only, since the request
         // takes a copy.
         return ledger_settle(l, "b1", {&credit_note, 1}).has_value();
       },
       "settle",
       R"({"blockId":"b1","used":[{"ref":"C-1","kind":"credit_note","invcNo":8,"curRcptNo":8,)"
       R"("totRcptNo":10,"amountCents":500,"taxCents":69,"issuedAt":1234}]})"},
      {"lease handed back", state,
       [](CloudLedger& l) { return ledger_take_lease(l, false).has_value(); }, "lease",
       R"({"take":false})"},
      {"lease taken", state, [](CloudLedger& l) { return ledger_take_lease(l, true).has_value(); },
       "lease", R"({"take":true})"},
      {"counter", R"({"value":-9223372036854775807,"other":1})",
       [](CloudLedger& l) {
         // This is one above the smallest 64-bit integer. A double cannot hold it exactly, so the
         // comparison fails if the number is read through floating point. The extra member `other`
         // in the reply must be ignored.
         return ledger_next_series(l, "sar", "mv-1") == -9'223'372'036'854'775'807;
       },
       "counter", R"({"series":"sar","ref":"mv-1"})"},
      {"zreport", kZReport,
       [](CloudLedger& l) {
         auto z = ledger_zreport(l, "20250301");
         return z && z->rpt_no == 3 && z->day.returns.tax_cents == 14;
       },
       "zreport", R"({"date":"20250301"})"},
      {"days", R"({"days":["20250228","20250301"]})",
       [](CloudLedger& l) {
         auto d = ledger_days_with_documents(l, "20250302");
         return d && d->days == std::vector<std::string>{"20250228", "20250301"};
       },
       "zreport/days", R"({"before":"20250302"})"},
      {"pair start", R"({"pairingId":"ABCD1234","expiresAt":99})",
       [](CloudLedger& l) {
         auto p = ledger_pair_start(l, "c2VhbA==");
         return p && p->pairing_id == "ABCD1234" && p->expires_at == 99;
       },
       "pair/start", R"({"sealed":"c2VhbA=="})"},
      {"pair join",
       R"({"sealed":"c2VhbA==","installId":"inst-2","installToken":"t2","ledger":)" + state + "}",
       [](CloudLedger& l) {
         // The reply nests a whole ledger state beside the credential, and the join reads only if
         // that part does too.
         auto p = ledger_pair_join(l, PairJoinRequest{"ABCD1234", "Till 2"});
         return p && p->install_id == "inst-2" && p->install_token.view() == "t2";
       },
       "pair/join", R"({"pairingId":"ABCD1234","deviceName":"Till 2"})"},
      {"revoke", state, [](CloudLedger& l) { return ledger_revoke_till(l, "inst-2").has_value(); },
       "till/revoke", R"({"installId":"inst-2"})"},
  };
  // A fresh transport for every row keeps `sent` at one entry, which proves that an operation
  // makes exactly one request.
  for (const auto& c : cases) {
    auto transport = std::make_shared<ScriptedTransport>();
    transport->answer(200, c.reply);
    EXPECT_TRUE(c.call(*scripted_ledger(transport))) << c.name;
    // Fatal on purpose: the lines after it index the first sent request.
    ASSERT_EQ(transport->sent.size(), 1u) << c.name;
    EXPECT_EQ(transport->sent[0].url, "https://svc.example/api/etims/ledger/" + c.path) << c.name;
    EXPECT_EQ(transport->sent[0].body, c.body) << c.name;
    // Only the join goes without the credential, even from a client that has one.
    EXPECT_EQ(transport->sent[0].header("authorization").has_value(), c.path != "pair/join")
        << c.name;
  }
}

TEST(LedgerOperations, RepliesThatDoNotReadAreUnavailable) {
  const auto unavailable = EtimsAgentError::ledger_unavailable();
  // The values are, in order: missing, fractional, a string, far out of range, null, and
  // 9223372036854775808, one more than a signed 64-bit integer holds. None may be rounded,
  // converted or replaced by a default.
  for (const char* reply : {"{}", R"({"value":1.5})", R"({"value":"5"})", R"({"value":1e30})",
                            R"({"value":null})", R"({"value":9223372036854775808})"}) {
    auto transport = std::make_shared<ScriptedTransport>();
    transport->answer(200, reply);
    EXPECT_EQ(ledger_next_series(*scripted_ledger(transport), "item", "k").error(), unavailable)
        << reply;
  }
  auto transport = std::make_shared<ScriptedTransport>();
  // Three replies are queued in the order of the calls below. The block has no `first` numbers,
  // the day has a receipt count but neither its range nor its sums, and the list of days holds a
  // number among the strings.
  transport->answer(200, R"({"block":{"id":"b1","size":50,"totals":{"normalCents":0,)"
                         R"("returnCents":0}}})");
  transport->answer(200, R"({"rptNo":3,"closedAt":9,"day":{"receipts":2}})");
  transport->answer(200, R"({"days":["20250301",5]})");
  const auto ledger = scripted_ledger(transport);
  EXPECT_EQ(ledger_request_block(*ledger, 50).error(), unavailable);
  EXPECT_EQ(ledger_zreport(*ledger, "20250301").error(), unavailable);
  EXPECT_EQ(ledger_days_with_documents(*ledger, "20250302").error(), unavailable);
}

// The refusal text is masked with the body of the request that was refused, so the operation has
// to pass on what it sent. The first answer has an error kind without a meaning of its own and
// falls to the message; the second is recognised by its kind, before any message is looked at.
TEST(LedgerOperations, ARefusalIsMaskedWithTheOperationsOwnBody) {
  auto transport = std::make_shared<ScriptedTransport>();
  transport->answer(403, R"({"error":"bad","message":"ticket tkt-77 of book b is stale"})");
  transport->answer(409, R"({"error":"lease_offline"})");
  const auto ledger = scripted_ledger(transport);
  const CloudAllocateRequest cloud{"b", "d", "tkt-77", "S-1", DocKind::Sale, 1, 0, "dg"};
  // The message names the ticket, so none of it is shown.
  EXPECT_EQ(ledger_cloud_allocate(*ledger, cloud).error(),
            EtimsAgentError::invalid_input(
                "Tavoro could not accept this eTIMS request. Check the details and try again."));
  EXPECT_EQ(ledger_request_block(*ledger, 10).error(), EtimsAgentError::lease_offline());
}

// The operations against the loopback ledger, as two computers of one device use them.
class LedgerOperationsWireTest : public ::testing::Test {
 protected:
  // The transport has to trust the test authority before the master can register over it; a failed
  // step here is fatal, so the test body does not run without a client.
  void SetUp() override {
    auto made = testing::authority_transport(authority);
    ASSERT_TRUE(made);
    transport = *made;
    auto registered = testing::register_master(transport, ledger.api_base());
    ASSERT_TRUE(registered);
    master = registered->client;
  }

  // Declaration order matters: the authority is created in the folder and the ledger is built from
  // the authority. Destruction runs in reverse, so the folder goes after both of them.
  fakes::TempDir authority_folder;
  fakes::TestAuthority authority = fakes::TestAuthority::create(authority_folder.path());
  fakes::EtimsLedgerFake ledger{authority};
  std::shared_ptr<HttpsTransport> transport;
  std::shared_ptr<CloudLedger> master;
};

TEST_F(LedgerOperationsWireTest, NumbersSeriesLeaseAndDaysComeFromOneLedger) {
  // A sale and a credit note draw on the same receipt counter, so the second gets the next number.
  // Its totals are those before it: the sale's 11,600 cents are in them.
  auto first = ledger_allocate(*master, "S-1", DocKind::Sale, 11'600, 1'600);
  auto second = ledger_allocate(*master, "C-1", DocKind::CreditNote, 1'000, 138);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(second->numbers.cur_rcpt_no, first->numbers.cur_rcpt_no + 1);
  EXPECT_EQ(second->totals.normal_cents, 11'600);

  auto item = ledger_next_series(*master, "item", "key-1");
  ASSERT_TRUE(item);
  // Comparing the result itself with a number is false for an error, so a failed call shows up as
  // a failed expectation.
  EXPECT_EQ(ledger_next_series(*master, "item", "key-1"), *item);
  EXPECT_EQ(ledger_next_series(*master, "item", "key-2"), *item + 1);

  // The lease comes first because a block is given to the computer that holds it.
  auto taken = ledger_take_lease(*master, true);
  ASSERT_TRUE(taken);
  EXPECT_TRUE(taken->lease.mine);
  auto block = ledger_request_block(*master, 5);
  ASSERT_TRUE(block);
  // The block continues the online numbering, starting right after the credit note's invoice
  // number.
  EXPECT_EQ(block->first.invc_no, second->numbers.invc_no + 1);
  // The block is settled with nothing used before the lease goes back.
  auto settled = ledger_settle(*master, block->id, {});
  ASSERT_TRUE(settled);
  auto handed_back = ledger_take_lease(*master, false);
  ASSERT_TRUE(handed_back);
  EXPECT_FALSE(handed_back->lease.mine);

  // The documents' day is closed once it has ended.
  const std::string today = fakes::kenya_day(ledger.now_ms());
  // The bound is exclusive, so asking before today does not list today although two documents were
  // numbered on it.
  EXPECT_EQ(ledger_days_with_documents(*master, today)->days, std::vector<std::string>{});
  // Moving the ledger's clock by a day ends the day without waiting; `today` was taken before the
  // move and still names the day of the documents.
  ledger.set_clock_offset(std::chrono::hours(24));
  const std::string tomorrow = fakes::kenya_day(ledger.now_ms());
  EXPECT_EQ(ledger_days_with_documents(*master, tomorrow)->days, std::vector<std::string>{today});
  auto closed = ledger_zreport(*master, today);
  ASSERT_TRUE(closed);
  // Both documents count as receipts, but their sums stay apart: 11,600 cents of sales and 1,000
  // cents of returns, not a net 10,600.
  EXPECT_EQ(closed->day.receipts, 2);
  EXPECT_EQ(closed->day.normal.amount_cents, 11'600);
  EXPECT_EQ(closed->day.returns.amount_cents, 1'000);
  // Closing the day again must not use up another report number.
  EXPECT_EQ(ledger_zreport(*master, today)->rpt_no, closed->rpt_no);
}

}  // namespace
}  // namespace tavoro::etims
