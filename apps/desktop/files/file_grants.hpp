// The shell's file grants: the paths the user chose in a native dialog, each kept
// under a random token that the web page quotes instead of a path. A grant serves
// one read or one write, only the access it was made for, and only for a while.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <mutex>
#include <string_view>

#include "desktop/files/file_kind.hpp"
#include "desktop/lib/desktop_error.hpp"
#include "desktop/platform/clock.hpp"
#include "desktop/platform/uuid.hpp"

namespace tavoro::desktop::files {

inline constexpr std::size_t kMaxLiveGrants = 8;
inline constexpr std::chrono::seconds kGrantLifetime{300};

struct FileGrant {
  std::filesystem::path path;  // canonical folder joined with the chosen name
  GrantAccess access = GrantAccess::Read;
  platform::MonotonicInstant created;
};

class FileGrants {
 public:
  explicit FileGrants(const platform::Clock& clock = platform::system_clock(),
                      platform::RandomSource& random = platform::secure_random());

  // Sweeps out grants 300 seconds old or older, then stores a new one under a
  // fresh version-4 token. PERMISSION_DENIED when 8 are still live.
  DesktopResult<platform::Uuid> add_grant(std::filesystem::path path, GrantAccess access);

  // Finds the token's grant and removes it whatever follows, so a token is used at
  // most once; answers its path when it was made for `wanted` and is younger than
  // 300 whole seconds. Every refusal is PERMISSION_DENIED.
  DesktopResult<std::filesystem::path> take_file_grant(std::string_view token, GrantAccess wanted);

  std::size_t live_count() const;

 private:
  bool expired(const FileGrant& grant, platform::MonotonicInstant now) const;

  const platform::Clock& clock_;
  platform::RandomSource& random_;
  // Held only for the map operations, never across a dialog or disk work.
  mutable std::mutex mutex_;
  std::map<platform::Uuid, FileGrant> grants_;
};

}  // namespace tavoro::desktop::files
