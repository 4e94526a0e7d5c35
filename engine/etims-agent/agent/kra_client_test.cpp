/*
 * Tests the KRA client from one bare POST up to the agent's own request. A scripted transport
 * hands out the replies queued on it in order and keeps what was sent, so each test queues its
 * replies first, posts, and then checks both sides. The tests of kra_post go through one helper
 * that also gathers the log entries. The fixture tests add a device row, a vault and a settable
 * clock, because kra_request takes its identity, key and log time from those.
 */
#include "etims-agent/agent/kra_client.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/sha256.hpp"
#include "etims-agent/testing/agent_fixture.hpp"

namespace tavoro::etims {
namespace {

using testing::kInsertDevice;
using testing::ScriptedTransport;

// The two bases differ in host, so a URL seen in a test shows which environment was picked.
const KraBaseUrls kUrls{"https://kra.test/etims-api", "https://sbx.kra.test/etims-api"};
const KraIdentity kIdentity{"P051234567X", "00", std::nullopt};

// Lower-case hex of the SHA-256, the form the log keeps of a body. Expected hashes are worked out
// from the exact bytes, so a body changed before hashing would not match.
std::string hex(std::string_view bytes) {
  return core::to_hex_lower(core::sha256(bytes));
}

// The outcome of one post with the entries logged during it. The log is a list so that a test can
// tell one entry from none or two.
struct Posted {
  KraExchange exchange;
  std::vector<RequestLogEntry> log;
};

// Posts to the sandbox base with a logger that keeps each entry and then reports a failure. Each
// test using this helper therefore also checks that a failed log write leaves the exchange as it
// was.
Posted post(ScriptedTransport& transport, const KraIdentity& identity = kIdentity,
            std::string_view body = R"({"tin":"P051234567X"})") {
  // The error is a placeholder: KraExchange needs a value before the logger can capture `posted`
  // by reference. The result of kra_post replaces it below.
  Posted posted{std::unexpected(KraError{}), {}};
  const KraLogger logger = [&posted](const RequestLogEntry& entry) -> AgentStatus {
    posted.log.push_back(entry);
    return std::unexpected(EtimsAgentError::storage_error());  // never fails the request
  };
  posted.exchange =
      kra_post(transport, kUrls, "saveTrnsSales", identity, KraEnvironment::Sandbox, body, logger);
  return posted;
}

// Passes the development flag explicitly, so both rules are checked whichever way the tests are
// built.
TEST(KraEnvironmentCheck, ProductionAlwaysSandboxOnlyInDevelopment) {
  EXPECT_EQ(kra_environment("production", true), KraEnvironment::Production);
  EXPECT_EQ(kra_environment("production", false), KraEnvironment::Production);
  EXPECT_EQ(kra_environment("sandbox", true), KraEnvironment::Sandbox);
  EXPECT_EQ(
      kra_environment("sandbox", false).error(),
      EtimsAgentError::invalid_input("KRA's sandbox is only available in development builds."));
  // The match is exact: no case folding, no trimming and no default for empty text. The flag is
  // true here, so the refusal comes from the name and not from the build.
  for (std::string_view other : {"", "Sandbox", "PRODUCTION", " production", "test"}) {
    EXPECT_EQ(kra_environment(other, true).error(),
              EtimsAgentError::invalid_input("Unknown eTIMS environment."))
        << other;
  }
  // The agent's own check follows the build: a release build refuses the sandbox.
  EXPECT_EQ(development_build(), TAVORO_ETIMS_DEVELOPMENT != 0);
  // Without the second argument the default, development_build(), decides.
  EXPECT_EQ(kra_environment("sandbox").has_value(), development_build());
  EXPECT_EQ(kra_base_url(kUrls, KraEnvironment::Production, "selectInitInfo"),
            "https://kra.test/etims-api/selectInitInfo");
  EXPECT_EQ(kra_base_url(kUrls, KraEnvironment::Sandbox, "saveTrnsSales"),
            "https://sbx.kra.test/etims-api/saveTrnsSales");
}

// The headers are compared as whole vectors, so a wrong order, an extra header or an empty cmcKey
// would all fail.
TEST(KraPost, SendsTheHeadersInOrderWithTheKeyOnlyWhenKnown) {
  ScriptedTransport transport;
  transport.answer(200, R"({"resultCd":"000"})");
  transport.answer(200, R"({"resultCd":"000"})");
  post(transport);
  post(transport, KraIdentity{"P051234567X", "01", "CMC-KEY"}, "{}");
  // Must stop the test on a mismatch, since both elements are indexed below.
  ASSERT_EQ(transport.sent.size(), 2u);
  const auto& first = transport.sent[0];
  EXPECT_EQ(first.method, "POST");
  EXPECT_EQ(first.url, "https://sbx.kra.test/etims-api/saveTrnsSales");
  EXPECT_EQ(first.timeout, std::chrono::seconds(30));
  EXPECT_EQ(first.body, R"({"tin":"P051234567X"})");
  EXPECT_EQ(first.headers,
            (std::vector<HttpsHeader>{
                {"Content-Type", "application/json"}, {"tin", "P051234567X"}, {"bhfId", "00"}}));
  EXPECT_EQ(transport.sent[1].headers,
            (std::vector<HttpsHeader>{{"Content-Type", "application/json"},
                                      {"tin", "P051234567X"},
                                      {"bhfId", "01"},
                                      {"cmcKey", "CMC-KEY"}}));
}

// One reply and what must come of it. A row sets either `code` or `error`: the loop dereferences
// `error` whenever `code` is empty, so a row with neither would be undefined behaviour.
// `logged_cd` stands apart, because a 404 is an error and still logs the "000" in its body.
struct ReplyCase {
  const char* name;
  int status;
  std::string body;
  std::optional<std::string> code;       // the envelope's, when one comes back
  std::optional<KraError> error;         // else this
  std::optional<std::string> logged_cd;  // the log's result code
};

// Covers the reading of resultCd and the order of the checks. A code given as the number 100 reads
// as "100" and counts, while 0 has one digit and fails the three-digit rule. A Refusal keeps its
// HTTP status as well, 201 in that row, and the comparison of errors includes it.
TEST(KraPost, ReadsEveryReplyIntoAnEnvelopeOrOneError) {
  const KraError no_answer{};
  const std::vector<ReplyCase> cases{
      {"accepted", 200, R"({"resultCd":"000","resultMsg":"ok","data":{}})", "000", {}, "000"},
      {"no records",
       200,
       R"({"resultCd":"001","resultMsg":"none","data":{"x":1}})",
       "001",
       {},
       "001"},
      {"code trimmed", 200, R"({"resultCd":" 000 "})", "000", {}, "000"},
      {"code as a number",
       201,
       R"({"resultCd":100})",
       {},
       KraError{KraError::Kind::Refusal, 201, "100", ""},
       "100"},
      {"the number 0 is no code", 200, R"({"resultCd":0})", {}, no_answer, std::nullopt},
      {"a fraction is no code", 200, R"({"resultCd":1.5})", {}, no_answer, std::nullopt},
      {"four digits", 200, R"({"resultCd":"0000"})", {}, no_answer, std::nullopt},
      {"letters", 200, R"({"resultCd":"00A"})", {}, no_answer, std::nullopt},
      {"no code", 200, R"({"resultMsg":"hi"})", {}, no_answer, std::nullopt},
      {"not JSON", 200, "<html>Gateway</html>", {}, no_answer, std::nullopt},
      {"empty body", 200, "", {}, no_answer, std::nullopt},
      {"an array", 200, R"(["000"])", {}, no_answer, std::nullopt},
      {"refusal",
       200,
       R"({"resultCd":"910","resultMsg":"  busy  "})",
       {},
       KraError{KraError::Kind::Refusal, 200, "910", "busy"},
       "910"},
      {"refusal message not text",
       200,
       R"({"resultCd":"955","resultMsg":5})",
       {},
       KraError{KraError::Kind::Refusal, 200, "955", ""},
       "955"},
      // The status decides before the code: a 404 with a good envelope is refused.
      {"status outside 2xx",
       404,
       R"({"resultCd":"000"})",
       {},
       KraError{KraError::Kind::HttpStatus, 404, {}, {}},
       "000"},
      {"503 without JSON",
       503,
       "down",
       {},
       KraError{KraError::Kind::HttpStatus, 503, {}, {}},
       std::nullopt},
  };
  for (const auto& c : cases) {
    // A new transport for each row, so that no reply or sent request carries over into the next.
    ScriptedTransport transport;
    transport.answer(c.status, c.body);
    const Posted posted = post(transport);
    if (c.code) {
      ASSERT_TRUE(posted.exchange) << c.name;
      EXPECT_EQ(posted.exchange->result_cd, *c.code) << c.name;
    } else {
      ASSERT_FALSE(posted.exchange) << c.name;
      EXPECT_EQ(posted.exchange.error(), *c.error) << c.name;
    }
    // Errors are logged too, once per exchange.
    ASSERT_EQ(posted.log.size(), 1u) << c.name;
    const RequestLogEntry& entry = posted.log[0];
    EXPECT_EQ(entry.endpoint, "saveTrnsSales");
    EXPECT_EQ(entry.request_hash, hex(R"({"tin":"P051234567X"})")) << c.name;
    // The hash covers the raw reply, even when it is not JSON. An empty body still has a hash,
    // which sets it apart in the log from no reply at all.
    EXPECT_EQ(entry.response_hash, hex(c.body)) << c.name;
    EXPECT_EQ(entry.http_status, c.status) << c.name;
    EXPECT_EQ(entry.result_cd, c.logged_cd) << c.name;
    // Elapsed time varies from run to run, so only its sign can be checked.
    EXPECT_GE(entry.ms, 0);
  }
}

// Three replies are queued and then read in the same order: an accepted one with all members, a
// "001" and a "000" with an unusable message.
TEST(KraPost, AnEnvelopeKeepsTrimmedTextsAndTheDataOfAcceptedRepliesOnly) {
  ScriptedTransport transport;
  transport.answer(
      200, R"({"resultCd":"000","resultMsg":"  It is succeeded \n","resultDt":" 20250301120000",)"
           R"("data":{"info":{"sdcId":"KRACU01"}}})");
  transport.answer(200, R"({"resultCd":"001","resultMsg":"No search result","data":{"a":1}})");
  transport.answer(200, R"({"resultCd":"000","resultMsg":["not text"]})");

  const Posted accepted = post(transport);
  ASSERT_TRUE(accepted.exchange);
  EXPECT_EQ(accepted.exchange->result_msg, "It is succeeded");
  EXPECT_EQ(accepted.exchange->result_dt, "20250301120000");
  EXPECT_EQ(accepted.exchange->data.value().dump(), R"({"info":{"sdcId":"KRACU01"}})");

  // The reply carried {"a":1}, but data is kept for "000" only, so it comes back null.
  const Posted none = post(transport);
  ASSERT_TRUE(none.exchange);
  EXPECT_EQ(none.exchange->result_msg, "No search result");
  EXPECT_TRUE(none.exchange->data.value().is_null());

  // A message that is an array reads as empty and a missing `data` as null. Neither turns the
  // accepted reply into an error.
  const Posted bare = post(transport);
  ASSERT_TRUE(bare.exchange);
  EXPECT_EQ(bare.exchange->result_msg, "");
  EXPECT_TRUE(bare.exchange->data.value().is_null());
}

// With no HTTP answer the entry is still written, but its reply fields are unset rather than zero
// or empty. Compare the empty body with status 200 above, which also ends as NoAnswer but logs a
// hash and a status.
TEST(KraPost, NoAnswerIsLoggedWithoutReplyFigures) {
  ScriptedTransport transport;
  transport.fail();
  const Posted posted = post(transport);
  EXPECT_EQ(posted.exchange.error(), KraError{});
  ASSERT_EQ(posted.log.size(), 1u);
  EXPECT_EQ(posted.log[0].response_hash, std::nullopt);
  EXPECT_EQ(posted.log[0].http_status, std::nullopt);
  EXPECT_EQ(posted.log[0].result_cd, std::nullopt);
  EXPECT_EQ(transport.sent.size(), 1u);  // and never sent twice
}

TEST(KraIdentityInBody, ReplacesInPlaceAndAppendsWhatIsMissing) {
  // Both members exist, so each gets its new value where it stands and the order of members is
  // unchanged.
  EXPECT_EQ(with_kra_identity(R"({"bhfId":"99","invcNo":3,"tin":"X"})", "P1", "00"),
            R"({"bhfId":"00","invcNo":3,"tin":"P1"})");
  // Only the top level is touched: the `tin` inside itemList stays. Missing members are added at
  // the end, `tin` before `bhfId`.
  EXPECT_EQ(with_kra_identity(R"({"invcNo":3,"itemList":[{"tin":"keep"}]})", "P1", "00"),
            R"({"invcNo":3,"itemList":[{"tin":"keep"}],"tin":"P1","bhfId":"00"})");
  // The value is written as a JSON string, so a quote inside it is escaped and cannot end the
  // string early.
  EXPECT_EQ(with_kra_identity("{}", "P\"1", "00"), R"({"tin":"P\"1","bhfId":"00"})");
  // The other members keep their bytes as stored.
  EXPECT_EQ(with_kra_identity(R"({"totAmt":1160.0, "x" : "\u00e9"})", "P1", "00"),
            R"({"totAmt":1160.0,"x":"\u00e9","tin":"P1","bhfId":"00"})");
  // The fourth has text after a complete object, and "null" is valid JSON but not an object. Both
  // give none, like the rest.
  for (std::string_view broken : {"[]", "", "{", R"({"a":1} x)", "null"}) {
    EXPECT_EQ(with_kra_identity(broken, "P1", "00"), std::nullopt) << broken;
  }
}

class KraRequestTest : public testing::AgentFixture {
 protected:
  // kra_request needs both parts: the row supplies the PIN and branch, the vault entry the cmcKey.
  // The tests below take one away at a time.
  void SetUp() override {
    sql(kInsertDevice);
    ASSERT_TRUE(vault->vault_set("etims-device:dev-7",
                                 R"({"cmcKey":"CMC-SECRET-1","signKey":"S","intrlKey":"I"})"));
  }
};

TEST_F(KraRequestTest, FillsTheDeviceIdentityAndKeyAndLogsToTheStore) {
  transport->answer(200, R"({"resultCd":"000","data":{"ok":true}})");
  // Set before the request, because the log entry's `at` is read from this clock.
  clock->now = 1'740'800'000'000;
  // The body arrives with a wrong `tin` and no `bhfId`, so one is replaced in place and the other
  // appended.
  auto answer = kra_request(*agent, device(), "saveTrnsSales", R"({"tin":"other","invcNo":1})");
  ASSERT_TRUE(answer);
  ASSERT_EQ(transport->sent.size(), 1u);
  const auto& sent = transport->sent[0];
  EXPECT_EQ(sent.url,
            kra_base_url(KraBaseUrls{}, testing::build_kra_environment(), "saveTrnsSales"));
  EXPECT_EQ(sent.body, R"({"tin":"P051234567X","invcNo":1,"bhfId":"00"})");
  EXPECT_EQ(sent.header("cmcKey"), "CMC-SECRET-1");
  EXPECT_EQ(sent.header("tin"), "P051234567X");

  EXPECT_EQ(count("request_log"), 1);
  std::string row;
  // Joins the columns into one text to compare them at once. In SQL a NULL in a || chain makes the
  // whole result NULL, so an unset column would show up as an empty row.
  ASSERT_TRUE(agent->store().read([&](AgentConnection& connection) -> AgentStatus {
    auto rows = connection.query(
        "SELECT endpoint || '|' || request_hash || '|' || http_status || '|' || result_cd || '|' "
        "|| at AS r FROM request_log");
    if (!rows) return std::unexpected(rows.error());
    row = (*rows)[0].text("r").value_or("");
    return {};
  }));
  // The hash is of the body as sent, after the identity was filled in, not of the one the caller
  // passed.
  EXPECT_EQ(row, "saveTrnsSales|" + hex(sent.body) + "|200|000|1740800000000");
  EXPECT_EQ(row.find("CMC-SECRET-1"), std::string::npos);
}

// Each attempt has just one obstacle, so its no-answer can only come from that one.
TEST_F(KraRequestTest, UnreadableKeysOrARefusedEnvironmentSendNothing) {
  vault->locked = true;
  EXPECT_EQ(kra_request(*agent, device(), "saveTrnsSales", "{}").error(), KraError{});
  vault->locked = false;
  vault->entries.clear();
  EXPECT_EQ(kra_request(*agent, device(), "saveTrnsSales", "{}").error(), KraError{});
  // Puts readable keys back, leaving the unknown environment as the only reason for the next
  // refusal.
  ASSERT_TRUE(
      vault->vault_set("etims-device:dev-7", R"({"cmcKey":"C","signKey":"S","intrlKey":"I"})"));
  DeviceRow strange = device();
  strange.environment = "staging";
  EXPECT_EQ(kra_request(*agent, strange, "saveTrnsSales", "{}").error(), KraError{});
  // Checked after all three attempts, so this covers each of them.
  EXPECT_TRUE(transport->sent.empty());
  EXPECT_EQ(count("request_log"), 0);
  // The checked form makes the same no-answer KRA_UNAVAILABLE.
  EXPECT_EQ(kra_request_checked(*agent, strange, "saveTrnsSales", "{}").error(),
            EtimsAgentError::kra_unavailable());
}

TEST_F(KraRequestTest, KraTodayRunsOnKraTimeInKenya) {
  clock->now = 1'740'776'400'000;  // 2025-02-28T21:00:00Z, midnight in Nairobi
  EXPECT_EQ(kra_today(*agent), "20250301");
  // One millisecond before midnight in Nairobi is still 28 February, so the offset must be added
  // before the day is taken.
  sql("UPDATE device SET server_offset_ms = -1");
  EXPECT_EQ(kra_today(*agent), "20250228");
  // Without a row the offset counts as 0 and the day is 1 March again, not an error.
  sql("DELETE FROM device");
  EXPECT_EQ(kra_today(*agent), "20250301");
}

}  // namespace
}  // namespace tavoro::etims
