// Two devices of one business over the relay: the HR defaults a business seeds
// before it turns device sync on reach the device that joins it afterwards.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/sync/testing/convergence_checks.hpp"
#include "db/sync/testing/two_devices.hpp"

namespace tavoro::db::test_support {
namespace {

class HrDefaultsSyncTest : public TwoDeviceSyncTest {};

TEST_F(HrDefaultsSyncTest, DefaultsSeededBeforeSyncReachTheJoiningDevice) {
  ASSERT_TRUE(first_.open() && second_.open());
  ASSERT_TRUE(first_.must("setupCompany", {core::parse_json(kSharedSetup)})) << first_.failure();
  ASSERT_TRUE(first_.must("setModuleEnabled", {"hr", true})) << first_.failure();
  ASSERT_TRUE(first_.must("seedHrDefaults", {})) << first_.failure();
  ASSERT_TRUE(first_.turn_on(true) && second_.turn_on(false));
  exchange();
  expect_same_books();
}

}  // namespace
}  // namespace tavoro::db::test_support
