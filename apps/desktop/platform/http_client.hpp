// A small HTTPS client over libcurl: one request per call, JSON and form bodies,
// connect and whole-request time-outs, a cap on the response body kept. It never
// logs: header values such as bearer tokens go nowhere but the wire. Trust is the
// system's certificate authorities unless a test names its own.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/platform/form_urlencoded.hpp"

namespace tavoro::desktop::platform {

struct HttpHeader {
  std::string name;
  std::string value;
};

struct HttpClientSettings {
  std::string user_agent;
  std::chrono::milliseconds connect_timeout{10'000};
  std::chrono::milliseconds request_timeout{30'000};  // the whole request, body included
  std::size_t max_response_bytes = 4 * 1024 * 1024;   // body bytes kept; reading stops past it
  bool https_only = true;
  // Tests only: a PEM file of the authorities to trust instead of the system's.
  // Empty (the default) trusts the system's. Host name checks stay on either way.
  std::string test_ca_file;
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<HttpHeader> headers;
  std::string body;
};

struct HttpResponse {
  int status = 0;
  std::vector<HttpHeader> headers;  // names in lower case, in the order received
  std::string body;                 // at most max_response_bytes
  bool body_truncated = false;      // the body went on past the cap and was not read further

  // The first header of that name (any letter case).
  std::optional<std::string_view> header(std::string_view name) const;
};

enum class HttpFailure {
  Settings,  // the client cannot be made as asked
  Request,   // the request cannot be sent as given: a URL that does not parse or is
             // not https when https is required, a bad method, a header with a line break
  Connect,   // no connection (name, refusal, network)
  Timeout,   // a time-out ran out
  Tls,       // the secure channel failed, including certificate checks
  Transfer,  // the exchange broke off
};

struct HttpError {
  HttpFailure failure;
  std::string detail;  // libcurl's words; never a header value or a body
};

template <class T>
using HttpResult = std::expected<T, HttpError>;

class HttpClient {
 public:
  // Fails with Settings for an empty or multi-line user agent, a time-out that is
  // not positive, a zero cap, or a test authority file that cannot be read.
  static HttpResult<HttpClient> make(HttpClientSettings settings);

  // Any non-2xx status is a response, not an error. Redirects are not followed.
  HttpResult<HttpResponse> send(const HttpRequest& request) const;
  HttpResult<HttpResponse> get(std::string url, std::vector<HttpHeader> headers = {}) const;
  // Content-Type "application/json".
  HttpResult<HttpResponse> post_json(std::string url, std::string json_text,
                                     std::vector<HttpHeader> headers = {}) const;
  // Content-Type "application/x-www-form-urlencoded".
  HttpResult<HttpResponse> post_form(std::string url, const FormFields& fields,
                                     std::vector<HttpHeader> headers = {}) const;

  const HttpClientSettings& settings() const { return settings_; }

 private:
  explicit HttpClient(HttpClientSettings settings);
  HttpClientSettings settings_;
};

}  // namespace tavoro::desktop::platform
