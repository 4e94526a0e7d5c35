// Opening the people settings reads them: a member who may only view HR reads
// the settings every reader uses, and nothing is written.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/hr/testing/hr_fixture.hpp"
#include "db/hr_links/settings.hpp"

namespace tavoro::db {
namespace {

class HrSettingsRead : public test_support::HrTest {};

TEST_F(HrSettingsRead, AViewerReadsTheSettingsAndNothingIsWritten) {
  set_module("hr", true);
  const std::int64_t audited = count("SELECT count(*) FROM audit_log");
  as_hr({"hr.view"});
  EXPECT_EQ(ok("hrSettings", {}), hr_settings_json(default_hr_settings(books())));
  EXPECT_EQ(refusal("seedHrDefaults", {}).substr(0, 12), "HR_FORBIDDEN");
  ctx->session_actor.reset();
  EXPECT_EQ(count("SELECT count(*) FROM audit_log"), audited);
  EXPECT_EQ(count("SELECT count(*) FROM hr_settings"), 0);
  core::Json saved = hr_settings_json(default_hr_settings(books()));
  saved["retentionYears"] = 9;
  ok("saveHrSettings", {saved});
  as_hr({"hr.view"});
  EXPECT_EQ(ok("hrSettings", {})["retentionYears"], 9) << "the stored settings once saved";
}

}  // namespace
}  // namespace tavoro::db
