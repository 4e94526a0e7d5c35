// A dispatch fixture for payroll: a company with the accounts payroll posts
// to, employees stored as HR would store them (HR's save has not landed, so
// rows are written straight into `employees`), and the pieces of a line
// calculation: a pay record, pay items and a month's run context.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "db/base/store.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"
#include "db/payroll/payroll.hpp"

namespace tavoro::db::test_support {

constexpr std::string_view kPayrollSetup = R"([{
  "name": "Duka", "packId": "ke", "packVersion": "1", "currency": "KES",
  "fiscalYearStart": "01-01", "startDate": "2024-01-01",
  "accounts": [
    {"code": "1020", "name": "KCB Current", "type": "asset", "role": "bank"},
    {"code": "1400", "name": "Staff loans", "type": "asset"},
    {"code": "2300", "name": "PAYE payable", "type": "liability"},
    {"code": "2390", "name": "Old payable", "type": "liability"},
    {"code": "3900", "name": "Opening balances", "type": "equity", "role": "openingBalances"},
    {"code": "6100", "name": "Salaries", "type": "expense"}
  ],
  "rules": []
}])";

// A resident monthly employee paid by bank, with well-formed statutory numbers.
inline EmployeeInput pay_record(std::string name, core::Amount basic_pay,
                                std::string start_date = "2024-01-01") {
  EmployeeInput input{};
  input.name = std::move(name);
  input.kra_pin = "A123456789B";
  input.nssf_number = "NS-1";
  input.sha_number = "SHA-1";
  input.payment_method = BankPayment{
      .bank = "01", .branch = "001", .account = "0123456789", .account_name = std::nullopt};
  input.start_date = std::move(start_date);
  input.basic_pay = basic_pay;
  return input;
}

inline PayItemDefinition pay_item(std::string id, PayItemKind kind, PayItemTreatment treatment,
                                  bool taxable, bool pensionable) {
  PayItemDefinition definition{};
  definition.id = id;
  definition.name = id;
  definition.kind = kind;
  definition.treatment = treatment;
  definition.taxable = taxable;
  definition.pensionable = pensionable;
  return definition;
}

inline PayrollItem one_of(PayItemDefinition definition, core::Amount rate) {
  return PayrollItem{.definition = std::move(definition), .rate = rate, .units_milli = 1000};
}

// A regular monthly run of the month from `start` to `end`.
inline PayrollLineContext month_of(std::string start, std::string end) {
  PayrollLineContext context;
  context.period_start = std::move(start);
  context.period_end = std::move(end);
  return context;
}

class PayrollTest : public DispatchTest {
 public:
  void SetUp() override {
    DispatchTest::SetUp();
    ASSERT_TRUE(call("setupCompany", kPayrollSetup));
  }

  std::string account(std::string_view code) {
    return rows_text("SELECT id AS a FROM accounts WHERE code=?", {std::string(code)});
  }

  void store_employee(std::string_view id, const EmployeeInput& input) {
    store_employee_text(id, employee_input_to_json(input).dump());
  }

  void store_employee_text(std::string_view id, std::string_view data_json) {
    const auto done = sql_execute(
        db(), "INSERT INTO employees(id,data_json,created_at,updated_at) VALUES(?,?,?,?)",
        {SqlValue(std::string(id)), SqlValue(std::string(data_json)),
         SqlValue(std::string(kFixedNow)), SqlValue(std::string(kFixedNow))});
    ASSERT_TRUE(done) << done.error().message;
  }
};

}  // namespace tavoro::db::test_support
