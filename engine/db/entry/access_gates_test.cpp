/*
 * Checks the access gates at two levels. The leaver rule is a function of an employee state, a day
 * and an access kind, so its tests build those values by hand and need no books. The guard,
 * station and linking tests run on the dispatch fixture, whose context they change through the
 * session actor, the workflow state or the local station. Expected results are mostly error codes,
 * with full messages where the wording itself matters.
 */
#include "db/entry/access_gates.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/dates.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"
#include "db/tax_links/tax_links.hpp"
#include "db/workflows/workflows.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::actor_via;

// Builds an employee whose employment has already ended. The exit date stays optional and
// unchecked, so tests can pass a missing or malformed one to reach the storage error.
EmployeeAsOf left_employee(std::optional<std::string> exit_date, std::string reason) {
  return EmployeeAsOf{
      .employee = {.id = "e-1", .data_json = "{}", .user_id = "m-1"},
      .employment_ended = true,
      .exit = EmployeeExit{.date = std::move(exit_date), .reason = std::move(reason)}};
}

// Turns a status into one comparable word, so a failed expectation prints the code that came back
// instead of just true or false.
std::string outcome(const core::Status& status) {
  return status ? "pass" : status.error().code;
}

TEST(EmploymentAccess, LeaversReadUntilTheEndOfFebruaryAfterTheirExit) {
  constexpr auto kRead = SelfServiceAccess::Read;
  constexpr auto kWrite = SelfServiceAccess::Write;
  const EmployeeAsOf resigned = left_employee("2024-06-30", "resignation");
  // The exit year 2024 gives 2025 as the reading year, and 2025 has a 28-day February. The two
  // days on either side of the limit pin it as inclusive.
  EXPECT_EQ(outcome(check_employment_access(resigned, "2025-02-28", kRead)), "pass");
  EXPECT_EQ(outcome(check_employment_access(resigned, "2025-03-01", kRead)), "NOT_LINKED");
  // Past the reading time a leaver is told so, never to ask HR for a link.
  EXPECT_EQ(check_employment_access(resigned, "2025-07-01", kRead).error().message,
            "Your employment has ended, and your records here could be read until 2025-02-28. "
            "Ask HR for copies of them.");
  // One day after the exit, reading would still be allowed, so this refusal comes from the write
  // alone.
  EXPECT_EQ(outcome(check_employment_access(resigned, "2024-07-01", kWrite)), "LEAVER_READ_ONLY");

  // The exit falls in 2027 but the limit lies in 2028, a leap year, so 29 February must still
  // read.
  const EmployeeAsOf before_leap_year = left_employee("2027-03-01", "dismissal");
  EXPECT_EQ(outcome(check_employment_access(before_leap_year, "2028-02-29", kRead)), "pass");
  EXPECT_EQ(outcome(check_employment_access(before_leap_year, "2028-03-01", kRead)), "NOT_LINKED");

  EXPECT_EQ(outcome(check_employment_access(left_employee(std::nullopt, "resignation"),
                                            "2025-01-01", kRead)),
            "STORAGE_ERROR");
  EXPECT_EQ(outcome(check_employment_access(left_employee("20x4-06-30", "resignation"),
                                            "2025-01-01", kRead)),
            "STORAGE_ERROR");
}

// The last day is the end of February of the year after the exit, as the
// calendar has it: century years are leap years only every fourth century.
TEST(EmploymentAccess, TheLastReadingDayFollowsTheCalendar) {
  struct Case {
    std::string exit;
    std::string last_day;  // empty: reading never ends
  };
  // The year after the exit decides: 2100 is not divisible by 400 and ends February on the 28th,
  // while 2400 is and ends it on the 29th. The last two rows stand on either side of the
  // calendar's final year.
  const std::vector<Case> cases = {
      {"2023-06-30", "2024-02-29"}, {"2099-12-31", "2100-02-28"}, {"2399-01-01", "2400-02-29"},
      {"9998-05-05", "9999-02-28"}, {"9999-05-05", ""},
  };
  for (const Case& c : cases) {
    const EmployeeAsOf leaver = left_employee(c.exit, "resignation");
    // No following day exists to test here, so the calendar's last day stands for reading that
    // never ends.
    if (c.last_day.empty()) {
      EXPECT_EQ(outcome(check_employment_access(leaver, "9999-12-31", SelfServiceAccess::Read)),
                "pass")
          << c.exit;
      continue;
    }
    EXPECT_EQ(outcome(check_employment_access(leaver, c.last_day, SelfServiceAccess::Read)), "pass")
        << c.exit;
    // Dereferenced without a check because each last day in the table is a valid date with a valid
    // day after it, 9999-02-28 included.
    const std::string next_day = *core::add_days(c.last_day, 1);
    EXPECT_EQ(outcome(check_employment_access(leaver, next_day, SelfServiceAccess::Read)),
              "NOT_LINKED")
        << c.exit;
  }
  // A stored exit date is read whole: a month or day that does not exist is the
  // book's fault, not a reading right.
  for (std::string_view broken : {"2024-13-01", "2024-02-30", "2024-06"}) {
    EXPECT_EQ(outcome(check_employment_access(left_employee(std::string(broken), "dismissal"),
                                              "2025-01-01", SelfServiceAccess::Read)),
              "STORAGE_ERROR")
        << broken;
  }
}

// Unlike other exits, a death leaves no reading time: the exit date itself is already refused,
// while the day before still passes.
TEST(EmploymentAccess, DeathEndsAccessFromTheExitDate) {
  EmployeeAsOf died = left_employee("2024-06-30", "death");
  // With the flag cleared, the refusal below can come only from the death check, which must not
  // wait for the employment to be marked as ended.
  died.employment_ended = false;
  EXPECT_EQ(outcome(check_employment_access(died, "2024-06-29", SelfServiceAccess::Write)), "pass");
  EXPECT_EQ(outcome(check_employment_access(died, "2024-06-30", SelfServiceAccess::Read)),
            "NOT_LINKED");
}

class GateTest : public test_support::DispatchTest {
 protected:
  // Calls the guard directly, without the rest of the dispatcher, so a pass here says nothing
  // about later permission checks. The arguments are JSON text and default to an empty list.
  core::Status guard(std::string_view method, std::string_view args = "[]") {
    return extension_guard(*ctx, method, test_support::json_args(args));
  }
};

TEST_F(GateTest, ExtensionGuardConfinesKeysAndExtensionsOnly) {
  // The space before xr: is deliberate: padding must not keep a reserved reference from being
  // recognised.
  const std::string kSourceRef = R"([{"source_ref":" xr:abc"}])";
  EXPECT_EQ(outcome(guard("createInvoice", kSourceRef)), "SOURCE_REF_RESERVED");
  ctx->state<WorkflowSession>().workflow_run_active = true;
  EXPECT_EQ(outcome(guard("createInvoice", kSourceRef)), "pass");
  // Cleared again so that the cases below run as ordinary calls outside a workflow run.
  ctx->state<WorkflowSession>().workflow_run_active = false;

  ctx->session_actor = actor_via(core::ActorVia::api_key("k1"));
  EXPECT_EQ(outcome(guard("xrList")), "pass") << "ext.use record methods need no grant";
  EXPECT_EQ(outcome(guard("listAccounts")), "pass");
  // NO_PERMISSION shows that getInvoice is on the key surface and only the grant is missing;
  // setMeta below fails one step earlier, on the surface itself.
  EXPECT_EQ(outcome(guard("getInvoice")), "NO_PERMISSION");
  EXPECT_EQ(outcome(guard("setMeta")), "OUT_OF_SURFACE");
  EXPECT_EQ(outcome(guard("noSuchMethod")), "OUT_OF_SURFACE");

  ctx->session_actor = actor_via(core::ActorVia::extension("x.shop", "p", 1), {"sales.edit"});
  EXPECT_EQ(outcome(guard("createInvoice")), "pass");
  // The same method a key could reach is off the surface for an extension, because each kind is
  // checked against its own registry fact.
  EXPECT_EQ(outcome(guard("getInvoice")), "OUT_OF_SURFACE");

  // These kinds skip the surface checks, so setMeta, which was refused to the key above, passes
  // the guard.
  for (const core::ActorVia& via : {core::ActorVia::assistant(), core::ActorVia::support(),
                                    core::ActorVia::workflow(core::WorkflowSource::Cloud)}) {
    ctx->session_actor = actor_via(via);
    EXPECT_EQ(outcome(guard("setMeta")), "pass");
  }
}

// The extension methods answer keys and members without their grants with
// NO_PERMISSION in the extensions' own words, never as off the surface or as HR.
TEST_F(GateTest, ExtensionMethodsRefuseAMissingGrantInTheirOwnWords) {
  constexpr std::string_view kKeyRefused =
      "NO_PERMISSION: This key or workflow does not hold the permission this action needs.";
  // The key holds a grant of the extension, yet these reads are still refused: that grant is not
  // the permission their entries name.
  ctx->session_actor = actor_via(core::ActorVia::api_key("k1"), {"x.shop.view"});
  for (const char* method :
       {"xrLinked", "xrReport", "xrRevealField", "extInspect", "extList", "extManifest"})
    EXPECT_EQ(refusal(method, {}), kKeyRefused) << method;

  set_module("approvals", true);
  set_module("extensions", true);
  // A member is not confined by the guard, so these refusals carry other wording than the key's.
  ctx->session_actor = test_support::member_actor({"sales.view"});
  EXPECT_EQ(refusal("xrList", {core::Json{{"type", "x.shop.order"}}}),
            "NO_PERMISSION: Your role cannot do this with this list. Ask the owner to give your "
            "role access.");
  EXPECT_EQ(refusal("extUninstall", {"x.shop", "Done"}),
            "NO_PERMISSION: Setting up features needs the right to set up your own lists and "
            "tasks.");
}

TEST_F(GateTest, StationGateNeedsThisDeviceToBeTheLinkedStation) {
  EXPECT_EQ(etims_station_gate(*ctx).error().code, "FORBIDDEN");
  set_local_etims_station(*ctx, test_support::local_station("KRA-1", "l-1"));
  const auto refused = etims_station_gate(*ctx);
  // Stops the test if the gate passes, since reading error() from a successful result is
  // undefined.
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "This request is not available remotely");
}

// A book without employees links nobody.
TEST_F(GateTest, SelfServiceLinksNobodyInABookWithoutEmployees) {
  // Write gives NOT_LINKED as well, not LEAVER_READ_ONLY, because the link is settled before the
  // leaver rule runs.
  EXPECT_EQ(check_self_service_access(*ctx, SelfServiceAccess::Read).error().code, "NOT_LINKED");
  ctx->session_actor = test_support::member_actor({});
  EXPECT_EQ(check_self_service_access(*ctx, SelfServiceAccess::Write).error().code, "NOT_LINKED");
}

TEST(ParseOptionalDate, AbsentStaysAbsent) {
  // Two layers are checked: the result succeeded, and the optional inside it is empty.
  const auto absent = parse_optional_date(std::nullopt);
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->has_value());
  const auto leap_day = parse_optional_date("2024-02-29");
  ASSERT_TRUE(leap_day);
  EXPECT_EQ(*leap_day, "2024-02-29");
  EXPECT_FALSE(parse_optional_date("2023-02-29"));
}

}  // namespace
}  // namespace tavoro::db
