// A book whose chart has every account a recorded pay run posts to, and a
// March 2026 monthly run for three staff, created through the engine.
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "db/payroll/testing/payroll_fixture.hpp"

namespace tavoro::db::test_support {

class RecordedRunTest : public PayrollTest {
 public:
  void SetUp() override {
    PayrollTest::SetUp();
    const std::vector<std::tuple<const char*, const char*, const char*, const char*>> roles = {
        {"a-sal", "Gross salaries", "salaries", "expense"},
        {"a-emp", "Employer statutory", "employerStatutoryCosts", "expense"},
        {"a-loan", "Staff advances", "staffLoans", "asset"},
        {"a-net", "Net salaries", "netSalariesPayable", "liability"},
        {"a-paye", "PAYE", "payePayable", "liability"},
        {"a-nssf", "NSSF", "nssfPayable", "liability"},
        {"a-shif", "SHIF", "shifPayable", "liability"},
        {"a-ahl", "Housing levy", "housingLevyPayable", "liability"},
        {"a-nita", "NITA", "nitaPayable", "liability"},
        {"a-vol", "Voluntary", "voluntaryDeductionsPayable", "liability"},
        {"a-mpesa", "M-PESA", "mobileMoney", "asset"}};
    int code = 2400;
    for (const auto& [id, name, role, type] : roles) {
      exec(std::string("INSERT INTO accounts(id,code,name,type,role) VALUES('") + id + "','" +
           std::to_string(code++) + "','" + name + "','" + type + "','" + role + "')");
    }
    store_employee("e-amina", pay_record("Amina", 10'000'000));
    store_employee("e-baraka", pay_record("Baraka", 3'000'000));
    store_employee("e-chebet", pay_record("Chebet", 5'000'000));
  }

  static core::Json march_run() {
    return core::Json{{"period", "2026-03"},
                      {"frequency", "monthly"},
                      {"payDate", "2026-03-27"},
                      {"kind", "regular"}};
  }

  std::string create_run(core::Json input = march_run()) {
    return ok("createPayrollRun", {std::move(input)})["id"].get<std::string>();
  }

  core::Json record(std::string_view run_id, core::Json options = nullptr) {
    return ok("approvePayrollRun", {std::string(run_id), std::move(options)});
  }

  // The account's balance over every entry, debit positive.
  core::Amount balance(std::string_view account_id) {
    return std::stoll(
        rows_text("SELECT COALESCE(SUM(amount),0) AS a FROM entry_lines WHERE account_id=?",
                  {std::string(account_id)}));
  }

  static const core::Json& line_of(const core::Json& run, std::string_view employee_id) {
    for (const core::Json& line : run["lines"]) {
      if (line["employee"]["id"] == employee_id) return line;
    }
    static const core::Json kNone;
    ADD_FAILURE() << "no line for " << employee_id;
    return kNone;
  }
};

}  // namespace tavoro::db::test_support
