/*
 * Makes books in files and in memory, changes them, and checks which ones the proof accepts. The
 * file tests share a fixture that gives each its own directory; they open a book, let the
 * connection close, and compare the file's bytes before and after the next open to show that a
 * proof writes nothing. The image test sends a book through serialise and load, and the last test
 * pins the JSON hash.
 */
#include "db/base/book_open.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "db/base/store.hpp"
#include "db/base/testing/fixed_host.hpp"

namespace tavoro::db {
namespace {

namespace fs = std::filesystem;
using test_support::query_int;

const core::EngineError kInvalidDatabase = core::invalid_database();

class BookFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Suite and test name together keep tests that run at the same time out of each other's files.
    dir = fs::path(::testing::TempDir()) /
          (std::string("tavoro_") + info->test_suite_name() + "_" + info->name());
    // An earlier run that was cut short may have left its directory behind, and an old book there
    // would change the result.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string file(const std::string& name) const { return (dir / name).string(); }

  // EXPECT is used because ASSERT returns without a value and so does not compile in a function
  // that returns a connection.
  static Connection open_configured(const std::string& path) {
    auto opened = Connection::open_file(path);
    EXPECT_TRUE(opened);
    auto configured = configure_books_connection(std::move(*opened));
    EXPECT_TRUE(configured);
    return std::move(*configured);
  }

  // The connection lives only inside this call, so the file is closed again by the time a caller
  // reads its bytes.
  static Status open_book(const std::string& path) {
    Connection connection = open_configured(path);
    return prepare_books_database(connection);
  }

  static std::string bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir;
};

TEST_F(BookFileTest, AnEmptyFileBecomesABookAndReopensWithoutWriting) {
  const std::string path = file("books.sqlite3");
  {
    Connection connection = open_configured(path);
    ASSERT_TRUE(prepare_books_database(connection));
    EXPECT_EQ(query_int(connection, "PRAGMA application_id"), 1'279'672'643);
    EXPECT_EQ(query_int(connection, "PRAGMA user_version"), 0);
    const auto proof = read_schema_proof(connection);
    ASSERT_TRUE(proof);
    const auto& expected = built_in_schema_proof();
    ASSERT_TRUE(expected);
    EXPECT_EQ(proof->table_names, expected->table_names);
    for (const char* table : {"meta", "audit_log", "modules", "doc_claims", "claim_docs",
                              "recon_events", "pos_pin_guard", "sync_outbox", "sync_clock"}) {
      EXPECT_TRUE(proof->table_names.contains(table)) << table;
    }
    // SHA-256 gives 32 bytes, written as two hexadecimal digits each.
    EXPECT_EQ(proof->fingerprint.size(), 64u);
  }
  // Read after the block above has closed its connection. The second open finds schema rows, skips
  // the creation and only runs queries; foreign_keys is a setting of the connection and is not
  // stored in the file.
  const std::string before = bytes_of(path);
  ASSERT_TRUE(open_book(path));
  EXPECT_EQ(bytes_of(path), before);
}

TEST_F(BookFileTest, ChangedBooksAreRefusedAndLeftAsTheyWere) {
  struct Case {
    const char* name;
    const char* change;
  };
  const Case cases[] = {
      {"extra index", "CREATE INDEX extra_meta_value ON meta(value)"},
      {"trigger one space longer",
       "DROP TRIGGER recon_events_kept_d; CREATE TRIGGER recon_events_kept_d  BEFORE DELETE ON "
       "recon_events\nBEGIN\n  SELECT RAISE(ABORT, 'Reconciliation events are immutable');\nEND;"},
      {"extra table", "CREATE TABLE extra(x)"},
      {"missing table", "DROP TABLE pos_pin_guard"},
      {"added column", "ALTER TABLE modules ADD COLUMN note TEXT"},
      {"application id 0", "PRAGMA application_id=0"},
      {"user version 1", "PRAGMA user_version=1"},
      {"dangling claim document",
       "PRAGMA foreign_keys=OFF; INSERT INTO claim_docs VALUES('no-claim','invoice:1','v1')"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string path = file("case" + std::to_string(++n) + ".sqlite3");
    ASSERT_TRUE(open_book(path)) << c.name;
    {
      Connection connection = open_configured(path);
      ASSERT_TRUE(sql_execute_batch(connection, c.change)) << c.name;
    }
    const std::string before = bytes_of(path);
    EXPECT_EQ(open_book(path), std::unexpected(kInvalidDatabase)) << c.name;
    EXPECT_EQ(bytes_of(path), before) << c.name;
  }
}

// One table makes the file not empty, so no schema is added, and its application id is still 0.
// Sharing the table name meta with a book does not help it.
TEST_F(BookFileTest, AnotherApplicationsDatabaseIsRefused) {
  const std::string path = file("other.sqlite3");
  {
    Connection connection = open_configured(path);
    ASSERT_TRUE(sql_execute_batch(connection, "CREATE TABLE meta(key, value)"));
  }
  EXPECT_EQ(open_book(path), std::unexpected(kInvalidDatabase));
}

TEST_F(BookFileTest, AFailedSchemaBatchLeavesTheFileEmptyForTheNextOpen) {
  const std::string path = file("books.sqlite3");
  Connection connection = open_configured(path);
  // The first statements fit; the audit log's CREATE TABLE does not.
  sqlite3_limit(connection.handle(), SQLITE_LIMIT_SQL_LENGTH, 120);
  // Statements over 120 bytes are refused while BEGIN IMMEDIATE and ROLLBACK still fit, so the
  // failure comes in the middle of the transaction and can be undone.
  const auto prepared = prepare_books_database(connection);
  ASSERT_FALSE(prepared);
  EXPECT_EQ(prepared.error().code, "STORAGE_ERROR");
  EXPECT_EQ(query_int(connection, "SELECT count(*) FROM sqlite_schema"), 0);
  // The application id is part of the database header, and a rollback restores that as well.
  EXPECT_EQ(query_int(connection, "PRAGMA application_id"), 0);

  // The same connection is used again on purpose: BEGIN IMMEDIATE would fail here if the first
  // attempt had left its transaction open.
  sqlite3_limit(connection.handle(), SQLITE_LIMIT_SQL_LENGTH, kMaxSqlBytes);
  EXPECT_TRUE(prepare_books_database(connection));
}

TEST(BookImage, ALoadedImageIsProvedLikeAFile) {
  auto source = Connection::open_memory();
  ASSERT_TRUE(source && prepare_books_database(*source));
  ASSERT_TRUE(sql_execute(*source, "INSERT INTO meta VALUES('business.name','Duka')"));
  sqlite3_int64 size = 0;
  unsigned char* image = sqlite3_serialize(source->handle(), "main", &size, 0);
  ASSERT_NE(image, nullptr);
  // sqlite3_serialize hands over a buffer that the caller must release with sqlite3_free, so the
  // bytes are copied out first.
  const std::vector<std::uint8_t> bytes(image, image + size);
  sqlite3_free(image);

  auto target = Connection::open_memory();
  ASSERT_TRUE(target);
  ASSERT_TRUE(load_book_image(*target, bytes));
  // The loaded image already has schema rows, so this call proves it and creates nothing; the meta
  // row read next came from the source.
  EXPECT_TRUE(prepare_books_database(*target));
  EXPECT_EQ(query_scalar(*target, "SELECT value FROM meta"), SqlValue{std::string("Duka")});

  auto garbage = Connection::open_memory();
  ASSERT_TRUE(garbage);
  const std::vector<std::uint8_t> noise(4096, 0x5a);
  // Loading succeeds even for noise because SQLite does not read the header until the first query,
  // which is where the proof then fails.
  ASSERT_TRUE(load_book_image(*garbage, noise));
  EXPECT_FALSE(prepare_books_database(*garbage));
}

TEST(JsonFingerprint, HashesTheCompactText) {
  // SHA-256 of the two bytes "{}".
  EXPECT_EQ(json_sha256_hex(core::Json::object()),
            "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a");
  // Spaces in the source text are gone after parsing, so both values have the compact text {"a":1}
  // and the same hash.
  EXPECT_EQ(json_sha256_hex(core::Json{{"a", 1}}),
            json_sha256_hex(core::parse_json(R"({ "a" : 1 })")));
  EXPECT_EQ(json_sha256_hex(core::Json("\xFF")).error().code, "STORAGE_ERROR");
}

}  // namespace
}  // namespace tavoro::db
