// Two devices of one business on one relay and one clock, the first seeding the
// space: what the tests of one domain's rows travelling between devices start
// from, once the first device has set up what they need.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "db/sync/testing/convergence_checks.hpp"
#include "db/sync/testing/convergence_run.hpp"

namespace tavoro::db::test_support {

class TwoDeviceSyncTest : public ::testing::Test {
 protected:
  // Each device sends what it has and takes in the other's.
  void exchange() {
    for (SyncDevice* device : {&first_, &second_}) {
      ASSERT_TRUE(device->drain(relay_, random_, none_)) << device->failure();
    }
    for (SyncDevice* device : {&first_, &second_}) {
      device->catch_up(relay_, random_, none_);
      ASSERT_TRUE(device->failure().empty()) << device->failure();
    }
  }

  // Both devices open at `now`, joined to one space and met once.
  void settle_pair(std::string_view now) {
    host_->now = std::string(now);
    ASSERT_TRUE(first_.open() && second_.open());
    ASSERT_TRUE(first_.turn_on(true) && second_.turn_on(false))
        << first_.failure() << second_.failure();
    ASSERT_NO_FATAL_FAILURE(exchange());
  }

  // Both hold the same synced rows, and neither refused or set apart anything.
  void expect_same_books() {
    const std::string expected = synced_dump(first_.books().connection);
    const std::string dump = synced_dump(second_.books().connection);
    EXPECT_TRUE(dump == expected) << first_difference(expected, dump);
    for (SyncDevice* device : {&first_, &second_}) {
      EXPECT_EQ(rows_or_empty(device->books().connection,
                              "SELECT tbl,error FROM sync_rejects UNION ALL SELECT kind,doc FROM "
                              "sync_conflicts"),
                "")
          << device->node();
    }
  }

  ScratchFolder folder_;
  std::shared_ptr<FixedHost> host_ = std::make_shared<FixedHost>();
  SyncRelay relay_;
  SeededRandom random_{1};
  NetworkFaults none_;
  SyncDevice first_{folder_.path() / "dev0seed", "dev0seed", "", host_};
  SyncDevice second_{folder_.path() / "dev0join", "dev0join", "B", host_};
};

}  // namespace tavoro::db::test_support
