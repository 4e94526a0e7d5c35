/*
 * Appends events inside write transactions on the fixture's book, directly or by way of audit
 * rows, then looks at the stored rows, the device id in meta and the verdict of the chain check.
 * Expected ids and times come from the fixture, whose first new id is id-0001 and whose clock
 * gives kFixedNow.
 */
#include "db/base/device_events.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/testing/books_fixture.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {
namespace {

using DeviceEventsTest = test_support::BooksTest;
using core::Json;

// Gives one append a write of its own. An error from the append comes back as the write's result,
// which is how a test gets to see its code.
Status append_in_write(BooksContext& ctx, std::string_view action, const Json& detail) {
  return write_transaction(ctx, [action, &detail](BooksContext& inner) -> Status {
    return append_recon_event(inner, action, detail);
  });
}

// A failed read is recorded as a test failure and gives an empty list, so the failed result is not
// dereferenced.
std::vector<core::ReconEvent> events_of(BooksContext& ctx, std::string_view device_id) {
  auto events = read_device_recon_events(ctx, device_id);
  EXPECT_TRUE(events);
  return events ? *events : std::vector<core::ReconEvent>{};
}

TEST_F(DeviceEventsTest, FirstEventsStartAndLinkTheDeviceChain) {
  ASSERT_TRUE(write_transaction(*ctx, [](BooksContext& inner) -> Status {
    // Both appends share one write, so the second has to find the first one's row before it is
    // committed.
    TAVORO_TRY(append_recon_event(inner, "rule.save", Json{{"b", 1}, {"a", 2}}));
    return append_recon_event(inner, "period.lock", Json{{"date", "2024-01-31"}});
  }));
  // The device id is the first new id and is kept in meta.
  EXPECT_EQ(*get_meta_value(*ctx, kReconDeviceKey), std::optional<std::string>("id-0001"));

  const std::vector<core::ReconEvent> events = events_of(*ctx, "id-0001");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].seq, 1);
  EXPECT_EQ(events[0].prev_hash, core::kReconGenesisHash);
  // Given as b then a, stored as a then b: the hashed text does not follow the order in which the
  // keys were written here.
  EXPECT_EQ(events[0].detail, R"({"a":2,"b":1})");
  EXPECT_EQ(events[0].at, test_support::kFixedNow);
  EXPECT_EQ(events[1].seq, 2);
  EXPECT_EQ(events[1].prev_hash, events[0].hash);
  EXPECT_EQ(events[1].action, "period.lock");
  EXPECT_EQ(*check_device_chain(*ctx, "id-0001"), std::nullopt);
}

TEST_F(DeviceEventsTest, AStoredDeviceIdIsKept) {
  ASSERT_TRUE(set_meta_value(*ctx, kReconDeviceKey, "laptop-7"));
  ASSERT_TRUE(append_in_write(*ctx, "rule.save", Json::object()));
  EXPECT_EQ(events_of(*ctx, "laptop-7").size(), 1u);
}

TEST_F(DeviceEventsTest, ARolledBackWriteLeavesNoEventAndNoGap) {
  const core::EngineError refusal = core::invalid_input("No");
  EXPECT_FALSE(write_transaction(*ctx, [&refusal](BooksContext& inner) -> Status {
    // The refusal follows only after a successful append, so the rollback has a row to remove.
    TAVORO_TRY(append_recon_event(inner, "rule.save", Json::object()));
    return std::unexpected(refusal);
  }));
  EXPECT_EQ(count("SELECT count(*) FROM recon_events"), 0);
  ASSERT_TRUE(append_in_write(*ctx, "rule.save", Json::object()));
  // The seq comes from the rows that remain, none here, so the event after the rollback gets 1 and
  // not 2.
  EXPECT_EQ(count("SELECT max(seq) FROM recon_events"), 1);
}

TEST_F(DeviceEventsTest, AnOversizedDetailIsRefusedBeforeAnythingIsWritten) {
  // The two quotes of a JSON string bring the text to kMaxReconDetailBytes + 1, one byte over the
  // limit.
  const Json too_big = std::string(core::kMaxReconDetailBytes - 1, 'x');
  const Status refused = append_in_write(*ctx, "rule.save", too_big);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "INVALID_INPUT");
  EXPECT_EQ(count("SELECT count(*) FROM meta WHERE key='recon.device'"), 0);
}

TEST_F(DeviceEventsTest, ATamperedRowBreaksTheChain) {
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(append_in_write(*ctx, "rule.save", Json{{"n", i}}));
  // The trigger is dropped so that the update can go through. Row 2 held n = 1 and keeps the hash
  // of that detail, so hashing the new one gives another value and the break is reported at seq 2.
  ASSERT_TRUE(sql_execute_batch(db(),
                                "DROP TRIGGER recon_events_kept_u; "
                                "UPDATE recon_events SET detail='{\"n\":9}' WHERE seq=2"));
  EXPECT_EQ(*check_device_chain(*ctx, "id-0001"),
            (core::ReconChainBreak{2, core::ReconChainFault::Hash}));
}

TEST_F(DeviceEventsTest, RowsStayImmutable) {
  ASSERT_TRUE(append_in_write(*ctx, "rule.save", Json::object()));
  EXPECT_EQ(sql_execute(db(), "DELETE FROM recon_events").error().code, "RECORD_KEPT");
}

TEST_F(DeviceEventsTest, AuditActionsOfTheChainAreAppended) {
  struct Case {
    const char* action;
    bool chained;
  };
  // The actions journal.posted and periods.x begin much like chained ones and must still add no
  // event, so a loose prefix match would fail here.
  const Case cases[] = {
      {"journal.post", true},  {"journal.posted", false}, {"rule.save", true},
      {"period.reopen", true}, {"periods.x", false},      {"invoice.issued", false},
  };
  for (const Case& c : cases) {
    const std::int64_t before = count("SELECT count(*) FROM recon_events");
    const AuditAction action{c.action, kAuditOpen};
    ASSERT_TRUE(write_transaction(*ctx, [&action](BooksContext& inner) -> Status {
      return write_audit_log(inner, action, Json{{"id", "e1"}});
    }));
    // The difference is counted because events of earlier cases stay in the table.
    EXPECT_EQ(count("SELECT count(*) FROM recon_events") - before, c.chained ? 1 : 0) << c.action;
  }
  EXPECT_EQ(count("SELECT count(*) FROM recon_events WHERE action='journal.post' AND "
                  "detail='{\"id\":\"e1\"}'"),
            1);
}

}  // namespace
}  // namespace tavoro::db
