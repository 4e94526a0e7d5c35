// Whole-file reads and single-step replacements of granted files.
#include "desktop/files/granted_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "desktop/platform/temp_file.hpp"

namespace tavoro::desktop::files {
namespace {

// O_NOFOLLOW refuses a final link with ELOOP instead of opening it as itself;
// that refusal is the link check. O_NONBLOCK keeps a pipe put in the file's place
// from stalling the open; it changes nothing for a plain file.
DesktopResult<platform::UniqueFd> open_for_reading(const std::filesystem::path& path) {
  platform::UniqueFd fd(
      ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.valid()) return fd;
  if (errno == ELOOP) return fail(DesktopErrorCode::PermissionDenied);
  return fail(DesktopErrorCode::FileAccess);
}

}  // namespace

DesktopResult<platform::Bytes> read_granted_file(const std::filesystem::path& path) {
  DesktopResult<platform::UniqueFd> fd = open_for_reading(path);
  if (!fd) return std::unexpected(std::move(fd).error());
  struct stat attributes {};
  if (::fstat(fd->get(), &attributes) != 0) return fail(DesktopErrorCode::FileAccess);
  if (!S_ISREG(attributes.st_mode)) return fail(DesktopErrorCode::PermissionDenied);
  const auto size = static_cast<std::uintmax_t>(attributes.st_size);
  if (size > kMaxFileBytes) return fail(DesktopErrorCode::TooLarge);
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
  auto temp = platform::TempFile::create_in(path.parent_path(), random);
  if (!temp) return fail(DesktopErrorCode::FileAccess);
  if (!temp->write_all(body) || !temp->sync() || !temp->persist(path)) {
    return fail(DesktopErrorCode::FileAccess);
  }
  return {};
}

}  // namespace tavoro::desktop::files
