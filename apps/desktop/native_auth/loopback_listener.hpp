// The sign-in's TCP listener on 127.0.0.1 (a port the system chooses) and the
// connections it accepts, over plain sockets since the bytes on the wire are fixed.
// Both close themselves when dropped.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "desktop/platform/tcp_socket.hpp"

namespace tavoro::desktop::native_auth {

inline constexpr int kListenBacklog = 128;
inline constexpr auto kReceiveTimeout = std::chrono::milliseconds(5000);
inline constexpr std::size_t kReceiveChunkBytes = 1024;
inline constexpr std::size_t kMaxRequestBytes = 8191;  // reading stops once past this

class LoopbackConnection {
 public:
  LoopbackConnection() = default;
  explicit LoopbackConnection(platform::TcpConnection connection)
      : connection_(std::move(connection)) {}

  // Blocking mode with the receive time-out; false when either cannot be set.
  bool prepare();
  // Reads 1,024 bytes at a time until the bytes hold CR LF or number more than
  // 8,191, or the peer closes, or a receive fails or times out, or the receive
  // time-out has passed since the first receive.
  std::string read_request();
  // Sends `answer` whole (as far as the peer takes it), then closes.
  void answer_and_close(std::string_view answer);

 private:
  platform::TcpConnection connection_;
};

using AcceptOutcome = platform::AcceptOutcome;

class LoopbackListener {
 public:
  // Nothing when the socket cannot be made, bound, put to listen or made
  // non-blocking, or its port cannot be read back.
  static std::optional<LoopbackListener> open();

  std::uint16_t port() const { return listener_.port(); }
  // Never blocks: NoneWaiting when no connection is queued.
  AcceptOutcome accept(LoopbackConnection& out);

 private:
  explicit LoopbackListener(platform::TcpLoopbackListener listener)
      : listener_(std::move(listener)) {}
  platform::TcpLoopbackListener listener_;
};

}  // namespace tavoro::desktop::native_auth
