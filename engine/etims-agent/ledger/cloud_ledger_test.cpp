/*
 * Tests the ledger client against a scripted transport that replays prepared answers and records
 * what was sent, so urls, headers and error kinds can be compared exactly. The first tests cover
 * the address check, the request and the mapping of answers to errors. The refusal tests call
 * `ledger_refusal` directly and look at what is left of the message after masking and cutting. The
 * fixture tests at the end start from a stored device and the fake vault.
 */
#include "etims-agent/ledger/cloud_ledger.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "etims-agent/agent_error.hpp"
#include "etims-agent/testing/agent_fixture.hpp"

namespace tavoro::etims {
namespace {

using testing::ScriptedTransport;

const char* const kDefaultRefusal =
    "Tavoro could not accept this eTIMS request. Check the details and try again.";
const char* const kUseHttps = "Use the HTTPS address of the Tavoro service.";

// The fixed id and token give the header "EtimsInstall inst-1.tok-SECRET", which the tests below
// expect word for word.
std::shared_ptr<CloudLedger> ledger_over(std::shared_ptr<ScriptedTransport> transport,
                                         std::string_view base = "https://svc.example") {
  return new_cloud_ledger(std::move(transport), base, "inst-1", SecretText("tok-SECRET"));
}

TEST(CheckApiBase, OnlyAPlainHttpsAddressPasses) {
  // A port, a trailing slash and a base path are all allowed.
  for (std::string_view good : {"https://svc.example", "https://svc.example/",
                                "https://127.0.0.1:8443", "https://svc.example/base/path"}) {
    EXPECT_TRUE(check_api_base(good)) << good;
  }
  for (std::string_view bad :
       {"http://svc.example", "HTTPS://svc.example", "Https://svc.example",
        "https://svc.example?x=1", "https://svc.example#top", "https://user@svc.example",
        " https://svc.example", "https://svc.example ", "https://svc.example\n", "",
        "svc.example"}) {
    EXPECT_EQ(check_api_base(bad).error(), EtimsAgentError::invalid_input(kUseHttps)) << bad;
  }
}

TEST(CloudLedgerRequest, TrailingSlashesGiveTheSameUrlsAndOnlyOpenPathsGoWithoutCredential) {
  auto transport = std::make_shared<ScriptedTransport>();
  // One answer for each of the four requests. The clients share this transport, so `sent` gathers
  // their requests in order.
  for (int i = 0; i < 4; ++i) transport->answer(200, "{}");
  ASSERT_TRUE(
      ledger_over(transport, "https://svc.example")->cloud_ledger_request("allocate", "{}"));
  ASSERT_TRUE(
      ledger_over(transport, "https://svc.example//")->cloud_ledger_request("pair/start", "{}"));
  // This client holds a credential, yet the header list checked below for "register" must have the
  // content type alone.
  ASSERT_TRUE(
      ledger_over(transport, "https://svc.example/")->cloud_ledger_request("register", "{}"));
  ASSERT_TRUE(ledger_over(transport)->cloud_ledger_request("pair/join", R"({"a":1})"));
  ASSERT_EQ(transport->sent.size(), 4u);
  EXPECT_EQ(transport->sent[0].url, "https://svc.example/api/etims/ledger/allocate");
  EXPECT_EQ(transport->sent[1].url, "https://svc.example/api/etims/ledger/pair/start");
  EXPECT_EQ(transport->sent[2].url, "https://svc.example/api/etims/ledger/register");
  // The whole list is compared, so an extra header or another order would fail too.
  EXPECT_EQ(transport->sent[0].headers,
            (std::vector<HttpsHeader>{{"content-type", "application/json"},
                                      {"authorization", "EtimsInstall inst-1.tok-SECRET"}}));
  EXPECT_EQ(transport->sent[1].header("authorization"), "EtimsInstall inst-1.tok-SECRET");
  EXPECT_EQ(transport->sent[2].headers,
            (std::vector<HttpsHeader>{{"content-type", "application/json"}}));
  EXPECT_EQ(transport->sent[3].header("authorization"), std::nullopt);
  EXPECT_EQ(transport->sent[3].body, R"({"a":1})");
  EXPECT_EQ(transport->sent[3].timeout, std::chrono::seconds(30));
  EXPECT_EQ(transport->sent[3].method, "POST");
}

struct AnswerCase {
  const char* name;
  int status;  // 0: no answer at all
  std::string body;
  std::optional<EtimsAgentError> error;  // none: the value comes back
};

TEST(CloudLedgerRequest, EveryAnswerIsAValueOrOneAgentError) {
  const auto unavailable = EtimsAgentError::ledger_unavailable();
  // The rows follow the order of the checks. A 401 is revoked even if its body says
  // "lease_offline", and a 500 is unavailable even with a well-formed refusal. A 404 with HTML is
  // unavailable because it does not parse, while the 4xx rows with JSON are judged by their
  // `error` word. The 302 and 199 rows show that statuses outside 2xx on either side are refusals
  // as well.
  const std::vector<AnswerCase> cases{
      {"no answer", 0, "", unavailable},
      {"200", 200, R"({"ok":true})", std::nullopt},
      {"204 with JSON", 204, "null", std::nullopt},
      {"200 empty body", 200, "", unavailable},
      {"200 not JSON", 200, "<html>", unavailable},
      {"401 whatever the body", 401, R"({"error":"lease_offline"})", EtimsAgentError::revoked()},
      {"401 not JSON", 401, "nope", EtimsAgentError::revoked()},
      {"500", 500, R"({"error":"invalid","message":"boom"})", unavailable},
      {"503 not JSON", 503, "down", unavailable},
      {"404 HTML", 404, "<html>Not found</html>", unavailable},
      {"403 unauthorized", 403, R"({"error":"unauthorized"})", EtimsAgentError::revoked()},
      {"403 revoked", 403, R"({"error":"revoked","message":"gone"})", EtimsAgentError::revoked()},
      {"403 disabled", 403, R"({"error":"disabled","message":"off"})", EtimsAgentError::disabled()},
      {"409 lease", 409, R"({"error":"lease_offline","message":"x"})",
       EtimsAgentError::lease_offline()},
      {"400 with message", 400, R"({"error":"invalid","message":"The ref is too long."})",
       EtimsAgentError::invalid_input("The ref is too long.")},
      {"400 error not text", 400, R"({"error":1,"message":"Plain."})",
       EtimsAgentError::invalid_input("Plain.")},
      {"400 without message", 400, R"({"error":"invalid"})",
       EtimsAgentError::invalid_input(kDefaultRefusal)},
      {"400 message not text", 400, R"({"message":["a"]})",
       EtimsAgentError::invalid_input(kDefaultRefusal)},
      {"400 an array", 400, R"([1])", EtimsAgentError::invalid_input(kDefaultRefusal)},
      {"302", 302, R"({"message":"Moved."})", EtimsAgentError::invalid_input("Moved.")},
      {"199", 199, R"({"message":"Early."})", EtimsAgentError::invalid_input("Early.")},
  };
  for (const auto& c : cases) {
    // A fresh transport for each row keeps an unused answer from leaking into the next.
    auto transport = std::make_shared<ScriptedTransport>();
    if (c.status == 0) {
      transport->fail();
    } else {
      transport->answer(c.status, c.body);
    }
    auto result = ledger_over(transport)->cloud_ledger_request("allocate", "{}");
    if (c.error) {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error(), *c.error)
          << c.name << ": " << etims_agent_error_message(result.error());
    } else {
      ASSERT_TRUE(result) << c.name;
      // The bodies of the passing rows are compact JSON, so dumping the parsed value must give the
      // same text back.
      EXPECT_EQ(result->value().dump(), c.body) << c.name;
    }
  }
}

// The ledger's message, the request body whose secrets must not show, and the message the user may
// see.
struct MaskCase {
  const char* name;
  std::string message;
  std::string body;
  std::string shown;
};

TEST(LedgerRefusal, SecretsNeverReachTheMessage) {
  // Two outcomes are expected. A message that names a secret field, such as "installToken" or
  // "cmcKey", is replaced whole by the default text; one that merely repeats a secret value has
  // each copy masked. "ticket-value-9" falls under the first, as the value itself contains the
  // name "ticket". Names are matched by case, so "TICKET" passes. In "aaaa" the value "aa" is
  // found twice, not three times, because matches do not overlap. Empty or non-string secrets and
  // a body that does not parse leave the message as it is.
  const std::vector<MaskCase> cases{
      {"the install token", "bad tok-SECRET and tok-SECRET", "{}", "bad [private] and [private]"},
      {"a ticket value", "ticket-value-9 expired; ticket-value-9", R"({"ticket":"ticket-value-9"})",
       kDefaultRefusal},
      {"a named secret", "installToken is wrong", "{}", kDefaultRefusal},
      {"cmcKey named", "the cmcKey does not match", "{}", kDefaultRefusal},
      {"a value under a secret name", "K-123 refused twice: K-123",
       R"({"cmcKey":"K-123","other":"x"})", "[private] refused twice: [private]"},
      {"an empty secret value changes nothing", "nothing here", R"({"signKey":""})",
       "nothing here"},
      {"a secret that is not a string", "value 5 given", R"({"intrlKey":5})", "value 5 given"},
      {"case matters", "TICKET and InstallToken", "{}", "TICKET and InstallToken"},
      {"without overlaps", "aaaa", R"({"ticket":"aa"})", "[private][private]"},
      {"a body that is not JSON", "fine", "not json", "fine"},
  };
  for (const auto& c : cases) {
    core::Json reply = core::Json::object();
    reply["error"] = "invalid";
    reply["message"] = c.message;
    EXPECT_EQ(ledger_refusal(core::RawJson(reply), "EtimsInstall inst-1.tok-SECRET", c.body),
              EtimsAgentError::invalid_input(c.shown))
        << c.name;
  }
}

TEST(LedgerRefusal, ATicketValueIsMaskedAndTheMessageCutAtThreeHundredCharacters) {
  core::Json reply = core::Json::object();
  // The reply has no `error` word and is still expected as INVALID_INPUT. "7" is in the request as
  // well, under `bookId`, and stays readable because that name is not a secret one.
  reply["message"] = "Book 7 refused the code T-77 (T-77).";
  EXPECT_EQ(ledger_refusal(core::RawJson(reply), "EtimsInstall i.tok",
                           R"({"bookId":"7","ticket":"T-77"})"),
            EtimsAgentError::invalid_input("Book 7 refused the code [private] ([private])."));

  // The mix tells a cut by characters from a cut by bytes: each "aé" pair takes three bytes, so
  // stopping at 300 bytes would leave just 200 characters.
  std::string long_text;
  for (int i = 0; i < 1000; ++i) long_text += i % 2 ? "é" : "a";  // two-byte characters among
  reply["message"] = long_text;
  const auto error = ledger_refusal(core::RawJson(reply), "EtimsInstall i.tok", "{}");
  const std::string shown(etims_agent_error_message(error));
  EXPECT_EQ(shown, long_text.substr(0, 450));  // 150 one-byte and 150 two-byte characters
  // The whole text after the last dot is the token, however short: one letter
  // masks every copy of itself. Empty, there is nothing to mask.
  reply["message"] = "a cat";
  EXPECT_EQ(ledger_refusal(core::RawJson(reply), "EtimsInstall i.t", "{}"),
            EtimsAgentError::invalid_input("a ca[private]"));
  reply["message"] = "plain";
  EXPECT_EQ(ledger_refusal(core::RawJson(reply), "EtimsInstall i.", "{}"),
            EtimsAgentError::invalid_input("plain"));
}

// Each test starts with a device row in the store, which `device()` is read from below, and sets
// up the vault itself.
class OpenCloudLedgerTest : public testing::AgentFixture {
 protected:
  void SetUp() override { sql(testing::kInsertDevice); }
};

TEST_F(OpenCloudLedgerTest, TheInstallTokenComesFromTheVault) {
  // The vault has no entry for this device yet.
  EXPECT_EQ(open_cloud_ledger(*agent, device()).error(), EtimsAgentError::keychain_unavailable());
  vault->entries["etims-install:dev-7"] = "tok-9";
  // The entry is there now but cannot be read, and the caller gets the same error as for a missing
  // one.
  vault->locked = true;
  EXPECT_EQ(open_cloud_ledger(*agent, device()).error(), EtimsAgentError::keychain_unavailable());
  vault->locked = false;
  auto ledger = open_cloud_ledger(*agent, device());
  ASSERT_TRUE(ledger);
  transport->answer(200, "{}");
  ASSERT_TRUE((*ledger)->cloud_ledger_request("heartbeat", "{}"));
  // The heartbeat is the first request recorded, so opening the client sent nothing. Address and
  // install id come from the device row, the token from the vault.
  EXPECT_EQ(transport->sent[0].url, "https://svc.example/api/etims/ledger/heartbeat");
  EXPECT_EQ(transport->sent[0].header("authorization"), "EtimsInstall inst-1.tok-9");
}

TEST_F(OpenCloudLedgerTest, RepliesThatDoNotDecodeAreUnavailable) {
  auto ledger = ledger_over(transport);
  // Valid JSON with status 200 passes the request itself; it is the decoding into a record that
  // fails, as fields are missing.
  transport->answer(200, R"({"deviceId":"d"})");
  EXPECT_EQ(ledger->ledger_heartbeat().error(), EtimsAgentError::ledger_unavailable());
  transport->answer(200, R"({"installId":"i","ledger":{}})");
  EXPECT_EQ(ledger->register_with_ledger(RegisterRequest{}).error(),
            EtimsAgentError::ledger_unavailable());
  // The heartbeat has nothing to say but still posts an empty object, so its body is JSON like the
  // others.
  EXPECT_EQ(transport->sent[0].body, "{}");
  EXPECT_EQ(transport->sent[1].header("authorization"), std::nullopt);
}

}  // namespace
}  // namespace tavoro::etims
