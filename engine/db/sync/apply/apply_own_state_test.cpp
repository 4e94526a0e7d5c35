// What an apply leaves of this device's own state: the clock its next writes
// are stamped by, and its lock date, which guards its own postings but not the
// entries the space has already taken from another device.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/books/testing/journal_fixture.hpp"
#include "db/entry/entry.hpp"
#include "db/sync/testing/sync_fixture.hpp"

namespace tavoro::db::test_support {
namespace {

core::Json turn_on_as(std::string_view node) {
  return core::Json{
      {"state", test_state_json("space-1", node)}, {"key", "c2VjcmV0"}, {"seed", false}};
}

core::Json set_of(const core::Json& batch, std::uint64_t cursor) {
  return core::Json{{"ops", batch.is_null() ? core::Json::array() : batch["ops"]},
                    {"claims", batch.is_null() ? core::Json::array() : batch["claims"]},
                    {"cursor", cursor},
                    {"resolver", 6u}};
}

class ApplyOwnStateTest : public JournalTest {};

TEST_F(ApplyOwnStateTest, AnApplyNeverSetsTheClockBackBehindThisDevicesOwnStamps) {
  ok("syncTurnOn", {turn_on_as("ab12cd34")});
  // An entry's rows are written once, so none of their stamps is kept in
  // sync_clock: the clock alone remembers them.
  posted_id(draft_text("2024-02-10"));
  const std::string first_last = rows_text("SELECT max(hlc) FROM sync_outbox");
  ok("syncApply", {set_of(nullptr, 1)});
  posted_id(draft_text("2024-02-11"));

  EXPECT_EQ(rows_text("SELECT hlc FROM sync_outbox GROUP BY hlc HAVING count(*)>1"), "")
      << "no stamp is given twice";
  EXPECT_EQ(count("SELECT count(*) FROM sync_outbox WHERE txn=(SELECT max(txn) FROM sync_outbox) "
                  "AND hlc<='" +
                  first_last + "'"),
            0)
      << "the later write is stamped after the earlier one";
}

TEST_F(ApplyOwnStateTest, AnotherDevicesEntryInThisDevicesLockedPeriodIsPostedAllTheSame) {
  auto opened = open_memory_test_books(host);
  ASSERT_TRUE(opened);
  BooksContext receiver = std::move(*opened);
  for (std::string_view sql :
       {"INSERT INTO accounts(id,code,name,type,archived) VALUES('cash','1000','cash "
        "account','asset',0)",
        "INSERT INTO accounts(id,code,name,type,archived) VALUES('sales','4000','sales "
        "account','income',0)",
        R"(INSERT INTO meta(key,value) VALUES('company','{"name":"Duka","packId":"ke",)"
        R"("packVersion":"1","currency":"KES","fiscalYearStart":"01-01",)"
        R"("createdAt":"2024-01-01T00:00:00.000Z","startDate":"2024-01-01",)"
        R"("lockDate":null}'))"}) {
    ASSERT_TRUE(sql_execute_batch(receiver.connection, sql));
  }
  ok("syncTurnOn", {turn_on_as("ab12cd34")});
  ASSERT_TRUE(dispatch(receiver, "syncTurnOn", std::vector<core::Json>{turn_on_as("ef56gh78")}));
  const auto locked =
      dispatch(receiver, "setLockDate", std::vector<core::Json>{"2024-02-20", nullptr});
  ASSERT_TRUE(locked) << locked.error().message;
  const std::string id = posted_id(draft_text("2024-02-10"));

  // Its own posting in that period is still refused...
  const auto own = dispatch(receiver, "postEntry",
                            std::vector<core::Json>{core::parse_json(draft_text("2024-02-10"))});
  ASSERT_FALSE(own);
  EXPECT_EQ(own.error().code, "PERIOD_LOCKED");
  // ...but the other device's, which the space has taken, is not: refusing it
  // would fail this set on every attempt and stop sharing for good.
  const auto applied =
      dispatch(receiver, "syncApply", std::vector<core::Json>{set_of(ok("syncRead", {}), 1)});
  ASSERT_TRUE(applied) << applied.error().message;
  EXPECT_EQ(query_int(receiver.connection, "SELECT count(*) FROM entries WHERE id='" + id + "'"),
            1);
  EXPECT_EQ(dispatch(receiver, "verifyChain", {})->dump(), R"({"ok":true})");
}

}  // namespace
}  // namespace tavoro::db::test_support
