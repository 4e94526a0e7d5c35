// The device identity as a shell module: the CredentialGate state over the
// credential store (entries under the application identifier) and the commands
// `device_identity` and `device_secret`; and the secret sealer's commands
// `secret_seal` and `secret_open`, whose key stays in the store.
#pragma once

#include <memory>

#include "desktop/credentials/credential_gate.hpp"
#include "desktop/credentials/secret_sealer.hpp"
#include "desktop/lib/host_commands.hpp"
#include "desktop/lib/shell_modules.hpp"

namespace tavoro::desktop::credentials {

void register_credential_commands(HostCommands& commands, std::shared_ptr<CredentialGate> gate);
void register_secret_commands(HostCommands& commands, std::shared_ptr<SecretSealer> sealer);

ShellModule credentials_module();

}  // namespace tavoro::desktop::credentials
