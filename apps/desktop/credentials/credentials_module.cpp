// device_identity, device_secret, secret_seal and secret_open.
#include "desktop/credentials/credentials_module.hpp"

#include <nlohmann/json.hpp>
#include <string>

#include "desktop/lib/job_replies.hpp"
#include "desktop/platform/random_source.hpp"

namespace tavoro::desktop::credentials {

// Connects the credential code to the shell: one `CredentialGate` is put among the shell's states,
// the host commands are registered over it and over a `SecretSealer`, and a set-up job warms the
// device id. The commands fetch the gate from the states, so the states must be added before the
// commands, and the job must use that same gate for its answer to reach `device_identity`.
// Handlers hold the gate or the sealer by shared pointer, which keeps it alive as long as they are
// registered. Arguments are checked first, and only then does the job run inside `job_reply`.
void register_credential_commands(HostCommands& commands, std::shared_ptr<CredentialGate> gate) {
  commands.add("device_identity", CommandRun::AsTask, [gate](const CommandCall&) {
    return job_reply(DesktopErrorCode::KeychainUnavailable,
                     [&] { return gate->device_identity_command(); });
  });
  commands.add("device_secret", CommandRun::AsTask, [gate](const CommandCall&) {
    return job_reply(DesktopErrorCode::KeychainUnavailable,
                     [&] { return gate->device_secret_task(); });
  });
}

// {businessId, metaKey, plain} → {sealed}; {businessId, metaKey, sealed} →
// {plain} (null when the value does not open on this device).
void register_secret_commands(HostCommands& commands, std::shared_ptr<SecretSealer> sealer) {
  // The arguments are read in order and the first bad one is answered at once, before the sealer
  // or the store is touched.
  commands.add("secret_seal", CommandRun::AsTask, [sealer](const CommandCall& call) {
    auto business_id = text_argument(call, "businessId");
    if (!business_id) return business_id.error();
    auto meta_key = text_argument(call, "metaKey");
    if (!meta_key) return meta_key.error();
    auto plain = text_argument(call, "plain");
    if (!plain) return plain.error();
    // The job borrows the handler's local arguments by reference, so it has to run before the
    // handler returns.
    return job_reply(DesktopErrorCode::KeychainUnavailable, [&]() -> DesktopResult<core::Json> {
      auto sealed = sealer->seal_task(*business_id, *meta_key, *plain);
      if (!sealed) return std::unexpected(sealed.error());
      return core::Json{{"sealed", std::move(*sealed)}};
    });
  });
  commands.add("secret_open", CommandRun::AsTask, [sealer](const CommandCall& call) {
    auto business_id = text_argument(call, "businessId");
    if (!business_id) return business_id.error();
    auto meta_key = text_argument(call, "metaKey");
    if (!meta_key) return meta_key.error();
    auto sealed = text_argument(call, "sealed");
    if (!sealed) return sealed.error();
    return job_reply(DesktopErrorCode::KeychainUnavailable, [&]() -> DesktopResult<core::Json> {
      auto plain = sealer->open_task(*business_id, *meta_key, *sealed);
      if (!plain) return std::unexpected(plain.error());
      // There are two levels here: an error was already returned above, while an empty optional is
      // a successful reply whose `plain` is null. An empty text that opened properly is answered
      // as "", not as null.
      return core::Json{{"plain", *plain ? core::Json(std::move(**plain)) : core::Json()}};
    });
  });
}

// The three steps are plain functions without captures; what they share travels through `states`
// and `services`.
ShellModule credentials_module() {
  return ShellModule{
      .name = "credentials",
      .add_states =
          [](ShellStates& states, const ShellServices& services) {
            // The gate and the sealer each get their own `CredentialEntries`, but over the same
            // store and the same identifier, so their entries lie side by side under one service
            // name.
            states.add(std::make_shared<CredentialGate>(CredentialEntries(
                services.credentials, std::string(services.context->data->identifier))));
          },
      .add_commands =
          [](HostCommands& commands, const ShellStates& states, const ShellServices& services) {
            register_credential_commands(commands, states.shared<CredentialGate>());
            // The sealer keeps nothing between calls but its lock, so it is no state of
            // the shell's; its key is read from the store each time.
            register_secret_commands(
                commands, std::make_shared<SecretSealer>(
                              CredentialEntries(services.credentials,
                                                std::string(services.context->data->identifier)),
                              platform::secure_random()));
          },
      // A failure is kept for the first call, which reports it as its own.
      .setup_job =
          [](const ShellStates& states, const ShellServices&) {
            // Has to reach the very gate the `device_identity` command holds, since the prepared
            // answer is kept inside that object.
            states.get<CredentialGate>().warm_device_identity();
          },
  };
}

}  // namespace tavoro::desktop::credentials
