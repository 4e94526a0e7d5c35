// The capture triggers each connection is given: whichever books were opened
// before it, a connection's triggers are the ones its own tables call for.
#include "db/base/sync/capture.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <variant>

#include "db/base/book_open.hpp"
#include "db/base/books_schema.hpp"
#include "db/base/connection.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {
namespace {

// A book made from the embedded schema, with `change` run on it before its
// sync context (and so its triggers) is made; `defensive` keeps its schema from
// being written.
Connection book_changed_by(std::string_view change, bool defensive = false) {
  Connection connection = *Connection::open_memory();
  EXPECT_EQ(
      sqlite3_db_config(connection.handle(), SQLITE_DBCONFIG_DEFENSIVE, defensive ? 1 : 0, nullptr),
      SQLITE_OK);
  EXPECT_TRUE(sql_execute_batch(connection, "PRAGMA foreign_keys=ON"));
  EXPECT_TRUE(create_books_schema(connection, books_schema_text()));
  if (!change.empty()) {
    EXPECT_TRUE(sql_execute_batch(connection, change));
  }
  EXPECT_TRUE(init_sync_context(connection, 1'000));
  return connection;
}

std::string installed_capture_triggers(Connection& connection) {
  const auto text = query_scalar(connection,
                                 "SELECT group_concat(sql,char(10)) FROM (SELECT sql FROM "
                                 "sqlite_temp_schema WHERE type='trigger' ORDER BY rowid)");
  EXPECT_TRUE(text && std::holds_alternative<std::string>(*text));
  return text && std::holds_alternative<std::string>(*text) ? std::get<std::string>(*text) : "";
}

// Every row of the temporary schema, in the order they were written.
std::string temporary_schema_rows(Connection& connection) {
  const auto text = query_scalar(connection,
                                 "SELECT group_concat(row,char(10)) FROM (SELECT "
                                 "type||'|'||name||'|'||tbl_name||'|'||rootpage||'|'||sql AS row "
                                 "FROM sqlite_temp_schema WHERE type='trigger' ORDER BY rowid)");
  EXPECT_TRUE(text && std::holds_alternative<std::string>(*text));
  return text && std::holds_alternative<std::string>(*text) ? std::get<std::string>(*text) : "";
}

std::string contacts_update_trigger(Connection& connection) {
  const auto text = query_scalar(connection,
                                 "SELECT sql FROM sqlite_temp_schema WHERE "
                                 "name='tavoro_sync_contacts_u'");
  EXPECT_TRUE(text && std::holds_alternative<std::string>(*text));
  return text && std::holds_alternative<std::string>(*text) ? std::get<std::string>(*text) : "";
}

TEST(CaptureTriggers, EveryConnectionGetsTheTriggersOfItsOwnTables) {
  Connection first = book_changed_by("");
  const std::string usual = installed_capture_triggers(first);
  EXPECT_NE(usual.find("tavoro_sync_contacts_u"), std::string::npos);
  Connection second = book_changed_by("");
  EXPECT_EQ(installed_capture_triggers(second), usual)
      << "a second book of the same tables gets the same triggers";

  // A column more in one table: that book's update trigger carries it; the
  // next usual book's does not.
  Connection altered = book_changed_by("ALTER TABLE contacts ADD COLUMN note TEXT");
  EXPECT_NE(contacts_update_trigger(altered).find("\"note\""), std::string::npos);
  EXPECT_EQ(contacts_update_trigger(first).find("\"note\""), std::string::npos);
  Connection after = book_changed_by("");
  EXPECT_EQ(installed_capture_triggers(after), usual);

  // A catalogue table missing: nothing captures it, and everything else still is.
  Connection without = book_changed_by("DROP TABLE dismissed_suggestions");
  const std::string fewer = installed_capture_triggers(without);
  EXPECT_EQ(fewer.find("tavoro_sync_dismissed_suggestions_"), std::string::npos);
  EXPECT_NE(usual.find("tavoro_sync_dismissed_suggestions_"), std::string::npos);
  EXPECT_NE(fewer.find("tavoro_sync_contacts_u"), std::string::npos);

  // Installed again on one connection, the triggers replace themselves.
  ASSERT_TRUE(sql_execute_batch(after, "SAVEPOINT again"));
  ASSERT_TRUE(sync_trigger_sql(after));
  ASSERT_TRUE(sql_execute_batch(after, "RELEASE again"));
  EXPECT_EQ(installed_capture_triggers(after), usual);
}

// A connection's first triggers are written straight into its temporary schema;
// they must be the rows, and the triggers, that creating each one makes.
TEST(CaptureTriggers, TheFirstTriggersAreTheOnesCreatingEachOneMakes) {
  Connection book = book_changed_by("");
  const std::string first = temporary_schema_rows(book);
  ASSERT_TRUE(sync_trigger_sql(book)) << "installing again drops and creates each trigger";
  EXPECT_EQ(temporary_schema_rows(book), first);
  Connection defensive = book_changed_by("", true);
  EXPECT_EQ(temporary_schema_rows(defensive), first)
      << "a schema that may not be written gets each trigger created";

  // SQLite holds them as triggers, not only as rows: a change is captured.
  Connection fresh = book_changed_by("");
  ASSERT_TRUE(sql_execute(fresh, "UPDATE tavoro_sync_context SET enabled=1 WHERE singleton=1"));
  const auto inserted = sql_execute(
      fresh, "INSERT INTO modules(id,enabled,changed_at) VALUES('a-module',1,'2026-01-01')");
  ASSERT_TRUE(inserted) << sqlite3_errmsg(fresh.handle());
  EXPECT_EQ(query_scalar(fresh, "SELECT tbl||' '||op FROM sync_outbox"),
            SqlValue{std::string("modules i")});
}

}  // namespace
}  // namespace tavoro::db
