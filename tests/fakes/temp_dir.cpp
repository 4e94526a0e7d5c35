// Temporary folders for tests (mkdtemp: created with mode 0700).
#include "fakes/temp_dir.hpp"

#include <stdlib.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

namespace tavoro::fakes {

// Creates a uniquely named folder under the system's temporary path and removes it on destruction
// through remove_folder, dropping any error there.
TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tavoro-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  remove_folder(path_, ignored);
}

bool remove_folder(const std::filesystem::path& folder, std::error_code& error) {
  constexpr int kAttempts = 50;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::filesystem::remove_all(folder, error);
    if (!error) return true;
    // Fifty failed passes with 20 ms pauses add up to about a second of waiting; error then holds
    // the last failure.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace tavoro::fakes
