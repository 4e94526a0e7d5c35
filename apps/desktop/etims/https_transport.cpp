// The agent's requests through the shell's HTTPS client.
#include "desktop/etims/https_transport.hpp"

#include <utility>

namespace tavoro::desktop::etims {

namespace agent = tavoro::etims;

agent::AgentResult<std::shared_ptr<ShellHttpsTransport>> ShellHttpsTransport::make(
    std::string test_ca_file) {
  platform::HttpClientSettings settings;
  settings.user_agent = std::string(kEtimsUserAgent);
  settings.connect_timeout = kEtimsConnectTimeout;
  settings.max_response_bytes = kEtimsMaxAnswerBytes;
  settings.test_ca_file = std::move(test_ca_file);
  // The settings are checked once here; each request makes its client anew with
  // its own time-out, so the worker and the commands share no handle.
  if (!platform::HttpClient::make(settings)) {
    return std::unexpected(agent::EtimsAgentError::kra_unavailable());
  }
  return std::shared_ptr<ShellHttpsTransport>(new ShellHttpsTransport(std::move(settings)));
}

agent::HttpsResult ShellHttpsTransport::exchange(platform::HttpRequest request,
                                                 std::chrono::milliseconds timeout) const {
  platform::HttpClientSettings settings = settings_;
  if (timeout.count() > 0) settings.request_timeout = timeout;
  auto client = platform::HttpClient::make(std::move(settings));
  if (!client) return std::unexpected(agent::HttpsFailure{"client: " + client.error().detail});
  auto response = client->send(request);
  if (!response) return std::unexpected(agent::HttpsFailure{response.error().detail});
  if (response->body_truncated) {
    return std::unexpected(agent::HttpsFailure{"the answer was longer than the cap"});
  }
  return agent::HttpsAnswer{response->status, std::move(response->body)};
}

namespace {

std::vector<platform::HttpHeader> shell_headers(std::span<const agent::HttpsHeader> headers) {
  std::vector<platform::HttpHeader> out;
  out.reserve(headers.size());
  for (const auto& header : headers) out.push_back({header.name, header.value});
  return out;
}

}  // namespace

agent::HttpsResult ShellHttpsTransport::https_post(std::string_view url,
                                                   std::span<const agent::HttpsHeader> headers,
                                                   std::string_view body,
                                                   std::chrono::milliseconds timeout) {
  return exchange(
      platform::HttpRequest{"POST", std::string(url), shell_headers(headers), std::string(body)},
      timeout);
}

agent::HttpsResult ShellHttpsTransport::https_get(std::string_view url,
                                                  std::span<const agent::HttpsHeader> headers,
                                                  std::chrono::milliseconds timeout) {
  return exchange(platform::HttpRequest{"GET", std::string(url), shell_headers(headers), {}},
                  timeout);
}

}  // namespace tavoro::desktop::etims
