// The bodies of the `etims_*` host commands. Each command reads its argument
// record from the call's body (when it takes one), then does its work on the
// agent of this run, opened on first use; the answer is the JSON text of the
// result or exactly one agent error. The shell's handler and the browser
// tests' host both serve the commands through run_etims_command.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/json.hpp"
#include "etims-agent/etims.hpp"

namespace tavoro::desktop::etims {

class EtimsState;

// What a call carries: its JSON body, or a raw body of bytes.
struct EtimsCommandBody {
  const core::Json* arguments = nullptr;  // null for a raw body
  bool raw = false;
};

using EtimsReply = tavoro::etims::AgentResult<std::string>;

// Every command name served, in the order of the command table.
std::span<const std::string_view> etims_command_names();

// Runs one command. An unknown name, or a body that throws, is STORAGE_ERROR:
// the job ended without a result.
EtimsReply run_etims_command(EtimsState& state, std::string_view name,
                             const EtimsCommandBody& body);

}  // namespace tavoro::desktop::etims
