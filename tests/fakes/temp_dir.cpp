// Temporary folders for tests (mkdtemp: created with mode 0700).
#include "fakes/temp_dir.hpp"

#include <stdlib.h>

#include <stdexcept>
#include <string>
#include <system_error>

namespace tavoro::fakes {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tavoro-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace tavoro::fakes
