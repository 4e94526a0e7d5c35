// The eTIMS integration's place in the shell: its state registered first, the
// 31 `etims_*` commands, the start-up job that opens the agent early, and the
// exit that stops its worker.
#pragma once

#include "desktop/etims_station/etims_commands.hpp"
#include "desktop/lib/shell_modules.hpp"

namespace tavoro::desktop::etims {

class EtimsState;

ShellModule etims_module();

// The job's JSON unchanged, or its error as the payload {code, message}.
CommandReply etims_command_reply(const EtimsReply& reply);

// One `etims_*` call through its body: the job's JSON, or its error payload.
CommandReply serve_etims_call(EtimsState& state, const CommandCall& call);

}  // namespace tavoro::desktop::etims
