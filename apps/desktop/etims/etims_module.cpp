// The eTIMS state and commands in the shell.
#include "desktop/etims/etims_module.hpp"

#include <memory>
#include <string>

#include "desktop/etims/credential_vault.hpp"
#include "desktop/etims/etims_state.hpp"
#include "desktop/etims_station/etims_commands.hpp"
#include "etims-agent/etims.hpp"

namespace tavoro::desktop::etims {

namespace {

// Transport, clock, random source and pass are left empty here, and `EtimsState` fills them with
// its defaults. A shell without folders leaves `app_data_folder` empty too; that is no error yet,
// but each later attempt to open the agent then ends in a storage error.
EtimsHostSettings host_settings(const ShellServices& services) {
  EtimsHostSettings settings;
  if (services.folders) settings.app_data_folder = services.folders->roaming_data;
  // The vault keeps a pointer to the shell's credential store and its own copy of the identifier,
  // so the store must outlive the state that holds this vault.
  settings.vault = std::make_shared<CredentialVault>(
      services.credentials, std::string(services.context->data->identifier));
  settings.test_ca_file = services.context->settings.test_ca_file;
  return settings;
}

}  // namespace

CommandReply etims_command_reply(const EtimsReply& reply) {
  if (reply) return CommandReply::json_text(*reply);
  return CommandReply::failure_payload(
      tavoro::etims::write_error_payload(tavoro::etims::agent_error_payload(reply.error())));
}

CommandReply serve_etims_call(EtimsState& state, const CommandCall& call) {
  EtimsCommandBody body;
  body.arguments = call.arguments.get();
  // Only the presence of a raw payload is passed on, not its content.
  body.raw = call.raw.has_value();
  return etims_command_reply(run_etims_command(state, call.name, body));
}

// `add_states` has to run before the other hooks, because each of them looks the state up with
// `get`. `on_exit` only signals the stop; joining the worker is left to the state's destructor.
ShellModule etims_module() {
  return ShellModule{
      .name = "etims",
      .add_states =
          [](ShellStates& states, const ShellServices& services) {
            states.add(std::make_shared<EtimsState>(host_settings(services)));
          },
      .add_commands =
          [](HostCommands& commands, const ShellStates& states, const ShellServices&) {
            // Each handler captures this plain pointer, so the state must stay alive for as long
            // as a command can still run.
            EtimsState* state = &states.get<EtimsState>();
            for (std::string_view name : etims_command_names()) {
              commands.add(std::string(name), CommandRun::AsTask, [state](const CommandCall& call) {
                return serve_etims_call(*state, call);
              });
            }
          },
      // Opens the agent early; a failure is tried again by the first command.
      .setup_job = [](const ShellStates& states,
                      const ShellServices&) { (void)states.get<EtimsState>().open_etims_agent(); },
      .on_exit = [](const ShellStates& states) { states.get<EtimsState>().stop(); },
  };
}

}  // namespace tavoro::desktop::etims
