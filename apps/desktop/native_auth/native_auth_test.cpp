#include "desktop/native_auth/native_auth.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <future>

#include "core/json.hpp"
#include "desktop/native_auth/loopback_callback.hpp"
#include "desktop/native_auth/pkce.hpp"
#include "desktop/native_auth/testing/sign_in_doubles.hpp"
#include "desktop/platform/form_urlencoded.hpp"
#include "desktop/platform/testing/memory_credential_store.hpp"

namespace tavoro::desktop::native_auth {
namespace {

using Read = DesktopResult<std::optional<std::string>>;

using credentials::CredentialEntries;
using credentials::kSessionRevokeEntry;
using credentials::kSessionTokenEntry;
using platform::testing::CredentialOp;
using platform::testing::MemoryCredentialStore;
using testing::BrowserDouble;
using testing::callback_request;
using testing::ScriptedService;

constexpr const char* kService = "ke.tavoro.desktop.test";
constexpr const char* kOrigin = "https://auth.tavoro.test";
constexpr const char* kAgent = "Tavoro/0.3.0 (linux)";
const std::string kBrowserCode = "Code_of_the_browser-0123456789abcdefghijklm";  // 43
const std::string kOldToken = "old.session-token-0001";
const std::string kNewToken = "new.session-token-0002";

std::string token_reply(const std::string& token) {
  return R"({"token":")" + token + R"("})";
}

// One app with its store, browser and service, fresh for each case.
struct SignInEnv {
  explicit SignInEnv(std::string origin = kOrigin, std::chrono::milliseconds wait = kSignInWait) {
    service.on("/api/native-auth/token",
               [](const auto&) { return ScriptedService::status(200, token_reply(kNewToken)); });
    service.on("/api/auth/sign-out", [](const auto&) { return ScriptedService::status(204); });
    auth = std::make_unique<NativeAuth>(NativeAuthSetup{CredentialEntries(store, kService),
                                                        std::move(origin),
                                                        browser.opener(),
                                                        service.sender(),
                                                        {},
                                                        wait});
  }

  std::optional<std::string> stored(std::string_view entry) const {
    return store.peek(kService, std::string(entry));
  }
  void put(std::string_view entry, std::string value) {
    store.put(kService, std::string(entry), std::move(value));
  }
  // Signs in with one good callback; answers the command's result.
  DesktopResult<void> sign_in() {
    browser.plan_visit({callback_request(kBrowserCode)});
    auto result = auth->native_sign_in_task(kAgent);
    browser.join();
    return result;
  }
  std::string last_answer() {
    auto answers = browser.answers();
    return answers.empty() ? std::string() : answers.back();
  }

  MemoryCredentialStore store;
  BrowserDouble browser;
  ScriptedService service;
  std::unique_ptr<NativeAuth> auth;
};

std::string done_answer(int done) {
  return see_other_answer(std::string(kOrigin) + "/signin/native?done=" + std::to_string(done));
}

const auto kSignInFailed = std::unexpected(sign_in_error());
const auto kKeychainFailed = std::unexpected(keychain_error());

TEST(NativeSignIn, SendsTheChallengeThenExchangesTheCodeWithItsVerifier) {
  SignInEnv env;
  ASSERT_TRUE(env.sign_in().has_value());

  const auto urls = env.browser.urls();
  ASSERT_EQ(urls.size(), 1u);
  const std::string page_prefix = std::string(kOrigin) + "/signin/native?";
  ASSERT_TRUE(urls[0].starts_with(page_prefix)) << urls[0];
  EXPECT_NE(urls[0].find("&redirect=loopback%3A"), std::string::npos);
  const auto query = platform::form_urldecode(urls[0].substr(page_prefix.size()));
  ASSERT_EQ(query.size(), 2u);
  EXPECT_EQ(query[0].first, "challenge");
  EXPECT_EQ(query[1].first, "redirect");
  EXPECT_EQ(query[1].second, "loopback:" + std::to_string(testing::redirect_port(urls[0])));

  const auto exchanges = env.service.calls_to("/api/native-auth/token");
  ASSERT_EQ(exchanges.size(), 1u);
  const auto& call = exchanges[0];
  EXPECT_EQ(call.request.method, "POST");
  EXPECT_EQ(call.request.url, std::string(kOrigin) + "/api/native-auth/token");
  ASSERT_EQ(call.request.headers.size(), 1u);
  EXPECT_EQ(call.request.headers[0].value, "application/json");
  const auto body = tavoro::core::parse_json(call.request.body);
  ASSERT_TRUE(body.is_object());
  const auto verifier = body.value("verifier", std::string());
  EXPECT_EQ(call.request.body,
            R"({"code":")" + kBrowserCode + R"(","verifier":")" + verifier + R"("})");
  EXPECT_EQ(verifier.size(), 43u);
  EXPECT_EQ(query[0].second.size(), 43u);
  EXPECT_EQ(query[0].second, pkce_challenge(verifier));
  EXPECT_EQ(call.settings.user_agent, kAgent);
  EXPECT_EQ(call.settings.connect_timeout, std::chrono::seconds(10));
  EXPECT_EQ(call.settings.request_timeout, std::chrono::seconds(30));
  EXPECT_EQ(call.settings.max_response_bytes, kTokenReplyBytes);

  EXPECT_EQ(env.stored(kSessionTokenEntry), kNewToken);
  EXPECT_EQ(env.auth->native_auth_token_task(), Read(kNewToken));
  EXPECT_EQ(env.browser.answers(), std::vector<std::string>{done_answer(1)});
  EXPECT_TRUE(env.service.signed_out().empty());
}

TEST(NativeSignIn, AnswersEveryOtherCallbackWith404AndWaitsOn) {
  SignInEnv env;
  const std::string target = "/cb?code=" + kBrowserCode;
  const std::vector<std::string> refused = {
      "POST " + target + " HTTP/1.1\r\n\r\n",
      "GET /cb/?code=" + kBrowserCode + " HTTP/1.1\r\n\r\n",
      "GET /cbz?code=" + kBrowserCode + " HTTP/1.1\r\n\r\n",
      "GET " + target + " HTTP/2\r\n\r\n",
      "GET /cb?code=" + kBrowserCode.substr(1) + " HTTP/1.1\r\n\r\n",
      "GET /cb?code=" + kBrowserCode + "x HTTP/1.1\r\n\r\n",
      "GET /cb?code=" + kBrowserCode.substr(1) + "* HTTP/1.1\r\n\r\n",
      "GET " + target + " HTTP/1.1 x\r\n\r\n",
      "GET  " + target + " HTTP/1.1\r\n\r\n",
      std::string(9000, 'A'),
  };
  auto plan = refused;
  plan.push_back(callback_request(kBrowserCode));
  env.browser.plan_visit(plan);
  ASSERT_TRUE(env.auth->native_sign_in_task(kAgent).has_value());
  env.browser.join();

  const auto answers = env.browser.answers();
  ASSERT_EQ(answers.size(), plan.size());
  for (std::size_t i = 0; i < refused.size(); ++i) {
    EXPECT_EQ(answers[i], kNotFoundAnswer) << refused[i].substr(0, 80);
  }
  EXPECT_EQ(answers.back(), done_answer(1));
}

TEST(NativeSignIn, AFailedExchangeShowsDoneZeroAndKeepsTheSession) {
  struct Case {
    const char* label;
    ScriptedService::Reply reply;
    bool accepted;
  };
  const std::string sixteen = "abcdefghijklmnop";
  const Case cases[] = {
      {"16 characters, more members",
       ScriptedService::status(200, R"({"token":")" + sixteen + R"(","user":{"id":1}})"), true},
      {"201", ScriptedService::status(201, token_reply(kNewToken)), true},
      {"400", ScriptedService::status(400, token_reply(kNewToken)), false},
      {"500", ScriptedService::status(500, token_reply(kNewToken)), false},
      {"no connection", ScriptedService::unreachable(), false},
      {"15 characters", ScriptedService::status(200, token_reply(sixteen.substr(1))), false},
      {"257 characters", ScriptedService::status(200, token_reply(std::string(257, 'a'))), false},
      {"a space", ScriptedService::status(200, token_reply("abcdefgh ijklmnop")), false},
      {"a slash", ScriptedService::status(200, token_reply("abcdefgh/ijklmnop")), false},
      {"no token", ScriptedService::status(200, R"({"access":"abcdefghijklmnop"})"), false},
      {"not text", ScriptedService::status(200, R"({"token":12345678901234567})"), false},
      {"not JSON", ScriptedService::status(200, "token=abcdefghijklmnop"), false},
  };
  for (const auto& c : cases) {
    SignInEnv env;
    env.put(kSessionTokenEntry, kOldToken);
    env.service.on("/api/native-auth/token", [&](const auto&) { return c.reply; });
    auto result = env.sign_in();
    if (c.accepted) {
      EXPECT_TRUE(result.has_value()) << c.label;
      EXPECT_NE(env.stored(kSessionTokenEntry), kOldToken) << c.label;
      EXPECT_EQ(env.last_answer(), done_answer(1)) << c.label;
    } else {
      EXPECT_EQ(result, kSignInFailed) << c.label;
      EXPECT_EQ(env.stored(kSessionTokenEntry), kOldToken) << c.label;
      EXPECT_EQ(env.last_answer(), done_answer(0)) << c.label;
    }
  }
}

TEST(NativeSignIn, ANewerAttemptOrASignOutEndsAWaitingOne) {
  SignInEnv env(kOrigin, std::chrono::seconds(30));  // a fault fails here, not in 10 minutes
  env.browser.plan_visit({});                        // the first page is never completed
  auto first =
      std::async(std::launch::async, [&] { return env.auth->native_sign_in_task(kAgent); });
  ASSERT_TRUE(env.browser.wait_for_pages(1));
  env.browser.plan_visit({callback_request(kBrowserCode)});
  EXPECT_TRUE(env.auth->native_sign_in_task(kAgent).has_value());
  EXPECT_EQ(first.get(), kSignInFailed);

  env.browser.plan_visit({});
  auto waiting =
      std::async(std::launch::async, [&] { return env.auth->native_sign_in_task(kAgent); });
  ASSERT_TRUE(env.browser.wait_for_pages(3));
  EXPECT_TRUE(env.auth->native_sign_out_task(kAgent).has_value());
  EXPECT_EQ(waiting.get(), kSignInFailed);
  env.browser.join();
}

TEST(NativeSignIn, GivesUpAfterTheWaitAndClosesTheListener) {
  SignInEnv env(kOrigin, std::chrono::milliseconds(300));
  env.browser.plan_visit({});
  EXPECT_EQ(env.auth->native_sign_in_task(kAgent), kSignInFailed);
  env.browser.join();
  const auto port = testing::redirect_port(env.browser.urls().at(0));
  EXPECT_EQ(fakes::exchange_raw(port, callback_request(kBrowserCode)), "");
  EXPECT_TRUE(env.service.calls_to("/api/native-auth/token").empty());
}

TEST(NativeSignIn, FailsBeforeTheBrowserOrWithTheOpenersError) {
  SignInEnv bad_origin("http://auth.tavoro.test");
  EXPECT_EQ(bad_origin.auth->native_sign_in_task(kAgent), kSignInFailed);
  EXPECT_TRUE(bad_origin.browser.urls().empty());

  SignInEnv refused;
  refused.browser.refuse_with(desktop_error(DesktopErrorCode::FileAccess));
  EXPECT_EQ(refused.auth->native_sign_in_task(kAgent),
            std::unexpected(desktop_error(DesktopErrorCode::FileAccess)));
  EXPECT_EQ(refused.stored(kSessionTokenEntry), std::nullopt);
}

TEST(NativeSignIn, ReplacingASessionSignsTheOldOneOutAtOnce) {
  SignInEnv env;
  env.put(kSessionTokenEntry, kOldToken);
  ASSERT_TRUE(env.sign_in().has_value());
  EXPECT_EQ(env.stored(kSessionTokenEntry), kNewToken);
  EXPECT_EQ(env.service.signed_out(), std::vector<std::string>{kOldToken});
  EXPECT_EQ(env.stored(kSessionRevokeEntry), std::nullopt);

  // The service hands out the same token again: nothing to sign out.
  ASSERT_TRUE(env.sign_in().has_value());
  EXPECT_EQ(env.service.signed_out().size(), 1u);
  EXPECT_EQ(env.stored(kSessionRevokeEntry), std::nullopt);
}

TEST(NativeSignIn, AStoreFailureKeepsTheOldSessionAndSignsTheNewOneOut) {
  struct Case {
    const char* label;
    CredentialOp op;
    std::string_view entry;
    std::vector<std::string> signed_out;  // the new token, when it is surely not the stored one
  };
  const Case cases[] = {
      {"reading the session", CredentialOp::Read, kSessionTokenEntry, {}},
      {"queuing the old token", CredentialOp::Write, kSessionRevokeEntry, {kNewToken}},
      {"writing the new token", CredentialOp::Write, kSessionTokenEntry, {kNewToken}},
  };
  for (const auto& c : cases) {
    SignInEnv env;
    env.put(kSessionTokenEntry, kOldToken);
    env.store.inject_fault(c.op, std::string(c.entry));
    EXPECT_EQ(env.sign_in(), kKeychainFailed) << c.label;
    EXPECT_EQ(env.last_answer(), done_answer(0)) << c.label;
    EXPECT_EQ(env.stored(kSessionTokenEntry), kOldToken) << c.label;
    EXPECT_EQ(env.service.signed_out(), c.signed_out) << c.label;
  }
}

TEST(NativeSignOut, QueuesRevokesAndForgetsTheSession) {
  SignInEnv env;
  EXPECT_TRUE(env.auth->native_sign_out_task(kAgent).has_value());  // signed out already
  EXPECT_TRUE(env.service.signed_out().empty());

  env.put(kSessionTokenEntry, kOldToken);
  EXPECT_TRUE(env.auth->native_sign_out_task(kAgent).has_value());
  EXPECT_EQ(env.service.signed_out(), std::vector<std::string>{kOldToken});
  EXPECT_EQ(env.stored(kSessionTokenEntry), std::nullopt);
  EXPECT_EQ(env.stored(kSessionRevokeEntry), std::nullopt);
  EXPECT_EQ(env.auth->native_auth_token_task(), Read(std::nullopt));
}

TEST(NativeSignOut, AFailingStoreKeepsTheUserSignedIn) {
  const std::pair<CredentialOp, std::string_view> faults[] = {
      {CredentialOp::Read, kSessionTokenEntry},
      {CredentialOp::Write, kSessionRevokeEntry},
      {CredentialOp::Remove, kSessionTokenEntry},
  };
  for (const auto& [op, entry] : faults) {
    SignInEnv env;
    env.put(kSessionTokenEntry, kOldToken);
    env.store.inject_fault(op, std::string(entry));
    EXPECT_EQ(env.auth->native_sign_out_task(kAgent), kKeychainFailed) << entry;
    EXPECT_EQ(env.stored(kSessionTokenEntry), kOldToken) << entry;
  }
  SignInEnv env;
  env.store.inject_fault(CredentialOp::Read, std::string(kSessionTokenEntry));
  EXPECT_EQ(env.auth->native_auth_token_task(), kKeychainFailed);
}

TEST(SessionRevokes, ThePassKeepsWhatTheServiceDidNotFinish) {
  SignInEnv env;
  const std::map<std::string, ScriptedService::Reply> replies = {
      {"t200", ScriptedService::status(200)}, {"t204", ScriptedService::status(204)},
      {"t401", ScriptedService::status(401)}, {"t404", ScriptedService::status(404)},
      {"t408", ScriptedService::status(408)}, {"t429", ScriptedService::status(429)},
      {"t500", ScriptedService::status(500)}, {"tnone", ScriptedService::unreachable()},
  };
  env.service.on("/api/auth/sign-out", [&](const platform::HttpRequest& request) {
    return replies.at(request.headers.at(1).value.substr(7));
  });
  env.put(kSessionRevokeEntry, "t200\nt408\r\n\nt204\nt429\nt401\nt500\nt404\ntnone");
  env.auth->retry_session_revokes(kAgent);
  EXPECT_EQ(env.stored(kSessionRevokeEntry), "t408\nt429\nt500\ntnone");

  const auto call = env.service.calls_to("/api/auth/sign-out").at(0);
  EXPECT_EQ(call.request.url, std::string(kOrigin) + "/api/auth/sign-out");
  EXPECT_EQ(call.request.body, "{}");
  EXPECT_EQ(call.request.headers.at(0).value, "application/json");
  EXPECT_EQ(call.request.headers.at(1).name, "Authorization");
  EXPECT_EQ(call.request.headers.at(1).value, "Bearer t200");

  env.service.on("/api/auth/sign-out", [](const auto&) { return ScriptedService::status(204); });
  env.auth->retry_session_revokes(kAgent);
  EXPECT_EQ(env.stored(kSessionRevokeEntry), std::nullopt);
}

TEST(SessionRevokes, TokensQueuedDuringAPassStayAndNoLockIsHeldMeanwhile) {
  SignInEnv env;
  env.put(kSessionRevokeEntry, "t1");
  env.service.on("/api/auth/sign-out", [&](const auto&) {
    // Both locks must be free while the service is being called.
    EXPECT_TRUE(env.auth->queue_session_revoke("t2").has_value());
    EXPECT_TRUE(env.auth->native_auth_token_task().has_value());
    return ScriptedService::status(204);
  });
  env.auth->retry_session_revokes(kAgent);
  EXPECT_EQ(env.stored(kSessionRevokeEntry), "t2");
}

TEST(SessionRevokes, ATokenPushedPastTheLimitIsSignedOutAtOnce) {
  SignInEnv env;
  env.service.on("/api/auth/sign-out", [](const auto&) { return ScriptedService::status(503); });
  env.put(kSessionRevokeEntry, "t1\nt2\nt3\nt4\nt5\nt6\nt7\nt8");
  env.put(kSessionTokenEntry, kOldToken);
  EXPECT_TRUE(env.auth->native_sign_out_task(kAgent).has_value());
  EXPECT_EQ(env.stored(kSessionRevokeEntry), "t2\nt3\nt4\nt5\nt6\nt7\nt8\n" + kOldToken);
  const auto signed_out = env.service.signed_out();
  ASSERT_FALSE(signed_out.empty());
  EXPECT_EQ(signed_out.front(), "t1");
  EXPECT_EQ(signed_out.size(), 9u);  // t1 at once, then one pass over the eight kept
}

TEST(SessionRevokes, NothingPendingOrAFailingStoreMeansNoCall) {
  SignInEnv env;
  env.auth->retry_session_revokes(kAgent);
  env.put(kSessionRevokeEntry, "t1");
  env.store.inject_fault(CredentialOp::Read, std::string(kSessionRevokeEntry));
  env.auth->retry_session_revokes(kAgent);
  EXPECT_TRUE(env.service.calls_to("/api/auth/sign-out").empty());
}

}  // namespace
}  // namespace tavoro::desktop::native_auth
