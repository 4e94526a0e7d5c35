// What an apply leaves of this device's own state: the clock its next writes
// are stamped by, and its lock date, which holds back another device's entries
// as it holds back its own postings.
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

// The receiver: a second book of the business with the same chart and a
// company record whose stored lockDate stays null, as saving it leaves it.
BooksContext open_receiver(const std::shared_ptr<FixedHost>& host) {
  auto opened = open_memory_test_books(host);
  EXPECT_TRUE(opened);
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
    EXPECT_TRUE(sql_execute_batch(receiver.connection, sql));
  }
  return receiver;
}

std::string call_outcome(BooksContext& books, std::string_view method,
                         std::vector<core::Json> args = {}) {
  const auto reply = dispatch(books, method, args);
  return reply ? "ok" : reply.error().code + ": " + reply.error().message;
}

TEST_F(ApplyOwnStateTest, AnotherDevicesEntryInThisDevicesLockedPeriodFailsTheSet) {
  ok("syncTurnOn", {turn_on_as("ab12cd34")});
  const std::string id = posted_id(draft_text("2024-02-10"));
  const core::Json set = set_of(ok("syncRead", {}), 1);
  const core::Json lock = {"2024-02-20", nullptr};
  struct Case {
    std::string_view name;
    std::vector<std::string_view> steps;  // the receiver's methods, in order
  };
  const Case cases[] = {
      {"the lock claim still pending", {"syncTurnOn", "setLockDate"}},
      {"the lock claim won", {"syncTurnOn", "setLockDate", "syncAck"}},
      {"locked before sync was on", {"setLockDate", "syncTurnOn"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BooksContext receiver = open_receiver(host);
    for (std::string_view step : c.steps) {
      std::vector<core::Json> args;
      if (step == "syncTurnOn") args = {turn_on_as("ef56gh78")};
      if (step == "setLockDate") args = {lock[0], lock[1]};
      if (step == "syncAck") args = {core::Json(1'000'000)};
      ASSERT_EQ(call_outcome(receiver, step, args), "ok") << step;
    }
    // Refused as a local posting in that period is, and nothing of the set stays.
    EXPECT_EQ(call_outcome(receiver, "syncApply", {set}),
              "PERIOD_LOCKED: Books are locked up to 2024-02-20; this transaction cannot be "
              "changed");
    EXPECT_EQ(query_int(receiver.connection, "SELECT count(*) FROM entries"), 0);
    EXPECT_EQ(query_int(receiver.connection,
                        "SELECT count(*) FROM doc_claims WHERE "
                        "node='ab12cd34'"),
              0);
    EXPECT_EQ(query_int(receiver.connection,
                        "SELECT json_extract(value,'$.cursor') FROM meta WHERE key='sync.state'"),
              0);
  }

  // An entry whose loss comes with it (its reversal would follow) moves no
  // balance, so the lock does not hold it back.
  BooksContext receiver = open_receiver(host);
  ASSERT_EQ(call_outcome(receiver, "syncTurnOn", {turn_on_as("ef56gh78")}), "ok");
  ASSERT_EQ(call_outcome(receiver, "setLockDate", {lock[0], lock[1]}), "ok");
  const std::string claim = rows_text("SELECT claim_id FROM entries WHERE id='" + id + "'");
  core::Json with_loss = set;
  with_loss["ops"].push_back(core::Json{
      {"txn", 1'000},
      {"hlc", "001709285400000.000009.ab12cd34"},
      {"tbl", "claim_losses"},
      {"pk", {claim}},
      {"op", "i"},
      {"cols",
       {{"winner", ""}, {"reason", "locked"}, {"created_at", "2024-03-01T09:30:00.000Z"}}}});
  ASSERT_EQ(call_outcome(receiver, "syncApply", {with_loss}), "ok");
  EXPECT_EQ(query_int(receiver.connection, "SELECT count(*) FROM entries WHERE id='" + id + "'"),
            1);
  EXPECT_EQ(dispatch(receiver, "verifyChain", {})->dump(), R"({"ok":true})");
}

}  // namespace
}  // namespace tavoro::db::test_support
