// Kills a writer in the middle of its work, again and again, and reopens the book
// after each kill with every check the books host runs: the book must still pass
// its proof and hold every write the writer acknowledged. Bounded in rounds and in
// time; the kill moments come from a fixed seed, so a failure repeats.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "crash_rows.hpp"
#include "db/base/books_file.hpp"
#include "db/base/store.hpp"
#include "db/entry/entry.hpp"
#include "fakes/temp_dir.hpp"
#include "host_services.hpp"
#include "killed_writer.hpp"

// The writer program as the build made it (tavoro_test_path in cmake/TavoroTargets.cmake).
namespace tavoro::test_paths {
const char* crash_writer();
}  // namespace tavoro::test_paths

namespace tavoro::crash {
namespace {

using std::chrono::milliseconds;

constexpr int kRounds = 20;
constexpr std::uint32_t kSeed = 20'240'301;
constexpr int kMaxKillDelayMs = 400;
// One round in this many is killed while the writer may still be opening the book.
constexpr int kEarlyKillOneIn = 5;
constexpr int kMaxEarlyKillDelayMs = 30;
constexpr auto kTotalBudget = std::chrono::seconds(100);
constexpr auto kFirstAckTimeout = std::chrono::seconds(30);
// A writer that is never killed stops by itself after this many writes.
constexpr std::uint64_t kWritesPerRoundCap = 200'000;

// Every crash row of the book, checked against the value it was written with;
// the indexes found, in order.
std::vector<std::uint64_t> crash_rows_in(db::BooksContext& books) {
  std::vector<std::uint64_t> found;
  const auto scanned = db::query_each_row(
      books.connection, "SELECT key,value FROM meta WHERE key GLOB 'crash.*' ORDER BY key", {},
      [&found](db::RowMap&& row) -> core::Result<db::RowFlow> {
        const auto key = db::row_str(row, "key");
        const auto value = db::row_str(row, "value");
        if (!key || !value) return std::unexpected(core::storage_error());
        std::uint64_t index = 0;
        std::from_chars(key->data() + kCrashKeyPrefix.size(), key->data() + key->size(), index);
        EXPECT_EQ(*key, crash_key(index));
        EXPECT_EQ(*value, crash_value(index)) << *key;
        found.push_back(index);
        return db::RowFlow::Continue;
      });
  EXPECT_TRUE(scanned) << scanned.error().message;
  return found;
}

class CrashSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tavoro-crash-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    book = (dir / "books.sqlite3").string();
  }
  // The writer of each round is killed and reaped before the round's checks,
  // so nothing writes here any more; the removal never throws.
  void TearDown() override {
    std::error_code error;
    EXPECT_TRUE(fakes::remove_folder(dir, error)) << dir << ": " << error.message();
  }

  std::filesystem::path dir;
  std::string book;
};

TEST_F(CrashSafetyTest, EveryAcknowledgedWriteSurvivesAKill) {
  std::mt19937 random(kSeed);
  const Clock::time_point budget_end = Clock::now() + kTotalBudget;
  // Rows 0 .. next_row-1 were all acknowledged at some point.
  std::uint64_t next_row = 0;
  int rounds = 0;
  for (; rounds < kRounds && Clock::now() < budget_end; ++rounds) {
    SCOPED_TRACE("round " + std::to_string(rounds));
    Writer writer = start_writer({tavoro::test_paths::crash_writer(), book,
                                  std::to_string(next_row), std::to_string(kWritesPerRoundCap)});
    ASSERT_GT(writer.pid, 0);
    const bool early = std::uniform_int_distribution<int>(1, kEarlyKillOneIn)(random) == 1;
    const int delay_ms = std::uniform_int_distribution<int>(
        0, early ? kMaxEarlyKillDelayMs : kMaxKillDelayMs)(random);
    bool started = true;
    if (!early) {
      drain_until(writer, Clock::now() + kFirstAckTimeout, true);
      started = writer.received.find('\n') != std::string::npos;
    }
    if (started) drain_until(writer, Clock::now() + milliseconds(delay_ms), false);
    const bool ended_by_itself = writer.ended;
    // Killed before any check can end the test, so no writer outlives it.
    kill_writer(writer);
    ASSERT_TRUE(started) << "the writer acknowledged nothing";
    ASSERT_FALSE(ended_by_itself) << "the writer stopped before it was killed";

    const std::optional<std::uint64_t> acked = last_ack(writer.received);
    auto books = db::open_books_file(book, tools::utc_now_rfc3339, tools::random_uuid_v4);
    ASSERT_TRUE(books) << books.error().code << ": " << books.error().message;
    const std::vector<std::uint64_t> found = crash_rows_in(*books);
    if (acked) next_row = *acked + 1;
    // Rows 0 .. next_row-1 must all be there; at most the one write in flight at
    // the kill may have committed without its acknowledgement.
    ASSERT_GE(found.size(), next_row);
    ASSERT_LE(found.size(), next_row + 1);
    for (std::uint64_t row = 0; row < found.size(); ++row) ASSERT_EQ(found[row], row);

    if (acked) {
      const std::array<core::Json, 1> key{core::Json(crash_key(*acked))};
      const auto read = db::dispatch(*books, "getMeta", key);
      ASSERT_TRUE(read) << read.error().message;
      EXPECT_EQ(*read, core::Json(crash_value(*acked)));
    }
  }
  EXPECT_GT(rounds, 0);
  EXPECT_GT(next_row, 0u) << "no write was ever acknowledged";
  std::printf("%d rounds, %llu acknowledged writes\n", rounds,
              static_cast<unsigned long long>(next_row));
}

}  // namespace
}  // namespace tavoro::crash
