// A set-up whose station keys are in the credential store but whose device is
// not registered yet waits in kv `pending_setup`, so the next attempt with the
// same details goes on without asking KRA again.
#pragma once

#include <optional>
#include <string_view>

#include "etims-agent/agent/etims_agent.hpp"
#include "etims-agent/agent_error.hpp"
#include "etims-agent/records/init_records.hpp"

namespace tavoro::etims {

inline constexpr std::string_view kPendingSetupKey = "pending_setup";

// None when no set-up waits; STORAGE_ERROR when the kept text does not read.
AgentResult<std::optional<PendingSetup>> etims_pending_setup(EtimsAgent& agent);

}  // namespace tavoro::etims
