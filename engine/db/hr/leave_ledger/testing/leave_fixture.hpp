// A book with employees and leave types written straight into their tables, and
// ledger rows through the one insert, for the leave balance and ledger tests.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "db/base/write_transaction.hpp"
#include "db/hr/leave_ledger/leave_balance.hpp"
#include "db/hr/leave_ledger/leave_ledger.hpp"
#include "db/hr/leave_types/leave_types.hpp"
#include "db/hr/testing/hr_fixture.hpp"
#include "db/hr_links/settings.hpp"

namespace tavoro::db::test_support {

// Gives leave tests a book they can fill in a few calls and a balance they can read back. Leave
// types and the settings record are written with plain SQL, while ledger rows go through
// insert_leave_ledger_row inside a write transaction of their own. A balance is then worked out
// from what those calls stored, so the type has to be added before its balance is asked for.
// Failures are reported through gtest inside the helpers, which leaves the tests free of error
// handling.
struct TypeRow {
  std::string id;
  std::string accrual = "upfront";
  // Thousandths of a day: 21'000 is 21 days, and a half day is 500.
  std::int64_t entitlement_milli = 21'000;
  std::optional<std::int64_t> expiry_months{};
  std::optional<std::int64_t> carry_over_max_milli{};
  std::optional<std::string> pack_key{};
  bool health_class = false;
  bool pauses_accrual = false;
  bool archived = false;
};

// An unset limit is bound as a default SqlValue and not as 0, which would be a real limit of
// nothing.
inline SqlValue optional_number(const std::optional<std::int64_t>& value) {
  return value ? SqlValue(*value) : SqlValue();
}

class LeaveTest : public HrTest {
 public:
  // Leave writes are approval documents' neighbours: the module switch asks
  // for approvals.
  void SetUp() override {
    HrTest::SetUp();
    set_module("approvals", true);
  }

  // The id doubles as the name, the unit is working days and the pay tiers are empty. A failed
  // ASSERT leaves only this helper; the test goes on.
  void add_type(const TypeRow& type) {
    const auto done = sql_execute(
        db(),
        "INSERT INTO leave_types(id,pack_key,name,unit,entitlement_milli,accrual,pay_tiers_json,"
        "carry_over_max_milli,expiry_months,requires_document,health_class,pauses_accrual,"
        "archived) VALUES(?,?,?,'working_days',?,?,'[]',?,?,0,?,?,?)",
        {SqlValue(type.id), sql_optional_text(type.pack_key), SqlValue(type.id),
         SqlValue(type.entitlement_milli), SqlValue(type.accrual),
         optional_number(type.carry_over_max_milli), optional_number(type.expiry_months),
         SqlValue(std::int64_t{type.health_class}), SqlValue(std::int64_t{type.pauses_accrual}),
         SqlValue(std::int64_t{type.archived})});
    ASSERT_TRUE(done) << done.error().message;
  }

  // The default settings with the given members over them.
  void settings(std::string_view json) {
    // Starts from the defaults on every call, so a second call drops the members set by the first.
    core::Json record = hr_settings_json(HrSettings{});
    record.update(core::parse_json(json));
    const auto done =
        sql_execute(db(), "INSERT OR REPLACE INTO hr_settings(id,data_json) VALUES(1,?)",
                    {SqlValue(record.dump())});
    ASSERT_TRUE(done) << done.error().message;
  }

  // Returns the new row's id, or an empty one when the write fails, since EXPECT records the
  // failure and carries on.
  std::string row(std::string_view employee, std::string_view type, LeaveLedgerKind kind,
                  std::int64_t days, std::string_view date, std::string_view year,
                  std::string_view note = "") {
    std::string id;
    const auto done = write_transaction(*ctx, [&](BooksContext& books) -> core::Status {
      const LeaveLedgerEntry entry = TAVORO_TRY(
          insert_leave_ledger_row(books, LeaveMovement{.employee_id = std::string(employee),
                                                       .type_id = std::string(type),
                                                       .kind = kind,
                                                       .days_milli = days,
                                                       .effective_date = std::string(date),
                                                       .leave_year = std::string(year),
                                                       .note = std::string(note)}));
      id = entry.id;
      return {};
    });
    EXPECT_TRUE(done) << done.error().message;
    return id;
  }

  LeaveBalance balance(std::string_view employee, std::string_view type, std::string_view as_at) {
    const auto person = load_leave_employee(books(), employee);
    const auto kind = load_leave_type(books(), type);
    EXPECT_TRUE(person && kind);
    // EXPECT does not stop the function, so this return keeps the dereferences below from reaching
    // a missing employee or type.
    if (!person || !kind) return {};
    const auto got = leave_balance(books(), *person, *kind, as_at);
    EXPECT_TRUE(got) << got.error().message;
    return got ? *got : LeaveBalance{};
  }

  // An omitted year is sent as an empty leaveYear, not left out.
  core::Json movement(std::string_view employee, std::string_view type, std::int64_t days,
                      std::string_view date, std::string_view year = "",
                      std::string_view note = "Agreed") {
    return core::Json{{"employeeId", employee}, {"typeId", type},    {"daysMilli", days},
                      {"effectiveDate", date},  {"leaveYear", year}, {"note", note}};
  }
};

}  // namespace tavoro::db::test_support
