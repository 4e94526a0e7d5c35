// The sign-in service fake: routes, the browser it can play, and what it records.
#include "fakes/sign_in_service_fake.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "fakes/raw_http.hpp"

namespace tavoro::fakes {
namespace {

using Json = nlohmann::ordered_json;

// Plays the sign-in service over loopback HTTPS and, when asked, the user's browser too. A visit
// to the page draws a code, files the page's challenge under it and starts a thread running
// act_as_browser, which carries the code to the app; the app then trades code and verifier for a
// token. The thread follows the app's redirect back to the same page route, whose done branch
// wakes wait_for_done_pages. Server handlers, browser threads and the test share the recorded
// lists and settings under mutex_, and the getters hand out copies.
std::string base64url(const unsigned char* bytes, std::size_t size) {
  std::string out(4 * ((size + 2) / 3) + 1, '\0');
  const int written =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes, static_cast<int>(size));
  out.resize(static_cast<std::size_t>(written));
  while (!out.empty() && out.back() == '=') out.pop_back();
  for (char& c : out) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return out;
}

std::string random_text(std::size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1) {
    throw std::runtime_error("sign-in fake: no random bytes");
  }
  return base64url(raw.data(), raw.size());
}

// The S256 transform of PKCE: the 32-byte digest encodes to 44 characters, 43 without its padding,
// directly comparable with the challenge the app sent to the page.
std::string s256(const std::string& verifier) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
  return base64url(digest, sizeof digest);
}

std::vector<std::string> query_names(const std::string& target) {
  std::vector<std::string> names;
  const auto question = target.find('?');
  if (question == std::string::npos) return names;
  std::string query = target.substr(question + 1);
  std::size_t start = 0;
  while (start <= query.size()) {
    const auto amp = query.find('&', start);
    // Without a further ampersand, amp is npos and substr clamps the huge length to the rest.
    // Names are not percent-decoded; an empty query or a trailing ampersand adds an empty name.
    const std::string pair_text = query.substr(start, amp - start);
    names.push_back(pair_text.substr(0, pair_text.find('=')));
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  return names;
}

std::string header_value(const std::string& answer, const std::string& name) {
  const auto at = answer.find("\r\n" + name + ": ");
  if (at == std::string::npos) return {};
  // The 4 counts the leading CRLF plus the colon and space. The name is matched case-sensitively.
  const auto start = at + name.size() + 4;
  return answer.substr(start, answer.find("\r\n", start) - start);
}

}  // namespace

SignInServiceFake::SignInServiceFake(const TestAuthority& authority)
    : authority_(authority), server_(authority) {
  add_routes();
  server_.start();
}

SignInServiceFake::~SignInServiceFake() {
  std::vector<std::thread> browsers;
  {
    std::lock_guard hold(mutex_);
    browsers.swap(browsers_);
  }
  // Joined without the lock, since act_as_browser takes it, and before the server stops, since a
  // browser's last request goes there.
  for (auto& browser : browsers) browser.join();
  server_.stop();
}

void SignInServiceFake::play_browser(bool on) {
  std::lock_guard hold(mutex_);
  play_browser_ = on;
}

void SignInServiceFake::set_next_token(std::string token) {
  std::lock_guard hold(mutex_);
  next_token_ = std::move(token);
}

// The token route checks this ahead of the code and of next_token_; nothing here clears it, so it
// holds until replaced.
void SignInServiceFake::set_token_reply(int status, std::string body) {
  std::lock_guard hold(mutex_);
  token_reply_ = {status, std::move(body)};
}

void SignInServiceFake::set_sign_out_status(int status) {
  std::lock_guard hold(mutex_);
  sign_out_status_ = status;
}

void SignInServiceFake::add_routes() {
  auto& routes = server_.routes();

  routes.Get("/signin/native", [this](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard hold(mutex_);
    if (req.has_param("done")) {
      done_values_.push_back(req.get_param_value("done"));
      changed_.notify_all();
      res.set_content("outcome page", "text/plain");
      return;
    }
    Visit visit{query_names(req.target), req.get_param_value("challenge"),
                req.get_param_value("redirect")};
    visits_.push_back(visit);
    res.set_content("sign-in page", "text/plain");
    const std::string prefix = "loopback:";
    // The visit is already recorded, so a test can inspect it even when no browser follows;
    // loopback:51234 goes on with port 51234.
    if (!play_browser_ || !visit.redirect.starts_with(prefix)) return;
    const auto port = static_cast<std::uint16_t>(std::stoi(visit.redirect.substr(prefix.size())));
    std::string code = random_text(32);
    challenge_by_code_[code] = visit.challenge;
    browsers_.emplace_back(&SignInServiceFake::act_as_browser, this, port, std::move(code));
  });

  routes.Post(
      "/api/native-auth/token", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard hold(mutex_);
        Exchange exchange{req.get_header_value("Content-Type"), req.get_header_value("User-Agent"),
                          req.body, false};
        if (token_reply_) {
          exchanges_.push_back(exchange);
          res.status = token_reply_->first;
          res.set_content(token_reply_->second, "application/json");
          return;
        }
        // With exceptions off, bad JSON gives a discarded value, for which is_object is false. The
        // contains checks come before each lookup because indexing a const object by a missing key
        // is undefined.
        const Json body = Json::parse(req.body, nullptr, false);
        const bool well_formed = exchange.content_type == "application/json" && body.is_object() &&
                                 body.contains("code") && body["code"].is_string() &&
                                 body.contains("verifier") && body["verifier"].is_string();
        auto issued = well_formed ? challenge_by_code_.find(body["code"].get<std::string>())
                                  : challenge_by_code_.end();
        // The verifier is read only when a code was found, which implies well_formed. A wrong
        // verifier gives 400 and leaves the code in the map, so a retry with the right one
        // succeeds.
        exchange.accepted = issued != challenge_by_code_.end() &&
                            issued->second == s256(body["verifier"].get<std::string>());
        exchanges_.push_back(exchange);
        if (!exchange.accepted) {
          res.status = 400;
          res.set_content(R"({"error":"invalid_grant"})", "application/json");
          return;
        }
        challenge_by_code_.erase(issued);  // a code is good once
        std::string token =
            next_token_ ? *std::exchange(next_token_, std::nullopt) : "session." + random_text(24);
        issued_tokens_.push_back(token);
        Json answer = Json::object();
        answer["token"] = token;
        answer["expiresIn"] = 3600;
        res.set_content(answer.dump(), "application/json");
      });

  routes.Post("/api/auth/sign-out", [this](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard hold(mutex_);
    const std::string authorization = req.get_header_value("Authorization");
    const std::string bearer = "Bearer ";
    if (!authorization.starts_with(bearer) || req.body != "{}") {
      res.status = 401;
      return;
    }
    // Recorded whatever sign_out_status_ says, so a test that scripts a failing sign-out still
    // sees the attempt; requests refused with 401 are not kept.
    signed_out_.push_back(authorization.substr(bearer.size()));
    res.status = sign_out_status_;
  });
}

// What the browser does once the user has signed in on the page: follows the
// redirect to the app's loopback callback, then the app's answer to the outcome page.
void SignInServiceFake::act_as_browser(std::uint16_t port, std::string code) {
  const std::string request = "GET /cb?code=" + code +
                              " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nUser-Agent: FakeBrowser\r\n\r\n";
  const std::string answer = exchange_raw(port, request);
  {
    // Released before the Get below: that request lands in this fake's page handler, which takes
    // mutex_ itself and would otherwise wait on this thread.
    std::lock_guard hold(mutex_);
    callback_answers_.push_back(answer);
    changed_.notify_all();
  }
  const std::string location = header_value(answer, "Location");
  const std::string own_origin = server_.origin();
  if (!answer.starts_with("HTTP/1.1 303 ") || !location.starts_with(own_origin)) return;
  httplib::SSLClient client("127.0.0.1", server_.port());
  client.set_ca_cert_path(authority_.ca_cert.c_str());
  client.enable_server_certificate_verification(true);
  client.Get(location.substr(own_origin.size()));
}

std::vector<SignInServiceFake::Visit> SignInServiceFake::visits() const {
  std::lock_guard hold(mutex_);
  return visits_;
}
std::vector<SignInServiceFake::Exchange> SignInServiceFake::exchanges() const {
  std::lock_guard hold(mutex_);
  return exchanges_;
}
std::vector<std::string> SignInServiceFake::issued_tokens() const {
  std::lock_guard hold(mutex_);
  return issued_tokens_;
}
std::vector<std::string> SignInServiceFake::signed_out() const {
  std::lock_guard hold(mutex_);
  return signed_out_;
}
std::vector<std::string> SignInServiceFake::callback_answers() const {
  std::lock_guard hold(mutex_);
  return callback_answers_;
}
std::vector<std::string> SignInServiceFake::done_values() const {
  std::lock_guard hold(mutex_);
  return done_values_;
}

bool SignInServiceFake::wait_for_done_pages(std::size_t count,
                                            std::chrono::milliseconds timeout) const {
  std::unique_lock hold(mutex_);
  // Waiting gives up the lock so handlers can go on. The count runs from construction, not from
  // this call: after two pages, waiting for 2 returns at once and a third page needs 3. False
  // means the timeout passed first.
  return changed_.wait_for(hold, timeout, [&] { return done_values_.size() >= count; });
}

}  // namespace tavoro::fakes
