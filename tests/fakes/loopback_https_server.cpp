// The loopback HTTPS server over cpp-httplib.
#include "fakes/loopback_https_server.hpp"

#include <openssl/objects.h>
#include <openssl/ssl.h>

#include <chrono>
#include <stdexcept>

namespace tavoro::fakes {
namespace {

// Where a server's context keeps the server it belongs to.
int server_slot() {
  // The static local reserves the index once, on the first call. Later calls return the same
  // number, so the constructor and on_tls_event use one slot for every server. OpenSSL reports
  // failure as a negative index, which the constructor tests for.
  static const int slot = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return slot;
}

}  // namespace

LoopbackHttpsServer::LoopbackHttpsServer(const TestAuthority& authority)
    : server_(authority.server_cert.c_str(), authority.server_key.c_str()) {
  // A certificate or key that fails to load shows up here, before the context is used below.
  if (!server_.is_valid()) throw std::runtime_error("loopback server: bad certificate or key");
  SSL_CTX* context = server_.ssl_context();
  static constexpr unsigned char kSessionContext[] = "tavoro-loopback";
  SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_SERVER);
  SSL_CTX_clear_options(context, SSL_OP_NO_TICKET);
  // The `this` pointer is how the static callback finds its server again. The id context is 15
  // bytes, because `- 1` drops the terminating zero of the array.
  if (server_slot() < 0 || SSL_CTX_set_ex_data(context, server_slot(), this) != 1 ||
      SSL_CTX_set_session_id_context(context, kSessionContext, sizeof kSessionContext - 1) != 1) {
    throw std::runtime_error("loopback server: cannot keep sessions");
  }
  // Set last, once the slot holds the server that the callback will look up.
  SSL_CTX_set_info_callback(context, &LoopbackHttpsServer::on_tls_event);
}

void LoopbackHttpsServer::on_tls_event(const SSL* connection, int where, int /*result*/) {
  // OpenSSL calls this at many points of a connection and `where` is a bit mask, so everything
  // except a completed handshake is left out of the counts.
  if ((where & SSL_CB_HANDSHAKE_DONE) == 0) return;
  auto* server = static_cast<LoopbackHttpsServer*>(
      SSL_CTX_get_ex_data(SSL_get_SSL_CTX(connection), server_slot()));
  if (server == nullptr) return;
  const auto group = static_cast<int>(SSL_get_negotiated_group(const_cast<SSL*>(connection)));
  // The counters and the group name change under one lock, so the copy made by handshakes() never
  // mixes two handshakes.
  const std::lock_guard<std::mutex> held(server->handshakes_lock_);
  ++(SSL_session_reused(connection) == 1 ? server->handshakes_.resumed : server->handshakes_.full);
  // OBJ_nid2sn gives null for a group it has no name for, and `last_group` then becomes empty
  // instead of keeping the previous name.
  const char* name = group > 0 ? OBJ_nid2sn(group) : nullptr;
  server->handshakes_.last_group = name != nullptr ? name : "";
}

TlsHandshakes LoopbackHttpsServer::handshakes() const {
  const std::lock_guard<std::mutex> held(handshakes_lock_);
  return handshakes_;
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
  // The thread is not joinable before start() or after an earlier stop(), so an explicit stop()
  // followed by the destructor does the work once.
  if (!thread_.joinable()) return;
  server_.stop();
  thread_.join();
}

std::string LoopbackHttpsServer::origin() const {
  return "https://127.0.0.1:" + std::to_string(port_);
}

}  // namespace tavoro::fakes
