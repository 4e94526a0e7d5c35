/*
 * Runs the books holder against real book files in a temporary folder, with a fixed clock and
 * counted ids so that replies can be compared exactly. Requests go through the fixture's helpers
 * to books_worker, as JSON calls or as raw imports and attachments. Some tests also change a book
 * file through a second connection, to put in damage the engine would refuse to write. Since one
 * book is open at a time, asking for another business is how a test closes a book and forces a
 * fresh open later.
 */
#include "desktop/db/native_books.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "core/error.hpp"
#include "core/registry.hpp"
#include "db/base/connection.hpp"
#include "db/base/store.hpp"
#include "db/base/testing/fixed_host.hpp"
#include "desktop/platform/testing/temp_folder.hpp"

namespace tavoro::desktop {
namespace {

using core::Json;
using db::test_support::FixedHost;

// `folder` is declared before `books`, so on teardown the holder closes its book file before the
// folder object goes.
class Holder : public ::testing::Test {
 protected:
  core::Result<BooksReply> call(std::string_view business, std::string method,
                                Json args = Json::array()) {
    // CallRequest holds only a span of the arguments, so they are kept here for the life of the
    // test. A deque does not move earlier entries when it grows.
    calls_.push_back(std::move(args));
    // get_ref throws when the value is not an array, so every `args` passed to this helper has to
    // be one.
    const auto& values = calls_.back().get_ref<const Json::array_t&>();
    return books.books_worker(
        folder.path(), business,
        CallRequest{std::move(method), std::span(values.data(), values.size())});
  }
  Json json(std::string_view business, std::string method, Json args = Json::array()) {
    const auto reply = call(business, std::move(method), std::move(args));
    EXPECT_TRUE(reply) << reply.error().code << " " << reply.error().message;
    // EXPECT_TRUE does not stop the test, so a failed reply is turned into a null value here
    // instead of being dereferenced.
    if (!reply) return Json();
    EXPECT_EQ(reply->kind, BooksReply::Kind::Json);
    return core::parse_json(reply->body);
  }
  core::Result<BooksReply> raw(std::string_view business, BooksRequest request) {
    return books.books_worker(folder.path(), business, request);
  }
  static void expect_error(const core::Result<BooksReply>& reply, std::string_view code,
                           std::string_view message = {}) {
    ASSERT_FALSE(reply) << code;
    EXPECT_EQ(reply.error().code, code);
    // With no message given, only the code is compared.
    if (!message.empty()) {
      EXPECT_EQ(reply.error().message, message);
    }
  }
  // A second connection to a business's book file, beside the holder's. It waits
  // for the file's lock as another writer would: the holder's check of a book it
  // has just opened may still be writing its result on a slow machine.
  void exec_in_file(std::string_view business, std::string_view sql) {
    // Lets a test write the file of a business the holder has never opened, as is done for
    // "foreignshp".
    std::filesystem::create_directories(book_path(business).parent_path());
    auto connection = db::Connection::open_file(book_path(business).string());
    ASSERT_TRUE(connection);
    // SQLite waits up to 5000 ms for a lock before it reports the file as busy; without this a
    // lock held by the integrity check could fail the statement at once.
    const auto waits = db::sql_execute_batch(*connection, "PRAGMA busy_timeout=5000");
    ASSERT_TRUE(waits) << waits.error().message;
    const auto done = db::sql_execute_batch(*connection, sql);
    ASSERT_TRUE(done) << done.error().message;
  }
  std::filesystem::path book_path(std::string_view business) const {
    return folder.path() / business / kBookFileName;
  }

  platform::testing::TempFolder folder;
  std::shared_ptr<FixedHost> host = std::make_shared<FixedHost>();
  NativeBooks books{db::test_support::fixed_clock(host), db::test_support::counting_ids(host)};
  std::deque<Json> calls_;
};

TEST_F(Holder, StatusOfANewBusinessCreatesItsBook) {
  const Json status = json("shop2024", "status");
  // Comparing the dumped text pins the order of the members as well as their values. The SQLite
  // version is copied from the reply, so any version matches, and its type is checked separately
  // below.
  EXPECT_EQ(status.dump(), Json({{"businessId", "shop2024"},
                                 {"ready", true},
                                 {"lockedByOtherTab", false},
                                 {"storage", "native"},
                                 {"sqliteVersion", status["sqliteVersion"]},
                                 {"company", nullptr},
                                 {"error", nullptr}})
                               .dump());
  EXPECT_TRUE(status["sqliteVersion"].is_string());
  EXPECT_TRUE(std::filesystem::is_regular_file(book_path("shop2024")));
  EXPECT_EQ(books.open_business(), "shop2024");
}

// Written past setMeta, as an older build or a hand edit could have left it.
constexpr std::string_view kStoreMetaSql =
    "INSERT INTO meta(key,value) VALUES('{}','{}') ON CONFLICT(key) DO UPDATE SET "
    "value=excluded.value";

// Fills the first "{}" with the key, then searches again and finds the second. The value goes in
// last, so it may itself be "{}", but a key containing "{}" would receive the value instead.
// Neither text is escaped, so callers pass none with a single quote.
std::string store_meta_sql(std::string_view key, std::string_view value) {
  std::string sql(kStoreMetaSql);
  sql.replace(sql.find("{}"), 2, key);
  sql.replace(sql.find("{}"), 2, value);
  return sql;
}

TEST_F(Holder, StatusShowsTheCompanyRecord) {
  json("shop2024", "status");
  exec_in_file(
      "shop2024",
      store_meta_sql("company", R"({"createdAt":"2024-03-01T09:30:00.000Z","name":"Duka","packId":)"
                                R"("ke","packVersion":"1","currency":"KES","fiscalYearStart":)"
                                R"("01-01","startDate":"2024-01-01","lockDate":null})"));
  // The record was stored with createdAt first, while the reply has name first and createdAt after
  // fiscalYearStart: the order comes from the engine, not from the stored text.
  EXPECT_EQ(json("shop2024", "status")["company"].dump(),
            R"({"name":"Duka","packId":"ke","packVersion":"1","currency":"KES",)"
            R"("fiscalYearStart":"01-01","createdAt":"2024-03-01T09:30:00.000Z",)"
            R"("startDate":"2024-01-01","lockDate":null})");
  // Valid JSON that lacks the other members is reported as damaged rather than filled in with
  // defaults.
  exec_in_file("shop2024", store_meta_sql("company", R"({"name":"Duka"})"));
  expect_error(call("shop2024", "status"), "INVALID_DATABASE",
               "The company record of these books is damaged. Restore them from a backup.");
}

// The first request of a book is answered before its integrity check has run;
// once the check has failed, the book answers as a damaged book's open did, and
// a book that passes it is written.
TEST_F(Holder, TheIntegrityCheckRunsBesideTheFirstReads) {
  json("shop2024", "status");
  // Opening the second book closes the first, so the request for shop2024 further down opens its
  // file anew and starts a new check.
  json("cafe2024", "status");
  // With foreign keys off, SQLite accepts a row that breaks one. Only the integrity check can find
  // it afterwards.
  exec_in_file("shop2024",
               "PRAGMA foreign_keys=OFF; INSERT INTO claim_docs VALUES('none','invoice:1','v');");
  // The check runs beside the first read; on a loaded machine it can end before
  // that read is served, which then answers as the damaged book it found.
  const auto first = call("shop2024", "status");
  if (first) {
    EXPECT_EQ(core::parse_json(first->body)["ready"], true);
  } else {
    EXPECT_EQ(first.error().message, core::invalid_database().message);
  }
  // Returns at once when the first request already closed the book, since nothing is open then.
  books.await_integrity_check();
  // If the first read was served, "status" takes in the failed check and closes the book, and
  // "listModules" then meets the check at open. Both ways have to give the same answer.
  for (const char* method : {"status", "listModules"}) {
    expect_error(call("shop2024", method), "INVALID_DATABASE", core::invalid_database().message);
  }
  // cafe2024 was closed when shop2024 opened, and the failed check closed shop2024 in turn.
  EXPECT_EQ(books.open_business(), std::nullopt);

  json("cafe2024", "status");
  books.await_integrity_check();
  // The check has ended by now, so this request takes in its success before it writes.
  EXPECT_EQ(json("cafe2024", "setMeta", Json::array({"checklist.first", "done"})), nullptr);
  EXPECT_EQ(json("cafe2024", "getMeta", Json::array({"checklist.first"})), "done");
  // The failure is remembered by business id, so opening another book in between does not clear
  // it.
  expect_error(call("shop2024", "status"), "INVALID_DATABASE", core::invalid_database().message);
}

TEST_F(Holder, SetMetaOfGarbageUnderAnEngineRecordLeavesTheBookUsable) {
  for (std::string_view key : {"company", "sync.state", "business.profile"}) {
    // The samples are text that is not JSON, an object without the expected members, and an array:
    // being valid JSON is not enough for these keys.
    for (std::string_view garbage : {"garbage", "{}", R"(["sync.state","garbage"])"}) {
      expect_error(call("shop2024", "setMeta", Json::array({key, garbage})), "INVALID_INPUT");
      // Null shows that the refused value was not stored.
      EXPECT_EQ(json("shop2024", "getMeta", Json::array({key})), nullptr) << key;
    }
  }
  // Opened afresh, the book still answers.
  json("othershop", "status");
  EXPECT_EQ(json("shop2024", "status")["company"], nullptr);
  EXPECT_TRUE(json("shop2024", "listModules").is_array());
  EXPECT_TRUE(json("shop2024", "getBusinessProfile").is_object());
}

TEST_F(Holder, ABookWithADamagedRecordOpensAndNamesIt) {
  const struct {
    std::string_view key;
    std::string_view method;
    std::string_view message;
  } damaged[] = {
      {"company", "listModules",
       "The company record of these books is damaged. Restore them from a backup."},
      {"business.profile", "getBusinessProfile",
       "The business profile of these books is damaged. Restore them from a backup."},
      // Read again by every write that records a claim; the open itself passes.
      {"sync.state", "", ""},
  };
  for (const auto& [key, method, message] : damaged) {
    json("shop2024", "status");
    // Writes straight to the file, because setMeta refuses such a value under these keys.
    exec_in_file("shop2024", store_meta_sql(key, "garbage"));
    // A fresh open of the file, as after a restart.
    json("othershop", "status");
    // getMeta hands back the stored text without interpreting it, so it works even where the
    // record cannot be read. It also shows that the damaged book opened.
    EXPECT_EQ(json("shop2024", "getMeta", Json::array({key})), "garbage") << key;
    if (!method.empty()) {
      expect_error(call("shop2024", std::string(method)), "INVALID_DATABASE", message);
    }
    // Each round starts with "status", which would fail on a company record left damaged by an
    // earlier round.
    exec_in_file("shop2024", "DELETE FROM meta WHERE key='" + std::string(key) + "'");
  }
}

TEST_F(Holder, OtherMethodsGoThroughTheEngineEntry) {
  EXPECT_TRUE(json("shop2024", "listModules").is_array());
  EXPECT_EQ(json("shop2024", "setMeta", Json::array({"checklist.bank", "done"})), nullptr);
  EXPECT_EQ(json("shop2024", "getMeta", Json::array({"checklist.bank"})), "done");
  // The import is not served as a plain call: it needs an ImportRequest with the file's bytes.
  expect_error(call("shop2024", "importDatabase"), "INVALID_INPUT", "Unknown database request");
  // This method is known to the engine entry, so the refusal concerns the absent arguments rather
  // than the name.
  expect_error(call("shop2024", "addAttachment"), "INVALID_INPUT", core::kCheckFields);
}

TEST_F(Holder, OneBookIsOpenTheBusinessAskedForLast) {
  json("firstshop", "setMeta", Json::array({"checklist.bank", "first"}));
  json("secondshop", "setMeta", Json::array({"checklist.bank", "second"}));
  EXPECT_EQ(books.open_business(), "secondshop");
  // firstshop was closed by the request for secondshop, so this value comes from its file, and the
  // two businesses do not mix.
  EXPECT_EQ(json("firstshop", "getMeta", Json::array({"checklist.bank"})), "first");
  EXPECT_EQ(books.open_business(), "firstshop");

  // A book that fails to open leaves the earlier one open.
  std::filesystem::create_directories(folder.path() / "brokenshop");
  // 8192 bytes of 'x' have no SQLite header, so the open fails before the holder gives up its
  // current book.
  folder.write("brokenshop/books.sqlite3", std::string(8192, 'x'));
  EXPECT_FALSE(call("brokenshop", "status"));
  EXPECT_EQ(books.open_business(), "firstshop");
  EXPECT_EQ(folder.read("brokenshop/books.sqlite3"), std::string(8192, 'x')) << "nothing removed";
  // A sound SQLite file with a table of another program: it opens as a database but is refused as
  // books.
  exec_in_file("foreignshp", "CREATE TABLE customers(name TEXT)");
  // The bytes are read before the attempt, so that the comparison afterwards can show the open
  // changed nothing.
  const std::string foreign = folder.read("foreignshp/books.sqlite3");
  expect_error(call("foreignshp", "status"), "INVALID_DATABASE",
               "This file does not hold Tavoro books");
  EXPECT_EQ(folder.read("foreignshp/books.sqlite3"), foreign) << "a refused file is not written";
  EXPECT_EQ(books.open_business(), "firstshop");
  EXPECT_EQ(json("firstshop", "getMeta", Json::array({"checklist.bank"})), "first");
}

TEST_F(Holder, TheBusinessIdIsASafeFolderName) {
  // Path steps, a separator, a capital and a trailing line feed. These calls bypass the intake, so
  // it is the holder's own check that refuses them.
  for (std::string_view bad : {"../../escape", "shop/2024", "..", "Shop2024", "shop2024\n"}) {
    expect_error(call(bad, "status"), "INVALID_INPUT", "Choose a valid business and try again.");
  }
  // The id is checked before any directory is created, which an empty folder confirms.
  EXPECT_TRUE(folder.names().empty()) << "no folder made for a refused id";
  EXPECT_FALSE(books.open_business());
}

TEST_F(Holder, ExportAndImportThroughTheHolder) {
  json("shop2024", "setMeta", Json::array({"checklist.bank", "exported"}));
  const auto image = call("shop2024", "exportDatabase");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->kind, BooksReply::Kind::Bytes);
  // Changes the value after the export, so that reading "exported" again can only come from the
  // import.
  json("shop2024", "setMeta", Json::array({"checklist.bank", "changed"}));

  // The import request refers to the exported bytes, which `image` keeps alive during the call.
  const auto status = raw("shop2024", ImportRequest{image->body});
  ASSERT_TRUE(status) << status.error().message;
  EXPECT_EQ(core::parse_json(status->body)["businessId"], "shop2024");
  EXPECT_EQ(json("shop2024", "getMeta", Json::array({"checklist.bank"})), "exported");

  // The opening words of an SQLite header and nothing more. The check after it shows that a
  // refused import leaves the current book in place.
  expect_error(raw("shop2024", ImportRequest{"SQLite format 3"}), "INVALID_DATABASE");
  EXPECT_EQ(json("shop2024", "getMeta", Json::array({"checklist.bank"})), "exported");
}

// The frame of a getAttachment reply: its metadata and the file.
std::pair<Json, std::string> read_frame(const BooksReply& reply) {
  EXPECT_EQ(reply.kind, BooksReply::Kind::Bytes);
  // Without the four length bytes there is no frame, and the empty pair makes the caller's
  // comparisons fail.
  if (reply.body.size() < 4) return {};
  std::size_t length = 0;
  // The length is stored lowest byte first, so the loop runs from index 3 down to 0: bytes 04 01
  // 00 00 give 1 * 256 + 4 = 260. The cast keeps bytes from 0x80 up from counting as negative
  // where char is signed.
  for (std::size_t i = 4; i-- > 0;) {
    length = length * 256 + static_cast<unsigned char>(reply.body[i]);
  }
  return {core::parse_json(reply.body.substr(4, length)), reply.body.substr(4 + length)};
}

TEST_F(Holder, AttachmentsThroughTheHostsOwnPaths) {
  // No argument, an id one character over 256, and a number in place of text.
  for (const Json& args : {Json::array(), Json::array({std::string(257, 'a')}), Json::array({7})}) {
    expect_error(call("shop2024", "getAttachment", args), "INVALID_INPUT",
                 "Invalid database request");
  }
  // The limit of four arguments holds here too, though this path never goes through read_envelope.
  expect_error(call("shop2024", "status", Json::array({1, 2, 3, 4, 5})), "INVALID_INPUT",
               "Invalid database request");
  // A well-formed id that matches no attachment is answered with null, not with an error.
  EXPECT_EQ(json("shop2024", "getAttachment", Json::array({"att-1"})), nullptr);

  // The explicit length of 10 keeps the two zero bytes at the end; built from the literal alone,
  // the string would stop before them.
  const std::string png("\x89PNG\r\n\x1a\n\0\0", 10);
  const auto added = raw("shop2024", AttachmentRequest{"image/png", std::nullopt, png});
  ASSERT_TRUE(added) << added.error().message;
  const std::string id = core::parse_json(added->body)["id"].get<std::string>();
  const auto shown = call("shop2024", "getAttachment", Json::array({id}));
  ASSERT_TRUE(shown);
  const auto [meta, file] = read_frame(*shown);
  EXPECT_EQ(meta.dump(), Json({{"id", id},
                               {"entryId", nullptr},
                               {"mime", "image/png"},
                               {"size", 10},
                               {"createdAt", db::test_support::kFixedNow},
                               {"disposition", "inline"},
                               {"contentType", "image/png"}})
                             .dump());
  // std::string compares its full length, so the zero bytes have to survive storage and framing
  // too.
  EXPECT_EQ(file, png);

  // A page dressed as an image is only ever offered as a download.
  const auto disguised =
      raw("shop2024", AttachmentRequest{"image/png", std::nullopt, "<svg onload='x()'/>"});
  ASSERT_TRUE(disguised);
  const auto served =
      call("shop2024", "getAttachment", Json::array({core::parse_json(disguised->body)["id"]}));
  ASSERT_TRUE(served);
  const auto [served_meta, served_file] = read_frame(*served);
  // The stored type still claims an image, so the disposition and content type must come from
  // looking at the bytes.
  EXPECT_EQ(served_meta["disposition"], "attachment");
  EXPECT_EQ(served_meta["contentType"], "application/octet-stream");
  // The file itself comes back unchanged; only the way it is offered differs.
  EXPECT_EQ(served_file, "<svg onload='x()'/>");

  // The raw path ends in the same checks as the JSON one.
  expect_error(raw("shop2024", AttachmentRequest{"image/png", std::nullopt, ""}), "INVALID_INPUT",
               "The file is empty");
  // "image" has no subtype. The intake would let it through on length, so this refusal comes from
  // the engine.
  expect_error(raw("shop2024", AttachmentRequest{"image", std::nullopt, "x"}), "INVALID_INPUT",
               "Unknown file type");
  // The id is well formed, but this book has no entries, so there is nothing to attach the file
  // to.
  expect_error(raw("shop2024", AttachmentRequest{"image/png", "e-1", "x"}), "INVALID_INPUT",
               "Entry not found");
}

// The host's own methods pass the till lock first; no staff PIN exists before
// the till's staff land, so the lock holds nothing back.
TEST_F(Holder, TheTillLockHoldsNothingWithoutAStaffPin) {
  json("shop2024", "status");
  const auto attached = raw("shop2024", AttachmentRequest{"image/png", std::nullopt, "png"});
  ASSERT_TRUE(attached) << attached.error().code << " " << attached.error().message;
  // An empty entry is bound to be refused. What matters is that the reason is the entry and not
  // the till lock.
  const auto posted = call("shop2024", "postEntry", Json::array({Json::object()}));
  ASSERT_FALSE(posted);
  EXPECT_NE(posted.error().code, "TILL_LOCKED");
  EXPECT_TRUE(call("shop2024", "exportDatabase"));
}

TEST(DbErrorPayload, CodeFirstThenMessage) {
  // Compared as text, because two JSON objects can count as equal with their members in a
  // different order.
  EXPECT_EQ(serialize_db_error(core::EngineError{"TILL_LOCKED", "Enter your PIN to use the till."}),
            R"({"code":"TILL_LOCKED","message":"Enter your PIN to use the till."})");
}

}  // namespace
}  // namespace tavoro::desktop
