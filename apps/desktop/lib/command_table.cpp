// Membership of the command table.
#include "desktop/lib/command_table.hpp"

#include <algorithm>

namespace tavoro::desktop {

// `kUnservedCommands` is not searched, so "upload_begin" gives false. True does not mean that a
// handler has been added.
bool is_known_command(std::string_view name) {
  return std::ranges::find(kHostCommandTable, name) != kHostCommandTable.end() ||
         std::ranges::find(kUpdaterCommands, name) != kUpdaterCommands.end() ||
         name == kRestartCommand || name == kReleaseResourceCommand;
}

}  // namespace tavoro::desktop
