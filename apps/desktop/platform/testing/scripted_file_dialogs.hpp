// Test double of the native dialogs: answers with a scripted value and keeps
// every request it was shown, so a test can see whether a dialog appeared at all.
#pragma once

#include <vector>

#include "desktop/platform/file_dialogs.hpp"

namespace tavoro::desktop::platform::testing {

class ScriptedFileDialogs final : public FileDialogs {
 public:
  DialogAnswer choose(const FileDialogRequest& request) override {
    requests.push_back(request);
    return answer;
  }

  DialogAnswer answer{std::nullopt};
  std::vector<FileDialogRequest> requests;
};

}  // namespace tavoro::desktop::platform::testing
