// The system clock and random ids of the command-line host.
#include "host_services.hpp"

#include <sys/random.h>

#include <array>
#include <chrono>
#include <cstdint>

#include "core/book_today.hpp"
#include "core/identifier.hpp"

namespace tavoro::tools {
namespace {

// Fills the buffer from getrandom, which blocks only until the kernel's pool is
// first seeded.
void fill_random(std::array<std::uint8_t, 16>& bytes) {
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got > 0) filled += static_cast<std::size_t>(got);
  }
}

}  // namespace

std::string utc_now_rfc3339() {
  using namespace std::chrono;
  return core::format_utc_millis(
      duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

std::string random_uuid_v4() {
  core::UuidBytes bytes{};
  fill_random(bytes);
  core::mark_uuid_v4(bytes);
  return core::uuid_text(bytes);
}

}  // namespace tavoro::tools
