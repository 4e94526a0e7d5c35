/*
 * Drives BooksHandle over real SQLite files in a temporary folder and reads its answers as the
 * page would, by parsing the reply text. A test makes a handle from the fixture, opens the book
 * and sends requests; byte answers are picked up from the fixture's output buffer, which all its
 * handles share. Because the file outlives a handle, tests can close the book, change or read the
 * file directly, and open it again with another journal or device key. The clock and the ids come
 * from a fixed host, not from the system.
 */
#include "wasm/books/books_handle.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "core/strict_json.hpp"
#include "db/base/books_file.hpp"
#include "db/base/testing/fixed_host.hpp"

namespace tavoro::wasm {
namespace {

using core::Json;

constexpr std::string_view kBusiness = "shop0001";

// Gives each test a folder of its own, so no book carries over from one test to the next.
class BooksHandleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/tavoro-handle-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    // SQLite creates a missing database file but not the folders above it.
    std::filesystem::create_directories(dir / "tavoro-books" / kBusiness);
  }
  // Runs after the test body has ended, when the handles declared there are already destroyed and
  // their files closed.
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::filesystem::path book_path() const {
    return dir / "tavoro-books" / kBusiness / std::string(kBookFileName);
  }

  // Changes the book behind the handle's back, with the handle closed.
  void run_on_file(const char* sql) {
    // A plain SQLite connection passes by the engine's own checks, which lets a test store what
    // the engine would not.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(book_path().c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }

  // The handle joins parent and folder without a separator, so the slash is added here: "/tmp/x"
  // has to go in as "/tmp/x/".
  BooksHandle make_handle() {
    return BooksHandle(db::test_support::fixed_clock(host), db::test_support::counting_ids(host),
                       output, dir.string() + "/");
  }

  std::shared_ptr<db::test_support::FixedHost> host =
      std::make_shared<db::test_support::FixedHost>();
  std::filesystem::path dir;
  // Handles hold a reference to this buffer. Each byte answer overwrites it, so tests copy what
  // they need before the next one.
  core::seal::Bytes output;
};

Json reply(const std::string& text) {
  return core::parse_json(text);
}

// Without an error this gives a null Json. Indexing that temporary with ["code"] yields null, so a
// call that wrongly succeeded fails the comparison instead of throwing.
Json error_of(const std::string& text) {
  const Json parsed = reply(text);
  return parsed.contains("error") ? parsed["error"] : Json();
}

// The whole reply of a call that succeeds with nothing to say. Comparing against it also shows
// that no error came back.
const Json kNull = {{"value", nullptr}};

TEST_F(BooksHandleTest, RefusesWhatIsNoOpenBook) {
  BooksHandle books = make_handle();
  ASSERT_EQ(reply(books.open(kBusiness, kJournalTruncate)), kNull);
  // The book opened above is closed before the id is even looked at, so this refusal and the next
  // leave the handle empty.
  EXPECT_EQ(error_of(books.open("Not An Id", kJournalTruncate))["code"], "INVALID_INPUT");
  EXPECT_EQ(error_of(books.open(kBusiness, 2))["message"], kUnknownJournal);
  EXPECT_FALSE(books.integrity_pending()) << "a failed open leaves no book open";
  // The arguments here are of no account: with no book open, each call is refused before it reads
  // them.
  for (const std::string& answer :
       {books.request("status", "[]"), books.export_database(), books.verify(),
        books.import_database("x"), books.attach("text/plain", std::nullopt, "x")}) {
    EXPECT_EQ(error_of(answer)["code"], "STORAGE_ERROR") << answer;
  }
}

TEST_F(BooksHandleTest, ServesRequestsAsTheDesktopHostDoes) {
  BooksHandle books = make_handle();
  ASSERT_EQ(reply(books.open(kBusiness, kJournalWalExclusive)), kNull);
  const Json status = reply(books.request("status", "[]"));
  EXPECT_EQ(status["value"]["businessId"], kBusiness);
  // The version is pinned both in the status and in the module's own reply, so moving to another
  // SQLite means changing both lines.
  EXPECT_EQ(status["value"]["sqliteVersion"], "3.40.1");
  EXPECT_EQ(reply(sqlite_version_reply()), Json({{"value", "3.40.1"}}));
  // Five ways to be refused: an unknown method, arguments that are no list, too many of them, text
  // that is no JSON, and a malformed method name. The broken JSON is told apart by its message,
  // since it fails while being parsed.
  EXPECT_EQ(error_of(books.request("noSuchMethod", "[]"))["code"], "INVALID_INPUT");
  EXPECT_EQ(error_of(books.request("status", "{\"not\": \"a list\"}"))["code"], "INVALID_INPUT");
  EXPECT_EQ(error_of(books.request("status", "[1,2,3,4,5]"))["code"], "INVALID_INPUT");
  EXPECT_EQ(error_of(books.request("status", "[1,"))["message"], core::kNotValidJson);
  EXPECT_EQ(error_of(books.request("bad name", "[]"))["code"], "INVALID_INPUT");
}

// The deferred check: pending after the open, cleared by verify; a write meanwhile
// runs the check itself.
TEST_F(BooksHandleTest, TheIntegrityCheckIsOwedUntilVerifyOrTheFirstWrite) {
  BooksHandle books = make_handle();
  ASSERT_EQ(reply(books.open(kBusiness, kJournalTruncate)), kNull);
  EXPECT_TRUE(books.integrity_pending());
  EXPECT_EQ(reply(books.verify()), kNull);
  EXPECT_FALSE(books.integrity_pending());
  // The check is no longer owed at this point, so this call takes the other branch of verify.
  EXPECT_EQ(reply(books.verify()), kNull) << "verify runs again when asked";

  books.close();
  // Each open defers the check anew, whatever an earlier handle or verify found.
  ASSERT_EQ(reply(books.open(kBusiness, kJournalTruncate)), kNull);
  EXPECT_TRUE(books.integrity_pending());
  const Json added = reply(books.attach("text/plain", std::nullopt, "receipt"));
  EXPECT_TRUE(added.contains("value")) << added.dump();
  EXPECT_FALSE(books.integrity_pending()) << "the first write ran the check";
}

TEST_F(BooksHandleTest, ADamagedBookOpensAndFailsVerify) {
  {
    BooksHandle books = make_handle();
    ASSERT_EQ(reply(books.open(kBusiness, kJournalTruncate)), kNull);
  }
  // With foreign keys off, SQLite accepts a row that points at nothing. The file stays a readable
  // database, so the open succeeds and the damage shows only in verify.
  run_on_file("PRAGMA foreign_keys=OFF; INSERT INTO claim_docs VALUES('none','invoice:1','v');");
  BooksHandle books = make_handle();
  ASSERT_EQ(reply(books.open(kBusiness, kJournalWalExclusive)), kNull);
  EXPECT_TRUE(books.integrity_pending());
  EXPECT_EQ(error_of(books.verify())["code"], "INVALID_DATABASE");
  EXPECT_FALSE(books.integrity_pending()) << "cleared either way";
}

// Byte answers wait in the output buffer; an import is proven before it replaces
// the book, and a refused one leaves the book as it was.
TEST_F(BooksHandleTest, ExportsAndImportsWholeBooks) {
  BooksHandle books = make_handle();
  ASSERT_EQ(reply(books.open(kBusiness, kJournalWalExclusive)), kNull);
  const Json added = reply(books.attach("text/plain", std::nullopt, "receipt"));
  ASSERT_TRUE(added.contains("value")) << added.dump();
  const std::string attachment_id = added["value"]["id"];

  const Json exported = reply(books.export_database());
  ASSERT_TRUE(exported.contains("bytes")) << exported.dump();
  ASSERT_EQ(exported["bytes"], output.size());
  // Copied because the getAttachment below puts its own bytes into the same buffer, and the image
  // is needed again for the import.
  const std::string image(output.begin(), output.end());
  EXPECT_TRUE(image.starts_with(db::kSqliteHeader));

  const Json frame = reply(books.request("getAttachment", Json::array({attachment_id}).dump()));
  ASSERT_TRUE(frame.contains("bytes")) << frame.dump();
  const std::string framed(output.begin(), output.end());
  // The attachment's raw bytes come last in the frame, after whatever precedes them.
  EXPECT_TRUE(framed.ends_with("receipt"));

  EXPECT_EQ(error_of(books.import_database("not a book at all, only words"))["code"],
            "INVALID_DATABASE");
  // One byte past the size limit, to go with the short text above; both are refused with the same
  // code.
  EXPECT_EQ(error_of(books.import_database(std::string(db::kMaxBookFileBytes + 1, 'x')))["code"],
            "INVALID_DATABASE");
  // Finding the attachment by its old id shows that the book is still the same one, not an empty
  // replacement.
  const Json still = reply(books.request("getAttachment", Json::array({attachment_id}).dump()));
  EXPECT_TRUE(still.contains("bytes")) << "the refused imports left the book";

  const Json imported = reply(books.import_database(image));
  ASSERT_TRUE(imported.contains("value")) << imported.dump();
  EXPECT_EQ(imported["value"]["businessId"], kBusiness);
  // The import proves the new book itself, so no check is owed afterwards.
  EXPECT_FALSE(books.integrity_pending());
}

// The browser's export passes the dispatcher's gates as the desktop's does: the
// cloud copy runs while nobody holds the till, a replaced book waits for a
// manager.
TEST_F(BooksHandleTest, ALockedTillStillHandsTheBookToTheCloudCopy) {
  BooksHandle books = make_handle();
  ASSERT_EQ(reply(books.open(kBusiness, kJournalWalExclusive)), kNull);
  const Json manager = {
      {"id", "m1"}, {"name", "Wambui"}, {"tillRole", "manager"}, {"pin", "482913"}};
  // Saving a manager's PIN is what locks the till: nobody has signed in with it yet.
  const Json saved = reply(books.request("saveStaffPin", Json::array({manager}).dump()));
  ASSERT_TRUE(saved.contains("value")) << saved.dump();

  const Json exported = reply(books.export_database());
  ASSERT_TRUE(exported.contains("bytes")) << exported.dump();
  const std::string image(output.begin(), output.end());
  EXPECT_TRUE(image.starts_with(db::kSqliteHeader));
  // The image is a whole export taken a moment before, so the refusal comes from the lock and not
  // from the proof of the file.
  EXPECT_EQ(error_of(books.import_database(image))["code"], "TILL_LOCKED");
}

TEST_F(BooksHandleTest, AttachmentsNameTheirEntryAndType) {
  BooksHandle books = make_handle();
  ASSERT_EQ(reply(books.open(kBusiness, kJournalTruncate)), kNull);
  EXPECT_EQ(error_of(books.attach(std::string(200, 'x'), std::nullopt, "x"))["code"],
            "INVALID_INPUT");
  EXPECT_EQ(error_of(books.attach("text/plain", "bad id!", "x"))["code"], "INVALID_INPUT");
  // The id is well formed and passes the handle's own check, so the refusal comes from serving the
  // request. Just the presence of an error is checked, not its code.
  EXPECT_TRUE(error_of(books.attach("text/plain", "entry-none", "x")).is_object())
      << "an entry that does not exist";
}

// The sync space key is sealed under the worker's device key: neither the book
// file nor its export holds it, the book reads it back opened, and the same book
// under another device's key, or in a browser that keeps none, has no key.
TEST_F(BooksHandleTest, TheSyncKeyIsSealedUnderTheDeviceKey) {
  constexpr std::string_view kClearKey = "c2VjcmV0LXNwYWNlLWtleQ";
  // Exactly the 32 bytes the handle asks for; the last line of the test tries 5.
  const std::string device_key(32, 'k');
  const Json turn_on = Json::array({{{"state",
                                      {{"v", 1},
                                       {"spaceId", "space-1"},
                                       {"businessId", kBusiness},
                                       {"node", "ab12cd34"},
                                       {"series", "A"},
                                       {"cursor", 0}}},
                                     {"key", kClearKey},
                                     {"seed", false}}});
  {
    BooksHandle books = make_handle();
    ASSERT_EQ(reply(books.open(kBusiness, kJournalTruncate, device_key)), kNull);
    const Json on = reply(books.request("syncTurnOn", turn_on.dump()));
    ASSERT_TRUE(on.contains("value")) << on.dump();
    EXPECT_EQ(reply(books.request("syncKey", "[]")), Json({{"value", kClearKey}}));
    ASSERT_TRUE(reply(books.export_database()).contains("bytes"));
    const std::string image(output.begin(), output.end());
    // Searches the raw bytes of the export, so the key would be found wherever in the file it
    // stood in the clear. The next line makes sure that the sealed form is really there, and the
    // search did not pass just because nothing was stored.
    EXPECT_EQ(image.find(kClearKey), std::string::npos) << "the export carries the key";
    EXPECT_NE(image.find(R"({"v":1,"sealed":")"), std::string::npos);
  }
  // Read after the scope above has closed the book, so what was stored is in the file.
  std::ifstream file(book_path(), std::ios::binary);
  const std::string on_disk((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
  EXPECT_EQ(on_disk.find(kClearKey), std::string::npos) << "the book file carries the key";

  BooksHandle books = make_handle();
  ASSERT_EQ(reply(books.open(kBusiness, kJournalTruncate, device_key)), kNull);
  EXPECT_EQ(reply(books.request("syncKey", "[]")), Json({{"value", kClearKey}}));
  // A key that does not fit is no reason to refuse the open: the book is usable, and the sync key
  // reads as null instead of as an error.
  ASSERT_EQ(reply(books.open(kBusiness, kJournalTruncate, std::string(32, 'o'))), kNull);
  EXPECT_EQ(reply(books.request("syncKey", "[]")), Json({{"value", nullptr}}))
      << "sealed on another device";

  ASSERT_EQ(reply(books.open(kBusiness, kJournalTruncate)), kNull);
  EXPECT_EQ(reply(books.request("syncKey", "[]")), Json({{"value", nullptr}}));
  // Reading without a device key gives null, but storing is an error, so the user learns that sync
  // cannot be turned on.
  const Json refused = error_of(books.request("syncTurnOn", turn_on.dump()));
  EXPECT_EQ(refused["code"], "KEYCHAIN_UNAVAILABLE") << refused.dump();
  EXPECT_EQ(refused["message"], kBrowserKeyUnavailable);
  // Back under the first key, the sealed value opens again, so neither the foreign key nor the
  // missing one has changed it.
  ASSERT_EQ(reply(books.open(kBusiness, kJournalTruncate, device_key)), kNull);
  EXPECT_EQ(reply(books.request("syncKey", "[]")), Json({{"value", kClearKey}}))
      << "the refused turn-on left the key as it was";
  EXPECT_EQ(error_of(books.open(kBusiness, kJournalTruncate, "short"))["message"],
            kDeviceKeyLength);
}

}  // namespace
}  // namespace tavoro::wasm
