// The sign-in's TCP listener on 127.0.0.1 (a port the system chooses) and the
// connections it accepts, over plain sockets since the bytes on the wire are fixed.
// Both close themselves when dropped.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavoro::desktop::native_auth {

inline constexpr int kListenBacklog = 128;
inline constexpr auto kReceiveTimeout = std::chrono::milliseconds(5000);
inline constexpr std::size_t kReceiveChunkBytes = 1024;
inline constexpr std::size_t kMaxRequestBytes = 8191;  // reading stops once past this

class LoopbackConnection {
 public:
  LoopbackConnection() = default;
  explicit LoopbackConnection(int fd) : fd_(fd) {}
  LoopbackConnection(LoopbackConnection&& other) noexcept;
  LoopbackConnection& operator=(LoopbackConnection&& other) noexcept;
  LoopbackConnection(const LoopbackConnection&) = delete;
  LoopbackConnection& operator=(const LoopbackConnection&) = delete;
  ~LoopbackConnection();

  // Blocking mode with the receive time-out; false when either cannot be set.
  bool prepare();
  // Reads 1,024 bytes at a time until the bytes hold CR LF or number more than
  // 8,191, or the peer closes, or a receive fails or times out, or the receive
  // time-out has passed since the first receive.
  std::string read_request();
  // Sends `answer` whole (as far as the peer takes it), then closes.
  void answer_and_close(std::string_view answer);

 private:
  void close_now();
  int fd_ = -1;
};

enum class AcceptOutcome { Accepted, NoneWaiting, Failed };

class LoopbackListener {
 public:
  // Nothing when the socket cannot be made, bound, put to listen or made
  // non-blocking, or its port cannot be read back.
  static std::optional<LoopbackListener> open();

  LoopbackListener(LoopbackListener&& other) noexcept;
  LoopbackListener& operator=(LoopbackListener&&) = delete;
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;
  ~LoopbackListener();

  std::uint16_t port() const { return port_; }
  // Never blocks: NoneWaiting when no connection is queued.
  AcceptOutcome accept(LoopbackConnection& out);

 private:
  LoopbackListener(int fd, std::uint16_t port) : fd_(fd), port_(port) {}
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace tavoro::desktop::native_auth
