// TCP on the loopback interface over plain sockets: a listener on 127.0.0.1 with
// a port the system chooses, whose accept never blocks, and the connections it
// hands out. Both close themselves when dropped; a send to a peer that has gone
// never raises SIGPIPE.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <utility>

#include "desktop/platform/file_io.hpp"

namespace tavoro::desktop::platform {

class TcpConnection {
 public:
  TcpConnection() = default;
  explicit TcpConnection(UniqueFd fd) : fd_(std::move(fd)) {}

  bool is_open() const { return fd_.valid(); }
  // Blocking mode; false when it cannot be set.
  bool set_blocking();
  // The longest a single receive or a single send waits; false when it cannot be
  // set.
  bool set_receive_timeout(std::chrono::milliseconds timeout);
  bool set_send_timeout(std::chrono::milliseconds timeout);
  // One receive into `buffer`: how many bytes arrived, 0 when the peer has closed,
  // an error when it failed or its time-out passed. A receive cut short by a
  // signal is made again.
  std::expected<std::size_t, std::error_code> receive(std::span<char> buffer);
  // One send of the start of `bytes`: how many bytes went. A send cut short by a
  // signal is made again.
  std::expected<std::size_t, std::error_code> send(std::string_view bytes);
  // Ends sending, so the peer reads the end of the stream; receiving goes on.
  void shutdown_sending();
  void close() { fd_.reset(); }

 private:
  UniqueFd fd_;
};

enum class AcceptOutcome { Accepted, NoneWaiting, Failed };

class TcpLoopbackListener {
 public:
  // Nothing when the socket cannot be made, bound, put to listen with `backlog`
  // or made non-blocking, or its port cannot be read back.
  static std::optional<TcpLoopbackListener> open(int backlog);

  std::uint16_t port() const { return port_; }
  // Never blocks: NoneWaiting when no connection is queued, or when the one that
  // was went away before it was taken.
  AcceptOutcome accept(TcpConnection& out);

 private:
  TcpLoopbackListener(UniqueFd fd, std::uint16_t port) : fd_(std::move(fd)), port_(port) {}
  UniqueFd fd_;
  std::uint16_t port_ = 0;
};

}  // namespace tavoro::desktop::platform
