// A book with a Kenyan company for the HR records: people stored through the
// employee store, events recorded straight through the one insert, and the
// rows read back as text.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "db/base/write_transaction.hpp"
#include "db/hr/employees/employee_store.hpp"
#include "db/hr/events/employee_events.hpp"
#include "db/payroll/testing/payroll_fixture.hpp"

namespace tavoro::db::test_support {

// A monthly permanent employee paid in cash, with no pay yet.
inline EmployeeInput person(std::string name, std::string start_date = "2024-01-01") {
  EmployeeInput input{};
  input.name = std::move(name);
  input.payment_method = CashPayment{};
  input.start_date = std::move(start_date);
  return input;
}

class HrTest : public PayrollTest {
 public:
  // Signs in as the member linked to an employee (the tests link "m-1" to e-1).
  void as_employee(std::string_view member) {
    core::Actor actor = member_actor({});
    actor.id = std::string(member);
    ctx->session_actor = actor;
  }

  // Signs in as Njeri of HR, "m-9", with the grants given.
  void as_hr(std::vector<std::string> grants = {"hr.view", "hr.edit"}) {
    core::Actor actor = member_actor(std::move(grants));
    actor.id = "m-9";
    actor.name = "Njeri";
    ctx->session_actor = actor;
  }

  // Stores a new row with stamps, as a hire does.
  void put(std::string_view id, EmployeeInput input) {
    input.id = std::string(id);
    const auto done = write_transaction(*ctx, [&](BooksContext& books) {
      return db::store_employee(books, id, nullptr, input, true);
    });
    ASSERT_TRUE(done) << done.error().message;
  }

  std::string record_event(std::string_view employee_id, EventKind kind, std::string_view date,
                           std::string_view data = "{}",
                           std::optional<std::string> reverses = std::nullopt) {
    EmployeeEventInput input{.employee_id = std::string(employee_id),
                             .kind = kind,
                             .effective_date = std::string(date),
                             .data = core::parse_json(data),
                             .note = ""};
    std::string id;
    const auto done = write_transaction(*ctx, [&](BooksContext& books) -> core::Status {
      const EmployeeEvent event = TAVORO_TRY(insert_employee_event(books, input, reverses));
      id = event.id;
      return {};
    });
    EXPECT_TRUE(done) << done.error().message;
    return id;
  }

  std::string column(std::string_view employee_id, std::string_view name) {
    return rows_text("SELECT " + std::string(name) + " FROM employees WHERE id=?",
                     {std::string(employee_id)});
  }

  core::Json stored(std::string_view employee_id) {
    return core::parse_json(column(employee_id, "data_json"));
  }
};

}  // namespace tavoro::db::test_support
