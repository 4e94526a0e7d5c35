// The grant store: sweep, insert, and single-use take.
#include "desktop/files/file_grants.hpp"

#include <optional>
#include <system_error>
#include <utility>

namespace tavoro::desktop::files {
namespace {

// std::mutex is never left poisoned by a failed holder; locking itself can still
// fail (a system error), which is the broken lock the commands refuse.
std::optional<std::unique_lock<std::mutex>> try_lock(std::mutex& mutex) noexcept {
  try {
    return std::unique_lock<std::mutex>(mutex);
  } catch (const std::system_error&) {
    return std::nullopt;
  }
}

}  // namespace

FileGrants::FileGrants(const platform::Clock& clock, platform::RandomSource& random)
    : clock_(clock), random_(random) {}

bool FileGrants::expired(const FileGrant& grant, platform::MonotonicInstant now) const {
  // A clock reading before the grant's instant counts as no time passed.
  if (now <= grant.created) return false;
  return std::chrono::duration_cast<std::chrono::seconds>(now - grant.created) >= kGrantLifetime;
}

DesktopResult<platform::Uuid> FileGrants::add_grant(std::filesystem::path path,
                                                    GrantAccess access) {
  auto lock = try_lock(mutex_);
  if (!lock) return fail(DesktopErrorCode::PermissionDenied);
  const platform::MonotonicInstant now = clock_.monotonic_now();
  std::erase_if(grants_, [&](const auto& entry) { return expired(entry.second, now); });
  if (grants_.size() >= kMaxLiveGrants) return fail(DesktopErrorCode::PermissionDenied);
  const std::optional<platform::Uuid> token = platform::new_uuid_v4(random_);
  // A token already in use means the random source repeats itself: never overwrite.
  if (!token || grants_.contains(*token)) return fail(DesktopErrorCode::FileAccess);
  grants_.emplace(*token, FileGrant{std::move(path), access, now});
  return *token;
}

DesktopResult<std::filesystem::path> FileGrants::take_file_grant(std::string_view token,
                                                                 GrantAccess wanted) {
  const std::optional<platform::Uuid> key = platform::parse_hyphenated_uuid(token);
  if (!key) return fail(DesktopErrorCode::PermissionDenied);
  FileGrant grant;
  {
    auto lock = try_lock(mutex_);
    if (!lock) return fail(DesktopErrorCode::PermissionDenied);
    auto found = grants_.find(*key);
    if (found == grants_.end()) return fail(DesktopErrorCode::PermissionDenied);
    grant = std::move(found->second);
    grants_.erase(found);
  }
  if (grant.access != wanted || expired(grant, clock_.monotonic_now())) {
    return fail(DesktopErrorCode::PermissionDenied);
  }
  return std::move(grant.path);
}

std::size_t FileGrants::live_count() const {
  std::lock_guard lock(mutex_);
  return grants_.size();
}

}  // namespace tavoro::desktop::files
