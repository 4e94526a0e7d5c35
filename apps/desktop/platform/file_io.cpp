// POSIX descriptors, opens without links, whole writes, bounded reads and unlinks.
#include "desktop/platform/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace tavoro::desktop::platform {

// Has to be called straight after the failing call, because a later library call may overwrite
// errno.
std::error_code last_system_error() {
  return {errno, std::generic_category()};
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // Without this check a self-move would close the descriptor and leave the object holding -1.
  if (this != &other) {
    reset();
    fd_ = other.release();
  }
  return *this;
}

// Hands ownership to the caller; with -1 left behind, the destructor closes nothing.
int UniqueFd::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void UniqueFd::reset() {
  // close(2) releases the descriptor even when it reports an error, so it is never
  // retried; a failed flush is caught earlier by fsync where the content matters.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::expected<UniqueFd, std::error_code> open_for_reading_no_follow(
    const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) return std::unexpected(last_system_error());
  return fd;
}

std::expected<OpenFileFacts, std::error_code> open_file_facts(int fd) {
  struct stat attributes {};
  // Asks the descriptor, not a path, so the answer is about the file that was opened even if its
  // name now leads elsewhere.
  if (::fstat(fd, &attributes) != 0) return std::unexpected(last_system_error());
  return OpenFileFacts{.plain_file = S_ISREG(attributes.st_mode),
                       .size = static_cast<std::uintmax_t>(attributes.st_size)};
}

IoStatus remove_file(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0) return std::unexpected(last_system_error());
  return {};
}

bool folder_writable(const std::filesystem::path& path) {
  // Creating or renaming an entry needs both write and search permission on the folder.
  return ::access(path.c_str(), W_OK | X_OK) == 0;
}

IoStatus write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_system_error());
    }
    // A write may take fewer bytes than offered: if 60 of 100 are accepted, the next turn offers
    // the last 40.
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

std::expected<Bytes, std::error_code> read_at_most(int fd, std::size_t max_bytes,
                                                   std::size_t size_hint) {
  constexpr std::size_t kChunkBytes = 64 * 1024;
  std::array<std::uint8_t, kChunkBytes> chunk{};
  Bytes out;
  out.reserve(std::min(size_hint, max_bytes));
  while (out.size() < max_bytes) {
    // Asking for no more than the remainder keeps the limit exact: with 200,001 allowed and
    // 196,608 read, it asks for 3,393.
    const std::size_t want = std::min(kChunkBytes, max_bytes - out.size());
    const ssize_t got = ::read(fd, chunk.data(), want);
    if (got < 0) {
      if (errno == EINTR) continue;
      // Bytes read before the failure are dropped with `out`.
      return std::unexpected(last_system_error());
    }
    if (got == 0) break;
    out.insert(out.end(), chunk.begin(), chunk.begin() + got);
  }
  return out;
}

}  // namespace tavoro::desktop::platform
