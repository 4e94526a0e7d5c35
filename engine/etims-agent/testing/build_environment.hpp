// The KRA environment the tests' devices live in: KRA's sandbox where the
// build may talk to it, production in a release build, which refuses the
// sandbox. The stand-in answers at the addresses of both, so every flavour
// that builds the tests runs them alike. Free of the test framework, for the
// crash tests and benchmarks too.
#pragma once

#include <string>

#include "etims-agent/agent/etims_agent.hpp"
#include "etims-agent/agent/kra_client.hpp"

namespace tavoro::etims::testing {

inline KraEnvironment build_kra_environment() {
  return development_build() ? KraEnvironment::Sandbox : KraEnvironment::Production;
}

inline std::string build_kra_environment_text() {
  return std::string(kra_environment_text(build_kra_environment()));
}

// KRA's addresses, both at the stand-in.
inline void point_kra_at(KraBaseUrls& urls, const std::string& base_url) {
  urls.sandbox = base_url;
  urls.production = base_url;
}

}  // namespace tavoro::etims::testing
