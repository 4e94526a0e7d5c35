// startup_complete.
#include "desktop/startup/startup_module.hpp"

#include <nlohmann/json.hpp>

#include "desktop/lib/job_replies.hpp"

namespace tavoro::desktop::startup {

// The closure registered below takes over the version and the environment and shares ownership of
// the startup state, so what it uses lives as long as the command and not just for this call.
void register_startup_commands(HostCommands& commands, std::shared_ptr<const Startup> startup,
                               std::string version, platform::EnvironmentLookup environment) {
  commands.add("startup_complete", CommandRun::AsTask,
               [startup = std::move(startup), version = std::move(version),
                environment = std::move(environment)](const CommandCall& call) {
                 auto given = argument(call, "metrics");
                 if (!given) return std::move(given).error();
                 // The argument is read before the job below is formed, so a missing or malformed
                 // metrics value ends here and never reaches the figure checks or the disk.
                 const auto metrics = read_renderer_timings(**given);
                 if (!metrics) {
                   return argument_refusal(call, "metrics",
                                           "an object of the nine start-up figures");
                 }
                 return job_reply(DesktopErrorCode::FileAccess, [&] {
                   return startup_complete(*startup, *metrics, version, environment);
                 });
               });
}

ShellModule startup_module() {
  return ShellModule{
      .name = "startup",
      .add_states = [](ShellStates& states,
                       const ShellServices& services) { states.add(services.startup); },
      .add_commands =
          [](HostCommands& commands, const ShellStates& states, const ShellServices& services) {
            // Takes the Startup that add_states put among the states, so the command measures from
            // the program's own start stamps. The environment is left to its default, the process
            // environment.
            register_startup_commands(commands, states.shared<Startup>(),
                                      services.context->version);
          },
  };
}

}  // namespace tavoro::desktop::startup
