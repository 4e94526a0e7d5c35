// An employee's stored record carries a copy of what its dated events make of
// it. Devices whose clocks disagree, applying the same events, must still end
// with the same row: a rise effective tomorrow is not yet in the copy on one
// device and already in it on another.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/payroll/employees/employee_input.hpp"
#include "db/sync/testing/clocked_devices.hpp"
#include "db/sync/testing/convergence_checks.hpp"

namespace tavoro::db::test_support {
namespace {

constexpr std::string_view kHiredAt = "2024-03-01T09:30:00.000Z";
// Three days ahead: past the day within which a stamp moves a clock.
constexpr std::string_view kFastDeviceAt = "2024-03-04T09:30:00.000Z";
constexpr std::string_view kRiseRecordedAt = "2024-03-01T11:00:00.000Z";

std::string basic_pay_of(SyncDevice& device, std::string_view employee) {
  return rows_or_empty(device.books().connection,
                       "SELECT json_extract(data_json,'$.basicPay') AS pay FROM employees "
                       "WHERE id='" +
                           std::string(employee) + "'");
}

TEST(SyncEmployeeRecord, DevicesWhoseClocksDisagreeHoldTheSameRowAfterADatedRise) {
  ClockedDevices space;
  ASSERT_NO_FATAL_FAILURE(space.start(kHiredAt, kFastDeviceAt));
  EmployeeInput wanjiru{};
  wanjiru.name = "Wanjiru";
  wanjiru.payment_method = CashPayment{};
  wanjiru.start_date = "2024-01-01";
  wanjiru.basic_pay = 4'200'000;
  const auto hired = space.seed().must("saveEmployee", {employee_input_to_json(wanjiru)});
  ASSERT_TRUE(hired) << space.seed().failure();
  const std::string employee = (*hired)["id"].get<std::string>();
  space.hosts[0]->now = kRiseRecordedAt;
  ASSERT_TRUE(
      space.seed().must("recordEmployeeEvent", {core::Json{{"employeeId", employee},
                                                           {"kind", "pay"},
                                                           {"effectiveDate", "2024-03-02"},
                                                           {"data", {{"basicPay", 4'700'000}}},
                                                           {"note", ""}}}))
      << space.seed().failure();
  ASSERT_TRUE(space.seed().drain(space.relay, space.random, space.none));
  space.exchange();

  const std::string expected = synced_dump(space.seed().books().connection);
  for (auto& device : space.devices) {
    EXPECT_TRUE(device->failure().empty()) << device->failure();
    EXPECT_EQ(basic_pay_of(*device, employee), "pay=4200000 ; ") << device->node();
    const std::string dump = synced_dump(device->books().connection);
    EXPECT_TRUE(dump == expected) << device->node() << first_difference(expected, dump);
  }
}

}  // namespace
}  // namespace tavoro::db::test_support
