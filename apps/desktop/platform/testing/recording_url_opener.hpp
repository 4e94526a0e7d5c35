// A link opener for tests: remembers every link it was handed and answers as
// told.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "desktop/platform/url_opener.hpp"

namespace tavoro::desktop::platform::testing {

class RecordingUrlOpener final : public UrlOpener {
 public:
  bool open(std::string_view url) override {
    std::lock_guard lock(mutex_);
    opened_.emplace_back(url);
    return answer;
  }
  std::vector<std::string> opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
  }

  bool answer = true;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> opened_;
};

}  // namespace tavoro::desktop::platform::testing
