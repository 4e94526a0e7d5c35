// The eTIMS agent's HTTPS transport on the desktop: the agent's own libcurl
// client, so KRA's and the ledger's requests from the desktop resume their TLS
// sessions and offer the same key exchanges as the agent's, with one fresh
// connection per request. It names itself as every request of the program
// does; each request passes its own time-out for the whole exchange, and the
// connection is given up after ten seconds.
#pragma once

#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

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
  explicit ShellHttpsTransport(std::shared_ptr<tavoro::etims::HttpsTransport> client)
      : client_(std::move(client)) {}

  std::shared_ptr<tavoro::etims::HttpsTransport> client_;
};

}  // namespace tavoro::desktop::etims
