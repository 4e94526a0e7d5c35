// The loopback HTTPS server over cpp-httplib.
#include "fakes/loopback_https_server.hpp"

#include <chrono>
#include <stdexcept>

namespace tavoro::fakes {

LoopbackHttpsServer::LoopbackHttpsServer(const TestAuthority& authority)
    : server_(authority.server_cert.c_str(), authority.server_key.c_str()) {
  if (!server_.is_valid()) throw std::runtime_error("loopback server: bad certificate or key");
}

LoopbackHttpsServer::~LoopbackHttpsServer() {
  stop();
}

void LoopbackHttpsServer::start() {
  // Answers go out at once: with Nagle's wait against the client's delayed
  // acknowledgement, every small answer would idle some 40 ms on loopback.
  server_.set_tcp_nodelay(true);
  const int port = server_.bind_to_any_port("127.0.0.1");
  if (port <= 0) throw std::runtime_error("loopback server: cannot bind");
  port_ = static_cast<std::uint16_t>(port);
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() is only heard once the accept loop runs.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!server_.is_running()) {
    if (std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error("loopback server: did not start");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void LoopbackHttpsServer::stop() {
  if (!thread_.joinable()) return;
  server_.stop();
  thread_.join();
}

std::string LoopbackHttpsServer::origin() const {
  return "https://127.0.0.1:" + std::to_string(port_);
}

}  // namespace tavoro::fakes
