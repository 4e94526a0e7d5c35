/*
 * These tests drive the payroll calls the way the page does: a function name and JSON arguments go
 * through the module's request entry, and the reply text is parsed back. A worked answer sits
 * under "value" and a refusal under "error", so each test looks under the one it expects.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "pack-ke/payroll_statutory.hpp"
#include "wasm/core_calls.hpp"
#include "wasm/module_request.hpp"

// A namespace of its own keeps the helpers apart from other tests in a unity batch.
namespace tavoro::wasm::core_payroll_calls_test {
namespace {

using core::Json;

Json core_call(std::string_view name, const Json& args) {
  return core::parse_json(run_module_request(core_functions(), name, args.dump()));
}

TEST(CorePayrollCalls, WorksOneMonthFromTheSetOfThePayDate) {
  const Json pay = {{"gross", 5'000'000}};
  const Json before = core_call("keStatutoryDeductions", Json::array({pay, "2025-02-01"}));
  ASSERT_TRUE(before.contains("value")) << before.dump();
  // Of the 5,000,000 gross, 1,097,085 is withheld: 584,585 of PAYE and 512,500 of other
  // deductions, which leaves the 3,902,915 below.
  EXPECT_EQ(before["value"]["result"]["paye"], 584'585);
  EXPECT_EQ(before["value"]["result"]["netPay"], 3'902'915);
  // The 2025 set is not confirmed against the primary sources, so its payslips say so.
  EXPECT_EQ(before["value"]["warnings"], Json::array({pack_ke::kUnverifiedPayrollRatesWarning}));

  // A pay date under a verified set answers an empty warnings array, not a missing member.
  const Json later =
      core_call("keStatutoryDeductions", Json::array({{{"gross", 10'000'000}}, "2026-02-01"}));
  EXPECT_EQ(later["value"]["result"]["paye"], 1'930'835);
  EXPECT_EQ(later["value"]["warnings"], Json::array());

  // An absent "resident" counts as resident, so only an explicit false reaches the non-resident
  // branch and loses the relief.
  const Json non_resident =
      core_call("keStatutoryDeductions",
                Json::array({{{"gross", 5'000'000}, {"resident", false}}, "2025-03-01"}));
  EXPECT_EQ(non_resident["value"]["result"]["personalRelief"], 0);
}

TEST(CorePayrollCalls, RefusalsAreThePacksOwn) {
  // One day before the first set. The rates are looked up before the pay is worked, so the gross
  // does not matter here.
  const Json early =
      core_call("keStatutoryDeductions", Json::array({{{"gross", 1}}, "2025-01-31"}));
  EXPECT_EQ(early["error"]["message"],
            "No Kenyan payroll rates before 2025-02-01 (asked for 2025-01-31)");
  // The reader accepts -1 as an amount; the code shows that the pack's own check refused it.
  const Json negative = core_call("keStatutoryDeductions",
                                  Json::array({{{"gross", 100}, {"pension", -1}}, "2025-03-01"}));
  EXPECT_EQ(negative["error"]["code"], "INVALID_PAYROLL_INPUT") << negative.dump();
}

TEST(CorePayrollCalls, OffersTheHrPackAsOneRecord) {
  const Json reply = core_call("keHrPack", Json::array());
  ASSERT_TRUE(reply.contains("value")) << reply.dump();
  EXPECT_TRUE(reply["value"].is_object());
  EXPECT_FALSE(reply["value"].empty());
}

}  // namespace
}  // namespace tavoro::wasm::core_payroll_calls_test
