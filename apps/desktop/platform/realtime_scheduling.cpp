// Real-time scheduling given up through the kernel's capability and limit calls.
#include "desktop/platform/realtime_scheduling.hpp"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tavoro::desktop::platform {

namespace {

// CAP_SYS_NICE out of the sets this process runs with and hands on.
void drop_sys_nice() {
  // The bounding set caps what a program started from here can gain, even as root.
  (void)prctl(PR_CAPBSET_DROP, CAP_SYS_NICE, 0, 0, 0);
  (void)prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_LOWER, CAP_SYS_NICE, 0, 0);
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (syscall(SYS_capget, &header, data) != 0) return;
  const unsigned word = CAP_TO_INDEX(CAP_SYS_NICE);
  const unsigned mask = CAP_TO_MASK(CAP_SYS_NICE);
  if (((data[word].effective | data[word].permitted | data[word].inheritable) & mask) == 0) return;
  data[word].effective &= ~mask;
  data[word].permitted &= ~mask;
  data[word].inheritable &= ~mask;
  (void)syscall(SYS_capset, &header, data);
}

}  // namespace

void forgo_realtime_scheduling() {
  drop_sys_nice();
  // Without the capability, the limit is what allows a real-time priority.
  const rlimit none{0, 0};
  (void)setrlimit(RLIMIT_RTPRIO, &none);
}

}  // namespace tavoro::desktop::platform
