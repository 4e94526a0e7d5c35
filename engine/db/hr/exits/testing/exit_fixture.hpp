// A book with one leaver: Wanjiru, monthly paid since 2024-01-01, linked to the
// login m-1, who holds a laptop, owes a salary advance and has an open staff
// request. Exits are started and read through the engine's entry.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/hr/testing/hr_fixture.hpp"
#include "db/payroll/testing/role_accounts.hpp"

namespace tavoro::db::test_support {

// All the procedure facts missing; every list empty.
inline core::Json bare_procedure() {
  return core::Json{{"reasonGiven", false},
                    {"representativeAllowed", false},
                    {"contactAttempts", core::Json::array()},
                    {"medicalReportOnFile", false},
                    {"overrides", core::Json::array()}};
}

// The procedure stays bare, so an exit from these defaults is a resignation whose reason was not
// given, with notice from 2024-03-01 to a last day of 2024-03-31. Tests of a complete resignation
// start from worked_resignation.
inline core::Json exit_input(std::string_view reason = "resignation",
                             std::string_view last_day = "2024-03-31") {
  return core::Json{{"employeeId", "e-1"},
                    {"reason", reason},
                    {"noticeGivenOn", "2024-03-01"},
                    {"lastDay", last_day},
                    {"noticeMode", "worked"},
                    {"procedure", bare_procedure()},
                    {"overrides", core::Json::array()}};
}

// A resignation with the notice worked and its reason given, nothing overridden.
inline core::Json worked_resignation(std::string_view employee_id, std::string_view notice_given_on,
                                     std::string_view last_day) {
  // A local copy is changed and then moved into the input, so the shared starting facts stay bare
  // for the next caller.
  core::Json procedure = bare_procedure();
  procedure["reasonGiven"] = true;
  return core::Json{{"employeeId", employee_id},        {"reason", "resignation"},
                    {"noticeGivenOn", notice_given_on}, {"lastDay", last_day},
                    {"noticeMode", "worked"},           {"procedure", std::move(procedure)},
                    {"overrides", core::Json::array()}};
}

// One entry for an "overrides" list: the field replaced, the value agreed and a note. The value is
// taken by copy and moved in, so a caller's Json is left as it was.
inline core::Json figure_override(std::string_view field, core::Json value,
                                  std::string_view note = "Agreed at the exit meeting") {
  return core::Json{{"field", field}, {"value", std::move(value)}, {"note", note}};
}

// Seeds the leaver in an order the rows depend on: the employee e-1 is stored first, then the
// login, the asset, the requests and the advance all point at e-1 or m-1.
class ExitTest : public HrTest {
 public:
  void SetUp() override {
    HrTest::SetUp();
    for (const std::string& insert : payroll_role_account_inserts(true)) exec(insert);
    // Money is in minor units, grouped so the last two digits are cents: 60'000'00 is 60,000.00 a
    // month.
    put("e-1", pay_record("Wanjiru", 60'000'00));
    exec("UPDATE employees SET user_id='m-1' WHERE id='e-1'");
    exec(R"(INSERT INTO assets(id,tag,data,custodian_employee_id)
            VALUES('a-1','LAP-07','{}','e-1'))");
    // Both requests come from m-1 and name e-1; r-1 is approved but not fulfilled, so it is the
    // open one, while r-2 is finished and shows whether a reader tells them apart.
    exec(R"(INSERT INTO requests(id,kind,requester_id,status,data_json,created_at)
            VALUES('r-1','stock','m-1','approved','{"employeeId":"e-1"}',
                   '2024-02-01T08:00:00Z'),
                  ('r-2','stock','m-1','fulfilled','{"employeeId":"e-1"}',
                   '2024-02-02T08:00:00Z'))");
    // At 1,000.00 a run the 5,000.00 takes five runs to recover, and no run has been made here, so
    // the whole advance is outstanding.
    ok("recordSalaryAdvance", {core::Json{{"employeeId", "e-1"},
                                          {"amount", 5'000'00},
                                          {"moneyAccountId", account("1020")},
                                          {"date", "2024-02-15"},
                                          {"recoverPerRun", 1'000'00},
                                          {"note", "Rent"}}});
  }

  // Returns the new exit's id, or an empty string when the reply carries none.
  std::string started(const core::Json& input) { return ok("startExit", {input}).value("id", ""); }

  core::Json exit_view(std::string_view id) { return ok("getExit", {core::Json(id)}); }
};

}  // namespace tavoro::db::test_support
