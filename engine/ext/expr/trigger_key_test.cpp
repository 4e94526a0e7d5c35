/*
 * Checks that trigger_key_of picks the first case that applies and leaves the other parts out of
 * the key. Several triggers set two events at once, so a change in the order of the tests shows up
 * as a different key.
 */
#include "ext/expr/trigger_key.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tavoro::ext {
namespace {

TEST(TriggerKeys, TheFirstCaseThatAppliesWins) {
  Trigger after;
  after.after = "bills.create@1";
  after.record = "x.fleet.trip";  // `after` comes first
  after.created = true;
  EXPECT_EQ(trigger_key_of(after), (TriggerKey{TriggerKind::After, "bills.create@1", {}, {}, {}}));

  Trigger record;
  record.record = "x.fleet.trip";
  record.created = true;
  // updated outranks created, although both are set.
  record.updated = std::vector<std::string>{"total"};
  EXPECT_EQ(trigger_key_of(record),
            (TriggerKey{TriggerKind::RecordUpdated, "x.fleet.trip", {}, {"total"}, {}}));
  // The same trigger still has updated set, but transitioned outranks it and the expected key has
  // no fields.
  record.transitioned = "approved";
  EXPECT_EQ(trigger_key_of(record),
            (TriggerKey{TriggerKind::RecordTransitioned, "x.fleet.trip", "approved", {}, {}}));

  Trigger dated;
  dated.record = "x.fleet.trip";
  // The floating-point 7.0 is written in canonical form, without its fraction.
  dated.date_reached = DateReached{"due", Json(7.0)};
  EXPECT_EQ(trigger_key_of(dated)->days, "7");
  // A text is kept as it stands, without JSON quotes.
  dated.date_reached = DateReached{"due", Json("$param.days")};
  EXPECT_EQ(trigger_key_of(dated),
            (TriggerKey{TriggerKind::DateReached, "x.fleet.trip", "due", {}, "$param.days"}));

  Trigger not_created;
  not_created.record = "x.fleet.trip";
  not_created.created = false;
  not_created.approval_decided = "x.fleet.trip";  // a record was named: no key at all
  EXPECT_EQ(trigger_key_of(not_created), std::nullopt);

  Trigger decided;
  decided.approval_decided = "x.fleet.trip";
  decided.status = "approved";
  // The schedule is ignored because the approval decision is tested first.
  decided.schedule = Schedule{"0 6 * * *", "book"};
  EXPECT_EQ(trigger_key_of(decided),
            (TriggerKey{TriggerKind::ApprovalDecided, "x.fleet.trip", "approved", {}, {}}));

  Trigger scheduled;
  // "book" does not appear in the key, so schedules that differ just there compare equal.
  scheduled.schedule = Schedule{"0 6 * * *", "book"};
  EXPECT_EQ(trigger_key_of(scheduled),
            (TriggerKey{TriggerKind::Schedule, "0 6 * * *", {}, {}, {}}));

  Trigger manual;
  // A manual start without a record still has a key, with an empty subject.
  manual.manual = ManualTrigger{std::nullopt, "board"};
  EXPECT_EQ(trigger_key_of(manual), (TriggerKey{TriggerKind::Manual, {}, "board", {}, {}}));
  EXPECT_EQ(trigger_key_of(Trigger{}), std::nullopt);
}

}  // namespace
}  // namespace tavoro::ext
