/*
 * Checks the assistant's book context against a test book, both by calling the function directly
 * and by dispatching aiBookContext by name, where refusals are compared as "CODE: message". Each
 * test starts from a Kenyan company without a lock date and then changes settings, modules, the
 * session actor or stored rows before reading again. Since the context is computed on each call,
 * one test can change a setting and see the effect at once. Thread changes and payslip lines are
 * inserted with plain SQL, so the tests control their ids, times and states exactly.
 */
#include "db/ai/book_context.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/base/store.hpp"
#include "db/entry/assistant_read_bindings.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"

namespace tavoro::db {
namespace {

using test_support::DispatchTest;

class BookContext : public DispatchTest {
 protected:
  // The base set-up runs first because company() writes through the fixture's ctx.
  void SetUp() override {
    DispatchTest::SetUp();
    company("ke", nullptr);
  }
  // Writes the whole record under one key, so a later call replaces the earlier company. Currency
  // and fiscal year stay the same whatever the pack, so a "za" book here still has KES. A failed
  // ASSERT leaves only this helper, not the test that called it.
  void company(std::string_view pack, const core::Json& lock_date) {
    const core::Json record = {{"name", "Duka"},
                               {"packId", pack},
                               {"packVersion", "1"},
                               {"currency", "KES"},
                               {"fiscalYearStart", "07-01"},
                               {"createdAt", test_support::kFixedNow},
                               {"startDate", "2024-01-01"},
                               {"lockDate", lock_date}};
    ASSERT_TRUE(set_meta_value(*ctx, "company", record.dump()));
  }
  void meta(std::string_view key, std::string_view value) {
    ASSERT_TRUE(set_meta_value(*ctx, key, value));
  }
  core::Json context() {
    // reply.error() is evaluated only when the expectation fails, so it is not touched on a good
    // reply. After a failure the test goes on with a null value.
    const auto reply = ai_book_context(*ctx, assistant_context_reads());
    EXPECT_TRUE(reply) << reply.error().message;
    return reply ? *reply : core::Json();
  }
};

TEST_F(BookContext, TheDeviceOwnerOfAKenyanBook) {
  const core::Json got = context();
  // The keys are gathered into a vector rather than a set, so their order is checked along with
  // their names.
  std::vector<std::string> keys;
  for (const auto& [key, value] : got.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"packId", "currency", "vatRegistered", "timeZone",
                                            "fiscalYearStart", "etims", "userId", "name", "role",
                                            "perms", "modules", "aiEnabled"}));
  EXPECT_EQ(got["packId"], "ke");
  EXPECT_EQ(got["currency"], "KES");
  EXPECT_EQ(got["vatRegistered"], false);
  EXPECT_EQ(got["timeZone"], "Africa/Nairobi");
  EXPECT_EQ(got["fiscalYearStart"], "07-01");
  EXPECT_EQ(got["etims"], false);
  EXPECT_EQ(got["userId"], "device-owner");
  EXPECT_EQ(got["name"], "Owner");
  EXPECT_EQ(got["role"], "Owner");
  // The device owner gets every grant name, so adding or removing a grant changes this count, and
  // a new first or last one changes the two lines below.
  ASSERT_EQ(got["perms"].size(), 33u);
  EXPECT_EQ(got["perms"].front(), "hr.view");
  EXPECT_EQ(got["perms"].back(), "etims.sign");
  EXPECT_EQ(got["aiEnabled"], true);
}

TEST_F(BookContext, TimeZoneFromTheSettingElseThePack) {
  const struct {
    std::string_view pack;
    std::optional<std::string_view> setting;
    std::string_view zone;
  } cases[] = {
      {"ke", std::nullopt, "Africa/Nairobi"},   {"za", std::nullopt, "Africa/Johannesburg"},
      {"ng", std::nullopt, "Africa/Lagos"},     {"ug", std::nullopt, "UTC"},
      {"za", "Europe/Berlin", "Europe/Berlin"},
  };
  // The setting stays in the book once written and would override the pack of any later case, so
  // the case that stores one has to remain last. "ug" has no zone of its own and shows the UTC
  // fallback.
  for (const auto& c : cases) {
    company(c.pack, nullptr);
    if (c.setting) meta("business.timezone", *c.setting);
    EXPECT_EQ(context()["timeZone"], c.zone) << c.pack;
  }
}

TEST_F(BookContext, EtimsInUseOnlyWhenEnabledAndNotOff) {
  const struct {
    std::string_view status;
    bool etims;
  } cases[] = {
      {R"({"enabled":true})", true},
      {R"({"enabled":true,"state":"live"})", true},
      {R"({"enabled":true,"state":"off"})", false},
      {R"({"enabled":"true"})", false},
      {R"({"enabled":false})", false},
      {"{broken", false},
  };
  // The absent status is checked before the loop, since the first case writes the key and nothing
  // deletes it afterwards.
  EXPECT_EQ(context()["etims"], false) << "absent";
  for (const auto& c : cases) {
    meta("etims.status", c.status);
    EXPECT_EQ(context()["etims"], c.etims) << c.status;
  }
}

TEST_F(BookContext, ModulesOnlyWhenWhatTheyNeedIsOnToo) {
  // Requests is switched on itself but still has to be missing from the list, because approvals is
  // off. Assets, switched on in the same way, is listed, so the difference comes from the
  // requirement and not from the switch.
  set_module("requests", true);
  set_module("approvals", false);
  set_module("assets", true);
  meta("ai.enabled", "false");
  const core::Json got = context();
  const auto has = [&](std::string_view id) {
    return std::ranges::find(got["modules"], core::Json(id)) != got["modules"].end();
  };
  EXPECT_FALSE(has("requests"));
  EXPECT_FALSE(has("approvals"));
  EXPECT_TRUE(has("assets"));
  EXPECT_TRUE(has("sales"));
  EXPECT_EQ(got["aiEnabled"], false);
}

TEST_F(BookContext, ASignedInMemberWithTheirOwnGrants) {
  ctx->session_actor = test_support::member_actor({"sales.view", "money.edit"});
  // The role is cleared to reach the "Owner" fallback; perms must still be the two grants given
  // above and not the device owner's full list.
  ctx->session_actor->role.reset();
  const core::Json got = context();
  EXPECT_EQ(got["userId"], "m-1");
  EXPECT_EQ(got["name"], "Akinyi");
  EXPECT_EQ(got["role"], "Owner") << "a member without a role";
  EXPECT_EQ(got["perms"], core::parse_json(R"(["sales.view","money.edit"])"));
}

TEST_F(BookContext, TheMethodTakesNothingNullOrAThread) {
  EXPECT_EQ(ok("aiBookContext", {}), context());
  EXPECT_EQ(ok("aiBookContext", {nullptr}), context());
  EXPECT_EQ(refusal("aiBookContext", {5}), "INVALID_INPUT: " + core::fields_error().message);
  // Two spaces are text, so they pass the type check that refuses 5 and are turned down by the
  // thread id's own check.
  EXPECT_EQ(refusal("aiBookContext", {"  "}),
            "INVALID_INPUT: Enter a value within the allowed length.");
  // The company is deleted last because no context can be built after it.
  ASSERT_TRUE(sql_execute(db(), "DELETE FROM meta WHERE key='company'"));
  EXPECT_EQ(refusal("aiBookContext", {}), "INVALID_INPUT: No company");
}

TEST_F(BookContext, TheAssistantReadsItWhileSwitchedOff) {
  meta("ai.enabled", "false");
  // The actor comes in through the assistant while the assistant is off; the call must still
  // answer, so that the assistant can learn that it is off.
  ctx->session_actor = test_support::actor_via(core::ActorVia::assistant());
  EXPECT_EQ(ok("aiBookContext", {})["aiEnabled"], false);
}

// Changes of the thread as the change store keeps them, with what the facts
// do not read filled in.
constexpr std::string_view kChangeRows = R"(
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<150)
  INSERT INTO ai_changesets(id,user_id,thread_id,status,class,kinds,tainted,dedup_keys,
                            preview_hash,record,created_at)
  SELECT 'c-'||i, 'device-owner', 't-1', CASE WHEN i%2 THEN 'applied' ELSE 'proposed' END,
         'Draft', '[]', 0, '[]', 'h', '{}', printf('2026-01-01T00:%03d', i) FROM n;
  INSERT INTO ai_changesets(id,user_id,thread_id,status,class,kinds,tainted,dedup_keys,
                            preview_hash,record,created_at)
  VALUES('c-other','device-owner','t-2','proposed','Draft','[]',0,'[]','h','{}','2027-01-01'),
        ('c-theirs','m-9','t-1','proposed','Draft','[]',0,'[]','h','{}','2027-01-01');)";

TEST_F(BookContext, AThreadAddsItsFacts) {
  // A thread nobody has used is not an error: its facts come back empty and the period open.
  const core::Json empty = ok("aiBookContext", {"t-1"});
  EXPECT_EQ(std::prev(empty.end()).key(), "facts");
  EXPECT_EQ(empty["facts"].dump(),
            R"({"taint":[],"periodStatus":"Open; no lock date","changes":[]})");

  ASSERT_TRUE(call("setLockDate", R"(["2025-06-30"])"));
  ASSERT_TRUE(ok("aiThreadTaint", {"t-1", core::parse_json(R"(["import"])")}).is_array());
  // Another person's taint on the same thread id; "statement" must not appear in the facts below.
  exec(R"(INSERT INTO ai_thread_state VALUES('m-9','t-1','["statement"]'))");
  const core::Json facts = ok("aiBookContext", {"t-1"})["facts"];
  EXPECT_EQ(facts["taint"], core::parse_json(R"(["import"])"));
  EXPECT_EQ(facts["periodStatus"], "Locked through 2025-06-30");

  // The times end in zero-padded numbers, so their text order is their number order. Of 150 rows
  // the newest 100 are c-150 down to c-51; even numbers are proposed and odd ones applied. The two
  // extra rows are dated 2027 and would come first if the thread or user filter were lost.
  exec(kChangeRows);
  const core::Json changes = ok("aiBookContext", {"t-1"})["facts"]["changes"];
  ASSERT_EQ(changes.size(), 100u) << "the newest 100 of 150";
  EXPECT_EQ(changes.front().dump(), R"({"id":"c-150","status":"proposed"})");
  EXPECT_EQ(changes.back().dump(), R"({"id":"c-51","status":"applied"})");
}

// A removed line, or a line of a discarded run, is unavailable though its row
// stays.
TEST_F(BookContext, OnlyALivePayslipLineIsExplained) {
  // Foreign keys are off so that lines can name employees this script does not insert. Each dead
  // line fails on one condition alone: l-removed belongs to a live run, and l-discarded was not
  // itself removed.
  exec(R"(PRAGMA foreign_keys=OFF;
    INSERT INTO payroll_runs(id,period,frequency,pay_date,kind,status,totals_json,settings_json,
      business_name,created_at,period_start,period_end)
    VALUES('r-1','2025-01','monthly','2025-01-31','regular','approved','{}','{}','Duka',
           '2025-01-01','2025-01-01','2025-01-31'),
          ('r-2','2025-02','monthly','2025-02-28','regular','discarded','{}','{}','Duka',
           '2025-02-01','2025-02-01','2025-02-28');
    INSERT INTO payroll_lines(id,run_id,employee_id,data_json,removed_at)
    VALUES('l-live','r-1','e-1','{"id":"l-live"}',NULL), ('l-removed','r-1','e-2','{}','2025-01-05'),
          ('l-discarded','r-2','e-1','{}',NULL);)");
  // The stored text comes back unparsed, so even this line holding nothing but an id is returned.
  EXPECT_EQ(load_explained_payslip_line_text(*ctx, "l-live"), R"({"id":"l-live"})");
  for (std::string_view id : {"l-removed", "l-discarded", "l-none"}) {
    const auto line = load_explained_payslip_line_text(*ctx, id);
    ASSERT_FALSE(line) << id;
    EXPECT_EQ(line.error().code + " " + line.error().message,
              "NOT_FOUND This payslip line is unavailable.");
  }
  // The same row read as a payslip line is refused as a storage error and not as NOT_FOUND: the
  // line exists, but its text does not make a line.
  const auto unreadable = load_explained_payslip_line(*ctx, "l-live");
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().code, "STORAGE_ERROR");
  EXPECT_EQ(unreadable.error().message, core::storage_error().message);
}

}  // namespace
}  // namespace tavoro::db
