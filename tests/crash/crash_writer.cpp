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

#include "acknowledged_writes.hpp"
#include "crash_rows.hpp"
#include "db/base/books_file.hpp"
#include "db/entry/entry.hpp"
#include "host_services.hpp"
#include "shared/checkpoint_thread.hpp"

namespace {

using tavoro::crash::acknowledge;
using tavoro::crash::read_number;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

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
