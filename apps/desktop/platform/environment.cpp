// The process's own environment.
#include "desktop/platform/environment.hpp"

#include <cstdlib>

namespace tavoro::desktop::platform {

EnvironmentLookup process_environment() {
  return [](std::string_view name) -> std::optional<std::string> {
    // The view need not end in a null character, which getenv requires, hence the temporary
    // string.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    // Copied, as later environment changes may invalidate the pointer.
    return std::string(value);
  };
}

}  // namespace tavoro::desktop::platform
