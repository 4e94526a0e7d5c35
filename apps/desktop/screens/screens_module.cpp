// The bundle store's place in the program.
#include "desktop/screens/screens_module.hpp"

#include "desktop/lib/job_replies.hpp"
#include "desktop/screens/bundle_assets.hpp"
#include "desktop/screens/screens_commands.hpp"

namespace tavoro::desktop::screens {
namespace {

// Builds the store from the host context, puts it in front of the embedded assets, starts it and
// registers its commands. The steps share one store: the asset step creates it, the state step
// publishes it, and the command step takes it back from the states, so they must run in that
// order.
std::shared_ptr<Screens> make_screens(const HostContext& context) {
  // A program version that does not parse becomes Version{} rather than stopping the start.
  return std::make_shared<Screens>(ScreensSetup{
      .built_in_version = parse_version(context.version).value_or(Version{}),
      .settings =
          ScreensSettings{
              .bundle_base_url = context.settings.bundle_base_url,
              .bundle_public_key = context.settings.bundle_public_key,
              .test_ca_file = context.settings.test_ca_file,
          },
  });
}

template <class Operation>
void add_screens_command(HostCommands& commands, std::string name, DesktopErrorCode abnormal,
                         std::shared_ptr<Screens> screens, Operation operation) {
  // The command owns a share of the store, so the reference handed to the operation stays valid
  // for the whole call.
  commands.add(std::move(name), CommandRun::AsTask,
               [screens = std::move(screens), abnormal, operation](const CommandCall&) {
                 return job_reply(abnormal, [&] { return operation(*screens); });
               });
}

}  // namespace

// The job captures the window system itself, not this object, so it may run after this object is
// gone. A post that fails is dropped.
void ShellRunningApplication::reload_web_views() {
  (void)windows_.post([&windows = windows_] { windows.reload_web_views(); });
}

void register_screens_commands(HostCommands& commands, std::shared_ptr<Screens> screens) {
  add_screens_command(commands, "screens_check", DesktopErrorCode::Unavailable, screens,
                      screens_check);
  add_screens_command(commands, "screens_apply", DesktopErrorCode::FileAccess, screens,
                      screens_apply);
  add_screens_command(commands, "screens_ready", DesktopErrorCode::FileAccess, screens,
                      screens_ready);
  add_screens_command(commands, "screens_failed", DesktopErrorCode::FileAccess, screens,
                      screens_failed);
}

ShellModule screens_module() {
  // A holder shared by the steps: its inner pointer is null until the asset step fills it.
  auto store = std::make_shared<std::shared_ptr<Screens>>();
  return ShellModule{
      .name = "screens",
      .serve_assets = [store](
                          std::shared_ptr<const AssetProvider> embedded,
                          const ShellServices& services) -> std::shared_ptr<const AssetProvider> {
        *store = make_screens(*services.context);
        auto served = serve_through_screens(*store, std::move(embedded));
        // Without folders the store gets no local data path and is still started.
        served->start_bundle_store(std::make_shared<ShellRunningApplication>(
            services.windows,
            services.folders ? std::optional(services.folders->local_data) : std::nullopt));
        return served;
      },
      .add_states = [store](ShellStates& states, const ShellServices&) { states.add(*store); },
      .add_commands =
          [](HostCommands& commands, const ShellStates& states, const ShellServices&) {
            register_screens_commands(commands, states.shared<Screens>());
          },
  };
}

}  // namespace tavoro::desktop::screens
