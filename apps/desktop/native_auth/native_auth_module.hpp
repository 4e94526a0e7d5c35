// Native sign-in as a shell module: the NativeAuth state (the maker's web
// service from the configuration, entries under the application identifier,
// the browser through the checked https opener), the commands
// `native_sign_in`, `native_auth_token` and `native_sign_out`, and the set-up
// job that retries pending session revocations.
#pragma once

#include <memory>
#include <string>

#include "desktop/lib/host_commands.hpp"
#include "desktop/lib/shell_modules.hpp"
#include "desktop/native_auth/native_auth.hpp"

namespace tavoro::desktop::native_auth {

void register_native_auth_commands(HostCommands& commands, std::shared_ptr<NativeAuth> auth,
                                   std::string user_agent);

ShellModule native_auth_module();

}  // namespace tavoro::desktop::native_auth
