/*
 * Tests the two stages that stored sync settings pass through: parsing, which judges shape, types
 * and the business id, and validation, which judges the remaining values and the node. Each stage
 * first accepts a state at its limits, then meets inputs that must fail. The expected errors are
 * compared whole, so a refusal with the wrong error also fails the test.
 */
#include "db/base/sync/sync_state.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/damaged_record.hpp"

namespace tavoro::db {
namespace {

const core::EngineError kUnreadableSyncState = core::damaged_record(kSyncStateRecordName);

TEST(SyncState, StoredTextReadsBackOrIsADamagedBook) {
  // The cursor is 2^53 - 1 and must come back digit for digit, which shows that it is read as an
  // integer.
  const auto state = parse_sync_state(
      R"({"v":1,"spaceId":"s","businessId":"duka2024","node":"ab12cd34","series":"","cursor":9007199254740991})");
  ASSERT_TRUE(state);
  EXPECT_EQ(*state, (SyncState{1, "s", "duka2024", "ab12cd34", "", 9'007'199'254'740'991}));

  // Several rows miss by one step: "duka202" has 7 characters where 8 are needed, and v 256 is one
  // more than eight bits hold.
  const std::string refused[] = {
      "{",
      "[]",
      R"({"v":1,"spaceId":"s","businessId":"duka2024","node":"ab12cd34","series":""})",
      R"({"v":1,"spaceId":"s","businessId":"duka202","node":"ab12cd34","series":"","cursor":0})",
      R"({"v":1,"spaceId":"s","businessId":"Duka2024","node":"ab12cd34","series":"","cursor":0})",
      R"({"v":1,"spaceId":"s","businessId":"duka2024","node":"ab12cd34","series":"","cursor":-1})",
      R"({"v":256,"spaceId":"s","businessId":"duka2024","node":"ab12cd34","series":"","cursor":0})",
      R"({"v":1,"spaceId":7,"businessId":"duka2024","node":"ab12cd34","series":"","cursor":0})",
      R"({"v":1,"spaceId":"s","businessId":"duka2024","node":"ab12cd34","series":"","cursor":0,"x":1})",
  };
  for (const std::string& text : refused) {
    EXPECT_EQ(parse_sync_state(text), std::unexpected(kUnreadableSyncState)) << text;
  }
}

TEST(SyncState, ValidationChecksSettingsThenTheNode) {
  // The series has the full three letters and the cursor is the largest allowed, so both upper
  // limits are shown to be inclusive.
  const SyncState good{1, "space", "duka2024", "ab12cd34", "ABC", 9'007'199'254'740'991};
  EXPECT_TRUE(validate_sync_state(good));
  const core::EngineError settings = core::invalid_input("Invalid device sync settings");
  // Works on a fresh copy each time, so changes do not add up from case to case.
  auto with = [&good](auto change) {
    SyncState s = good;
    change(s);
    return validate_sync_state(s);
  };
  EXPECT_EQ(with([](SyncState& s) { s.v = 2; }), std::unexpected(settings));
  EXPECT_EQ(with([](SyncState& s) { s.space_id.clear(); }), std::unexpected(settings));
  EXPECT_EQ(with([](SyncState& s) { s.space_id.assign(257, 's'); }), std::unexpected(settings));
  EXPECT_EQ(with([](SyncState& s) { s.cursor = 9'007'199'254'740'992; }),
            std::unexpected(settings));
  EXPECT_EQ(with([](SyncState& s) { s.series = "ABCD"; }), std::unexpected(settings));
  EXPECT_EQ(with([](SyncState& s) { s.series = "a"; }), std::unexpected(settings));
  EXPECT_EQ(with([](SyncState& s) { s.series = "A1"; }), std::unexpected(settings));
  // The settings are still good here, so the check goes on to the node and returns the clock's own
  // error.
  EXPECT_EQ(with([](SyncState& s) { s.node = "AB12CD34"; }),
            std::unexpected(core::invalid_input("Invalid sync clock node")));
  EXPECT_TRUE(with([](SyncState& s) { s.series.clear(); }));
}

}  // namespace
}  // namespace tavoro::db
