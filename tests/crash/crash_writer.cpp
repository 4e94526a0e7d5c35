// The crash test's writer: opens a book file as the books host does, then calls
// setMeta through the engine entry for the numbered rows FIRST, FIRST+1, ... and
// acknowledges each one once dispatch has returned (its commit is done) by
// writing its number and a newline to standard output.
//   tavoro_crash_writer BOOK FIRST COUNT
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "crash_rows.hpp"
#include "db/base/books_file.hpp"
#include "db/entry/entry.hpp"
#include "host_services.hpp"
#include "shared/checkpoint_thread.hpp"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

std::optional<std::uint64_t> read_number(std::string_view text) {
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

// One write(2) per acknowledgement, unbuffered: the number is in the pipe as soon
// as this returns, and a short line is never split (it is below PIPE_BUF).
bool acknowledge(std::uint64_t index) {
  const std::string line = std::to_string(index) + "\n";
  std::size_t sent = 0;
  while (sent < line.size()) {
    const ssize_t wrote = write(STDOUT_FILENO, line.data() + sent, line.size() - sent);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    sent += static_cast<std::size_t>(wrote);
  }
  return true;
}

int fail(const tavoro::core::EngineError& error) {
  std::fprintf(stderr, "%s: %s\n", error.code.c_str(), error.message.c_str());
  return kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<std::uint64_t> first = argc == 4 ? read_number(argv[2]) : std::nullopt;
  const std::optional<std::uint64_t> count = argc == 4 ? read_number(argv[3]) : std::nullopt;
  if (!first || !count) {
    std::fputs("usage: tavoro_crash_writer BOOK FIRST COUNT\n", stderr);
    return kExitUsage;
  }
  auto books = tavoro::db::open_books_file(argv[1], tavoro::tools::utc_now_rfc3339,
                                           tavoro::tools::random_uuid_v4);
  if (!books) return fail(books.error());
  // Checkpoints run beside the writes as the hosts run them, so a kill can land
  // in one.
  auto checkpoints = tavoro::hosts::CheckpointThread::start(*books);
  if (!checkpoints) return fail(checkpoints.error());
  for (std::uint64_t index = *first; index - *first < *count; ++index) {
    const std::array<tavoro::core::Json, 2> args{
        tavoro::core::Json(tavoro::crash::crash_key(index)),
        tavoro::core::Json(tavoro::crash::crash_value(index))};
    const auto reply = tavoro::db::dispatch(*books, "setMeta", args);
    if (!reply) return fail(reply.error());
    if (!acknowledge(index)) return kExitFailure;
  }
  return 0;
}
