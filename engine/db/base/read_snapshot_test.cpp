/*
 * Checks which state of the book a ReadSnapshot sees, and whose transaction it ends. Two
 * connections share one file, so `writer` can commit while `books` is reading, and the count of
 * `checklist.` rows in meta shows what a read sees. The first test covers a snapshot that opens
 * its own transaction, the second one made inside a write.
 */
#include "db/base/read_snapshot.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "core/result.hpp"
#include "db/base/books_file.hpp"
#include "db/base/store.hpp"
#include "db/base/testing/fixed_host.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {
namespace {

class ReadSnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tavoro-snapshot-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    auto opened =
        open_books_file(path(), test_support::fixed_clock(host), test_support::counting_ids(host));
    ASSERT_TRUE(opened) << opened.error().code;
    books.emplace(std::move(*opened));
    auto other = Connection::open_file(path());
    ASSERT_TRUE(other);
    writer.emplace(std::move(*other));
  }
  // Both connections are closed before their directory is removed.
  void TearDown() override {
    writer.reset();
    books.reset();
    std::filesystem::remove_all(dir);
  }

  std::string path() const { return (dir / "books.sqlite3").string(); }
  std::int64_t steps_seen() {
    const auto count =
        query_scalar(books->connection, "SELECT count(*) FROM meta WHERE key LIKE 'checklist.%'");
    EXPECT_TRUE(count);
    return count ? std::get<std::int64_t>(*count) : -1;
  }
  // SQLite turns autocommit off for as long as a transaction is open, so 0 means inside one.
  bool in_transaction() { return sqlite3_get_autocommit(books->connection.handle()) == 0; }

  std::filesystem::path dir;
  std::shared_ptr<test_support::FixedHost> host = std::make_shared<test_support::FixedHost>();
  std::optional<BooksContext> books;
  std::optional<Connection> writer;
};

// Every statement of the read sees the book as its first statement found it,
// whatever another connection commits meanwhile; the next read sees the write.
TEST_F(ReadSnapshotTest, TheReadSeesOneStateAndEndsWithIt) {
  {
    const ReadSnapshot snapshot(books->connection);
    // This read is needed: a deferred BEGIN fixes no state until the first statement reads.
    // Without it the row inserted next would be seen at once.
    EXPECT_EQ(steps_seen(), 0);
    ASSERT_TRUE(
        sql_execute_batch(*writer, "INSERT INTO meta(key,value) VALUES('checklist.a','v')"));
    EXPECT_EQ(steps_seen(), 0);
    EXPECT_TRUE(in_transaction());
  }
  EXPECT_FALSE(in_transaction());
  EXPECT_EQ(steps_seen(), 1);
}

// Inside a write the statements join the write's transaction, which the
// snapshot leaves open and in charge of what it wrote.
TEST_F(ReadSnapshotTest, InsideAWriteItLeavesTheWritesTransactionAlone) {
  const WriteBody body = [&](BooksContext& inner) -> Status {
    TAVORO_TRY(set_meta_value(inner, "checklist.b", "v"));
    {
      const ReadSnapshot snapshot(inner.connection);
      // The row is not committed yet, but a connection sees its own writes.
      EXPECT_EQ(steps_seen(), 1);
    }
    // The snapshot is gone by now; had it committed, autocommit would be back on.
    EXPECT_TRUE(in_transaction());
    return {};
  };
  ASSERT_TRUE(write_transaction(*books, body));
  EXPECT_FALSE(in_transaction());
  EXPECT_EQ(steps_seen(), 1);
}

}  // namespace
}  // namespace tavoro::db
