// Thread names through POSIX threads.
#include "desktop/platform/thread_name.hpp"

#include <pthread.h>

#include <string>

namespace tavoro::desktop::platform {

void set_thread_name(std::thread& thread, std::string_view name) {
  const std::string kept(name.substr(0, 15));
  (void)pthread_setname_np(thread.native_handle(), kept.c_str());
}

}  // namespace tavoro::desktop::platform
