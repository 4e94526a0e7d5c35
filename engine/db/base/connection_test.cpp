/*
 * Checks the statement cache through the statements a connection leases out and the count it
 * keeps, and the settings of a configured connection by reading them back from SQLite. Each test
 * opens its own in-memory database, so no cached statement carries over.
 */
#include "db/base/connection.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

Connection memory() {
  auto connection = Connection::open_memory();
  EXPECT_TRUE(connection);
  return std::move(*connection);
}

std::string numbered_select(int n) {
  return "SELECT " + std::to_string(n);
}

TEST(StatementCache, ReusesByTextAndEvictsTheLeastRecentlyUsedBeyondSixtyFour) {
  Connection connection = memory();
  for (int n = 0; n < 64; ++n) ASSERT_TRUE(query_scalar(connection, numbered_select(n)));
  EXPECT_EQ(connection.cached_statement_count(), 64u);

  // Using statement 0 again makes statement 1 the oldest; a new text evicts it.
  sqlite3_stmt* first = nullptr;
  {
    // The lease must end with this block: its destructor puts the statement back at the front of
    // the cache. Held longer, it would leave only 63 entries, and the new text would evict
    // nothing.
    auto lease = connection.lease_statement(numbered_select(0));
    ASSERT_TRUE(lease);
    first = lease->get();
  }
  // The 65th entry is one over the capacity, so the back of the list, statement 1, is finalized.
  ASSERT_TRUE(query_scalar(connection, numbered_select(64)));
  EXPECT_EQ(connection.cached_statement_count(), 64u);
  auto again = connection.lease_statement(numbered_select(0));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->get(), first);
  EXPECT_EQ(connection.cached_statement_count(), 63u);  // leased out while in use
}

TEST(StatementCache, NestedUseOfOneTextGetsTwoStatements) {
  Connection connection = memory();
  auto outer = connection.lease_statement("SELECT 1");
  // The outer lease is not in the cache while it is held, so this lookup misses and prepares a
  // second statement.
  auto inner = connection.lease_statement("SELECT 1");
  ASSERT_TRUE(outer && inner);
  EXPECT_NE(outer->get(), inner->get());
}

TEST(StatementCache, TextsOfTwoStatementsOrNoneAreRefused) {
  Connection connection = memory();
  // The first text fails because its tail holds another statement, the comment because it compiles
  // to none, the last because SQLite rejects its syntax.
  for (const char* sql : {"SELECT 1; SELECT 2", "", "-- only a comment", "SELEKT 1"}) {
    const auto lease = connection.lease_statement(sql);
    ASSERT_FALSE(lease) << sql;
    EXPECT_EQ(lease.error().code, "STORAGE_ERROR") << sql;
  }
  // What follows the semicolon compiles to no statement, so the text counts as a single one.
  EXPECT_TRUE(connection.lease_statement("SELECT 1;  -- trailing words\n"));
}

TEST(BooksConnection, ConfigurationSetsLimitsTimeoutAndPragmas) {
  auto configured = configure_books_connection(memory());
  ASSERT_TRUE(configured);
  sqlite3* db = configured->handle();
  EXPECT_EQ(sqlite3_limit(db, SQLITE_LIMIT_LENGTH, -1), 33'554'432);
  EXPECT_EQ(sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, -1), 131'072);
  EXPECT_EQ(sqlite3_limit(db, SQLITE_LIMIT_EXPR_DEPTH, -1), 64);
  for (const char* pragma : {"PRAGMA foreign_keys", "PRAGMA recursive_triggers"}) {
    EXPECT_EQ(query_scalar(*configured, pragma), SqlValue{std::int64_t{1}}) << pragma;
  }
  // The expected value depends on the SQLite in use, so it comes from the same probe the
  // configuration asks.
  const std::int64_t trusted = sqlite_json_functions_innocuous() ? 0 : 1;
  EXPECT_EQ(query_scalar(*configured, "PRAGMA trusted_schema"), SqlValue{trusted});
  EXPECT_EQ(query_scalar(*configured, "PRAGMA busy_timeout"), SqlValue{std::int64_t{5000}});
}

}  // namespace
}  // namespace tavoro::db
