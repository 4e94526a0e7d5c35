// native_sign_in, native_auth_token, native_sign_out and the revocation retry.
#include "desktop/native_auth/native_auth_module.hpp"

#include "desktop/lib/job_replies.hpp"

namespace tavoro::desktop::native_auth {

void register_native_auth_commands(HostCommands& commands, std::shared_ptr<NativeAuth> auth,
                                   std::string user_agent) {
  commands.add("native_sign_in", CommandRun::AsTask, [auth, user_agent](const CommandCall&) {
    return job_reply(DesktopErrorCode::SignIn,
                     [&] { return auth->native_sign_in_task(user_agent); });
  });
  commands.add("native_auth_token", CommandRun::AsTask, [auth](const CommandCall&) {
    return job_reply(DesktopErrorCode::KeychainUnavailable,
                     [&] { return auth->native_auth_token_task(); });
  });
  commands.add("native_sign_out", CommandRun::AsTask, [auth, user_agent](const CommandCall&) {
    return job_reply(DesktopErrorCode::KeychainUnavailable,
                     [&] { return auth->native_sign_out_task(user_agent); });
  });
}

ShellModule native_auth_module() {
  return ShellModule{
      .name = "native_auth",
      .add_states =
          [](ShellStates& states, const ShellServices& services) {
            const HostContext& context = *services.context;
            states.add(std::make_shared<NativeAuth>(NativeAuthSetup{
                .entries = credentials::CredentialEntries(services.credentials,
                                                          std::string(context.data->identifier)),
                .service_origin = context.settings.web_service,
                .open_browser = checked_https_opener(services.opener),
                .test_ca_file = context.settings.test_ca_file,
            }));
          },
      .add_commands =
          [](HostCommands& commands, const ShellStates& states, const ShellServices& services) {
            register_native_auth_commands(commands, states.shared<NativeAuth>(),
                                          native_user_agent(services.context->version));
          },
      // Failures stay pending for the next pass; nothing is reported.
      .setup_job =
          [](const ShellStates& states, const ShellServices& services) {
            try {
              states.get<NativeAuth>().retry_session_revokes(
                  native_user_agent(services.context->version));
            } catch (...) {
            }
          },
  };
}

}  // namespace tavoro::desktop::native_auth
