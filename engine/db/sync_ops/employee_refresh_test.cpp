// Event-derived keys of an employee's record carry no stamps and never travel
// with the row, so a device brings its own copy to the events it holds after
// every set that changes the row or its events.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/hr/testing/hr_fixture.hpp"
#include "db/sync/testing/sync_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::person;

class SyncedEmployeeRefresh : public test_support::HrTest {
 public:
  void SetUp() override {
    HrTest::SetUp();
    put("e-1", person("Wanjiru"));
    ok("syncTurnOn", {test_support::turn_on_json(false)});
  }

  // A change of another device, stamped after the fixed host's instant.
  static Json change(std::string_view table, std::string_view id, std::string_view op, Json cols,
                     int step) {
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%015lld.%06d.zz99zz99",
                  static_cast<long long>(test_support::kFixedNowMs + step), 0);
    return Json{{"txn", 1}, {"hlc", stamp},           {"tbl", table}, {"pk", Json::array({id})},
                {"op", op}, {"cols", std::move(cols)}};
  }

  void apply(Json ops) {
    ok("syncApply", {Json{{"ops", std::move(ops)}, {"cursor", 1u}, {"resolver", 6u}}});
  }

  static Json pay_event(std::string_view employee, std::int64_t basic_pay) {
    return Json{{"employee_id", employee},
                {"kind", "pay"},
                {"effective_date", "2024-02-01"},
                {"data_json", Json{{"basicPay", basic_pay}}.dump()},
                {"note", ""},
                {"reverses_id", nullptr},
                {"approval_id", nullptr},
                {"actor_id", "m-9"},
                {"actor_name", "Peer"},
                {"created_at", "2024-02-01T08:00:00.000Z"}};
  }
};

TEST_F(SyncedEmployeeRefresh, ArrivingEventsBringTheRecordToToday) {
  apply(Json::array({change("employee_events", "ev-1", "i", pay_event("e-1", 30'000'00), 1)}));
  EXPECT_EQ(stored("e-1")["basicPay"], 30'000'00);

  // An event naming an employee this book does not hold refreshes nothing and
  // stops nothing.
  apply(Json::array({change("employee_events", "ev-2", "i", pay_event("e-new", 10'00), 2)}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM employees"), 1);
}

TEST_F(SyncedEmployeeRefresh, AnArrivingRowIsBroughtToTheEventsThisDeviceHolds) {
  record_event("e-1", EventKind::Pay, "2024-02-01", R"({"basicPay":25000})");
  ASSERT_EQ(stored("e-1")["basicPay"], 0) << "recorded without the refresh";
  Json record = stored("e-1");
  record["name"] = "Wanjiru Kamau";
  // The dimensions and the manager travel together in every update of a row.
  const Json cols = {{"data_json", record.dump()},
                     {"data_clock_json", Json{{"name", "2024-03-02T00:00:00.000Z|peer-1"}}.dump()},
                     {"branch_id", nullptr},
                     {"department_id", nullptr},
                     {"project_id", nullptr},
                     {"manager_id", nullptr}};
  apply(Json::array({change("employees", "e-1", "u", cols, 3)}));
  EXPECT_EQ(stored("e-1")["name"], "Wanjiru Kamau");
  EXPECT_EQ(stored("e-1")["basicPay"], 25000);
}

}  // namespace
}  // namespace tavoro::db
