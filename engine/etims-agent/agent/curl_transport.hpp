// The agent's HTTPS transport over libcurl, the library the desktop shell
// already talks HTTPS with: a fresh handle per request, so the worker thread and
// the commands share nothing; HTTPS only, redirects not followed, certificates
// and host names always checked.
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
// setting it cannot take).
AgentResult<std::shared_ptr<HttpsTransport>> make_curl_transport(CurlTransportSettings settings);

}  // namespace tavoro::etims
