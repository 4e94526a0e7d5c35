// An HTTPS server on 127.0.0.1 (a port the system chooses) with the test
// authority's server certificate: the base of every loopback fake of an outside
// service. Register routes on `routes()`, then `start()`. Like a real server it
// keeps a session cache and issues session tickets, so a client may resume its
// sessions, and it counts the handshakes it completed.
#pragma once

#include <httplib.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "fakes/test_authority.hpp"

namespace tavoro::fakes {

struct TlsHandshakes {
  std::uint64_t full = 0;
  std::uint64_t resumed = 0;
  std::string last_group;  // the key exchange of the last one, as OpenSSL names it ("X25519")
};

class LoopbackHttpsServer {
 public:
  explicit LoopbackHttpsServer(const TestAuthority& authority);
  ~LoopbackHttpsServer();
  LoopbackHttpsServer(const LoopbackHttpsServer&) = delete;
  LoopbackHttpsServer& operator=(const LoopbackHttpsServer&) = delete;

  httplib::Server& routes() { return server_; }

  // Binds and serves on a thread of its own; returns once it accepts requests.
  void start();
  // Stops serving and joins the thread (also done when dropped).
  void stop();

  std::uint16_t port() const { return port_; }
  // "https://127.0.0.1:<port>"
  std::string origin() const;

  TlsHandshakes handshakes() const;

 private:
  static void on_tls_event(const SSL* connection, int where, int result);

  httplib::SSLServer server_;
  std::thread thread_;
  std::uint16_t port_ = 0;
  mutable std::mutex handshakes_lock_;
  TlsHandshakes handshakes_;
};

}  // namespace tavoro::fakes
