// What the agent stands on outside itself: the HTTPS transport to KRA and the
// cloud ledger, the wall clock and the secure random source. The desktop gives
// the agent the real ones; tests give fixed ones, so every rule above them runs
// without a network or a calendar.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavoro::etims {

struct HttpsHeader {
  std::string name;
  std::string value;
  bool operator==(const HttpsHeader&) const = default;
};

// Any HTTP status is an answer, 500 as much as 200.
struct HttpsAnswer {
  int status = 0;
  std::string body;
};

// No answer at all: no connection, a TLS failure, a time-out, a broken exchange.
struct HttpsFailure {
  std::string detail;  // for diagnosis only; never a header value or a body
};

using HttpsResult = std::expected<HttpsAnswer, HttpsFailure>;

class HttpsTransport {
 public:
  virtual ~HttpsTransport() = default;
  // `timeout` bounds the whole exchange.
  virtual HttpsResult https_post(std::string_view url, std::span<const HttpsHeader> headers,
                                 std::string_view body, std::chrono::milliseconds timeout) = 0;
  virtual HttpsResult https_get(std::string_view url, std::span<const HttpsHeader> headers,
                                std::chrono::milliseconds timeout) = 0;
};

// Milliseconds since 1970 (UTC).
class AgentClock {
 public:
  virtual ~AgentClock() = default;
  virtual std::int64_t now_ms() = 0;
};

class SecureRandom {
 public:
  virtual ~SecureRandom() = default;
  // Fills all of `out`; false when the source could not.
  virtual bool fill(std::span<std::uint8_t> out) = 0;
};

// The system's wall clock and the operating system's secure source.
AgentClock& system_clock();
SecureRandom& system_random();

}  // namespace tavoro::etims
