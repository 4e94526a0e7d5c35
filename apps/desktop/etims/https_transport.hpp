// The eTIMS agent's HTTPS transport on the desktop: the shell's own libcurl
// client, so the agent trusts, times out and identifies itself as every other
// request of the program does. Each request passes its own time-out for the
// whole exchange; the connection is given up after ten seconds.
#pragma once

#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "desktop/platform/http_client.hpp"
#include "etims-agent/etims.hpp"

namespace tavoro::desktop::etims {

inline constexpr std::string_view kEtimsUserAgent = "Tavoro";
inline constexpr std::chrono::milliseconds kEtimsConnectTimeout{10'000};
// Larger than any answer KRA or the ledger gives; an answer past it is a
// broken exchange, never a cut body read as whole.
inline constexpr std::size_t kEtimsMaxAnswerBytes = 32 * 1024 * 1024;

class ShellHttpsTransport final : public tavoro::etims::HttpsTransport {
 public:
  tavoro::etims::HttpsResult https_post(std::string_view url,
                                        std::span<const tavoro::etims::HttpsHeader> headers,
                                        std::string_view body,
                                        std::chrono::milliseconds timeout) override;
  tavoro::etims::HttpsResult https_get(std::string_view url,
                                       std::span<const tavoro::etims::HttpsHeader> headers,
                                       std::chrono::milliseconds timeout) override;

  // KRA_UNAVAILABLE when the client cannot be made as asked.
  static tavoro::etims::AgentResult<std::shared_ptr<ShellHttpsTransport>> make(
      std::string test_ca_file);

 private:
  explicit ShellHttpsTransport(platform::HttpClientSettings settings)
      : settings_(std::move(settings)) {}
  tavoro::etims::HttpsResult exchange(platform::HttpRequest request,
                                      std::chrono::milliseconds timeout) const;

  platform::HttpClientSettings settings_;
};

}  // namespace tavoro::desktop::etims
