// The sign-in callback's reads and answers over the platform's loopback sockets.
#include "desktop/native_auth/loopback_listener.hpp"

#include <array>
#include <utility>

namespace tavoro::desktop::native_auth {
namespace {

// After the answer the rest of the request is drained for a moment, so closing
// with unread bytes does not reset the connection before the browser reads it.
constexpr auto kDrainTimeout = std::chrono::milliseconds(200);
constexpr std::size_t kMaxDrainBytes = 64 * 1024;

}  // namespace

bool LoopbackConnection::prepare() {
  // A send time-out too, so a peer that reads nothing cannot hold the job.
  return connection_.set_blocking() && connection_.set_receive_timeout(kReceiveTimeout) &&
         connection_.set_send_timeout(kReceiveTimeout);
}

std::string LoopbackConnection::read_request() {
  std::string bytes;
  std::array<char, kReceiveChunkBytes> chunk{};
  // Besides the time-out per receive, no new receive starts once the time-out has
  // passed in all, so a peer sending a byte now and then cannot hold the sign-in.
  const auto deadline = std::chrono::steady_clock::now() + kReceiveTimeout;
  while (bytes.find("\r\n") == std::string::npos && bytes.size() <= kMaxRequestBytes &&
         std::chrono::steady_clock::now() < deadline) {
    const auto got = connection_.receive(chunk);
    if (!got || *got == 0) break;  // failed, timed out or closed
    bytes.append(chunk.data(), *got);
  }
  return bytes;
}

void LoopbackConnection::answer_and_close(std::string_view answer) {
  if (!connection_.is_open()) return;
  while (!answer.empty()) {
    const auto sent = connection_.send(answer);
    if (!sent || *sent == 0) break;
    answer.remove_prefix(*sent);
  }
  connection_.shutdown_sending();
  if (connection_.set_receive_timeout(kDrainTimeout)) {
    std::array<char, kReceiveChunkBytes> sink{};
    std::size_t drained = 0;
    while (drained < kMaxDrainBytes) {
      const auto got = connection_.receive(sink);
      if (!got || *got == 0) break;
      drained += *got;
    }
  }
  connection_.close();
}

std::optional<LoopbackListener> LoopbackListener::open() {
  auto listener = platform::TcpLoopbackListener::open(kListenBacklog);
  if (!listener) return std::nullopt;
  return LoopbackListener(std::move(*listener));
}

AcceptOutcome LoopbackListener::accept(LoopbackConnection& out) {
  platform::TcpConnection connection;
  const AcceptOutcome outcome = listener_.accept(connection);
  if (outcome == AcceptOutcome::Accepted) out = LoopbackConnection(std::move(connection));
  return outcome;
}

}  // namespace tavoro::desktop::native_auth
