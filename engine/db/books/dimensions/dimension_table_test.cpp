// What the dimensions table guarantees to the journal and to every later read:
// rows are never deleted and never change kind, and journal lines keep tagging
// an archived dimension.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/base/write_transaction.hpp"
#include "db/books/testing/journal_fixture.hpp"

namespace tavoro::db {
namespace {

using test_support::draft_text;

// Each test starts with the module on, one branch and one department, both saved through the same
// call a client would make.
class DimensionTableTest : public test_support::JournalTest {
 protected:
  void SetUp() override {
    JournalTest::SetUp();
    // This comes before the saves because a department is refused while the module is off; a
    // branch would pass either way.
    set_module("dimensions", true);
    for (std::string_view save : {R"({"id":"b-1","kind":"branch","code":"B1","name":"Town"})",
                                  R"({"id":"d-1","kind":"department","code":"D1","name":"Ops"})"}) {
      const auto saved = call("saveDimension", "[" + std::string(save) + "]");
      ASSERT_TRUE(saved) << saved.error().message;
    }
  }
};

// Lines with the same account, date and tags add up in one daily row: 200 and 300 on cash under
// b-1 give a single row of 500.
TEST_F(DimensionTableTest, AnArchivedBranchStillTagsLinesThatAddIntoOneDailyRow) {
  // Saving under an existing id updates that row, so this archives the b-1 made in SetUp before
  // the entry is posted.
  ASSERT_TRUE(call("saveDimension",
                   R"([{"id":"b-1","kind":"branch","code":"B1","name":"Town","archived":true}])"));
  posted_id(draft_text("2024-02-10", R"([{"accountId":"cash","amount":200,"dims":{"branch":"b-1"}},
      {"accountId":"cash","amount":300,"dims":{"branch":"b-1"}},
      {"accountId":"sales","amount":-500}])"));
  EXPECT_EQ(count("SELECT count(*) FROM account_daily_dims WHERE account_id='cash'"), 1);
  EXPECT_EQ(count("SELECT signed FROM account_daily_dims WHERE account_id='cash' AND "
                  "date='2024-02-10' AND branch_id='b-1' AND department_id='' AND project_id=''"),
            500);
  // The sales line carries no tags, and its row holds empty texts for all three ids; the branch of
  // the cash lines doesn't spread to it.
  EXPECT_EQ(count("SELECT signed FROM account_daily_dims WHERE account_id='sales' AND "
                  "branch_id='' AND department_id='' AND project_id=''"),
            -500);
}

// Every statement is tried twice: inside write_transaction to see the error code callers get, then
// straight on the SQLite handle to see the message the database itself raises.
TEST_F(DimensionTableTest, RowsAreNeverDeletedNorChangeKindAndLinesTakeTheirOwnKind) {
  const std::string entry = posted_id(draft_text());
  const struct {
    std::string sql;
    std::string message;
  } cases[] = {
      {"DELETE FROM dimensions WHERE id='d-1'",
       "Archive branches, departments and projects to keep their history"},
      {"UPDATE dimensions SET kind='branch' WHERE id='d-1'",
       "Branches, departments and projects can't change into each other. Add a new one instead"},
      {"INSERT INTO entry_lines(entry_id,line_no,account_id,amount,branch_id) VALUES('" + entry +
           "',9,'cash',1,'d-1')",
       "Choose each branch, department and project from its own list"},
  };
  for (const auto& c : cases) {
    const auto refused = write_transaction(*ctx, [&](BooksContext& inner) -> core::Status {
      auto done = sql_execute(inner.connection, c.sql);
      if (!done) return std::unexpected(done.error());
      return {};
    });
    ASSERT_FALSE(refused) << c.sql;
    EXPECT_EQ(refused.error().code, "RECORD_KEPT") << c.sql;
    // The message read on the next line belongs to the latest call on this handle, so nothing may
    // run between the two.
    EXPECT_NE(sqlite3_exec(db().handle(), c.sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(std::string(sqlite3_errmsg(db().handle())), c.message) << c.sql;
  }
  // The department is still there with its kind, so neither the DELETE nor the UPDATE left a
  // trace.
  EXPECT_EQ(count("SELECT count(*) FROM dimensions WHERE kind='department'"), 1);
}

}  // namespace
}  // namespace tavoro::db
