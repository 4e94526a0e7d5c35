// device_identity and device_secret.
#include "desktop/credentials/credentials_module.hpp"

#include <string>

#include "desktop/lib/job_replies.hpp"

namespace tavoro::desktop::credentials {

void register_credential_commands(HostCommands& commands, std::shared_ptr<CredentialGate> gate) {
  commands.add("device_identity", CommandRun::AsTask, [gate](const CommandCall&) {
    return job_reply(DesktopErrorCode::KeychainUnavailable,
                     [&] { return gate->device_identity_task(); });
  });
  commands.add("device_secret", CommandRun::AsTask, [gate](const CommandCall&) {
    return job_reply(DesktopErrorCode::KeychainUnavailable,
                     [&] { return gate->device_secret_task(); });
  });
}

ShellModule credentials_module() {
  return ShellModule{
      .name = "credentials",
      .add_states =
          [](ShellStates& states, const ShellServices& services) {
            states.add(std::make_shared<CredentialGate>(CredentialEntries(
                services.credentials, std::string(services.context->data->identifier))));
          },
      .add_commands =
          [](HostCommands& commands, const ShellStates& states, const ShellServices&) {
            register_credential_commands(commands, states.shared<CredentialGate>());
          },
  };
}

}  // namespace tavoro::desktop::credentials
