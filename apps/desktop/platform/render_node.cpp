/*
 * Scans a folder for an entry with the render node prefix that this process may both read and
 * write.
 */
#include "desktop/platform/render_node.hpp"

#include <unistd.h>

#include <string_view>
#include <system_error>

namespace tavoro::desktop::platform {

bool has_render_node(const std::filesystem::path& folder) {
  std::error_code error;
  // A missing or unreadable folder sets `error`, which ends the loop without throwing.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!std::string_view(name).starts_with("renderD")) continue;
    if (::access(it->path().c_str(), R_OK | W_OK) == 0) return true;
  }
  return false;
}

}  // namespace tavoro::desktop::platform
