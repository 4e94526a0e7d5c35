// Temporary files created exclusively and kept by an atomic rename.
#include "desktop/platform/temp_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

namespace tavoro::desktop::platform {
namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask, as for any new file
// Only the read, write and execute bits: set-id bits never pass to content the web
// page wrote.
constexpr mode_t kPermissionBits = 0777;

// A failed flush of the folder is not reported: the rename has already happened
// and cannot be taken back, so the caller's file is in place either way.
void sync_folder(const std::filesystem::path& folder) {
  const std::filesystem::path& open_path = folder.empty() ? std::filesystem::path(".") : folder;
  UniqueFd dir(::open(open_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) (void)::fsync(dir.get());
}

void copy_permissions_of_replaced(int fd, const std::filesystem::path& target) {
  struct stat replaced {};
  if (::lstat(target.c_str(), &replaced) != 0 || !S_ISREG(replaced.st_mode)) return;
  // Best effort: some file systems (FAT on a memory stick) keep no permissions.
  (void)::fchmod(fd, replaced.st_mode & kPermissionBits);
}

}  // namespace

std::expected<TempFile, std::error_code> TempFile::create_in(const std::filesystem::path& folder,
                                                             RandomSource& random) {
  std::error_code last = std::make_error_code(std::errc::file_exists);
  for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
    const std::optional<std::string> suffix = random_alphanumeric(random, kTempNameRandomChars);
    if (!suffix) return std::unexpected(std::make_error_code(std::errc::io_error));
    std::filesystem::path path = folder / (std::string(kTempNamePrefix) + *suffix);
    UniqueFd fd(
        ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode));
    if (fd.valid()) return TempFile(std::move(path), std::move(fd));
    last = last_system_error();
    if (last != std::errc::file_exists) break;
  }
  return std::unexpected(last);
}

TempFile::TempFile(TempFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::move(other.fd_)), kept_(other.kept_) {
  other.kept_ = true;  // the moved-from object owns nothing to remove
}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    discard();
    path_ = std::move(other.path_);
    fd_ = std::move(other.fd_);
    kept_ = other.kept_;
    other.kept_ = true;
  }
  return *this;
}

TempFile::~TempFile() {
  discard();
}

void TempFile::discard() {
  fd_.reset();
  if (!kept_ && !path_.empty()) (void)::unlink(path_.c_str());
  kept_ = true;
}

IoStatus TempFile::write_all(std::span<const std::uint8_t> bytes) {
  return platform::write_all(fd_.get(), bytes);
}

IoStatus TempFile::sync() {
  if (::fsync(fd_.get()) != 0) return std::unexpected(last_system_error());
  return {};
}

IoStatus TempFile::persist(const std::filesystem::path& target) {
  copy_permissions_of_replaced(fd_.get(), target);
  if (::rename(path_.c_str(), target.c_str()) != 0) return std::unexpected(last_system_error());
  kept_ = true;
  sync_folder(target.parent_path());
  return {};
}

}  // namespace tavoro::desktop::platform
