// Loopback TCP over POSIX sockets.
#include "desktop/platform/tcp_socket.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace tavoro::desktop::platform {
namespace {

// Reads the current flags first so that only O_NONBLOCK changes and the others stay as they were.
bool set_non_blocking(int fd, bool non_blocking) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  const int wanted = non_blocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  return ::fcntl(fd, F_SETFL, wanted) == 0;
}

// Splits the time into whole seconds and microseconds: 1500 ms becomes 1 s and 500000 µs. Zero
// means no time-out to the socket.
bool set_timeout(int fd, int option, std::chrono::milliseconds timeout) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  return ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv) == 0;
}

}  // namespace

bool TcpConnection::set_blocking() {
  return fd_.valid() && set_non_blocking(fd_.get(), false);
}

bool TcpConnection::set_receive_timeout(std::chrono::milliseconds timeout) {
  return fd_.valid() && set_timeout(fd_.get(), SO_RCVTIMEO, timeout);
}

bool TcpConnection::set_send_timeout(std::chrono::milliseconds timeout) {
  return fd_.valid() && set_timeout(fd_.get(), SO_SNDTIMEO, timeout);
}

std::expected<std::size_t, std::error_code> TcpConnection::receive(std::span<char> buffer) {
  for (;;) {
    const ssize_t got = ::recv(fd_.get(), buffer.data(), buffer.size(), 0);
    if (got >= 0) return static_cast<std::size_t>(got);
    // Only a signal leads to another try; a passed time-out arrives as EAGAIN and goes back to the
    // caller as an error.
    if (errno != EINTR) return std::unexpected(last_system_error());
  }
}

std::expected<std::size_t, std::error_code> TcpConnection::send(std::string_view bytes) {
  for (;;) {
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a signal that
    // would end the process by default.
    const ssize_t sent = ::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    // May be less than `bytes.size()`, so the caller sends the remainder itself.
    if (sent >= 0) return static_cast<std::size_t>(sent);
    if (errno != EINTR) return std::unexpected(last_system_error());
  }
}

void TcpConnection::shutdown_sending() {
  if (fd_.valid()) ::shutdown(fd_.get(), SHUT_WR);
}

std::optional<TcpLoopbackListener> TcpLoopbackListener::open(int backlog) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return std::nullopt;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Port 0 asks the system for a free port; `getsockname` below writes the chosen one into
  // `address`.
  address.sin_port = 0;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The order matters: the port is known only after `bind`, and the first step that fails skips
  // the rest.
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd.get(), backlog) != 0 || !set_non_blocking(fd.get(), true) ||
      ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return std::nullopt;
  }
  // The port comes back in network byte order and is converted before it is kept.
  return TcpLoopbackListener(std::move(fd), ntohs(address.sin_port));
}

AcceptOutcome TcpLoopbackListener::accept(TcpConnection& out) {
  // On Linux the accepted socket does not inherit the listener's non-blocking mode. SOCK_CLOEXEC
  // keeps it out of programs started by exec.
  UniqueFd fd(::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
  if (fd.valid()) {
    // `out` is replaced only here, so the other outcomes leave the caller's connection as it was.
    out = TcpConnection(std::move(fd));
    return AcceptOutcome::Accepted;
  }
  // A connection that went away before it was taken, or a signal, is no failure.
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) {
    return AcceptOutcome::NoneWaiting;
  }
  return AcceptOutcome::Failed;
}

}  // namespace tavoro::desktop::platform
