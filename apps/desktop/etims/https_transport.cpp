// The agent's requests through the agent's libcurl client, with the desktop's
// identity, time-outs and answer cap.
#include "desktop/etims/https_transport.hpp"

#include <utility>

namespace tavoro::desktop::etims {

namespace agent = tavoro::etims;

agent::AgentResult<std::shared_ptr<ShellHttpsTransport>> ShellHttpsTransport::make(
    std::string test_ca_file) {
  agent::CurlTransportSettings settings;
  settings.user_agent = std::string(kEtimsUserAgent);
  settings.connect_timeout = kEtimsConnectTimeout;
  settings.max_answer_bytes = kEtimsMaxAnswerBytes;
  settings.test_ca_file = std::move(test_ca_file);
  // One client for the worker and the commands alike: it shares only TLS
  // sessions between requests, never a handle or a connection.
  auto client = agent::make_curl_transport(std::move(settings));
  if (!client) return std::unexpected(client.error());
  return std::shared_ptr<ShellHttpsTransport>(new ShellHttpsTransport(std::move(*client)));
}

agent::HttpsResult ShellHttpsTransport::https_post(std::string_view url,
                                                   std::span<const agent::HttpsHeader> headers,
                                                   std::string_view body,
                                                   std::chrono::milliseconds timeout) {
  return client_->https_post(url, headers, body, timeout);
}

agent::HttpsResult ShellHttpsTransport::https_get(std::string_view url,
                                                  std::span<const agent::HttpsHeader> headers,
                                                  std::chrono::milliseconds timeout) {
  return client_->https_get(url, headers, timeout);
}

}  // namespace tavoro::desktop::etims
