// Opening the people settings reads them: a member who may only view HR reads
// the settings every reader uses, and nothing is written.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "db/hr/testing/hr_fixture.hpp"
#include "db/hr_links/settings.hpp"

namespace tavoro::db {
namespace {

// Runs HR methods through the shared fixture and compares their replies, refusals and row counts.
// The first test shows that a read gives the defaults while hr_settings is empty and the stored
// values after a save. The second plants an unusable override straight in the table, then expects
// seven methods from settings, leave, overtime, rota and home to refuse with one identical
// message.
class HrSettingsRead : public test_support::HrTest {};

TEST_F(HrSettingsRead, AViewerReadsTheSettingsAndNothingIsWritten) {
  set_module("hr", true);
  // Counted before the viewer acts, so the later comparison covers both the read and the refused
  // seeding.
  const std::int64_t audited = count("SELECT count(*) FROM audit_log");
  as_hr({"hr.view"});
  EXPECT_EQ(ok("hrSettings", {}), hr_settings_json(default_hr_settings(books())));
  // Only the error code is compared, the first 12 characters, so the wording after it may change.
  EXPECT_EQ(refusal("seedHrDefaults", {}).substr(0, 12), "HR_FORBIDDEN");
  // Clears the viewer, so the save below does not run as a member holding only hr.view.
  ctx->session_actor.reset();
  EXPECT_EQ(count("SELECT count(*) FROM audit_log"), audited);
  EXPECT_EQ(count("SELECT count(*) FROM hr_settings"), 0);
  core::Json saved = hr_settings_json(default_hr_settings(books()));
  saved["retentionYears"] = 9;
  ok("saveHrSettings", {saved});
  as_hr({"hr.view"});
  EXPECT_EQ(ok("hrSettings", {})["retentionYears"], 9) << "the stored settings once saved";
}

// A stored override that is not a record at all stops every reader of the
// settings with the same message: the override named by its place in the list
// and where it is changed, never STORAGE_ERROR naming nothing.
TEST_F(HrSettingsRead, AStoredOverrideThatIsNoRecordIsNamedByEveryReader) {
  for (const std::string_view id : {"hr", "approvals", "leave", "attendance"}) set_module(id, true);
  ok("seedLeaveTypes", {});
  EmployeeInput wanjiru = test_support::pay_record("Wanjiru", 3'000'000, "2023-01-01");
  wanjiru.overtime_eligible = true;
  put("e-1", wanjiru);
  record_event("e-1", EventKind::Hire, "2023-01-01");
  exec("UPDATE employees SET user_id='m-1' WHERE id='e-1'");
  core::Json settings = hr_settings_json(default_hr_settings(books()));
  // The bare number 7 stands where a record belongs. It sits at index 0, which the message reports
  // as override number 1.
  settings["packOverrides"] = core::Json::array({7});
  // Inserted directly, so the test does not depend on what saveHrSettings accepts. The JSON goes
  // inside single quotes, so it must hold no apostrophe.
  exec("INSERT INTO hr_settings(id,data_json) VALUES(1,'" + settings.dump() + "')");
  const core::Json leave = {{"typeId", "lt:ke.annual"}, {"startDate", "2024-03-11"},
                            {"endDate", "2024-03-12"},  {"halfStart", false},
                            {"halfEnd", false},         {"reason", "Family"},
                            {"attachmentId", nullptr},  {"expectedReturnDate", nullptr},
                            {"overrideNote", "Agreed"}};
  core::Json for_e1 = leave;
  for_e1["employeeId"] = "e-1";
  struct Call {
    std::string_view method;
    std::vector<core::Json> args;
    bool as_employee = false;
  };
  const std::vector<Call> calls = {
      {"hrSettings", {}},
      {"previewLeave", {for_e1}},
      {"leaveBalances", {core::Json{{"employeeId", "e-1"}}}},
      {"submitOvertime",
       {core::Json{{"employeeId", "e-1"},
                   {"date", "2024-02-24"},
                   {"hoursMilli", 2000},
                   {"class", "rest_day"},
                   {"rateBps", nullptr},
                   {"note", "Stocktake"}}}},
      {"shiftRota", {core::Json{{"weekStart", "2024-03-04"}}}},
      {"myHome", {}, true},
      {"requestLeave", {leave}, true},
  };
  const std::string named =
      "INVALID_INPUT: The country default override number 1 can't be used: check the country "
      "default override. Change or remove it in People settings, under Departures from the "
      "pack's defaults.";
  // The actor is set afresh on each pass, since one left from the call before would change who is
  // asking.
  for (const Call& call : calls) {
    if (call.as_employee) {
      as_employee("m-1");
    } else {
      ctx->session_actor.reset();
    }
    EXPECT_EQ(refusal(call.method, call.args), named) << call.method;
  }
}

}  // namespace
}  // namespace tavoro::db
