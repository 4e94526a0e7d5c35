/*
 * Runs checkpoint rounds against a real book file in a temporary directory, since a book in memory
 * has no log. The fixture opens the books connection and numbers the rows it writes; each test
 * puts a checkpointer beside it and reads both the round's report and the log's size on disk. One
 * test stays under the bound, the other passes it with and without a reader.
 */
#include "db/base/wal_checkpoint.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <variant>

#include "db/base/books_file.hpp"
#include "db/base/store.hpp"
#include "db/base/testing/fixed_host.hpp"

namespace tavoro::db {
namespace {

class WalCheckpointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp puts the directory's name over the X's.
    char pattern[] = "/tmp/tavoro-wal-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    auto opened = open_books_file(path().string(), test_support::fixed_clock(host),
                                  test_support::counting_ids(host));
    ASSERT_TRUE(opened) << opened.error().code;
    books.emplace(std::move(*opened));
  }
  void TearDown() override {
    // The connection closes before its files are removed.
    books.reset();
    std::filesystem::remove_all(dir);
  }

  std::filesystem::path path() const { return dir / "books.sqlite3"; }
  std::uintmax_t wal_bytes() const {
    // A log that cannot be sized, such as a missing one, counts as 0 instead of throwing.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path().string() + "-wal", error);
    return error ? 0 : size;
  }
  void write(int count) {
    for (int i = 0; i < count; ++i) {
      // `written` runs on across calls, so no key repeats and the final row count can be compared
      // with it.
      const std::string key = "checklist.step" + std::to_string(written++);
      ASSERT_TRUE(set_meta_value(*books, key, std::string(2'000, 'x')));
    }
  }

  std::filesystem::path dir;
  std::shared_ptr<test_support::FixedHost> host = std::make_shared<test_support::FixedHost>();
  std::optional<BooksContext> books;
  int written = 0;
};

TEST_F(WalCheckpointTest, TheBooksConnectionLeavesTheLogToTheCheckpointer) {
  const auto automatic = query_scalar(books->connection, "PRAGMA wal_autocheckpoint");
  ASSERT_TRUE(automatic);
  EXPECT_EQ(std::get<std::int64_t>(*automatic), 0);

  auto checkpointer = WalCheckpointer::open_beside(*books);
  ASSERT_TRUE(checkpointer) << checkpointer.error().code;
  write(50);
  const auto round = checkpointer->run_round();
  ASSERT_TRUE(round) << round.error().code;
  EXPECT_GT(round->log_frames, 0);
  EXPECT_EQ(round->copied_frames, round->log_frames) << "nothing held the log";
  EXPECT_FALSE(round->emptied) << "under the bound the log is only copied";
}

TEST_F(WalCheckpointTest, PastTheBoundTheLogIsEmptiedOnlyWhenNobodyReads) {
  auto checkpointer = WalCheckpointer::open_beside(*books, 64 * 1024);
  ASSERT_TRUE(checkpointer) << checkpointer.error().code;
  write(100);
  ASSERT_GT(wal_bytes(), 64u * 1024u);

  // A reader inside a transaction: the log cannot be emptied under it, and the
  // round neither waits for it nor fails.
  auto reader = Connection::open_file(path().string());
  ASSERT_TRUE(reader);
  // BEGIN alone takes no snapshot; the SELECT does, and holds it until COMMIT.
  ASSERT_TRUE(sql_execute_batch(*reader, "BEGIN; SELECT count(*) FROM meta;"));
  // These frames come after the reader's snapshot, so the round cannot copy them all; the busy
  // result comes back as a round that did not empty the log.
  write(10);
  const auto held = checkpointer->run_round();
  ASSERT_TRUE(held) << held.error().code;
  EXPECT_FALSE(held->emptied);
  ASSERT_TRUE(sql_execute_batch(*reader, "COMMIT"));

  const auto quiet = checkpointer->run_round();
  ASSERT_TRUE(quiet) << quiet.error().code;
  EXPECT_TRUE(quiet->emptied);
  EXPECT_EQ(wal_bytes(), 0u);

  // Every committed write is in the book, from this connection and a new one.
  write(5);
  auto fresh = Connection::open_file(path().string());
  ASSERT_TRUE(fresh);
  const auto rows =
      query_scalar(*fresh, "SELECT count(*) FROM meta WHERE key LIKE 'checklist.step%'");
  ASSERT_TRUE(rows);
  // 100 + 10 + 5 = 115 rows; the last five were written after the emptying and are read from the
  // log.
  EXPECT_EQ(std::get<std::int64_t>(*rows), written);
}

}  // namespace
}  // namespace tavoro::db
