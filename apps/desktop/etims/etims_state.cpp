// The eTIMS state's place in the program.
#include "desktop/etims/etims_state.hpp"

#include <memory>

namespace tavoro::desktop::etims {

ShellModule etims_module() {
  return ShellModule{
      .name = "etims",
      .add_states = [](ShellStates& states,
                       const ShellServices&) { states.add(std::make_shared<EtimsState>()); },
      .on_exit = [](const ShellStates& states) { states.get<EtimsState>().stop(); },
  };
}

}  // namespace tavoro::desktop::etims
