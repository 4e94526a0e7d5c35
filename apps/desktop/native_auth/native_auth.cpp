// Sign-in, the session token and pending revocations.
#include "desktop/native_auth/native_auth.hpp"

#include <nlohmann/json.hpp>

#include <thread>
#include <utility>

#include "core/json.hpp"
#include "desktop/native_auth/loopback_callback.hpp"
#include "desktop/native_auth/pkce.hpp"
#include "desktop/native_auth/session_values.hpp"
#include "desktop/platform/form_urlencoded.hpp"

namespace tavoro::desktop::native_auth {
namespace {

using credentials::kSessionRevokeEntry;
using credentials::kSessionTokenEntry;
using Json = nlohmann::ordered_json;

// Both limits apply to the token exchange and to each revocation, since both take their settings
// from sign_in_client.
constexpr auto kConnectTimeout = std::chrono::seconds(10);
constexpr auto kRequestTimeout = std::chrono::seconds(30);

bool is_2xx(int status) {
  return status >= 200 && status <= 299;
}

// The `token` of the reply's first 16,384 bytes (the client keeps no more).
std::optional<std::string> token_of_answer(const std::string& body) {
  // A reply cut off inside its object does not parse, so it yields no token instead of a partial
  // one.
  const Json answer = core::parse_json(body);
  if (answer.is_discarded() || !answer.is_object()) return std::nullopt;
  const auto it = answer.find("token");
  if (it == answer.end() || !it->is_string()) return std::nullopt;
  return it->get_ref<const std::string&>();
}

}  // namespace

// The browser's connection travels with its code and stays unanswered until the outcome of the
// exchange is known.
struct NativeAuth::Callback {
  LoopbackConnection connection;
  std::string code;
};

// Makes a new client for each request. A client that cannot be made is reported like a failed
// send, so callers handle one kind of error.
platform::HttpResult<platform::HttpResponse> send_with_http_client(
    const platform::HttpClientSettings& settings, const platform::HttpRequest& request) {
  auto client = platform::HttpClient::make(settings);
  if (!client) return std::unexpected(std::move(client).error());
  return client->send(request);
}

std::string native_user_agent(std::string_view version) {
  return "Tavoro/" + std::string(version) + " (linux)";
}

// An origin that does not parse is not reported here: origin_ stays empty, and every later
// sign_in_url call fails with the sign-in error.
NativeAuth::NativeAuth(NativeAuthSetup setup)
    : entries_(std::move(setup.entries)),
      origin_(ServiceOrigin::parse(setup.service_origin)),
      open_browser_(std::move(setup.open_browser)),
      send_(std::move(setup.send)),
      test_ca_file_(std::move(setup.test_ca_file)),
      sign_in_wait_(setup.sign_in_wait) {}

DesktopResult<std::string> NativeAuth::sign_in_url(std::string_view path_and_query) const {
  auto url = origin_ ? origin_->join(path_and_query) : std::nullopt;
  if (!url) return std::unexpected(sign_in_error());
  return std::move(*url);
}

platform::HttpClientSettings NativeAuth::sign_in_client(std::string_view user_agent) const {
  platform::HttpClientSettings settings;
  settings.user_agent = std::string(user_agent);
  settings.connect_timeout = kConnectTimeout;
  settings.request_timeout = kRequestTimeout;
  settings.max_response_bytes = kTokenReplyBytes;
  settings.test_ca_file = test_ca_file_;
  return settings;
}

// ---- sign-in -------------------------------------------------------------------

DesktopResult<void> NativeAuth::native_sign_in_task(std::string_view user_agent) {
  // Turns any exception into the sign-in error, so callers have a result to check and nothing to
  // catch.
  try {
    return sign_in(user_agent);
  } catch (...) {
    return std::unexpected(sign_in_error());
  }
}

DesktopResult<void> NativeAuth::sign_in(std::string_view user_agent) {
  // fetch_add returns the old value, so adding 1 gives this attempt its own number: with attempt_
  // at 4, this one is 5. A later sign-in or a sign-out moves the counter on, which ends this
  // attempt's wait.
  const std::uint64_t attempt_number = attempt_.fetch_add(1) + 1;
  auto pkce = make_pkce();
  if (!pkce) return std::unexpected(sign_in_error());
  // Opened before the browser, because the page's address must carry the port the system chose.
  auto listener = LoopbackListener::open();
  if (!listener) return std::unexpected(sign_in_error());
  // The browser gets the challenge alone; the verifier stays in this process until exchange_code
  // sends it with the code.
  const auto query =
      platform::form_urlencode({{"challenge", pkce->challenge},
                                {"redirect", "loopback:" + std::to_string(listener->port())}});
  auto page = sign_in_url("/signin/native?" + query);
  if (!page) return std::unexpected(page.error());
  if (auto opened = open_browser_(*page); !opened) return std::unexpected(opened.error());

  auto callback = wait_for_callback(*listener, attempt_number);
  if (!callback) return std::unexpected(sign_in_error());

  std::vector<std::string> revoke_now;
  auto token = exchange_code(callback->code, pkce->verifier, user_agent);
  // store_session runs only when the exchange gave a token. It may fill revoke_now even when it
  // fails.
  DesktopResult<void> outcome =
      token ? store_session(*token, revoke_now) : DesktopResult<void>(std::unexpect, token.error());
  // The browser is answered after the token has been stored or refused, so the page it lands on
  // matches the real outcome.
  const auto done_page = sign_in_url(outcome ? "/signin/native?done=1" : "/signin/native?done=0");
  if (done_page) callback->connection.answer_and_close(see_other_answer(*done_page));
  listener.reset();

  // Comes before the outcome check because a failed store can leave a new token here that must
  // still be signed out. session_lock_ is already released, so these network calls hold up no one
  // waiting for it.
  revoke_each(revoke_now, user_agent);
  if (!outcome) return outcome;
  retry_session_revokes(user_agent);
  return {};
}

auto NativeAuth::wait_for_callback(LoopbackListener& listener, std::uint64_t attempt_number)
    -> std::optional<Callback> {
  const auto deadline = std::chrono::steady_clock::now() + sign_in_wait_;
  for (;;) {
    // Checked before each accept, so a superseded attempt and one out of time end the same way,
    // with nothing.
    if (attempt_.load() != attempt_number || std::chrono::steady_clock::now() >= deadline) {
      return std::nullopt;
    }
    LoopbackConnection connection;
    switch (listener.accept(connection)) {
      case AcceptOutcome::NoneWaiting:
        // accept does not block, so without this pause the loop would spin. The continue goes on
        // with the outer loop, while the break below leaves only the switch.
        std::this_thread::sleep_for(kAcceptPause);
        continue;
      case AcceptOutcome::Failed:
        return std::nullopt;
      case AcceptOutcome::Accepted:
        break;
    }
    if (!connection.prepare()) continue;  // closed without an answer
    auto code = callback_code(connection.read_request());
    if (code) return Callback{std::move(connection), std::move(*code)};
    // A request that is not the callback gets the 404 answer and the wait goes on, so a stray
    // connection does not end the sign-in.
    connection.answer_and_close(kNotFoundAnswer);
  }
}

DesktopResult<std::string> NativeAuth::exchange_code(const std::string& code,
                                                     const std::string& verifier,
                                                     std::string_view user_agent) {
  auto url = sign_in_url("/api/native-auth/token");
  if (!url) return std::unexpected(url.error());
  Json body = Json::object();
  body["code"] = code;
  body["verifier"] = verifier;
  const platform::HttpRequest request{
      "POST", std::move(*url), {{"Content-Type", "application/json"}}, body.dump()};
  auto response = send_(sign_in_client(user_agent), request);
  // A failed send, a status outside 200 to 299 and a malformed token all give the same sign-in
  // error. The token's form is checked here, before anything is stored.
  if (!response || !is_2xx(response->status)) return std::unexpected(sign_in_error());
  auto token = token_of_answer(response->body);
  if (!token || !is_session_token(*token)) return std::unexpected(sign_in_error());
  return std::move(*token);
}

// A token the service issued but the store could not keep is a live session that
// nothing would ever sign out, so it goes to `revoke_now` (with any token pushed
// out of the pending list), unless it may be the very token already stored.
DesktopResult<void> NativeAuth::store_session(const std::string& token,
                                              std::vector<std::string>& revoke_now) {
  // Held from the read to the write, so a sign-out cannot slip between them. queue_session_revoke
  // takes revoke_lock_ while this lock is held; taking the two in the opposite order elsewhere
  // could deadlock.
  std::lock_guard hold(session_lock_);
  auto stored = entries_.read_credential(kSessionTokenEntry);
  // After a failed read it is unknown whether `token` is the one already stored, so it is not
  // handed over for revocation.
  if (!stored) return std::unexpected(stored.error());
  // `*stored` is the optional and `**stored` its text. This is false both when nothing is stored
  // and when the same token is stored again; neither leaves an old session to revoke.
  const bool replaces = *stored && **stored != token;
  auto orphaned = [&](DesktopError error) {
    if (!*stored || replaces) revoke_now.push_back(token);
    return std::unexpected(std::move(error));
  };
  // The old token is queued before the write below replaces it, since afterwards the store would
  // hold no copy to revoke.
  if (replaces) {
    auto dropped = queue_session_revoke(**stored);
    if (!dropped) return orphaned(dropped.error());
    revoke_now.insert(revoke_now.end(), dropped->begin(), dropped->end());
  }
  if (auto written = entries_.write_credential(kSessionTokenEntry, token); !written) {
    return orphaned(written.error());
  }
  return {};
}

// ---- session token and sign-out --------------------------------------------------

DesktopResult<std::optional<std::string>> NativeAuth::native_auth_token_task() {
  try {
    // Waits for a sign-in or sign-out that is changing the entry, so the token read is from before
    // or after the change.
    std::lock_guard hold(session_lock_);
    return entries_.read_credential(kSessionTokenEntry);
  } catch (...) {
    return std::unexpected(keychain_error());
  }
}

DesktopResult<void> NativeAuth::native_sign_out_task(std::string_view user_agent) {
  try {
    // Makes a sign-in that is still waiting for its callback give up at its next check.
    attempt_.fetch_add(1);
    std::vector<std::string> revoke_now;
    auto outcome = sign_out(revoke_now);
    // Runs even when sign_out failed: tokens pushed out of the pending list are no longer stored
    // there, so no later pass would find them.
    revoke_each(revoke_now, user_agent);
    if (!outcome) return outcome;
    // The token just signed out normally sits in the pending list, and this pass sends its
    // revocation. If the service cannot be reached, the sign-out still succeeds and the token
    // waits for another pass.
    retry_session_revokes(user_agent);
    return {};
  } catch (...) {
    return std::unexpected(keychain_error());
  }
}

DesktopResult<void> NativeAuth::sign_out(std::vector<std::string>& revoke_now) {
  std::lock_guard hold(session_lock_);
  auto stored = entries_.read_credential(kSessionTokenEntry);
  if (!stored) return std::unexpected(stored.error());
  if (*stored) {
    // When queuing fails the token stays stored: the user stays signed in rather
    // than losing a session that would never be signed out.
    auto dropped = queue_session_revoke(**stored);
    if (!dropped) return std::unexpected(dropped.error());
    revoke_now = std::move(*dropped);
  }
  // Also runs when no token was stored, and its result becomes the result of the sign-out.
  return entries_.delete_credential(kSessionTokenEntry);
}

// ---- pending revocations ---------------------------------------------------------

DesktopResult<std::vector<std::string>> NativeAuth::read_revoke_list() {
  auto text = entries_.read_credential(kSessionRevokeEntry);
  if (!text) return std::unexpected(text.error());
  // A missing entry counts as an empty list; a failed read is an error, so callers do not
  // overwrite a list they could not see.
  return *text ? parse_revoke_list(**text) : std::vector<std::string>();
}

DesktopResult<std::vector<std::string>> NativeAuth::queue_session_revoke(std::string_view token) {
  // Covers the read, the change and the write together, so a token queued at the same moment by
  // another thread is not lost.
  std::lock_guard hold(revoke_lock_);
  auto pending = read_revoke_list();
  if (!pending) return std::unexpected(pending.error());
  auto queued = queue_revoke(std::move(*pending), token);
  if (auto written =
          entries_.write_credential(kSessionRevokeEntry, join_revoke_list(queued.pending));
      !written) {
    return std::unexpected(written.error());
  }
  return std::move(queued.dropped);
}

bool NativeAuth::revoke_session_token(std::string_view token, std::string_view user_agent) {
  auto url = sign_in_url("/api/auth/sign-out");
  if (!url) return false;
  const platform::HttpRequest request{
      "POST",
      std::move(*url),
      {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + std::string(token)}},
      "{}"};
  auto response = send_(sign_in_client(user_agent), request);
  if (!response) return false;
  const int status = response->status;
  // True means the token needs no further try. A 401 counts as finished, because repeating the
  // request would not help; 408, 429 and any 5xx stay pending, as does a failed send.
  return is_2xx(status) || (status >= 400 && status <= 499 && status != 408 && status != 429);
}

void NativeAuth::revoke_each(const std::vector<std::string>& tokens, std::string_view user_agent) {
  // The results are ignored: these tokens get this one attempt and are not put back in the pending
  // list.
  for (const auto& token : tokens) revoke_session_token(token, user_agent);
}

void NativeAuth::retry_session_revokes(std::string_view user_agent) {
  try {
    std::vector<std::string> pending;
    {
      // The lock covers reading the list and is released before the requests, so a slow service
      // does not block a sign-in or sign-out that has a token to queue.
      std::lock_guard hold(revoke_lock_);
      auto read = read_revoke_list();
      if (!read || read->empty()) return;
      pending = std::move(*read);
    }
    std::vector<std::string> done;
    for (const auto& token : pending) {
      if (revoke_session_token(token, user_agent)) done.push_back(token);
    }
    // With nothing finished the stored list is already right and is not rewritten.
    if (done.empty()) return;
    std::lock_guard hold(revoke_lock_);
    // Read again: tokens queued during the calls above must stay.
    auto text = entries_.read_credential(kSessionRevokeEntry);
    if (!text || !*text) return;
    // With A and B pending, A finished and C queued meanwhile, the second read gives A, B and C,
    // and B and C are kept.
    const auto kept = without_done(parse_revoke_list(**text), done);
    // An empty list removes the entry instead of storing empty text.
    if (kept.empty()) {
      (void)entries_.delete_credential(kSessionRevokeEntry);
    } else {
      (void)entries_.write_credential(kSessionRevokeEntry, join_revoke_list(kept));
    }
  } catch (...) {
    // A failed pass leaves everything pending for the next one.
  }
}

}  // namespace tavoro::desktop::native_auth
