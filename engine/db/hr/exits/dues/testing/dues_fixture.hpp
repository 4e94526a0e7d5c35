// A book with a leaver and what the final dues read of them: annual leave, a
// salary advance, an asset in their custody and approved overtime, each made
// through the engine or its one insert, and exits stored as their writers
// store them.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "db/hr/exits/exits.hpp"
#include "db/hr/leave_ledger/testing/leave_fixture.hpp"
#include "db/payroll/testing/role_accounts.hpp"

namespace tavoro::db::test_support {

class DuesTest : public LeaveTest {
 public:
  void SetUp() override {
    LeaveTest::SetUp();
    for (const std::string& insert : payroll_role_account_inserts(true)) exec(insert);
    // These are the accounts asset_held_by looks up by code: cost, accumulated depreciation,
    // expense, and gain or loss. A code changed here has to change there too.
    for (const char* account :
         {R"([{"code":"1500","name":"Equipment","type":"asset"}])",
          R"([{"code":"1510","name":"Equipment depreciation","type":"asset"}])",
          R"([{"code":"6500","name":"Depreciation","type":"expense"}])",
          R"([{"code":"4900","name":"Disposal results","type":"income"}])"}) {
      // A failed ASSERT returns from this SetUp only; the SetUp of a derived class still goes on
      // to its own lines.
      ASSERT_TRUE(call("createAccount", account));
    }
    set_module("assets", true);
  }

  // A resignation with notice worked and nothing recorded of the procedure.
  static ExitInput resignation(std::string employee_id, std::string last_day) {
    // Only the two arguments are set. The reason and the notice mode are ExitInput's own defaults,
    // so changing those defaults changes what every test starting from here means.
    ExitInput input;
    input.employee_id = std::move(employee_id);
    input.last_day = std::move(last_day);
    return input;
  }

  void approved_overtime(std::string_view id, std::string_view employee_id, std::string_view date,
                         std::int64_t hours_milli, std::int64_t rate_bps) {
    // The row goes in already approved, with no request or approval run, so nothing but the
    // table's own rules looks at the hours and the rate.
    const auto done = sql_execute(
        db(),
        "INSERT INTO overtime_claims(id,employee_id,date,hours_milli,class,rate_bps,status,"
        "requester_id,created_at) VALUES(?,?,?,?,'weekday',?,'approved','m-9',?)",
        {std::string(id), std::string(employee_id), std::string(date), hours_milli, rate_bps,
         std::string(kFixedNow)});
    ASSERT_TRUE(done) << done.error().message;
  }

  void salary_advance(std::string_view employee_id, core::Amount amount, std::string_view date) {
    // With recoverPerRun null no instalment is set, and the dues tests expect the whole advance to
    // be still outstanding.
    ok("recordSalaryAdvance", {{{"employeeId", employee_id},
                                {"amount", amount},
                                {"moneyAccountId", account("1020")},
                                {"date", date},
                                {"recoverPerRun", nullptr},
                                {"note", "Rent"}}});
  }

  std::string asset_held_by(std::string_view employee_id, core::Amount cost,
                            std::string_view date) {
    // The class writes cost off in a straight line over 36 months with no residual. No
    // depreciation is run here, so an asset bought for 30,000.00 still carries that in full when
    // the dues test recovers it.
    const core::Json asset_class = ok("saveAssetClass", {{{"name", "Computers"},
                                                          {"method", "straight_line"},
                                                          {"lifeMonths", 36},
                                                          {"annualRateBps", 0},
                                                          {"residualBps", 0},
                                                          {"costAccount", account("1500")},
                                                          {"accumulatedAccount", account("1510")},
                                                          {"expenseAccount", account("6500")},
                                                          {"gainLossAccount", account("4900")}}});
    // The custodian is what ties the asset to the leaver.
    const core::Json asset = ok("createAsset", {{{"name", "Laptop"},
                                                 {"classId", asset_class["id"]},
                                                 {"acquisitionDate", date},
                                                 {"cost", cost},
                                                 {"custodianEmployee", employee_id},
                                                 {"fundingAccount", account("1020")}}});
    // A call that gave no object yields an empty id here, where reading "id" from it would throw.
    // ASSERT cannot be used for this, as it needs a function returning void.
    return asset.is_object() ? asset["id"].get<std::string>() : std::string();
  }

  // An exit row in the status, with the frozen dues text ("{}" for none).
  void stored_exit(std::string_view id, const ExitInput& input, std::string_view status,
                   std::string_view dues_json = "{}") {
    // Written straight to the table, so an exit can stand in any status without passing the steps
    // or checks that lead there. The figure overrides are stored inside the procedure snapshot.
    // The notice days, clearance and payee are fixed values, so a payee set on the input is not
    // kept.
    const auto done = sql_execute(
        db(),
        "INSERT INTO exits(id,employee_id,reason,notice_given_on,last_day,notice_days,"
        "notice_mode,procedure_json,dues_json,clearance_json,payee_json,status,created_by,"
        "created_at,updated_at) VALUES(?,?,?,?,?,0,?,?,?,'[]','{}',?,'m-9',?,?)",
        {std::string(id), input.employee_id, std::string(exit_reason_word(input.reason)),
         sql_optional_text(input.notice_given_on), input.last_day,
         std::string(notice_mode_word(input.notice_mode)),
         procedure_snapshot_text(input.procedure, input.overrides, {}), std::string(dues_json),
         std::string(status), std::string(kFixedNow), std::string(kFixedNow)});
    ASSERT_TRUE(done) << done.error().message;
  }
};

}  // namespace tavoro::db::test_support
