// The running program as a process: where its executable lies, a thread with a
// stack of a chosen size, and starting the program afresh in place of itself.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavoro::desktop::platform {

// The running executable's path as the process started; nothing when the system
// does not say.
std::optional<std::filesystem::path> executable_path();

// Runs `body` on a new thread with a stack of `stack_bytes` and waits for it;
// false when the thread cannot be created.
bool run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& body);

// Replaces the process with a new start of its own executable with `arguments`
// (the first is the program name). Returns only when that fails.
void exec_self(const std::vector<std::string>& arguments);

}  // namespace tavoro::desktop::platform
