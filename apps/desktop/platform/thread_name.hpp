// Naming a thread as the system's tools show it (at most 15 bytes are kept).
#pragma once

#include <string_view>
#include <thread>

namespace tavoro::desktop::platform {

// Best effort: a name the system refuses leaves the thread unnamed.
void set_thread_name(std::thread& thread, std::string_view name);

}  // namespace tavoro::desktop::platform
