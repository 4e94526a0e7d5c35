// The system clock and random ids of the command-line host.
#include "host_services.hpp"

#include <sys/random.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "core/book_today.hpp"
#include "core/identifier.hpp"

namespace tavoro::tools {
namespace {

std::int64_t steady_millis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A test run's clock: the instant the file named by TAVORO_CALL_CLOCK holds, moving
// on at the wall clock's pace from when this process first read that instant, so
// the times of one run still follow each other. Re-read on every call so a test can
// move the clock of a book that stays open. A named file that cannot be read ends
// the program: a run on the real clock would pass or fail for the wrong reason.
std::optional<std::int64_t> test_clock_millis() {
  const char* const path = std::getenv("TAVORO_CALL_CLOCK");
  if (path == nullptr || *path == '\0') return std::nullopt;
  std::ifstream file(path);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  const std::optional<std::int64_t> seconds = core::parse_rfc3339_seconds(text);
  if (!seconds) {
    std::fprintf(stderr, "TAVORO_CALL_CLOCK names %s, which holds no RFC 3339 instant.\n", path);
    std::exit(2);
  }
  static std::string last_text;
  static std::int64_t read_at = 0;
  if (text != last_text) {
    last_text = text;
    read_at = steady_millis();
  }
  return *seconds * 1000 + (steady_millis() - read_at);
}

}  // namespace

void fill_random(std::span<std::uint8_t> bytes) {
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got > 0) filled += static_cast<std::size_t>(got);
  }
}

std::string utc_now_rfc3339() {
  using namespace std::chrono;
  if (const std::optional<std::int64_t> fixed = test_clock_millis()) {
    return core::format_utc_millis(*fixed);
  }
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
