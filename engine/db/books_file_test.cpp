/*
 * Opens real book files in a temporary directory and proves whole books handed over as bytes, with
 * a fixed host standing in for the clock and the id source. The fixture gives each test its own
 * directory and one way to open a book in it. The proving test builds its candidate files from
 * in-memory databases, so each refused file fails for a chosen reason, and it ends by checking
 * that the open book kept its own data.
 */
#include "db/books_file.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <variant>

#include "db/book_image.hpp"
#include "db/book_open.hpp"
#include "db/store.hpp"
#include "db/testing/fixed_host.hpp"

namespace tavoro::db {
namespace {

class BooksFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array rather than a literal, because mkdtemp overwrites the six X characters in
    // place.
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
  // The inner scope ends before the second open, so the first context is destroyed and the value
  // read back comes from the files on disk.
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
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is opened as a book.
  std::ofstream(path) << "not a database, only some words that fill the first page";
  EXPECT_FALSE(open(path));
}

// The image of an in-memory database after `sql` ran on it.
std::string image_after(std::string_view sql, bool with_schema) {
  // EXPECT is used here because ASSERT needs a function returning void; an image that could not be
  // made comes back empty.
  auto source = Connection::open_memory();
  EXPECT_TRUE(source);
  if (with_schema) {
    EXPECT_TRUE(prepare_books_database(*source));
  }
  EXPECT_TRUE(sql_execute_batch(*source, sql));
  return serialize_main_database(*source).value_or("");
}

TEST_F(BooksFileTest, AFileBroughtInWholeMustAlreadyBeABook) {
  auto book = open(dir / "books.sqlite3");
  ASSERT_TRUE(book) << book.error().code;
  ASSERT_TRUE(set_meta_value(*book, "business.type", "shop"));

  // The image says "farm" while the open book says "shop", so a mix-up of the two databases shows
  // in either direction.
  const std::string image = image_after("INSERT INTO meta VALUES('business.type','farm')", true);
  auto proven = prove_book_file(*book, image, 1'700'000'000'000);
  ASSERT_TRUE(proven) << proven.error().code;
  EXPECT_EQ(query_scalar(*proven, "SELECT value FROM meta WHERE key='business.type'"),
            SqlValue(std::string("farm")));
  EXPECT_EQ(test_support::query_int(*proven, "SELECT count(*) FROM tavoro_sync_context"), 1);

  const std::string our_id = "PRAGMA application_id=" + std::to_string(kBooksApplicationId);
  // Each entry aims at one check. The first 99 bytes of a good image still carry the right header
  // text and fail on size alone; replacing the first 15 characters keeps the length and the zero
  // byte, so only the header differs.
  const struct {
    std::string file;
    std::string_view label;
  } refused[] = {
      {image_after(our_id, false), "our application id on a database without tables"},
      {image_after("CREATE TABLE t(x); DROP TABLE t;", false), "a database without tables"},
      {image.substr(0, kMinBookFileBytes - 1), "shorter than the SQLite header"},
      {"SQLite format 4" + image.substr(15), "another header"},
      {image_after("CREATE TABLE extra(x)", true), "a table outside the schema"},
  };
  for (const auto& c : refused) {
    const auto outcome = prove_book_file(*book, c.file, 1'700'000'000'000);
    // Stops at the first accepted file, since reading error() needs an outcome that failed.
    ASSERT_FALSE(outcome) << c.label;
    EXPECT_EQ(outcome.error().code, "INVALID_DATABASE") << c.label;
  }
  const auto kept = get_meta_value(*book, "business.type");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->value_or(""), "shop") << "proving reads the open book only";
}

}  // namespace
}  // namespace tavoro::db
