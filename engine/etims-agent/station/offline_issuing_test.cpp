/*
 * Pins the two decisions with plain values, without a store or a ledger: the number source is
 * tabled over the lease, the cloud flag and the block's use, and the limit is checked from the
 * `warning` and `blocked` flags.
 */
#include "etims-agent/station/offline_issuing.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tavoro::etims {
namespace {

TEST(OfflineIssuing, OnlyTheLeaseHoldersOwnIssueNumbersFromABlockWithNumbersLeft) {
  struct Case {
    const char* name;
    bool cloud_issue;
    bool mine;
    std::optional<BlockRow> block;
    NumberSource source;
  };
  // number_source reads only size and used, so the two JSON fields can hold anything.
  const BlockRow fresh{"b-1", 50, 0, "{}", "{}"};
  const BlockRow last_number{"b-1", 50, 49, "{}", "{}"};
  const BlockRow used_up{"b-1", 50, 50, "{}", "{}"};
  // Past its size counts as used up, so the comparison has to be less-than; a test for inequality
  // would number from this block.
  const BlockRow overused{"b-1", 50, 51, "{}", "{}"};
  const std::vector<Case> cases{
      {"holder with a fresh block", false, true, fresh, NumberSource::Block},
      {"holder with one number left", false, true, last_number, NumberSource::Block},
      {"holder with the block used up", false, true, used_up, NumberSource::Ledger},
      {"holder with a block used past its size", false, true, overused, NumberSource::Ledger},
      {"holder without a block", false, true, std::nullopt, NumberSource::Ledger},
      {"a block but not the lease", false, false, fresh, NumberSource::Ledger},
      {"a cloud station issue of the holder", true, true, fresh, NumberSource::Ledger},
  };
  for (const Case& c : cases) {
    LedgerState state;
    state.lease.mine = c.mine;
    EXPECT_EQ(number_source(c.cloud_issue, state, c.block), c.source) << c.name;
  }
}

TEST(OfflineIssuing, AQueueAtEitherLimitRefusesNewDocuments) {
  Offline offline;
  offline.warning = true;
  EXPECT_TRUE(check_offline_limits(offline));  // a warning alone still issues
  // `warning` is still set here, so it is `blocked` alone that turns the answer.
  offline.blocked = true;
  const auto refused = check_offline_limits(offline);
  ASSERT_FALSE(refused);
  EXPECT_EQ(etims_agent_error_code(refused.error()), "OFFLINE_LIMIT");
  EXPECT_EQ(etims_agent_error_message(refused.error()),
            "Connect this computer and reconcile eTIMS before issuing more receipts.");
}

}  // namespace
}  // namespace tavoro::etims
