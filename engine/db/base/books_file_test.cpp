/*
 * Opens book files through the whole open sequence and checks what is left in the file and on the
 * connection. Most tests open a path, close that context at the end of a block and open the same
 * path again, so that the second open works only from what the first one stored. The options
 * decide the journal and whether the integrity check runs at once or is put off.
 */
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
    // mkdtemp writes the final name over the X characters, so the pattern must be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/tavoro-books-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Without options this asks for a shared WAL and the integrity check during the open.
  core::Result<BooksContext> open(const std::filesystem::path& path,
                                  BooksFileOptions options = {}) {
    return open_books_file(path.string(), test_support::fixed_clock(host),
                           test_support::counting_ids(host), options);
  }

  // A failed query or an answer that is not text becomes "?", which matches no expected mode, so
  // the comparison fails with its label where std::get would throw.
  static std::string text_pragma(BooksContext& books, std::string_view sql) {
    const auto value = query_scalar(books.connection, sql);
    if (!value || !std::holds_alternative<std::string>(*value)) return "?";
    return std::get<std::string>(*value);
  }

  std::filesystem::path dir;
  std::shared_ptr<test_support::FixedHost> host = std::make_shared<test_support::FixedHost>();
};

// The first context must be gone before the second open, which then has to find the value in the
// file and not in a live connection.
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

// Each journal a host may ask for, on a new book and on a book another journal
// left behind (the desktop's WAL book opened in the browser and back).
TEST_F(BooksFileTest, EachJournalOpensNewBooksAndBooksLeftByAnother) {
  struct Case {
    BookJournal journal;
    std::string journal_mode;
    std::string locking_mode;
  };
  // Wal and WalExclusive both report "wal", so the locking mode is what tells them apart. Three
  // journals opened after each of three make nine pairs, each with a file of its own.
  const Case cases[] = {
      {BookJournal::Wal, "wal", "normal"},
      {BookJournal::WalExclusive, "wal", "exclusive"},
      {BookJournal::Truncate, "truncate", "normal"},
  };
  for (const Case& first : cases) {
    for (const Case& then : cases) {
      const auto path = dir / ("book-" + first.journal_mode + first.locking_mode + "-" +
                               then.journal_mode + then.locking_mode + ".sqlite");
      const std::string label = path.filename().string();
      {
        // An exclusive connection keeps its lock until it closes, and leaving WAL needs the file
        // to itself, so this block ends before the next open.
        auto created = open(path, {.journal = first.journal});
        ASSERT_TRUE(created) << label << ": " << created.error().code;
        EXPECT_EQ(text_pragma(*created, "PRAGMA journal_mode"), first.journal_mode) << label;
        EXPECT_EQ(text_pragma(*created, "PRAGMA locking_mode"), first.locking_mode) << label;
        EXPECT_TRUE(set_meta_value(*created, "business.type", "shop")) << label;
      }
      auto reopened = open(path, {.journal = then.journal});
      ASSERT_TRUE(reopened) << label << ": " << reopened.error().code;
      // The journal mode has to follow the second open's option, whatever mode the first one left
      // in the file.
      EXPECT_EQ(text_pragma(*reopened, "PRAGMA journal_mode"), then.journal_mode) << label;
      const auto kept = get_meta_value(*reopened, "business.type");
      ASSERT_TRUE(kept) << label;
      EXPECT_EQ(kept->value_or(""), "shop") << label;
    }
  }
}

// A deferred check lets a damaged book open, read-only, with the check owed;
// the check at open refuses it.
TEST_F(BooksFileTest, ADeferredIntegrityCheckOpensADamagedBookReadOnly) {
  const auto path = dir / "damaged.sqlite";
  {
    auto created = open(path);
    ASSERT_TRUE(created);
    // Opening the book switched foreign keys on; they go off here so that a claim document without
    // its claim can be stored.
    ASSERT_TRUE(sql_execute_batch(created->connection,
                                  "PRAGMA foreign_keys=OFF;"
                                  "INSERT INTO claim_docs VALUES('none','invoice:1','v');"));
  }
  // The schema is untouched, so the refusal comes from the integrity check alone. That is why the
  // deferred open below gets through.
  EXPECT_EQ(open(path).error(), core::invalid_database());

  auto deferred =
      open(path, {.journal = BookJournal::Truncate, .integrity = IntegrityCheck::Deferred});
  ASSERT_TRUE(deferred) << deferred.error().code;
  EXPECT_TRUE(deferred->integrity_check_pending);
  EXPECT_EQ(test_support::query_int(deferred->connection, "PRAGMA query_only"), 1);
  EXPECT_FALSE(set_meta_value(*deferred, "business.type", "shop"))
      << "nothing is written before the check";
}

}  // namespace
}  // namespace tavoro::db
