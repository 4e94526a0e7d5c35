// Reading environment variables through a function value, so tests hand in their
// own table instead of changing the process's environment.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavoro::desktop::platform {

// The variable's value; nothing when it is not set (set but empty reads as "").
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

EnvironmentLookup process_environment();

}  // namespace tavoro::desktop::platform
