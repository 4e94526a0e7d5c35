// A book whose chart has every account a recorded pay run posts to, and a
// March 2026 monthly run for three staff, created through the engine.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/payroll/testing/payroll_fixture.hpp"
#include "db/payroll/testing/role_accounts.hpp"

namespace tavoro::db::test_support {

class RecordedRunTest : public PayrollTest {
 public:
  void SetUp() override {
    PayrollTest::SetUp();
    for (const std::string& insert : payroll_role_account_inserts(true)) exec(insert);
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
