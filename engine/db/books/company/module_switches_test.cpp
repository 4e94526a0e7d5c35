/*
 * Runs the module switches against the fixture's book. The tests write the company record straight
 * to its meta key, which lets them choose a pack, leave the record out or damage it, and then
 * compare defaults with stored switches. Refusals are checked by their exact error, since the
 * module named in it tells which requirement was found off.
 */
#include "db/books/company/module_switches.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "core/damaged_record.hpp"
#include "db/base/store.hpp"
#include "db/base/testing/books_fixture.hpp"
#include "db/books/company/company.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class ModuleSwitchesTest : public test_support::BooksTest {
 protected:
  void set_company(std::string_view text) { ASSERT_TRUE(set_meta_value(*ctx, "company", text)); }
  // A name and a pack id are the whole record here; the pack supplies the defaults under test.
  void set_pack(std::string_view pack) {
    set_company(R"({"name":"Duka","packId":")" + std::string(pack) + R"("})");
  }
  core::Status test(std::string_view id) { return feature_enabled(*ctx, id); }
};

TEST_F(ModuleSwitchesTest, FeatureTestFollowsThePackAndTheStoredSwitches) {
  set_pack("ke");
  EXPECT_TRUE(test(""));
  EXPECT_TRUE(test("hr"));
  EXPECT_TRUE(test("sales"));
  // leave is on by default in ke, but it needs approvals, which is not.
  EXPECT_EQ(test("leave").error(), core::module_off("Approvals"));
  EXPECT_EQ(test("consolidation").error(), core::module_off("Group reports"));
  EXPECT_EQ(test("nope").error(), core::invalid_input("Unknown feature"));
  // No extension is installed, so an extension feature is off under its own id.
  EXPECT_EQ(test("x.shop").error(), core::module_off("x.shop"));

  // Only approvals is switched. Leave then passes without a switch of its own, because its default
  // was already on and just its requirement was missing.
  ASSERT_TRUE(set_module_enabled(*ctx, {"approvals", true}));
  EXPECT_TRUE(test("leave"));
  EXPECT_EQ(module_enabled(*ctx, "leave"), true);
  // The yes-or-no test refuses extension ids as unknown, whereas the feature test above reports
  // the same id as off.
  EXPECT_EQ(module_enabled(*ctx, "x.shop").error(), core::invalid_input("Unknown feature"));
}

TEST_F(ModuleSwitchesTest, ABookOfAnotherPackOrWithoutCompanyStartsNarrower) {
  // Without a company record only the modules on in every pack are on.
  EXPECT_TRUE(test("sales"));
  EXPECT_EQ(test("hr").error(), core::module_off("People"));
  set_pack("za");
  EXPECT_TRUE(test("sales"));
  EXPECT_EQ(test("payroll").error(), core::module_off("Payroll"));
  // The refusal names People rather than the feature asked for, so the error points at the module
  // to turn on first.
  EXPECT_EQ(test("self_service").error(), core::module_off("People"));
}

TEST_F(ModuleSwitchesTest, AnUnreadableCompanyRecordFailsOnlyReadsThatNeedThePack) {
  const core::EngineError damaged = core::damaged_record(kCompanyRecordName);
  set_company("not json");
  EXPECT_EQ(test("hr").error(), damaged);
  EXPECT_TRUE(test("sales"));  // on in every pack: the record is not read
  EXPECT_EQ(test("consolidation").error(), core::module_off("Group reports"));
  EXPECT_EQ(list_modules(*ctx).error(), damaged);
  // Valid JSON with a name but no pack id counts as damaged too, not as a book without a company.
  set_company(R"({"name":"Duka"})");
  EXPECT_EQ(test("hr").error(), damaged);
}

TEST_F(ModuleSwitchesTest, PreviewWritesNothingAndSetWritesThePlannedRows) {
  set_pack("za");
  // Turning on leave in this pack brings its requirements along, listed before the module that
  // needs them.
  const ModuleChange cascade{{"hr", "approvals", "leave"}, {}};
  EXPECT_EQ(preview_module_change(*ctx, {"leave", true}), cascade);
  EXPECT_EQ(count("SELECT count(*) FROM modules"), 0);
  EXPECT_EQ(set_module_enabled(*ctx, {"leave", true}), cascade);
  EXPECT_EQ(count("SELECT count(*) FROM modules WHERE enabled=1"), 3);
  // With the three rows stored, the same request has nothing left to change and gives an empty
  // plan.
  EXPECT_EQ(preview_module_change(*ctx, {"leave", true}), ModuleChange{});
}

}  // namespace
}  // namespace tavoro::db
