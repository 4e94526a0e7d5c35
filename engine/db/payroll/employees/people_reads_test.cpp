/*
 * Changes the HR settings of one book and checks that the deduction caps and leave settings
 * payroll reads change with them. The single test runs in order: the pack's caps before any save,
 * an override that is accepted, then one the save refuses, put into the row by SQL to show that
 * the read refuses it as well.
 */
#include "db/payroll/employees/people_reads.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <vector>

#include "db/base/store.hpp"
#include "db/base/testing/books_fixture.hpp"
#include "db/hr_links/settings.hpp"

namespace tavoro::db {
namespace {

class PayrollHrReads : public test_support::BooksTest {
 protected:
  void SetUp() override {
    BooksTest::SetUp();
    // The caps come from the pack the company names, so this must be stored before the first read.
    ASSERT_TRUE(set_meta_value(*ctx, "company", R"({"packId":"ke"})"));
  }
};

// Payroll reads the HR settings and the effective HR pack, so what the owner
// saves there is what a run counts with.
TEST_F(PayrollHrReads, FollowTheSavedHrSettingsAndOverrides) {
  const auto kenya = payroll_deduction_caps(*ctx);
  ASSERT_TRUE(kenya);
  EXPECT_EQ(*kenya, pack_ke::ke_hr_pack().deduction_caps);
  core::Json settings = hr_settings_json(HrSettings{});
  settings["workPattern"] = core::Json::array({7});
  settings["weeklyHoursMilli"] = 40'000;
  settings["packOverrides"] = core::Json::array(
      {core::Json{{"field", "deductionCaps.loanBps"}, {"value", 4000}, {"note", "Staff loans"}}});
  ASSERT_TRUE(save_hr_settings(*ctx, settings));
  const auto caps = payroll_deduction_caps(*ctx);
  ASSERT_TRUE(caps);
  EXPECT_EQ(caps->loan_bps, 4000u);
  const auto leave = payroll_leave_settings(*ctx);
  ASSERT_TRUE(leave);
  EXPECT_EQ(leave->rest_days, std::vector<std::uint8_t>{7});
  EXPECT_EQ(leave->weekly_hours_milli, 40'000u);
  // The settings object is reused: only the override's field name changes, its value of 4000
  // stays.
  settings["packOverrides"][0]["field"] = "deductionCaps.loanVerified";
  ASSERT_FALSE(save_hr_settings(*ctx, settings)) << "refused at the save";
  // As a book saved before that check may hold it.
  ASSERT_TRUE(sql_execute(db(), "UPDATE hr_settings SET data_json=? WHERE id=1",
                          {SqlValue(settings.dump())}));
  // The whole read fails; it does not drop the bad override and answer with the pack's caps.
  const auto refused = payroll_deduction_caps(*ctx);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message,
            "The country default override \"deductionCaps.loanVerified\" can't be used: an "
            "override cannot mark legal research as verified. Change or remove it in People "
            "settings, under Departures from the pack's defaults.");
}

}  // namespace
}  // namespace tavoro::db
