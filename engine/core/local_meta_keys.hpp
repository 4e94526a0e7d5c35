// Meta keys kept on this device only: never synced, never offered to a remote
// caller.
#pragma once

#include <string_view>

namespace tavoro::core {

// backup.secret, recon.device, and every key beginning "sync.".
bool local_only_meta_key(std::string_view key);

}  // namespace tavoro::core
