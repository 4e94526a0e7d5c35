// A fresh private folder under the system's temporary folder, removed with all
// its contents when dropped.
#pragma once

#include <filesystem>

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

}  // namespace tavoro::fakes
