#include "desktop/platform/realtime_scheduling.hpp"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace tavoro::desktop::platform {
namespace {

// What the process forgoes shows in a child, so the test's own process keeps its
// rights: each failed check is a bit of the child's exit status.
int checks_after_forgoing() {
  forgo_realtime_scheduling();
  int failed = 0;
  // A thread started afterwards, as WebKit's are, cannot be made round-robin.
  std::thread thread([&failed] {
    const sched_param priority{.sched_priority = 5};
    if (pthread_setschedparam(pthread_self(), SCHED_RR, &priority) == 0) failed |= 1;
  });
  thread.join();
  // Nor can a program started from here gain it back.
  if (prctl(PR_CAPBSET_READ, CAP_SYS_NICE, 0, 0, 0) == 1) failed |= 2;
  rlimit limit{};
  if (getrlimit(RLIMIT_RTPRIO, &limit) != 0 || limit.rlim_max != 0) failed |= 4;
  return failed;
}

TEST(RealtimeScheduling, NoThreadOfTheProcessOrWhatItStartsCanTakeIt) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(checks_after_forgoing());
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a thread went real-time, 2: CAP_SYS_NICE is "
                                       "still bounded in, 4: the priority limit is not 0";
}

}  // namespace
}  // namespace tavoro::desktop::platform
