#include "db/base/books_file.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <variant>

#include "db/base/book_image.hpp"
#include "db/base/book_open.hpp"
#include "db/base/store.hpp"
#include "db/base/testing/fixed_host.hpp"

namespace tavoro::db {
namespace {

class BooksFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tavoro-books-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  core::Result<BooksContext> open(const std::filesystem::path& path) {
    return open_books_file(path.string(), test_support::fixed_clock(host),
                           test_support::counting_ids(host));
  }

  std::filesystem::path dir;
  std::shared_ptr<test_support::FixedHost> host = std::make_shared<test_support::FixedHost>();
};

TEST_F(BooksFileTest, CreatesAWalBookThatOpensAgain) {
  const auto path = dir / "books.sqlite3";
  {
    auto created = open(path);
    ASSERT_TRUE(created) << created.error().code;
    const auto mode = query_scalar(created->connection, "PRAGMA journal_mode");
    ASSERT_TRUE(mode);
    EXPECT_EQ(std::get<std::string>(*mode), "wal");
    EXPECT_TRUE(set_meta_value(*created, "business.type", "shop"));
  }
  auto reopened = open(path);
  ASSERT_TRUE(reopened) << reopened.error().code;
  const auto kept = get_meta_value(*reopened, "business.type");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->value_or(""), "shop");
}

TEST_F(BooksFileTest, RefusesAFileThatIsNoBook) {
  const auto path = dir / "notes.txt";
  std::ofstream(path) << "not a database, only some words that fill the first page";
  EXPECT_FALSE(open(path));
}

}  // namespace
}  // namespace tavoro::db
