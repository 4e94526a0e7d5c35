// POSIX process services: /proc/self/exe, pthread stacks and execv.
#include "desktop/platform/process.hpp"

#include <pthread.h>
#include <unistd.h>

namespace tavoro::desktop::platform {
namespace {

void* run_body(void* body) {
  (*static_cast<const std::function<void()>*>(body))();
  return nullptr;
}

}  // namespace

std::optional<std::filesystem::path> executable_path() {
  // Read once: an update that replaces the executable leaves /proc/self/exe naming
  // the old, deleted file, and the restart must start the new one at the same place.
  static const std::optional<std::filesystem::path> started = [] {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error || path.empty() ? std::nullopt : std::optional(std::move(path));
  }();
  return started;
}

bool run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& body) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_t thread{};
  const bool started = pthread_attr_setstacksize(&attributes, stack_bytes) == 0 &&
                       pthread_create(&thread, &attributes, run_body,
                                      const_cast<std::function<void()>*>(&body)) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) return false;
  return pthread_join(thread, nullptr) == 0;
}

void exec_self(const std::vector<std::string>& arguments) {
  const auto executable = executable_path();
  if (!executable || arguments.empty()) return;
  std::vector<std::string> copies = arguments;
  std::vector<char*> argv;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  ::execv(executable->c_str(), argv.data());
}

}  // namespace tavoro::desktop::platform
