/*
 * Exports real book files from a temporary folder, alters some of the images, and imports them
 * into another book to see what is replaced, refused or kept. The fixture supplies the steps:
 * exported makes an image from a fresh book, altered runs SQL on an image in memory, and get reads
 * a setting back. One marker setting tells whose content a book holds after an import. The host
 * supplies the clock and the ids, so a test can choose the device id an import will write.
 */
#include "db/host/book_transfer.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "db/base/book_image.hpp"
#include "db/base/book_open.hpp"
#include "db/base/books_file.hpp"
#include "db/base/device_events.hpp"
#include "db/base/store.hpp"
#include "db/base/testing/fixed_host.hpp"

namespace tavoro::db {
namespace {

using db::test_support::FixedHost;
using db::test_support::query_int;

// The marker setting: "exported" in a source book, another value in the receiving book, so one
// read shows which content won.
constexpr std::string_view kKey = "checklist.bank";
// A complete company record that the import accepts; some refused cases below are the same record
// with one field spoiled.
constexpr std::string_view kCompany =
    R"({"name":"Duka","packId":"ke","packVersion":"1","currency":"KES",)"
    R"("fiscalYearStart":"01-01","createdAt":"2024-03-01T09:30:00.000Z","startDate":"2024-01-01"})";

// Only the node varies, because the import decides by the node whether sync settings stay.
std::string sync_state(std::string_view node) {
  return R"({"v":1,"spaceId":"space-1","businessId":"shop2024","node":")" + std::string(node) +
         R"(","series":"A","cursor":0})";
}

// Each test gets its own folder, and the books it opens share one host. Opening the same name
// twice gives a second connection to the same file, which some tests rely on.
class Transfer : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this buffer, so it must be a mutable array and not a
    // literal.
    char pattern[] = "/tmp/tavoro-transfer-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  db::BooksContext open(const std::string& name) {
    auto books = db::open_books_file((folder / name).string(), db::test_support::fixed_clock(host),
                                     db::test_support::counting_ids(host));
    EXPECT_TRUE(books) << books.error().message;
    return std::move(*books);
  }
  static void set(db::BooksContext& books, std::string_view key, std::string_view value) {
    // A fatal assertion in a helper leaves only the helper; the test goes on with the failure
    // recorded.
    ASSERT_TRUE(db::set_meta_value(books, key, value));
  }
  static std::optional<std::string> get(db::BooksContext& books, std::string_view key) {
    // A failed read becomes "<failed>", so it cannot pass for a key that is absent.
    return db::get_meta_value(books, key).value_or(std::optional<std::string>("<failed>"));
  }
  static void exec(db::Connection& connection, std::string_view sql) {
    const auto done = db::sql_execute_batch(connection, sql);
    ASSERT_TRUE(done) << done.error().message;
  }
  // An export of a fresh book, changed first by `change`.
  std::string exported(const std::function<void(db::BooksContext&)>& change = {}) {
    // The counter gives each call a new file name, so no source book inherits settings from an
    // earlier one.
    db::BooksContext source = open("source-" + std::to_string(++sources_) + ".sqlite3");
    set(source, kKey, "exported");
    // Runs after the marker is set and before the export, so whatever it writes is in the image.
    if (change) change(source);
    auto image = export_database(source);
    EXPECT_TRUE(image) << image.error().message;
    return image.value_or("");
  }
  // The image after `sql` ran on it in memory.
  static std::string altered(const std::string& image, std::string_view sql) {
    // Works on raw SQL, past the store's own rules. An empty image is expected to load as well and
    // gives a blank database to build on.
    auto copy = db::Connection::open_memory();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.data());
    EXPECT_TRUE(db::load_book_image(*copy, std::span(bytes, image.size())));
    exec(*copy, sql);
    return db::serialize_main_database(*copy).value_or("");
  }

  std::filesystem::path folder;
  std::shared_ptr<FixedHost> host = std::make_shared<FixedHost>();
  int sources_ = 0;
};

TEST_F(Transfer, AnExportIsTheBookMarkedToOpenWithoutAWalFile) {
  const std::string image = exported();
  // Fatal, because the header bytes are indexed below.
  ASSERT_GE(image.size(), 4096U);
  EXPECT_TRUE(image.starts_with(db::kSqliteHeader));
  EXPECT_EQ(image[18], 1);
  EXPECT_EQ(image[19], 1);

  const auto file = folder / "exported.sqlite3";
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before it is opened.
  std::ofstream(file, std::ios::binary) << image;
  auto opened = db::Connection::open_file(file.string());
  ASSERT_TRUE(opened);
  auto connection = db::configure_books_connection(std::move(*opened));
  ASSERT_TRUE(connection);
  EXPECT_TRUE(db::prepare_books_database(*connection)) << "the export proves as a book";
  // "delete" is SQLite's name for the rollback journal mode; a header still marked 2 would report
  // "wal".
  EXPECT_EQ(db::query_scalar(*connection, "PRAGMA journal_mode"),
            db::SqlValue(std::string("delete")));
  EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal"));
}

TEST_F(Transfer, AnImportReplacesTheContentAndRestartsTheDeviceState) {
  const std::string image = exported([](db::BooksContext& source) {
    // An outbox row with txn 7 makes the next transaction after the import 8.
    exec(source.connection,
         "INSERT INTO sync_outbox(txn,hlc,tbl,pk,op) VALUES(7,'x','meta','k','i')");
    set(source, db::kReconDeviceKey, "device-of-the-source");
  });
  db::BooksContext book = open("book.sqlite3");
  set(book, kKey, "before");
  // Fixes the id that the import asks for when it restarts the device state.
  host->next_id_override = "fresh-device";
  ASSERT_TRUE(import_database(book, image));
  EXPECT_EQ(get(book, kKey), "exported");
  EXPECT_EQ(get(book, db::kReconDeviceKey), "fresh-device");
  EXPECT_EQ(query_int(book.connection, "SELECT txn FROM tavoro_sync_context"), 8);
  EXPECT_TRUE(db::check_database_integrity(book.connection));

  // Written through: a fresh connection to the file sees the imported book.
  db::BooksContext again = open("book.sqlite3");
  EXPECT_EQ(get(again, kKey), "exported");
}

TEST_F(Transfer, ACopyOfAWalBookFileIsReadInRollbackMode) {
  std::string image = exported();
  // Puts back the WAL marks that the export cleared, as in a plain copy of a WAL book, which
  // arrives without its -wal file.
  image[18] = 2;
  image[19] = 2;
  db::BooksContext book = open("book.sqlite3");
  ASSERT_TRUE(import_database(book, image));
  EXPECT_EQ(get(book, kKey), "exported");
}

TEST_F(Transfer, AnEmptyOutboxStartsTheTransactionsAtOne) {
  const std::string image = exported();
  db::BooksContext book = open("book.sqlite3");
  ASSERT_TRUE(import_database(book, image));
  EXPECT_EQ(query_int(book.connection, "SELECT txn FROM tavoro_sync_context"), 1);
}

TEST_F(Transfer, FilesThatAreNotOurBooksAreRefusedAndTheBookKept) {
  const std::string book_image = exported();
  std::string corrupt = book_image;
  // Overwrites bytes 12288 to 24575 at most and leaves the header whole, so the header check alone
  // cannot catch this file.
  for (std::size_t at = 3 * 4096; at < 6 * 4096 && at < corrupt.size(); ++at) corrupt[at] = '\xAB';
  // Creating and dropping a table leaves a well-formed database file with nothing in it.
  std::string empty_database = altered(std::string(), "CREATE TABLE t(x); DROP TABLE t;");
  const struct {
    std::string file;
    std::string_view label;
  } cases[] = {
      {book_image.substr(0, 99), "99 bytes"},
      {"SQLite format 4" + book_image.substr(15), "another header"},
      {altered(std::string(),
               "CREATE TABLE customers(name TEXT); INSERT INTO customers VALUES('x')"),
       "another program's database"},
      {empty_database, "a database without tables would become an empty book"},
      {altered(std::string(), "PRAGMA application_id=" + std::to_string(db::kBooksApplicationId)),
       "our application id on a database without tables"},
      {altered(book_image,
               "CREATE TRIGGER keep AFTER INSERT ON audit_log BEGIN DELETE FROM meta; END"),
       "a trigger of someone else's"},
      {altered(book_image, "CREATE VIEW peek AS SELECT * FROM meta"), "a view of someone else's"},
      {altered(book_image, "CREATE TABLE extra(x)"), "a table outside the schema"},
      {altered(book_image, "PRAGMA application_id=1"), "another application id"},
      {corrupt, "damaged pages"},
      {exported([](db::BooksContext& s) { set(s, "company", R"({"name":""})"); }),
       "a company record that does not read"},
      {exported([](db::BooksContext& s) {
         set(s, "company",
             R"({"name":"","packId":"ke","packVersion":"1","currency":"KES","fiscalYearStart":"01-01","createdAt":"2024-03-01T09:30:00Z","startDate":"2024-01-01"})");
       }),
       "an empty company name"},
      {exported([](db::BooksContext& s) {
         set(s, "company",
             R"({"name":"Duka","packId":"ke","packVersion":"1","currency":"KES","fiscalYearStart":"01-01","createdAt":"yesterday","startDate":"2024-01-01"})");
       }),
       "a creation time that is not RFC 3339"},
      {exported([](db::BooksContext& s) { set(s, "sync.state", "{}"); }),
       "unreadable sync settings"},
  };
  // One book receives every case in turn, so damage done by one refusal would show in the cases
  // after it.
  db::BooksContext book = open("book.sqlite3");
  set(book, kKey, "kept");
  for (const auto& c : cases) {
    const auto imported = import_database(book, c.file);
    // Fatal, since the error read next exists only when the import failed.
    ASSERT_FALSE(imported) << c.label;
    EXPECT_EQ(imported.error().code, "INVALID_DATABASE") << c.label;
    EXPECT_EQ(imported.error().message, "This file does not hold Tavoro books") << c.label;
    EXPECT_EQ(get(book, kKey), "kept") << c.label;
  }
  EXPECT_TRUE(db::check_database_integrity(book.connection));
  // With no integrity check pending, a refusal must not leave the connection read-only.
  EXPECT_TRUE(db::set_meta_value(book, kKey, "still writable"));
}

TEST_F(Transfer, TheCompanyRecordIsCheckedOnlyWhenThereIsOne) {
  db::BooksContext book = open("book.sqlite3");
  EXPECT_TRUE(import_database(book, exported()));
  // The source never set a company, so its absence is accepted and stays an absence.
  EXPECT_FALSE(get(book, "company"));
  EXPECT_TRUE(
      import_database(book, exported([](db::BooksContext& s) { set(s, "company", kCompany); })));
  EXPECT_EQ(get(book, "company"), std::string(kCompany));
}

TEST_F(Transfer, AnotherDevicesSyncSettingsAreDroppedAndTheBooksOwnKept) {
  const std::string foreign =
      exported([](db::BooksContext& s) { set(s, "sync.state", sync_state("bbbbbbbb")); });
  db::BooksContext book = open("book.sqlite3");
  ASSERT_TRUE(import_database(book, foreign));
  EXPECT_FALSE(get(book, "sync.state")) << "a book without sync settings of its own";
  EXPECT_EQ(get(book, kKey), "exported");

  set(book, "sync.state", sync_state("aaaaaaab"));
  // The same image again, now into a book whose node "aaaaaaab" differs from the file's
  // "bbbbbbbb".
  ASSERT_TRUE(import_database(book, foreign));
  EXPECT_FALSE(get(book, "sync.state")) << "a book syncing under another node";

  set(book, "sync.state", sync_state("bbbbbbbb"));
  // The nodes are equal this time, so the settings in the file survive.
  ASSERT_TRUE(import_database(book, foreign));
  EXPECT_EQ(get(book, "sync.state"), sync_state("bbbbbbbb")) << "its own export, imported back";
  // The kept settings also have the sync clock switched on after the import.
  EXPECT_EQ(query_int(book.connection, "SELECT enabled FROM tavoro_sync_context"), 1);
}

TEST_F(Transfer, ABookWithAnotherPageSizeIsImported) {
  auto source = db::Connection::open_memory();
  ASSERT_TRUE(source);
  // SQLite takes a new page size only while the database is still empty, so this comes before the
  // schema is created.
  exec(*source, "PRAGMA page_size=1024");
  ASSERT_TRUE(db::prepare_books_database(*source));
  exec(*source, "INSERT INTO meta VALUES('checklist.bank','small pages')");
  const std::string image = *db::serialize_main_database(*source);

  db::BooksContext book = open("book.sqlite3");
  const auto imported = import_database(book, image);
  ASSERT_TRUE(imported) << imported.error().code;
  EXPECT_EQ(get(book, kKey), "small pages");
  // The page size travels with the file: the book takes 1024 from the image.
  EXPECT_EQ(query_int(book.connection, "PRAGMA page_size"), 1024);
  EXPECT_EQ(db::query_scalar(book.connection, "PRAGMA journal_mode"),
            db::SqlValue(std::string("wal")))
      << "the book is back in WAL mode";
}

TEST_F(Transfer, AFailedImportKeepsADeferredCheckReadOnly) {
  db::BooksContext book = open("book.sqlite3");
  // Set by hand to stand for a book opened with its integrity check put off.
  book.integrity_check_pending = true;
  EXPECT_FALSE(import_database(book, "not a book"));
  // Plain SQL on the connection, so the refusal comes from query_only and not from a check in the
  // store functions.
  EXPECT_FALSE(db::sql_execute_batch(book.connection, "INSERT INTO meta VALUES('x','y')"));
}

}  // namespace
}  // namespace tavoro::db
