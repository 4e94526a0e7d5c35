// A Kenyan book (zone Africa/Nairobi, today Friday 1 March 2024) with HR and
// attendance on, two branches, and helpers to mark days and to act as the
// employee linked to the signed-in member.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "db/base/write_transaction.hpp"
#include "db/hr/attendance/attendance_days.hpp"
#include "db/hr/leave_types/leave_types.hpp"
#include "db/hr/testing/hr_fixture.hpp"

namespace tavoro::db::test_support {

inline EmployeeInput worker(std::string name, std::optional<std::string> branch = std::nullopt,
                            EmploymentType type = EmploymentType::Permanent) {
  EmployeeInput input = person(std::move(name));
  input.dims.branch = std::move(branch);
  input.employment_type = type;
  input.work_pattern = std::vector<std::uint8_t>{7};  // Sundays off
  return input;
}

class AttendanceTest : public HrTest {
 public:
  void SetUp() override {
    HrTest::SetUp();
    for (const std::string_view id : {"hr", "attendance"}) set_module(id, true);
    exec(
        "INSERT INTO dimensions(id,kind,code,name) VALUES('b-1','branch','B1','Westlands'),"
        "('b-2','branch','B2','Thika')");
  }

  void mark(std::string_view employee_id, std::string_view date, AttendanceStatus status,
            std::optional<std::uint32_t> hours = std::nullopt) {
    const auto done = write_transaction(*ctx, [&](BooksContext& books) -> core::Status {
      const HrEmployee employee = TAVORO_TRY(load_leave_employee(books, employee_id));
      const AttendanceRow row{
          .employee_id = std::string(employee_id), .status = status, .hours_milli = hours};
      return upsert_attendance_day(books, employee, date, row, AttendanceSource::Sheet);
    });
    ASSERT_TRUE(done) << done.error().message;
  }

  // The signed-in member m-1, holding the grants, linked to the employee.
  void act_as(std::string_view employee_id, std::vector<std::string> grants = {}) {
    exec("UPDATE employees SET user_id='m-1' WHERE id='" + std::string(employee_id) + "'");
    ctx->session_actor = member_actor(std::move(grants));
  }

  // "status hours source" of the stored day, or "none".
  std::string day(std::string_view employee_id, std::string_view date) {
    const std::string text = rows_text(
        "SELECT status AS a, COALESCE(hours_milli,'-') AS b, source AS c FROM attendance_days "
        "WHERE employee_id=? AND date=?",
        {std::string(employee_id), std::string(date)});
    return text.empty() ? "none" : text;
  }
};

}  // namespace tavoro::db::test_support
