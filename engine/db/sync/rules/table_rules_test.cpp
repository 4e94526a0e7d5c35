// The rule of every table of the book: a table added without one fails here,
// and the catalogue's entries fit the tables the book holds.
#include <gtest/gtest.h>

#include <set>

#include "db/base/sync/capture.hpp"
#include "db/base/sync/synced_tables.hpp"
#include "db/sync/sync.hpp"
#include "db/sync/testing/sync_fixture.hpp"

namespace tavoro::db::test_support {
namespace {

using TableRulesTest = SyncTest;

std::vector<std::string> book_tables(Connection& connection) {
  std::vector<std::string> names;
  const auto rows = query_all_rows(
      connection,
      "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' "
      "ORDER BY name");
  EXPECT_TRUE(rows);
  for (const RowMap& row : *rows) names.push_back(std::get<std::string>(row.at("name")));
  return names;
}

TEST_F(TableRulesTest, EveryTableOfTheBookHasARule) {
  for (const std::string& table : book_tables(db())) {
    EXPECT_TRUE(table_rule(table)) << table << " has no sync rule: name it synced, local or group";
  }
}

TEST_F(TableRulesTest, LocalAndGroupRulesNameNoSyncedTableAndGroupsHaveSyncedParents) {
  std::set<std::string_view> seen;
  for (const TableRule& rule : unsynced_table_rules()) {
    EXPECT_TRUE(seen.insert(rule.table).second) << rule.table << " is named twice";
    EXPECT_EQ(synced_table(rule.table), nullptr) << rule.table;
    if (rule.travel == TableTravel::Group) {
      EXPECT_NE(synced_table(rule.parent), nullptr) << rule.table << " from " << rule.parent;
    } else {
      EXPECT_EQ(rule.travel, TableTravel::Local) << rule.table;
    }
  }
  for (std::string_view device_table :
       {"staff_pins", "pos_pin_guard", "pos_till_cashier", "etims_station", "etims_station_claims",
        "etims_sequence", "audit_log", "sync_outbox", "sync_clock", "ai_changesets"}) {
    const auto rule = table_rule(device_table);
    ASSERT_TRUE(rule) << device_table;
    EXPECT_EQ(rule->travel, TableTravel::Local) << device_table;
  }
  EXPECT_EQ(table_rule("employees")->merge, MergeRule::EmployeeDocument);
  EXPECT_EQ(table_rule("bills")->merge, MergeRule::RebuiltLines);
  EXPECT_EQ(table_rule("contacts")->merge, MergeRule::Columns);
  EXPECT_FALSE(table_rule("no_such_table"));
}

TEST_F(TableRulesTest, TheCatalogueFitsTheTablesTheBookHolds) {
  // The tables sync names, and the till's refund reversals, which must reach every
  // device so that no other copy reverses the same refund again.
  EXPECT_EQ(synced_tables().size(), 154u);
  EXPECT_TRUE(synced_table("pos_return_reversals"));
  std::set<std::string_view> names;
  for (const SyncTable& table : synced_tables()) {
    EXPECT_TRUE(names.insert(table.name).second) << table.name;
    const auto columns = captured_columns(db(), table);
    ASSERT_TRUE(columns) << table.name;
    if (columns->empty()) continue;
    // A key, blob or group column the table lacks would break its triggers or the apply.
    std::vector<std::string_view> named = table.key_columns;
    named.insert(named.end(), table.blob_columns.begin(), table.blob_columns.end());
    named.insert(named.end(), table.group_columns.begin(), table.group_columns.end());
    for (std::string_view column : named) {
      EXPECT_NE(std::find(columns->begin(), columns->end(), column), columns->end())
          << table.name << "." << column;
    }
  }
}

}  // namespace
}  // namespace tavoro::db::test_support
