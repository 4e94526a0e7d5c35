// The system link opener: posix_spawn of xdg-open with an argument vector, its
// standard streams on /dev/null, and its exit status read within a short grace.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>

#include "desktop/platform/url_opener.hpp"

extern char** environ;

namespace tavoro::desktop::platform {
namespace {

constexpr auto kExitGrace = std::chrono::milliseconds(3000);
constexpr auto kExitPoll = std::chrono::milliseconds(20);

struct SpawnSetup {
  posix_spawn_file_actions_t actions{};
  posix_spawnattr_t attributes{};
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// The child starts with no signal blocked (threads of the shell may block some)
// and with its standard streams on /dev/null.
bool prepare(SpawnSetup& setup) {
  sigset_t none;
  sigemptyset(&none);
  for (int fd = 0; fd <= 2; ++fd) {
    const int flags = fd == 0 ? O_RDONLY : O_WRONLY;
    if (posix_spawn_file_actions_addopen(&setup.actions, fd, "/dev/null", flags, 0) != 0) {
      return false;
    }
  }
  return posix_spawnattr_setsigmask(&setup.attributes, &none) == 0 &&
         posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK) == 0;
}

// The exit status, or nothing while the child still runs after the grace.
std::optional<int> wait_within_grace(pid_t child) {
  const auto deadline = std::chrono::steady_clock::now() + kExitGrace;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (done < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(kExitPoll);
  }
}

class SpawnUrlOpener final : public UrlOpener {
 public:
  explicit SpawnUrlOpener(std::string program) : program_(std::move(program)) {}

  bool open(std::string_view url) override {
    // A link that starts with "-" would read as an option of the handler.
    if (url.empty() || url.front() == '-' || url.find('\0') != std::string_view::npos) {
      return false;
    }
    SpawnSetup setup;
    if (!prepare(setup)) return false;
    std::string program = program_;
    std::string link(url);
    char* argv[] = {program.data(), link.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), &setup.actions, &setup.attributes, argv, environ) !=
        0) {
      return false;
    }
    if (auto status = wait_within_grace(child)) return *status == 0;
    // Some handlers stay in the foreground for as long as the browser runs.
    std::thread([child] {
      int status = 0;
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
    return true;
  }

 private:
  std::string program_;
};

}  // namespace

std::unique_ptr<UrlOpener> make_system_url_opener(std::string program) {
  return std::make_unique<SpawnUrlOpener>(std::move(program));
}

}  // namespace tavoro::desktop::platform
