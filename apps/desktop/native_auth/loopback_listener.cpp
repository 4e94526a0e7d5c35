// Plain-socket listener and connections for the sign-in callback.
#include "desktop/native_auth/loopback_listener.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace tavoro::desktop::native_auth {
namespace {

// After the answer the rest of the request is drained for a moment, so closing
// with unread bytes does not reset the connection before the browser reads it.
constexpr auto kDrainTimeout = std::chrono::milliseconds(200);
constexpr std::size_t kMaxDrainBytes = 64 * 1024;

bool set_blocking(int fd, bool blocking) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  const int wanted = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
  return fcntl(fd, F_SETFL, wanted) == 0;
}

bool set_timeout(int fd, int option, std::chrono::milliseconds timeout) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  return setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv) == 0;
}

}  // namespace

LoopbackConnection::LoopbackConnection(LoopbackConnection&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

LoopbackConnection& LoopbackConnection::operator=(LoopbackConnection&& other) noexcept {
  if (this != &other) {
    close_now();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

LoopbackConnection::~LoopbackConnection() {
  close_now();
}

void LoopbackConnection::close_now() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool LoopbackConnection::prepare() {
  // A send time-out too, so a peer that reads nothing cannot hold the job.
  return fd_ >= 0 && set_blocking(fd_, true) && set_timeout(fd_, SO_RCVTIMEO, kReceiveTimeout) &&
         set_timeout(fd_, SO_SNDTIMEO, kReceiveTimeout);
}

std::string LoopbackConnection::read_request() {
  std::string bytes;
  char chunk[kReceiveChunkBytes];
  // Besides the time-out per receive, no new receive starts once the time-out has
  // passed in all, so a peer sending a byte now and then cannot hold the sign-in.
  const auto deadline = std::chrono::steady_clock::now() + kReceiveTimeout;
  while (bytes.find("\r\n") == std::string::npos && bytes.size() <= kMaxRequestBytes &&
         std::chrono::steady_clock::now() < deadline) {
    const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // closed, failed or timed out
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  return bytes;
}

void LoopbackConnection::answer_and_close(std::string_view answer) {
  if (fd_ < 0) return;
  while (!answer.empty()) {
    const ssize_t sent = ::send(fd_, answer.data(), answer.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) break;
    answer.remove_prefix(static_cast<std::size_t>(sent));
  }
  ::shutdown(fd_, SHUT_WR);
  if (set_timeout(fd_, SO_RCVTIMEO, kDrainTimeout)) {
    char sink[kReceiveChunkBytes];
    std::size_t drained = 0;
    while (drained < kMaxDrainBytes) {
      const ssize_t got = ::recv(fd_, sink, sizeof sink, 0);
      if (got <= 0) break;
      drained += static_cast<std::size_t>(got);
    }
  }
  close_now();
}

std::optional<LoopbackListener> LoopbackListener::open() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = 0;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, kListenBacklog) != 0 || !set_blocking(fd, false) ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  return LoopbackListener(fd, ntohs(address.sin_port));
}

LoopbackListener::LoopbackListener(LoopbackListener&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), port_(other.port_) {}

LoopbackListener::~LoopbackListener() {
  if (fd_ >= 0) ::close(fd_);
}

AcceptOutcome LoopbackListener::accept(LoopbackConnection& out) {
  const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd >= 0) {
    out = LoopbackConnection(fd);
    return AcceptOutcome::Accepted;
  }
  // A connection that went away before it was taken, or a signal, is no failure.
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) {
    return AcceptOutcome::NoneWaiting;
  }
  return AcceptOutcome::Failed;
}

}  // namespace tavoro::desktop::native_auth
