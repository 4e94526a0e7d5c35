// NativeAuth: signing the user in to the maker's web service through the system
// browser (proof key, loopback callback on 127.0.0.1, token exchange), keeping the
// session token in the credential store, and signing old sessions out at the
// service through a pending list that survives restarts.
//
// Locks: `session_lock` around every use of `session-token`, `revoke_lock` around
// every read-modify-write of `session-revoke`, taken in that order; neither is held
// during a network call or while a sign-in waits for the browser.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/credentials/credential_entries.hpp"
#include "desktop/lib/desktop_error.hpp"
#include "desktop/native_auth/browser_opener.hpp"
#include "desktop/native_auth/loopback_listener.hpp"
#include "desktop/native_auth/service_origin.hpp"
#include "desktop/platform/http_client.hpp"

namespace tavoro::desktop::native_auth {

inline constexpr auto kSignInWait = std::chrono::seconds(600);
inline constexpr auto kAcceptPause = std::chrono::milliseconds(150);
inline constexpr std::size_t kTokenReplyBytes = 16384;

// One request through a client made with the given settings. The default makes a
// platform::HttpClient; tests put a scripted service in its place.
using HttpSender = std::function<platform::HttpResult<platform::HttpResponse>(
    const platform::HttpClientSettings&, const platform::HttpRequest&)>;

platform::HttpResult<platform::HttpResponse> send_with_http_client(
    const platform::HttpClientSettings& settings, const platform::HttpRequest& request);

// "Tavoro/" + version + " (linux)".
std::string native_user_agent(std::string_view version);

struct NativeAuthSetup {
  credentials::CredentialEntries entries;
  std::string service_origin;  // "https://host[:port]" of the maker's web service
  BrowserOpener open_browser;
  HttpSender send = send_with_http_client;
  std::string test_ca_file;  // tests only: the authority the service's certificate comes from
  std::chrono::milliseconds sign_in_wait = kSignInWait;
};

class NativeAuth {
 public:
  explicit NativeAuth(NativeAuthSetup setup);

  // The jobs of `native_sign_in`, `native_auth_token` and `native_sign_out`.
  DesktopResult<void> native_sign_in_task(std::string_view user_agent);
  DesktopResult<std::optional<std::string>> native_auth_token_task();
  DesktopResult<void> native_sign_out_task(std::string_view user_agent);

  // One pass over the pending revocations; failures stay pending for the next pass.
  void retry_session_revokes(std::string_view user_agent);
  // Adds `token` to the pending revocations. Answers the oldest tokens pushed out
  // past the limit of 8; the caller revokes those at once, outside its locks.
  DesktopResult<std::vector<std::string>> queue_session_revoke(std::string_view token);
  // One sign-out call; true when the token is done with (accepted, or refused for good).
  bool revoke_session_token(std::string_view token, std::string_view user_agent);

  DesktopResult<std::string> sign_in_url(std::string_view path_and_query) const;
  platform::HttpClientSettings sign_in_client(std::string_view user_agent) const;

 private:
  struct Callback;
  DesktopResult<void> sign_in(std::string_view user_agent);
  std::optional<Callback> wait_for_callback(LoopbackListener& listener,
                                            std::uint64_t attempt_number);
  DesktopResult<std::string> exchange_code(const std::string& code, const std::string& verifier,
                                           std::string_view user_agent);
  DesktopResult<void> store_session(const std::string& token, std::vector<std::string>& revoke_now);
  DesktopResult<void> sign_out(std::vector<std::string>& revoke_now);
  void revoke_each(const std::vector<std::string>& tokens, std::string_view user_agent);
  DesktopResult<std::vector<std::string>> read_revoke_list();

  credentials::CredentialEntries entries_;
  std::optional<ServiceOrigin> origin_;
  BrowserOpener open_browser_;
  HttpSender send_;
  std::string test_ca_file_;
  std::chrono::milliseconds sign_in_wait_;

  std::atomic<std::uint64_t> attempt_{0};
  std::mutex session_lock_;
  std::mutex revoke_lock_;
};

}  // namespace tavoro::desktop::native_auth
