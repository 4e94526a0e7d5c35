// Whole-file reads and single-step replacements of granted files.
#include "desktop/files/granted_file.hpp"

#include <system_error>

#include "desktop/platform/temp_file.hpp"

namespace tavoro::desktop::files {
namespace {

// A final link is refused by the open itself, instead of being opened as itself;
// that refusal is the link check.
DesktopResult<platform::UniqueFd> open_for_reading(const std::filesystem::path& path) {
  auto fd = platform::open_for_reading_no_follow(path);
  if (fd) return std::move(*fd);
  // With links not followed, this is the error an open gives for a final link, so it is told apart
  // from ordinary open failures.
  if (fd.error() == std::errc::too_many_symbolic_link_levels) {
    return fail(DesktopErrorCode::PermissionDenied);
  }
  return fail(DesktopErrorCode::FileAccess);
}

}  // namespace

DesktopResult<platform::Bytes> read_granted_file(const std::filesystem::path& path) {
  DesktopResult<platform::UniqueFd> fd = open_for_reading(path);
  if (!fd) return std::unexpected(std::move(fd).error());
  // The facts come from the open descriptor, not from the path, so they describe the very file
  // that is read below even if the path is replaced meanwhile.
  const auto facts = platform::open_file_facts(fd->get());
  if (!facts) return fail(DesktopErrorCode::FileAccess);
  if (!facts->plain_file) return fail(DesktopErrorCode::PermissionDenied);
  const std::uintmax_t size = facts->size;
  if (size > kMaxFileBytes) return fail(DesktopErrorCode::TooLarge);
  // The limit is one byte above the maximum so that a file which grew after the size check shows
  // itself: 52,428,801 bytes read means too large, while exactly 52,428,800 is accepted. The known
  // size is passed along as well.
  auto bytes = platform::read_at_most(fd->get(), kMaxFileBytes + 1, static_cast<std::size_t>(size));
  if (!bytes) return fail(DesktopErrorCode::FileAccess);
  if (bytes->size() > kMaxFileBytes) return fail(DesktopErrorCode::TooLarge);
  return std::move(*bytes);
}

DesktopStatus write_granted_file(const std::filesystem::path& path,
                                 std::span<const std::uint8_t> body,
                                 platform::RandomSource& random) {
  if (body.size() > kMaxFileBytes) return fail(DesktopErrorCode::TooLarge);
  if (!path.has_parent_path()) return fail(DesktopErrorCode::InvalidInput);
  // The same folder keeps the final rename within one file system, which a single-step replacement
  // needs.
  auto temp = platform::TempFile::create_in(path.parent_path(), random);
  if (!temp) return fail(DesktopErrorCode::FileAccess);
  // The order matters: the content is written and flushed before the rename makes it visible, and
  // `||` stops at the first failure, so an incomplete file never takes the target's name.
  if (!temp->write_all(body) || !temp->sync() || !temp->persist(path)) {
    return fail(DesktopErrorCode::FileAccess);
  }
  return {};
}

}  // namespace tavoro::desktop::files
