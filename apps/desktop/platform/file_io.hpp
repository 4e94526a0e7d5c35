// Small POSIX file helpers the shell's file work is built from: an owned file
// descriptor, whole writes, and bounded reads that never take more than asked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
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

// Writes every byte, retrying interrupted and partial writes.
IoStatus write_all(int fd, std::span<const std::uint8_t> bytes);

// Reads until the end of the file or until `max_bytes` have arrived, whichever
// comes first; interrupted reads are retried. `size_hint` (the size the file had
// when it was looked at) is reserved up front, capped at `max_bytes`.
std::expected<Bytes, std::error_code> read_at_most(int fd, std::size_t max_bytes,
                                                   std::size_t size_hint);

}  // namespace tavoro::desktop::platform
