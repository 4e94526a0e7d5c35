// A fresh private folder under the system's temporary folder, removed with all
// its contents when dropped; and the removal itself, for folders made otherwise.
#pragma once

#include <filesystem>
#include <system_error>

namespace tavoro::fakes {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Removes the folder with all it holds and never throws. A process that has
// just ended may still be taking its own files away, so a walk that meets a
// file gone under it is tried again for a short while. False, with the reason
// in `error`, when the folder could not be removed.
bool remove_folder(const std::filesystem::path& folder, std::error_code& error);

}  // namespace tavoro::fakes
