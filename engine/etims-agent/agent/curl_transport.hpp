// The agent's HTTPS transport over libcurl, the library the desktop shell
// already talks HTTPS with, and the one client the agent and the desktop send
// KRA's and the ledger's requests through: a fresh connection per request,
// closed when the request is done, so a request is never sent again behind the
// caller's back; the transport's TLS sessions are shared by its requests, so
// each new connection resumes the last session instead of a full handshake.
// HTTPS only, redirects not followed, certificates and host names always checked.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "etims-agent/agent/transport.hpp"
#include "etims-agent/agent_error.hpp"

namespace tavoro::etims {

struct CurlTransportSettings {
  std::string user_agent = "Tavoro";
  std::chrono::milliseconds connect_timeout{10'000};
  // Reading stops past this many body bytes and the exchange counts as broken.
  std::size_t max_answer_bytes = 32 * 1024 * 1024;
  // Tests only: a PEM file of the authorities to trust instead of the system's.
  std::string test_ca_file;
};

// KRA_UNAVAILABLE when the client cannot be made (libcurl not starting, a
// setting it cannot take, a test authority file that cannot be read).
AgentResult<std::shared_ptr<HttpsTransport>> make_curl_transport(CurlTransportSettings settings);

}  // namespace tavoro::etims
