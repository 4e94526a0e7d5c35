/*
 * Takes the mark of the fixture's book before and after a read, then after a write that is undone,
 * and compares them.
 */
#include "db/base/change_mark.hpp"

#include <gtest/gtest.h>

#include "db/base/store.hpp"
#include "db/base/testing/books_fixture.hpp"

namespace tavoro::db {
namespace {

using ChangeMarkTest = test_support::BooksTest;

TEST_F(ChangeMarkTest, StandsStillForReadsAndMovesForEveryWriteKeptOrNot) {
  const ChangeMark start = change_mark(db());
  EXPECT_NE(start, ChangeMark{}) << "a mark that never equals an unset one";
  ASSERT_TRUE(query_all_rows(db(), "SELECT * FROM meta"));
  EXPECT_EQ(change_mark(db()), start);
  ASSERT_TRUE(sql_execute_batch(db(), "SAVEPOINT t"));
  ASSERT_TRUE(sql_execute(db(), "INSERT INTO meta(key,value) VALUES('k','v')"));
  // The counter behind own_changes is not wound back by a rollback, so the mark differs although
  // meta holds its old rows.
  ASSERT_TRUE(sql_execute_batch(db(), "ROLLBACK TO t; RELEASE t"));
  EXPECT_NE(change_mark(db()), start) << "a write rolled back still moves it";
}

}  // namespace
}  // namespace tavoro::db
