// Delivering one stored document to KRA: the retry schedule, what each kind of
// answer leaves on the row, the sale sent again after KRA says it lacks it, and
// the twelfth failure giving the document up.
#include "etims-agent/station/send_document.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "core/result.hpp"
#include "etims-agent/station/device_status.hpp"
#include "etims-agent/station/retry_schedule.hpp"
#include "etims-agent/testing/station_fixture.hpp"

namespace tavoro::etims {
namespace {

// Random source with a fixed answer, so that the jitter of a delay can be worked out by hand.
class FixedRandom final : public SecureRandom {
 public:
  FixedRandom(std::uint8_t high, std::uint8_t low, bool works = true)
      : high_(high), low_(low), works_(works) {}
  bool fill(std::span<std::uint8_t> out) override {
    // Only a request for exactly two bytes is served. If the schedule drew another amount it would
    // get no jitter, and the expectations with 535 and 4'999 would fail.
    if (!works_ || out.size() != 2) return false;
    out[0] = high_;
    out[1] = low_;
    return true;
  }

 private:
  std::uint8_t high_, low_;
  bool works_;
};

TEST(RetryDelay, DoublesFromAMinuteToHalfAnHourPlusJitter) {
  struct Case {
    std::int64_t attempts;
    std::int64_t base_ms;
  };
  // The base is 60'000 doubled once per attempt: 4 attempts give 960'000, while 5 would give
  // 1'920'000 and is capped at 1'800'000. A negative count or one just past the 32-bit range gives
  // the first delay, and the largest 32-bit count gives the cap, so no count may overflow the
  // doubling.
  const Case cases[] = {
      {0, 60'000},
      {1, 120'000},
      {2, 240'000},
      {3, 480'000},
      {4, 960'000},
      {5, 1'800'000},
      {10, 1'800'000},
      {11, 1'800'000},
      {-1, 60'000},
      {std::int64_t{1} << 31, 60'000},
      {std::numeric_limits<std::int32_t>::max(), 1'800'000},
  };
  FixedRandom no_jitter(0, 0);
  FixedRandom largest(0xFF, 0xFF);     // 65535 % 5000 = 535
  // 0x1387 is 4999, the largest jitter possible. It also fixes the byte order: read the other way
  // round, 0x8713 is 34579, which would leave 4579.
  FixedRandom just_under(0x13, 0x87);  // 4999
  // A source that fails must still give a usable delay, the base without jitter.
  FixedRandom broken(0xFF, 0xFF, false);
  for (const Case& c : cases) {
    EXPECT_EQ(retry_delay_ms(c.attempts, no_jitter), c.base_ms) << c.attempts;
    EXPECT_EQ(retry_delay_ms(c.attempts, largest), c.base_ms + 535) << c.attempts;
    EXPECT_EQ(retry_delay_ms(c.attempts, just_under), c.base_ms + 4'999) << c.attempts;
    EXPECT_EQ(retry_delay_ms(c.attempts, broken), c.base_ms) << c.attempts;
  }
}

class SendDocTest : public testing::StationFixture {
 protected:
  // Reads the row again on every call, because the booking counts on from the attempts and
  // refusals in the row it is given.
  AgentStatus send(const std::string& ref) {
    return send_doc_to_kra(*agent, device(), stored(ref), clock->now);
  }

  // The request log's endpoints and result codes, oldest first.
  std::vector<std::string> logged() {
    std::vector<std::string> rows;
    EXPECT_TRUE(agent->store().read([&](AgentConnection& connection) -> AgentStatus {
      // An exchange that ended without a result code is shown with a dash, so it still gives a row
      // to compare.
      auto found = TAVORO_TRY(connection.query(
          "SELECT endpoint || ' ' || IFNULL(result_cd, '-') AS r FROM request_log ORDER BY id"));
      for (const SqlRow& row : found) rows.push_back(row.text("r").value_or(""));
      return {};
    }));
    return rows;
  }
};

TEST_F(SendDocTest, EachAnswerOfKraLeavesItsMarkOnTheRow) {
  struct Case {
    const char* name;
    std::function<void(testing::RoutedTransport&)> script;
    std::vector<std::string> sent;  // the KRA endpoints asked, in order
    std::string state;
    bool sale_sent;
    std::int64_t attempts;
    std::optional<std::string> error;
  };
  // An endpoint without a script accepts, so each case names only the answer that differs.
  // Temporary failures count one attempt and stay queued; final refusals count none.
  const std::vector<Case> cases{
      {"both accepted",
       [](auto&) {},
       {"saveTrnsSales", "saveTrnsSalesReceipt"},
       "sent",
       true,
       0,
       std::nullopt},
      {"both already at KRA",
       [](auto& t) {
         // Code 994 passes as accepted, so sending again what KRA already holds ends in a sent row
         // and not in a refusal.
         t.kra("saveTrnsSales", "994");
         t.kra("saveTrnsSalesReceipt", "994");
       },
       {"saveTrnsSales", "saveTrnsSalesReceipt"},
       "sent",
       true,
       0,
       std::nullopt},
      {"sale busy",
       [](auto& t) { t.kra("saveTrnsSales", "910"); },
       {"saveTrnsSales"},
       "queued",
       false,
       1,
       "KRA answered 910"},
      {"sale unanswered",
       [](auto& t) { t.fail("saveTrnsSales"); },
       {"saveTrnsSales"},
       "queued",
       false,
       1,
       "KRA did not answer"},
      {"sale too many requests",
       [](auto& t) { t.answer("saveTrnsSales", 429, "slow"); },
       {"saveTrnsSales"},
       "queued",
       false,
       1,
       "KRA answered HTTP 429"},
      {"sale refused by status",
       [](auto& t) { t.answer("saveTrnsSales", 400, "no"); },
       {"saveTrnsSales"},
       "rejected",
       false,
       0,
       "KRA refused the request (HTTP 400)."},
      {"sale refused by code",
       [](auto& t) { t.kra("saveTrnsSales", "955"); },
       {"saveTrnsSales"},
       "rejected",
       false,
       0,
       "KRA did not accept this document (code 955). Check its details and retry."},
      {"receipt before its sale",
       [](auto& t) { t.kra("saveTrnsSalesReceipt", "922"); },
       {"saveTrnsSales", "saveTrnsSalesReceipt"},
       "queued",
       false,
       1,
       std::string(kSaleMissingMessage)},
      {"receipt down",
       [](auto& t) { t.answer("saveTrnsSalesReceipt", 503, "down"); },
       {"saveTrnsSales", "saveTrnsSalesReceipt"},
       "queued",
       true,
       1,
       "KRA answered HTTP 503"},
  };
  std::int64_t invc_no = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string ref = "doc-" + std::to_string(invc_no);
    // Each document gets its own reference and invoice number; the reference is built before the
    // number moves on.
    sql(testing::insert_doc_sql({.ref = ref, .invc_no = invc_no++}));
    // The transport is shared by all cases, so requests and answers left from the previous one
    // must go before the next is scripted.
    routed->sent.clear();
    routed->routes.clear();
    routed->scripts.clear();
    c.script(*routed);
    ASSERT_TRUE(send(ref));

    EXPECT_EQ(routed->routes_to_kra(), c.sent);
    std::vector<std::string> exchanges = logged();
    // Guards the erase below: with fewer rows than expected its end would lie before the
    // beginning.
    ASSERT_GE(exchanges.size(), c.sent.size());
    // The log is not emptied between cases, so only the newest entries are kept. After the second
    // case it holds four rows, and the first two are dropped.
    exchanges.erase(exchanges.begin(), exchanges.end() - static_cast<long>(c.sent.size()));
    for (std::size_t i = 0; i < c.sent.size(); ++i) {
      EXPECT_EQ(exchanges[i].substr(0, exchanges[i].find(' ')), c.sent[i])
          << "every exchange is logged with the booking of its answer";
    }
    const DocRow row = stored(ref);
    EXPECT_EQ(row.state, c.state);
    EXPECT_EQ(row.sale_sent, c.sale_sent);
    EXPECT_EQ(row.attempts, c.attempts);
    EXPECT_EQ(row.error, c.error);
    if (c.attempts == 1) {
      ASSERT_TRUE(row.next_attempt_at);
      // A first failure waits 60'000 plus a jitter of 0 to 4'999, so the upper bound is exclusive.
      EXPECT_GE(*row.next_attempt_at, clock->now + 60'000);
      EXPECT_LT(*row.next_attempt_at, clock->now + 65'000);
      EXPECT_EQ(device().last_error, c.error) << "a failed attempt is the device's last error";
    } else {
      EXPECT_EQ(row.next_attempt_at, std::nullopt);
    }
  }
}

TEST_F(SendDocTest, ALogThatCannotBeWrittenNeverUndoesWhatKraAnswered) {
  sql(testing::insert_doc_sql({.ref = "ok", .invc_no = 1}));
  sql(testing::insert_doc_sql({.ref = "busy", .invc_no = 2}));
  routed->kra("saveTrnsSales", "000");
  // Answers for one endpoint are used up in order: the first send gets 000 and the second 910.
  routed->kra("saveTrnsSales", "910");
  // In SQLite, ABORT undoes only the statement that failed, so the row changes made earlier in the
  // same transaction can still be committed.
  sql("CREATE TRIGGER refuse BEFORE INSERT ON request_log BEGIN SELECT RAISE(ABORT, 'no'); END");
  ASSERT_TRUE(send("ok"));
  ASSERT_TRUE(send("busy"));
  EXPECT_EQ(stored("ok").state, "sent");
  EXPECT_TRUE(stored("ok").sale_sent);
  const DocRow busy = stored("busy");
  EXPECT_EQ(busy.state, "queued");
  EXPECT_EQ(busy.attempts, 1);
  EXPECT_EQ(busy.error, "KRA answered 910");
  EXPECT_EQ(device().last_error, "KRA answered 910");
  EXPECT_EQ(count("request_log"), 0);

  // Once the log takes rows again, each send's exchanges are in it, sale then receipt.
  sql("DROP TRIGGER refuse");
  sql(testing::insert_doc_sql({.ref = "later", .invc_no = 3}));
  ASSERT_TRUE(send("later"));
  // Only the last document's exchanges are there: entries refused earlier are lost, not written
  // later.
  EXPECT_EQ(logged(), (std::vector<std::string>{"saveTrnsSales 000", "saveTrnsSalesReceipt 000"}));
}

TEST_F(SendDocTest, AReceiptKraCannotPlaceSendsItsSaleAgainNextTime) {
  sql(testing::insert_doc_sql({.ref = "r1", .invc_no = 3}));
  // Scripted once, so the second send's receipt is accepted.
  routed->kra("saveTrnsSalesReceipt", "922");
  ASSERT_TRUE(send("r1"));
  ASSERT_TRUE(send("r1"));
  EXPECT_EQ(routed->routes_to_kra(),
            (std::vector<std::string>{"saveTrnsSales", "saveTrnsSalesReceipt", "saveTrnsSales",
                                      "saveTrnsSalesReceipt"}));
  EXPECT_EQ(routed->sent[2].body, routed->sent[0].body) << "the stored sale goes out unchanged";
  const DocRow row = stored("r1");
  EXPECT_EQ(row.state, "sent");
  // Success clears the error but keeps the count of the attempt that failed.
  EXPECT_EQ(row.attempts, 1);
  EXPECT_EQ(row.error, std::nullopt);
}

TEST_F(SendDocTest, TheTwelfthFailedSendRejectsTheDocument) {
  // This row goes from 10 to 11 refusals and must stay queued, one short of the limit that the
  // next row reaches.
  sql(testing::insert_doc_sql({.ref = "r11", .invc_no = 1, .attempts = 10, .refusals = 10}));
  sql(testing::insert_doc_sql(
      {.ref = "r12", .invc_no = 2, .sale_sent = true, .attempts = 11, .refusals = 11}));
  // The two rows cannot take each other's answer: r11 stops at its sale, and r12, whose sale is
  // marked sent, posts only its receipt.
  routed->kra("saveTrnsSales", "910");
  routed->kra("saveTrnsSalesReceipt", "922");
  ASSERT_TRUE(send("r11"));
  ASSERT_TRUE(send("r12"));

  const DocRow eleventh = stored("r11");
  EXPECT_EQ(eleventh.state, "queued");
  EXPECT_EQ(eleventh.attempts, 11);
  ASSERT_TRUE(eleventh.next_attempt_at);
  // Ten earlier attempts are past the cap, so the wait is half an hour plus jitter.
  EXPECT_GE(*eleventh.next_attempt_at, clock->now + 1'800'000);
  EXPECT_LT(*eleventh.next_attempt_at, clock->now + 1'805'000);

  const DocRow twelfth = stored("r12");
  EXPECT_EQ(twelfth.state, "rejected");
  EXPECT_EQ(twelfth.attempts, 12);
  // The given-up message replaces the one about the missing sale that the same send booked first.
  EXPECT_EQ(twelfth.error, std::string(kDocGivenUpMessage));
  EXPECT_EQ(twelfth.next_attempt_at, std::nullopt);
}

TEST_F(SendDocTest, ADocumentIsNeverGivenUpWhileKraIsOutOfReach) {
  const std::vector<std::function<void(testing::RoutedTransport&)>> outages{
      [](auto& t) { t.fail("saveTrnsSales"); },
      [](auto& t) { t.answer("saveTrnsSales", 503, "down"); },
      [](auto& t) { t.answer("saveTrnsSales", 429, "slow"); },
  };
  std::int64_t invc_no = 1;
  for (const auto& outage : outages) {
    const std::string ref = "far-" + std::to_string(invc_no);
    // With 11 attempts behind it, this send is the twelfth, yet attempts alone must not reject the
    // row.
    sql(testing::insert_doc_sql({.ref = ref, .invc_no = invc_no++, .attempts = 11}));
    outage(*routed);
    ASSERT_TRUE(send(ref));
    const DocRow row = stored(ref);
    EXPECT_EQ(row.state, "queued") << ref;
    // The attempt still counts, because the schedule's delay grows with it.
    EXPECT_EQ(row.attempts, 12) << ref;
    ASSERT_TRUE(row.next_attempt_at) << ref;
    EXPECT_GE(*row.next_attempt_at, clock->now + 1'800'000) << ref;
  }
}

// However many sends found KRA out of reach, the first answers that refuse
// for now are each one of the twelve: a document that KRA has barely seen is
// not given up, and so it still counts against the offline limits.
TEST_F(SendDocTest, OnlyAnsweredRefusalsCountTowardGivingUp) {
  struct Case {
    std::string answer;  // KRA's result code, or "" for no answer
    std::int64_t refusals_before;
    std::string state_after;
  };
  // With 10 refusals an answer makes the eleventh and the row stays; with 11 it makes the twelfth
  // and rejects. The last case also stands at 11, but silence adds nothing, so it stays queued.
  const Case cases[] = {
      {"999", 0, "queued"},  {"910", 0, "queued"},    {"922", 0, "queued"},
      {"999", 10, "queued"}, {"999", 11, "rejected"}, {"", 11, "queued"},
  };
  std::int64_t invc_no = 1;
  for (const Case& c : cases) {
    const std::string ref = "long-outage-" + std::to_string(invc_no);
    // Forty attempts are far beyond twelve, so any rejection here must come from the refusals. For
    // 922 the sale is marked sent beforehand, so that the receipt is the request being answered.
    sql(testing::insert_doc_sql({.ref = ref,
                                 .invc_no = invc_no++,
                                 .sale_sent = c.answer == "922",
                                 .attempts = 40,
                                 .refusals = c.refusals_before}));
    if (c.answer.empty()) {
      routed->fail("saveTrnsSales");
    } else {
      routed->kra(c.answer == "922" ? "saveTrnsSalesReceipt" : "saveTrnsSales", c.answer);
    }
    ASSERT_TRUE(send(ref));
    const DocRow row = stored(ref);
    EXPECT_EQ(row.state, c.state_after) << ref << " " << c.answer;
    EXPECT_EQ(row.attempts, 41) << ref;
    EXPECT_EQ(row.refusals, c.refusals_before + (c.answer.empty() ? 0 : 1)) << ref;
  }
  auto status = agent_device_status(*agent);
  ASSERT_TRUE(status);
  // Six documents were sent and one was rejected, which leaves five queued.
  EXPECT_EQ(status->outbox.queued, 5) << "only the twelfth refusal leaves the offline figures";
}

TEST_F(SendDocTest, SentRowsAndDamagedBodiesGoNowhere) {
  sql(testing::insert_doc_sql({.ref = "done", .invc_no = 1, .state = "sent"}));
  // The text breaks off inside an object, so the check fails before any request is made.
  sql(testing::insert_doc_sql({.ref = "bad", .invc_no = 2, .sale_body = "{not json"}));
  EXPECT_TRUE(send("done"));
  auto bad = send("bad");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), EtimsAgentError::storage_error());
  // Covers both rows: the sent one returns early with success, the damaged one with a storage
  // error.
  EXPECT_TRUE(routed->sent.empty());
  // A damaged text is a store failure and not an answer of KRA, so it uses up no attempt.
  EXPECT_EQ(stored("bad").attempts, 0);
}

TEST_F(SendDocTest, ACloudDocumentIsNotSentToKraUnarchived) {
  const std::string ref = "cloud_" + std::string(40, 'a');
  sql(testing::insert_doc_sql({.ref = ref, .invc_no = 1}));
  // No answer is scripted for the archive, and its failure must come back as an error before the
  // sale is posted.
  ASSERT_FALSE(send(ref));
  // Looks only at requests to KRA, not at all traffic.
  EXPECT_TRUE(routed->routes_to_kra().empty());
  // The failed archive leaves the document queued, so it can be sent later.
  EXPECT_EQ(stored(ref).state, "queued");
}

}  // namespace
}  // namespace tavoro::etims
