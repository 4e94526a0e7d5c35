// A loopback HTTPS stand-in for the maker's sign-in service: the page
// "/signin/native" (which can also play the browser: call the app back on its
// loopback "/cb" and follow the answer to the outcome page), the token exchange
// "/api/native-auth/token" (checks the code against the challenge it was issued
// for) and the session sign-out "/api/auth/sign-out". Everything it sees is kept
// for the test to inspect.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fakes/loopback_https_server.hpp"
#include "fakes/test_authority.hpp"

namespace tavoro::fakes {

class SignInServiceFake {
 public:
  struct Visit {
    std::vector<std::string> query_names;  // in the order sent
    std::string challenge;
    std::string redirect;
  };
  struct Exchange {
    std::string content_type;
    std::string user_agent;
    std::string body;  // as received
    bool accepted = false;
  };

  // Serving when constructed.
  explicit SignInServiceFake(const TestAuthority& authority);
  ~SignInServiceFake();
  SignInServiceFake(const SignInServiceFake&) = delete;
  SignInServiceFake& operator=(const SignInServiceFake&) = delete;

  std::string origin() const { return server_.origin(); }

  // On: each visit to the sign-in page is followed, as from the browser, by a call
  // to the app's "/cb?code=<fresh code>" on the redirect's port.
  void play_browser(bool on);
  // The token of the next accepted exchange (by default each gets a fresh one).
  void set_next_token(std::string token);
  // Answers every exchange with this status and body, whatever it holds.
  void set_token_reply(int status, std::string body);
  // The status of each sign-out (default 204).
  void set_sign_out_status(int status);

  std::vector<Visit> visits() const;
  std::vector<Exchange> exchanges() const;
  std::vector<std::string> issued_tokens() const;
  std::vector<std::string> signed_out() const;        // bearer tokens, in order
  std::vector<std::string> callback_answers() const;  // the app's raw answers to "/cb"
  std::vector<std::string> done_values() const;       // `done` of each outcome page shown

  // Waits until the browser has shown `count` outcome pages.
  bool wait_for_done_pages(std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  void add_routes();
  void act_as_browser(std::uint16_t port, std::string code);

  TestAuthority authority_;
  LoopbackHttpsServer server_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool play_browser_ = false;
  std::optional<std::string> next_token_;
  std::optional<std::pair<int, std::string>> token_reply_;
  int sign_out_status_ = 204;
  std::map<std::string, std::string> challenge_by_code_;
  std::vector<Visit> visits_;
  std::vector<Exchange> exchanges_;
  std::vector<std::string> issued_tokens_;
  std::vector<std::string> signed_out_;
  std::vector<std::string> callback_answers_;
  std::vector<std::string> done_values_;
  std::vector<std::thread> browsers_;
};

}  // namespace tavoro::fakes
