/*
 * Checks that payroll's people reads answer from the dated events and not from the stored row. One
 * employee is hired, given a raise and leaves, and the single read and the read of everyone must
 * agree on three dates.
 */
#include "db/hr/pay_feed/payroll_people_side.hpp"

#include <gtest/gtest.h>

#include "db/hr/testing/hr_fixture.hpp"
#include "db/payroll/employees/people_reads.hpp"

namespace tavoro::db {
namespace {

class HrPeopleSideTest : public test_support::HrTest {};

// The events are written without refreshing the row, so only HR's derivation
// can know them.
TEST_F(HrPeopleSideTest, PayrollReadsTheStateTheEventsGive) {
  EmployeeInput input = test_support::person("Wanjiru");
  input.basic_pay = 5'000'000;
  put("e-1", input);
  record_event("e-1", EventKind::Hire, "2024-01-01", R"({"basicPay":5000000})");
  record_event("e-1", EventKind::Pay, "2024-02-01", R"({"basicPay":6000000})");
  record_event("e-1", EventKind::Exit, "2024-03-31", R"({"reason":"resignation"})");
  struct Case {
    const char* date;
    core::Amount basic_pay;
    EmploymentStatus status;
  };
  // The raise of 2024-02-01 separates the first two dates. 2024-04-01 is the day after the exit,
  // so the status turns to Exited while the last pay of 6000000 remains.
  for (const Case& c : {Case{"2024-01-15", 5'000'000, EmploymentStatus::Active},
                        Case{"2024-02-15", 6'000'000, EmploymentStatus::Active},
                        Case{"2024-04-01", 6'000'000, EmploymentStatus::Exited}}) {
    const auto one = pay_employee_as_of(books(), "e-1", c.date);
    ASSERT_TRUE(one) << one.error().message;
    EXPECT_EQ(one->record.basic_pay, c.basic_pay) << c.date;
    EXPECT_EQ(one->status, c.status) << c.date;
    // The end of the spell is known on every date, even on 2024-01-15, well before the exit takes
    // effect.
    EXPECT_EQ(one->spell_end, std::optional<std::string>("2024-03-31")) << c.date;
    const auto all = all_pay_employees_as_of(books(), c.date);
    ASSERT_TRUE(all && all->size() == 1U);
    EXPECT_EQ(all->front().record, one->record) << c.date;
  }
  EXPECT_EQ(stored("e-1")["basicPay"], 5'000'000) << "one record: nothing copied to read it";
}

}  // namespace
}  // namespace tavoro::db
