// The temporary-file facility: a new, uniquely named file in a given folder that
// is removed when it is dropped, or moved over a target path to keep it. Moving
// is one rename within the folder, so a reader of the target sees the old content
// or the whole new content, never a part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string_view>
#include <system_error>

#include "desktop/platform/file_io.hpp"
#include "desktop/platform/random_source.hpp"

namespace tavoro::desktop::platform {

inline constexpr std::string_view kTempNamePrefix = ".tmp";
inline constexpr std::size_t kTempNameRandomChars = 6;
// Names already taken are drawn again this many times in all; with 62^6 names a
// second draw is already rare, so running out means something is wrong.
inline constexpr int kTempNameAttempts = 32;

class TempFile {
 public:
  // Creates ".tmp" plus six random letters and digits in `folder`, only when no
  // entry of that name exists (a link there is never followed), open for reading
  // and writing with the permissions a new file gets under the process's umask.
  static std::expected<TempFile, std::error_code> create_in(const std::filesystem::path& folder,
                                                            RandomSource& random = secure_random());

  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&& other) noexcept;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  // Closes the file and, unless it was kept, removes it.
  ~TempFile();

  const std::filesystem::path& path() const { return path_; }
  int fd() const { return fd_.get(); }

  IoStatus write_all(std::span<const std::uint8_t> bytes);
  // Flushes the content to the disk (fsync).
  IoStatus sync();

  // Renames the file over `target` (which should lie in the same folder), replacing
  // what is there; a link at the target is replaced, never followed. A regular
  // file that is replaced hands its permission bits on, so saving over a private
  // file keeps it private. After a failure the file is still temporary and is
  // removed when dropped. After success the folder is flushed too, so the rename
  // survives a power cut.
  IoStatus persist(const std::filesystem::path& target);

 private:
  TempFile(std::filesystem::path path, UniqueFd fd) : path_(std::move(path)), fd_(std::move(fd)) {}
  void discard();

  std::filesystem::path path_;
  UniqueFd fd_;
  bool kept_ = false;
};

}  // namespace tavoro::desktop::platform
