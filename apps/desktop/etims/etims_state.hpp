// EtimsState: the shell state of the desktop eTIMS integration. The eTIMS agent
// and its commands have not landed, so it holds only the stop flag the program
// raises when it exits; the agent's worker will read it.
#pragma once

#include <atomic>

#include "desktop/lib/shell_modules.hpp"

namespace tavoro::desktop::etims {

class EtimsState {
 public:
  // Asks the eTIMS worker to stop; no worker runs yet.
  void stop() { stop_requested_.store(true, std::memory_order_release); }
  bool stop_requested() const { return stop_requested_.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> stop_requested_{false};
};

// The state, registered first, and the exit hook that stops its worker. No
// commands and no set-up job (warming the eTIMS store) until the agent lands.
ShellModule etims_module();

}  // namespace tavoro::desktop::etims
