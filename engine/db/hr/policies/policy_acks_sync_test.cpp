// Two devices of one business over the relay: an employee's acknowledgement of
// a policy, whose row is keyed by the policy, its version and the employee,
// reaches the other device, and the same acknowledgement made on both while
// they are apart meets as one row.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/entry/testing/dispatch_fixture.hpp"
#include "db/hr/testing/hr_fixture.hpp"
#include "db/sync/testing/convergence_checks.hpp"
#include "db/sync/testing/two_devices.hpp"

namespace tavoro::db::test_support {
namespace {

class PolicyAcksSyncTest : public TwoDeviceSyncTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(first_.open() && second_.open());
    ASSERT_TRUE(first_.must("setupCompany", {core::parse_json(kSharedSetup)})) << first_.failure();
    ASSERT_TRUE(first_.must("saveEmployee", {employee_input_to_json(person("Amina"))}))
        << first_.failure();
    // The employee signs in as member m-1.
    ASSERT_TRUE(sql_execute(first_.books().connection, "UPDATE employees SET user_id='m-1'"));
    const auto saved = first_.must("savePolicy", {core::Json{{"kind", "handbook"},
                                                             {"title", "Staff handbook"},
                                                             {"version", 1},
                                                             {"bodyMd", "We open at eight."}}});
    ASSERT_TRUE(saved) << first_.failure();
    policy_ = (*saved)["id"].get<std::string>();
    ASSERT_TRUE(first_.must("issuePolicy", {policy_})) << first_.failure();
    ASSERT_TRUE(first_.turn_on(true) && second_.turn_on(false));
    exchange();
  }

  // A call the employee makes on the device.
  static std::optional<core::Json> as_employee(SyncDevice& device, std::string_view method,
                                               std::vector<core::Json> args = {}) {
    device.books().session_actor = member_actor({});
    auto reply = device.must(method, std::move(args));
    device.books().session_actor.reset();
    return reply;
  }

  void acknowledge(SyncDevice& device) {
    EXPECT_TRUE(as_employee(device, "acknowledgePolicy", {{{"policyId", policy_}, {"version", 1}}}))
        << device.failure();
  }

  // What the employee's own list shows of the handbook, and how many
  // acknowledgements HR's list holds.
  std::string shown(SyncDevice& device) {
    const auto mine = as_employee(device, "myPolicies");
    const auto held = device.must("hrPolicyAcks", {policy_});
    if (!mine || !held || mine->size() != 1) return device.failure();
    return "acknowledged " + (*mine)[0]["acknowledgedAt"].dump() + ", " +
           std::to_string(held->size()) + " held";
  }

  std::string policy_;
};

constexpr std::string_view kAcknowledged = R"(acknowledged "2024-03-01T09:30:00.000Z", 1 held)";

TEST_F(PolicyAcksSyncTest, AnAcknowledgementOnOneDeviceIsShownOnTheOther) {
  EXPECT_EQ(shown(second_), "acknowledged null, 0 held");
  acknowledge(first_);
  exchange();
  EXPECT_EQ(shown(second_), kAcknowledged);
  expect_same_books();
}

TEST_F(PolicyAcksSyncTest, TheSameAcknowledgementMadeOnBothApartMeetsAsOne) {
  acknowledge(first_);
  acknowledge(second_);
  exchange();
  for (SyncDevice* device : {&first_, &second_}) {
    EXPECT_EQ(shown(*device), kAcknowledged) << device->node();
  }
  expect_same_books();
}

}  // namespace
}  // namespace tavoro::db::test_support
