// Meta keys kept on this device only: never synced, never offered to a remote
// caller.
#pragma once

#include <array>
#include <string_view>

namespace tavoro::core {

inline constexpr std::array<std::string_view, 2> kLocalMetaKeys = {"backup.secret", "recon.device"};
// Every key beginning with it is local too.
inline constexpr std::string_view kLocalMetaPrefix = "sync.";

// One of kLocalMetaKeys, or a key beginning with kLocalMetaPrefix.
bool local_only_meta_key(std::string_view key);

}  // namespace tavoro::core
