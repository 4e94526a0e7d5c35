/*
 * Tests the page-number bounds alone, then the installed cache under real connections. The first
 * test plays short call sequences on fresh bounds and asks about one limit. The second undoes
 * large inserts in a memory and a file database, by full rollback and by savepoint, and checks
 * page counts, rows and integrity after the file has grown again.
 */
#include "db/base/page_cache.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <variant>

#include "db/base/connection.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

// A page split renumbers its new pages through the lock byte's page, 262,145 at
// 4 KiB pages.
constexpr unsigned kLockPage = 262'145;

// Each case gets its own PageKeyBounds, so no sequence sees another's state, and the label names
// the case that failed.
TEST(PageKeyBounds, DropsOnlyWhenAPageAtOrAboveTheLimitMayBeHeld) {
  struct Case {
    const char* label;
    std::function<void(PageKeyBounds&)> calls;
    unsigned limit;
    bool drops;
  };
  const Case cases[] = {
      {"empty cache", [](PageKeyBounds&) {}, 1, false},
      {"fetched below the limit", [](PageKeyBounds& b) { b.fetched(40); }, 41, false},
      {"fetched at the limit", [](PageKeyBounds& b) { b.fetched(41); }, 41, true},
      {"a split's swap through the lock page and back",
       [](PageKeyBounds& b) {
         // The first move makes the count 1, 35 to 30 stays within 40 and changes nothing, and the
         // last move brings the count to 0. The highest moved number is still 262,145, yet with no
         // page above the range limit 41 drops nothing.
         b.fetched(40);
         b.renumbered(30, kLockPage);
         b.renumbered(35, 30);
         b.renumbered(kLockPage, 35);
       },
       41, false},
      {"a page left on the lock page",
       [](PageKeyBounds& b) {
         // The count stays 1 and 262,145 is above limit 41, so the truncation has to run.
         b.fetched(40);
         b.renumbered(30, kLockPage);
       },
       41, true},
      {"a page moved above the fetched ones, below the limit",
       [](PageKeyBounds& b) {
         // The highest moved number is 45, one below limit 46, so the page is kept.
         b.fetched(40);
         b.renumbered(30, 45);
       },
       46, false},
      {"a page moved above the fetched ones, at the limit",
       [](PageKeyBounds& b) {
         // The same move with limit 45: a page numbered exactly as the limit is dropped.
         b.fetched(40);
         b.renumbered(30, 45);
       },
       45, true},
      {"a page fetched at the lock page after being moved there",
       [](PageKeyBounds& b) {
         // Fetching the lock page raises the fetched bound itself to 262,145, and moving the page
         // back does not lower it. The answer is true although no page is left up there: the
         // bounds may overstate, never understate.
         b.fetched(40);
         b.renumbered(30, kLockPage);
         b.fetched(kLockPage);
         b.renumbered(kLockPage, 30);
       },
       41, true},
      {"truncated, then fetched below the new limit",
       [](PageKeyBounds& b) {
         // The truncation sets the fetched bound to 40 and forgets the moved page. Fetching 20
         // does not raise it, so limit 41 finds nothing to drop.
         b.fetched(90);
         b.renumbered(30, kLockPage);
         b.truncated(41);
         b.fetched(20);
       },
       41, false},
      {"truncated, then grown again",
       [](PageKeyBounds& b) {
         // The bound falls from 90 to 40, then the fetch raises it to 50, which limit 41 reaches.
         b.fetched(90);
         b.truncated(41);
         b.fetched(50);
       },
       41, true},
  };
  for (const Case& c : cases) {
    PageKeyBounds bounds;
    c.calls(bounds);
    EXPECT_EQ(bounds.truncation_drops(c.limit), c.drops) << c.label;
  }
}

// Answers -1 when the query fails or gives no integer; counts of pages and rows cannot be
// negative, so it matches no expected value.
std::int64_t scalar_int(Connection& connection, const std::string& sql) {
  const auto value = query_scalar(connection, sql);
  EXPECT_TRUE(value) << sql;
  const auto* number = value ? std::get_if<std::int64_t>(&*value) : nullptr;
  return number != nullptr ? *number : -1;
}

// A write whose splits renumbered its pages, then undone, and the file grown
// again over the same page numbers: every page is what the kept writes made.
TEST(PageCache, AWriteUndoneAfterItsSplitsLeavesTheBookWhole) {
  // A writable array, since mkdtemp replaces the X characters in place.
  char pattern[] = "/tmp/tavoro-cache-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path dir = pattern;
  for (const bool on_file : {false, true}) {
    SCOPED_TRACE(on_file ? "file" : "memory");
    auto opened = on_file ? Connection::open_file((dir / "cache.sqlite3").string())
                          : Connection::open_memory();
    ASSERT_TRUE(opened);
    Connection& connection = *opened;
    // The connection above has already started SQLite, so this is true only if the cache was put
    // in place before that.
    ASSERT_TRUE(install_page_cache());
    // 7919 shares no factor with 2000, so the 2000 keys are distinct and arrive out of order,
    // which splits pages all over the tree. The values are capital letters; GLOB heeds case, so
    // the 'x*' and 'z*' counts below never match these rows.
    ASSERT_TRUE(sql_execute_batch(connection,
                                  "PRAGMA journal_mode=WAL;"
                                  "CREATE TABLE t(k TEXT PRIMARY KEY, v TEXT);"
                                  "CREATE INDEX t_v ON t(v);"
                                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n "
                                  "WHERE i<2000) INSERT INTO t SELECT 'k'||(i*7919%2000),"
                                  "printf('%.200c',char(65+i%26)) FROM n"));
    for (const char* undo : {"ROLLBACK", "ROLLBACK TO s; RELEASE s"}) {
      SCOPED_TRACE(undo);
      const std::int64_t pages = scalar_int(connection, "PRAGMA page_count");
      // A savepoint outside a transaction opens one. ROLLBACK TO undoes the insert but keeps the
      // savepoint, so RELEASE is needed to end it.
      const std::string open = std::string(undo) == "ROLLBACK" ? "BEGIN" : "SAVEPOINT s";
      ASSERT_TRUE(sql_execute_batch(
          connection, open + "; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n "
                             "WHERE i<6000) INSERT INTO t SELECT 'u'||(i*7907%6000),"
                             "printf('%.300c','x') FROM n"));
      // Shows that the insert really added pages, so the undo has some to drop.
      ASSERT_GT(scalar_int(connection, "PRAGMA page_count"), pages);
      ASSERT_TRUE(sql_execute_batch(connection, undo));
      EXPECT_EQ(scalar_int(connection, "PRAGMA page_count"), pages);
      ASSERT_TRUE(sql_execute_batch(
          connection,
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n "
          "WHERE i<3000) INSERT INTO t SELECT 'w'||(i*7907%3000),printf('%.300c','z') FROM n"));
      EXPECT_EQ(scalar_int(connection, "SELECT COUNT(*) FROM t WHERE k GLOB 'u*' OR v GLOB 'x*'"),
                0);
      EXPECT_EQ(scalar_int(connection, "SELECT COUNT(*) FROM t WHERE v GLOB 'z*'"), 3000);
      const auto check = query_scalar(connection, "PRAGMA integrity_check");
      ASSERT_TRUE(check);
      EXPECT_EQ(std::get<std::string>(*check), "ok");
      // Clears the kept rows so that the next turn can insert the same 'w' keys without breaking
      // the primary key.
      ASSERT_TRUE(sql_execute_batch(connection, "DELETE FROM t WHERE k GLOB 'w*'"));
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tavoro::db
