// The modules of the shell in their registration order. Modules still to come
// take their place in this list: eTIMS, file grants, credentials and sign-in
// before start-up timing, the interface-bundle store after it.
#include "desktop/lib/shell_modules.hpp"

#include "desktop/db/native_books.hpp"

namespace tavoro::desktop {
namespace {

ShellModule startup_module() {
  return ShellModule{
      .name = "startup",
      .add_states = [](ShellStates& states,
                       const ShellServices& services) { states.add(services.startup); },
  };
}

ShellModule books_module() {
  return ShellModule{
      .name = "books",
      .add_states = [](ShellStates& states,
                       const ShellServices&) { states.add(std::make_shared<NativeBooks>()); },
      .add_commands =
          [](HostCommands& commands, const ShellStates& states, const ShellServices&) {
            register_books_commands(commands, states.shared<NativeBooks>());
          },
  };
}

}  // namespace

std::vector<ShellModule> shell_modules() {
  return {startup_module(), books_module()};
}

}  // namespace tavoro::desktop
