// An HTTPS server on 127.0.0.1 (a port the system chooses) with the test
// authority's server certificate: the base of every loopback fake of an outside
// service. Register routes on `routes()`, then `start()`.
#pragma once

#include <httplib.h>

#include <cstdint>
#include <string>
#include <thread>

#include "fakes/test_authority.hpp"

namespace tavoro::fakes {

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

 private:
  httplib::SSLServer server_;
  std::thread thread_;
  std::uint16_t port_ = 0;
};

}  // namespace tavoro::fakes
