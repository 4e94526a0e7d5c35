// Two devices of one business on one relay and one clock, the first seeding the
// space: what the tests of one domain's rows travelling between devices start
// from, once the first device has set up what they need.
#pragma once

#include <gtest/gtest.h>

#include <memory>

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

  ScratchFolder folder_;
  std::shared_ptr<FixedHost> host_ = std::make_shared<FixedHost>();
  SyncRelay relay_;
  SeededRandom random_{1};
  NetworkFaults none_;
  SyncDevice first_{folder_.path() / "dev0seed", "dev0seed", "", host_};
  SyncDevice second_{folder_.path() / "dev0join", "dev0join", "B", host_};
};

}  // namespace tavoro::db::test_support
