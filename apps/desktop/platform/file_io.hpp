// Small POSIX file helpers the shell's file work is built from: an owned file
// descriptor, opening without following links, what an open file is, whole
// writes, bounded reads that never take more than asked, and removing a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <system_error>
#include <vector>

namespace tavoro::desktop::platform {

using IoStatus = std::expected<void, std::error_code>;
using Bytes = std::vector<std::uint8_t>;

std::error_code last_system_error();

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release();
  void reset();

 private:
  int fd_ = -1;
};

// Opens `path` for reading without following a final link: a link there is
// refused with ELOOP (std::errc::too_many_symbolic_link_levels), which is the
// caller's link check. The open never blocks, so a pipe put in the file's place
// cannot stall it (it changes nothing for a plain file); the descriptor is not
// inherited by programs the shell starts.
std::expected<UniqueFd, std::error_code> open_for_reading_no_follow(
    const std::filesystem::path& path);

// What an open descriptor refers to, looked at once.
struct OpenFileFacts {
  bool plain_file = false;
  std::uintmax_t size = 0;
};
std::expected<OpenFileFacts, std::error_code> open_file_facts(int fd);

// Removes the name `path` when it is not a folder (a link goes itself, never
// what it points to); a folder is refused and stays, even an empty one.
IoStatus remove_file(const std::filesystem::path& path);

// Whether this process may create and rename entries in the folder `path` (its
// user may write there); false for a folder that does not exist.
bool folder_writable(const std::filesystem::path& path);

// Writes every byte, retrying interrupted and partial writes.
IoStatus write_all(int fd, std::span<const std::uint8_t> bytes);

// Reads until the end of the file or until `max_bytes` have arrived, whichever
// comes first; interrupted reads are retried. `size_hint` (the size the file had
// when it was looked at) is reserved up front, capped at `max_bytes`.
std::expected<Bytes, std::error_code> read_at_most(int fd, std::size_t max_bytes,
                                                   std::size_t size_hint);

}  // namespace tavoro::desktop::platform
