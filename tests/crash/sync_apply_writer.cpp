// The killed apply's writer: opens a book file as the books host does and
// applies one change set from another device through the engine entry, killing
// itself with SIGKILL once the apply's write has run KILL_AT steps of SQLite's
// machine (counted in sixteens) with its transaction open. Writes "applied" and
// a newline when the apply came back first.
//   tavoro_sync_apply_writer BOOK SET_FILE KILL_AT
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>

#include "acknowledged_writes.hpp"
#include "db/base/books_file.hpp"
#include "db/entry/entry.hpp"
#include "host_services.hpp"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kStepsPerCall = 16;

struct KillPoint {
  sqlite3* db = nullptr;
  std::uint64_t at = 0;
  std::uint64_t seen = 0;
};

int count_step(void* data) {
  auto* point = static_cast<KillPoint*>(data);
  // Only the steps of an open transaction count: the kill lands inside the write.
  if (sqlite3_get_autocommit(point->db) == 0 && ++point->seen >= point->at) {
    kill(getpid(), SIGKILL);
  }
  return 0;
}

int fail(const tavoro::core::EngineError& error) {
  std::fprintf(stderr, "%s: %s\n", error.code.c_str(), error.message.c_str());
  return kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<std::uint64_t> kill_at =
      argc == 4 ? tavoro::crash::read_number(argv[3]) : std::nullopt;
  if (!kill_at) {
    std::fputs("usage: tavoro_sync_apply_writer BOOK SET_FILE KILL_AT\n", stderr);
    return kExitUsage;
  }
  std::ifstream file(argv[2]);
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const tavoro::core::Json set = tavoro::core::parse_json(text);
  if (!set.is_object()) {
    std::fputs("the set does not read\n", stderr);
    return kExitUsage;
  }
  auto books = tavoro::db::open_books_file(argv[1], tavoro::tools::utc_now_rfc3339,
                                           tavoro::tools::random_uuid_v4);
  if (!books) return fail(books.error());
  KillPoint point{books->connection.handle(), *kill_at, 0};
  sqlite3_progress_handler(point.db, kStepsPerCall, count_step, &point);
  const std::array<tavoro::core::Json, 1> args{set};
  const auto reply = tavoro::db::dispatch(*books, "syncApply", args);
  if (!reply) return fail(reply.error());
  std::fputs("applied\n", stdout);
  return 0;
}
