// An apply killed inside its write: a writer process applying another device's
// change set is killed with SIGKILL at points through the write; reopened, the
// book holds the set wholly or not at all, with the cursor to match, and the
// set applied again lands once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "db/base/books_file.hpp"
#include "db/base/store.hpp"
#include "db/entry/entry.hpp"
#include "fakes/temp_dir.hpp"
#include "host_services.hpp"
#include "killed_writer.hpp"

// The writer program as the build made it (tavoro_test_path in cmake/TavoroTargets.cmake).
namespace tavoro::test_paths {
const char* sync_apply_writer();
}  // namespace tavoro::test_paths

namespace tavoro::crash {
namespace {

using core::Json;

// Both books get these same two account ids, so the "cash" and "sales" lines of the sender's
// entries name accounts the receiver also has.
constexpr std::string_view kChart =
    "INSERT INTO accounts(id,code,name,type,archived) VALUES('cash','1000','Cash','asset',0);"
    "INSERT INTO accounts(id,code,name,type,archived) VALUES('sales','4000','Sales','income',0);";

// The two books turn on with the same space and business and differ only in node, so the receiver
// takes the sender's set as another device's. The cursor starts at 0, which the test later reads
// as "nothing applied".
Json turn_on_as(std::string_view node) {
  return Json{{"state",
               {{"v", 1u},
                {"spaceId", "space-1"},
                {"businessId", "duka2024"},
                {"node", node},
                {"series", ""},
                {"cursor", 0u}}},
              {"key", "c2VjcmV0"},
              {"seed", false}};
}

db::BooksContext open_book(const std::filesystem::path& file) {
  auto books = db::open_books_file(file.string(), tools::utc_now_rfc3339, tools::random_uuid_v4);
  EXPECT_TRUE(books) << file << ": " << books.error().message;
  return std::move(*books);
}

// A refused call fails the test but does not stop it: the caller gets a null Json, which is why
// the syncRead result is asserted to be an object before use.
Json must(db::BooksContext& books, std::string_view method, std::vector<Json> args = {}) {
  const auto reply = db::dispatch(books, method, args);
  EXPECT_TRUE(reply) << method << ": " << reply.error().message;
  return reply ? *reply : Json();
}

// The rows of the set, as one text, and the cursor the book stores.
std::string set_rows(db::BooksContext& books) {
  // Each entry carries its count of lines, so one that landed without its lines changes the text:
  // a posting here reads "entry <id> 2024-02-10 2". UNION ALL keeps duplicates visible, and the
  // ordering makes two books comparable whatever order their rows went in.
  const auto rows = db::query_all_rows(
      books.connection,
      "SELECT 'entry ' || id || ' ' || date || ' ' || (SELECT count(*) FROM entry_lines l WHERE "
      "l.entry_id=e.id) AS r FROM entries e UNION ALL SELECT 'contact ' || id || ' ' || name "
      "FROM contacts ORDER BY r");
  EXPECT_TRUE(rows);
  std::string text;
  for (const db::RowMap& row : rows ? *rows : std::vector<db::RowMap>{}) {
    text += std::get<std::string>(row.at("r")) + "; ";
  }
  return text;
}

// Gives -1 when the query fails or its value is not an integer, which no count or cursor compared
// here equals.
std::int64_t count_of(db::BooksContext& books, std::string_view sql) {
  const auto value = db::query_scalar(books.connection, sql);
  const auto* number = value ? std::get_if<std::int64_t>(&*value) : nullptr;
  EXPECT_NE(number, nullptr) << sql;
  return number ? *number : -1;
}

std::int64_t cursor_of(db::BooksContext& books) {
  return count_of(books, "SELECT json_extract(value,'$.cursor') FROM meta WHERE key='sync.state'");
}

TEST(SyncApplyKilled, AnApplyKilledInsideItsWriteLandsOnceWhenItIsRunAgain) {
  const fakes::TempDir dir;
  const std::filesystem::path pristine = dir.path() / "receiver.sqlite3";
  Json set;
  {
    db::BooksContext sender = open_book(dir.path() / "sender.sqlite3");
    ASSERT_TRUE(db::sql_execute_batch(sender.connection, kChart));
    must(sender, "syncTurnOn", {turn_on_as("ab12cd34")});
    for (std::string_view date : {"2024-02-10", "2024-02-11", "2024-02-12"}) {
      must(sender, "postEntry",
           {Json{{"date", date},
                 {"memo", "Till takings"},
                 {"source", "manual"},
                 {"lines",
                  {{{"accountId", "cash"}, {"amount", 500}},
                   {{"accountId", "sales"}, {"amount", -500}}}}}});
    }
    for (std::string_view name : {"Wanjiru", "Otieno", "Baraka", "Achieng"}) {
      must(sender, "upsertContact", {Json{{"kind", "customer"}, {"name", name}}});
    }
    const Json batch = must(sender, "syncRead");
    ASSERT_TRUE(batch.is_object());
    // Cursor 1 differs from the 0 the receiver was turned on with, so the stored cursor tells
    // whether the set was committed.
    set = {{"ops", batch["ops"]}, {"claims", batch["claims"]}, {"cursor", 1u}, {"resolver", 6u}};
    db::BooksContext receiver = open_book(pristine);
    ASSERT_TRUE(db::sql_execute_batch(receiver.connection, kChart));
    must(receiver, "syncTurnOn", {turn_on_as("ef56gh78")});
  }
  const std::filesystem::path set_file = dir.path() / "set.json";
  std::ofstream(set_file) << set.dump();

  // What the set leaves when nothing stops it.
  std::string whole;
  // Taken from an undisturbed apply on a copy, this is the number a rerun must report when the
  // killed one left nothing.
  std::uint64_t changes = 0;
  {
    const std::filesystem::path reference = dir.path() / "reference.sqlite3";
    std::filesystem::copy_file(pristine, reference);
    db::BooksContext books = open_book(reference);
    changes = must(books, "syncApply", {set})["applied"].get<std::uint64_t>();
    whole = set_rows(books);
  }
  ASSERT_GT(changes, 0u);

  int killed_before_commit = 0;
  // Each number counts the writer's progress callbacks inside an open transaction, one per 16
  // SQLite steps: 1 kills at the first, 64 after about 1,024 steps.
  for (const std::uint64_t kill_at : std::initializer_list<std::uint64_t>{
           1, 16, 64, 160, 256, 384, 512, 640, 768, 900, 100'000}) {
    SCOPED_TRACE("killed at " + std::to_string(kill_at));
    const std::filesystem::path book = dir.path() / ("book-" + std::to_string(kill_at));
    // Every round starts from its own copy at cursor 0, so no kill point sees what an earlier
    // round applied.
    std::filesystem::copy_file(pristine, book);
    Writer writer = start_writer({test_paths::sync_apply_writer(), book.string(), set_file.string(),
                                  std::to_string(kill_at)});
    ASSERT_GT(writer.pid, 0);
    drain_until(writer, Clock::now() + std::chrono::seconds(120), false);
    int status = 0;
    // The writer is reaped before the book is opened, so it no longer holds the file, and its
    // status tells a kill from an exit.
    waitpid(writer.pid, &status, 0);
    close(writer.out);
    const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    ASSERT_TRUE(killed || writer.received == "applied\n") << writer.received;

    // Opening the book lets SQLite discard whatever the killed transaction had not committed.
    db::BooksContext books = open_book(book);
    const std::int64_t cursor = cursor_of(books);
    // The cursor picks the branch, not the kill: rows without the cursor fail here, and a cursor
    // without all the rows fails below.
    if (cursor == 0) {
      EXPECT_EQ(set_rows(books), "") << "a killed apply leaves nothing of the set";
      ++killed_before_commit;
    } else {
      EXPECT_EQ(cursor, 1);
      EXPECT_EQ(set_rows(books), whole);
    }
    const Json again = must(books, "syncApply", {set});
    // A rerun reports the full count if nothing had landed, and 0 if the set was already in.
    EXPECT_EQ(again["applied"], cursor == 0 ? changes : 0u);
    EXPECT_EQ(set_rows(books), whole) << "every row of the set once";
    EXPECT_EQ(cursor_of(books), 1);
    EXPECT_EQ(must(books, "verifyChain").dump(), R"({"ok":true})");
    // The receiver made no change of its own, so applying the other book's must leave nothing in
    // its outbox.
    EXPECT_EQ(count_of(books, "SELECT count(*) FROM sync_outbox"), 0);
  }
  // Without this the test could pass with every round finding the set already committed.
  EXPECT_GT(killed_before_commit, 0) << "no kill landed inside the write";
}

}  // namespace
}  // namespace tavoro::crash
