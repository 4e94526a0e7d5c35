// Leave types: the stored row and the stored copy read strictly, the list with
// archived types last, the pay rate of a day by pay tier, the override note,
// and through the engine the save with its floors and warnings and the
// seeding of the Kenyan types with their two approval policies.
#include "db/hr/leave_types/leave_types.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/hr/testing/hr_fixture.hpp"
#include "db/hr_links/settings.hpp"
#include "pack-ke/hr_pack.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Writes straight to the table, past the checks of a save, so a test can store what a save would
// refuse. Columns not named here take the table's defaults.
constexpr std::string_view kInsertType =
    "INSERT INTO leave_types(id,name,unit,entitlement_milli,accrual,pay_tiers_json,"
    "requires_document,archived,carry_over_max_milli) VALUES(?,?,'working_days',0,'upfront',?,0,"
    "?,?)";

// Two ways in: insert() and exec() prepare stored rows directly, while ok() and refusal() call the
// engine's methods. refusal() gives the code and message as one text, or "answered" when the call
// went through.
class LeaveTypesTest : public test_support::HrTest {
 public:
  void SetUp() override {
    HrTest::SetUp();
    // The types are not seeded by this: the tests below count on an empty leave_types table at
    // their start.
    for (const std::string_view id : {"hr", "approvals", "leave"}) set_module(id, true);
  }

  // The tiers are raw JSON text, so odd shapes can be stored; a carry-over left at its default is
  // bound as NULL.
  void insert(std::string_view id, std::string_view name, bool archived = false,
              std::string_view tiers = "[]", SqlValue carry_over = {}) {
    // A failed ASSERT in a helper ends only the helper, so the test itself runs on after it.
    ASSERT_TRUE(sql_execute(
        db(), kInsertType,
        {SqlValue(std::string(id)), SqlValue(std::string(name)), SqlValue(std::string(tiers)),
         SqlValue(std::int64_t{archived ? 1 : 0}), std::move(carry_over)}));
  }

  std::string names() {
    const auto types = list_leave_types(books());
    // The streamed message is evaluated only on failure, so error() is not read from a good
    // result.
    EXPECT_TRUE(types) << types.error().message;
    std::string out;
    // A failed list falls back to an empty vector, since a result without a value must not be
    // dereferenced.
    for (const LeaveTypeInput& type : types ? *types : std::vector<LeaveTypeInput>{}) {
      out += (out.empty() ? "" : ", ") + type.name;
    }
    return out;
  }

  // A company type that saves without a warning, with `extra` laid over it.
  static Json company_type(const Json& extra = Json::object()) {
    // The reader refuses a record that lacks a required member, so the base spells out every
    // member but the override note.
    Json type = {{"id", nullptr},
                 {"packKey", nullptr},
                 {"name", "Bonus days"},
                 {"unit", "working_days"},
                 {"entitlementMilli", 5000},
                 {"accrual", "upfront"},
                 {"payTiers", Json::array()},
                 {"eligibleAfterMonths", 0},
                 {"carryOverMaxMilli", nullptr},
                 {"expiryMonths", nullptr},
                 {"requiresDocument", false},
                 {"minNoticeDays", 0},
                 {"statutoryMinMilli", 0},
                 {"healthClass", false},
                 {"pausesAccrual", false},
                 {"showTypeToTeam", true},
                 {"archived", false}};
    // A key in `extra` replaces the base value, or adds a member the base lacks, such as
    // overrideNote or an unknown one.
    for (const auto& [key, value] : extra.items()) type[key] = value;
    return type;
  }
};

// Plain byte order would put "Bonus" first, since capitals sort before small letters.
TEST_F(LeaveTypesTest, TheListPutsArchivedTypesLastThenNamesWithoutRegardToCase) {
  insert("t-1", "annual");
  insert("t-2", "Bonus");
  insert("t-3", "casual");
  EXPECT_EQ(names(), "annual, Bonus, casual");
  exec("UPDATE leave_types SET archived=1 WHERE id='t-2'");
  EXPECT_EQ(names(), "annual, casual, Bonus");
}

TEST_F(LeaveTypesTest, AStoredRowReadsStrictly) {
  insert("t-1", "Plain");
  // One tier is stored as a pair and one as an object; both forms must read to the same kind of
  // tier.
  insert("t-2", "Tiers as pairs", false, "[[7000,10000],{\"daysMilli\":7000,\"payBps\":5000}]",
         SqlValue(std::int64_t{3000}));
  const auto plain = load_leave_type(books(), "t-1");
  ASSERT_TRUE(plain) << plain.error().message;
  EXPECT_FALSE(plain->carry_over_max_milli);
  EXPECT_TRUE(plain->pay_tiers.empty());
  EXPECT_FALSE(plain->override_note);
  const auto pairs = load_leave_type(books(), "t-2");
  ASSERT_TRUE(pairs) << pairs.error().message;
  EXPECT_EQ(pairs->pay_tiers, (std::vector<LeavePayTier>{{7000, 10000}, {7000, 5000}}));
  EXPECT_EQ(pairs->carry_over_max_milli, 3000u);
  EXPECT_EQ(load_leave_type(books(), "t-9").error(), core::invalid_input("Leave type not found"));

  // Each statement spoils one column: a negative number, 4294967296, which is one more than 32
  // bits hold, an object where an array belongs, and a tier with three values.
  for (const std::string_view damage :
       {"UPDATE leave_types SET carry_over_max_milli=-1 WHERE id='t-1'",
        "UPDATE leave_types SET min_notice_days=4294967296 WHERE id='t-1'",
        "UPDATE leave_types SET pay_tiers_json='{}' WHERE id='t-1'",
        "UPDATE leave_types SET pay_tiers_json='[[1,2,3]]' WHERE id='t-1'"}) {
    // The savepoint undoes the damage, so each case starts from a good row. ROLLBACK TO leaves the
    // savepoint open, which is why a RELEASE follows it.
    exec("SAVEPOINT damage");
    exec(damage);
    const auto read = load_leave_type(books(), "t-1");
    ASSERT_FALSE(read) << damage;
    EXPECT_EQ(read.error().code, "STORAGE_ERROR") << damage;
    EXPECT_FALSE(list_leave_types(books())) << "the list fails as a whole";
    exec("ROLLBACK TO damage; RELEASE damage");
  }
}

TEST_F(LeaveTypesTest, ADayIsPaidByTheTierThatHoldsTheDaysAlreadyUsed) {
  LeaveTypeInput sick{.accrual = "upfront", .pay_tiers = {{7000, 10000}, {7000, 5000}}};
  struct Case {
    std::uint32_t used;
    std::uint32_t pay;
  };
  // The tiers end at 7,000 and 14,000. With 6,999 used the next day still falls in the first; with
  // 7,000 it falls in the second; with 14,000 it is past the last tier and unpaid.
  for (const Case c :
       {Case{0, 10000}, Case{6999, 10000}, Case{7000, 5000}, Case{13999, 5000}, Case{14000, 0}}) {
    EXPECT_EQ(pay_bps_at(sick, c.used), c.pay) << c.used;
  }
  // Tiers do not count for a type that accrues monthly: the rate stays full even at 20,000 used,
  // far past both tiers.
  LeaveTypeInput monthly{.accrual = "monthly", .pay_tiers = {{5000, 10000}, {5000, 5000}}};
  for (const std::uint32_t used : {0u, 5000u, 20000u}) EXPECT_EQ(pay_bps_at(monthly, used), 10000u);
  // Without tiers, pauses_accrual decides between full pay and none.
  LeaveTypeInput untiered{.accrual = "none"};
  EXPECT_EQ(pay_bps_at(untiered, 0), 10000u);
  untiered.pauses_accrual = true;
  EXPECT_EQ(pay_bps_at(untiered, 0), 0u) << "unpaid leave";
  // The tier ends add up to 8,000,000,000, which would wrap to 3,705,032,704 in 32 bits and leave
  // the used days past the end, unpaid. Held at 4,294,967,295, the second tier still covers them.
  LeaveTypeInput huge{.accrual = "upfront",
                      .pay_tiers = {{4'000'000'000u, 10000}, {4'000'000'000u, 5000}}};
  EXPECT_EQ(pay_bps_at(huge, 4'294'967'294u), 5000u) << "tier ends saturate";
}

TEST_F(LeaveTypesTest, TheStoredCopyOfATypeReadsBackAndRefusesWhatIsMissingOrUnknown) {
  LeaveTypeInput type{.id = "t-1",
                      .name = "Sick leave",
                      .unit = "working_days",
                      .entitlement_milli = 14000,
                      .accrual = "upfront",
                      .pay_tiers = {{7000, 10000}, {7000, 5000}},
                      .expiry_months = 6};
  // The two kinds of absence differ: a missing pack key is written as null, a missing note is not
  // written at all.
  const Json written = leave_type_to_json(type);
  EXPECT_FALSE(written.contains("overrideNote"));
  EXPECT_EQ(written["packKey"], nullptr);
  EXPECT_EQ(written["payTiers"][1], (Json{{"daysMilli", 7000}, {"payBps", 5000}}));
  EXPECT_EQ(read_leave_type_input(written), type);
  type.override_note = "Agreed";
  // back() reads the last member, so this also fixes the note's place at the end of the record.
  EXPECT_EQ(leave_type_to_json(type).back(), "Agreed");

  // An optional member may be left out and reads as absent, unlike the required "archived" dropped
  // below.
  Json no_expiry = written;
  no_expiry.erase("expiryMonths");
  const auto read = read_leave_type_input(no_expiry);
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->expiry_months);
  Json no_archived = written;
  no_archived.erase("archived");
  Json extra = written;
  extra["colour"] = "red";
  Json bad_tier = written;
  bad_tier["payTiers"] = Json::array({Json::array({7000})});
  Json flag_as_number = written;
  flag_as_number["healthClass"] = 1;
  // In turn: a required member missing, an unknown one added, a tier with one value instead of
  // two, and a number where a flag belongs.
  for (const Json& refused : {no_archived, extra, bad_tier, flag_as_number}) {
    EXPECT_FALSE(read_leave_type_input(refused)) << refused.dump();
  }
}

TEST_F(LeaveTypesTest, OverridableWarningsPassOnlyWithANote) {
  const HrWarning below = overridable_warning("below", "Below the floor.");
  // A warning that is not overridable asks for no note by itself, yet its text joins the message
  // when another warning does ask.
  HrWarning fixed = overridable_warning("fixed", "Check this default.");
  fixed.overridable = false;
  const std::string asked = "Below the floor. Check this default. Add a note to go ahead.";
  struct Case {
    std::vector<HrWarning> warnings;
    std::optional<std::string> note;
    std::string expected;
  };
  // A note of only white space counts as none. The length is checked even without warnings: 1,001
  // bytes are refused on an empty list, while 1,000 pass.
  for (const Case& c :
       {Case{{}, std::nullopt, "ok"}, Case{{fixed}, std::nullopt, "ok"},
        Case{{below, fixed}, std::nullopt, asked}, Case{{below, fixed}, " \t", asked},
        Case{{below}, "Agreed with staff", "ok"},
        Case{{}, std::string(1001, 'n'), std::string(core::kTextTooLong)},
        Case{{below}, std::string(1000, 'n'), "ok"}}) {
    const auto done = require_override_note(c.warnings, c.note);
    EXPECT_EQ(done ? "ok" : done.error().message, c.expected) << c.note.value_or("(none)");
  }
}

TEST_F(LeaveTypesTest, ACompanyTypeBelowItsFloorNeedsANoteThatOnlyTheAuditKeeps) {
  const Json saved = ok("saveLeaveType", {company_type({{"name", " Bonus days "}})});
  EXPECT_EQ(saved["name"], "Bonus days") << "stored trimmed";
  EXPECT_TRUE(saved["id"].is_string());
  EXPECT_EQ(saved["showTypeToTeam"], true);

  // The id of the first save is sent along, so this changes that row instead of adding a second
  // type.
  const Json low = company_type(
      {{"id", saved["id"]}, {"entitlementMilli", 14000}, {"statutoryMinMilli", 21000}});
  EXPECT_EQ(refusal("saveLeaveType", {low}),
            "INVALID_INPUT: Bonus days is below the statutory minimum of 21.000 days. Add a note "
            "to go ahead.");
  Json noted = low;
  noted["overrideNote"] = "Agreed with staff";
  const Json kept = ok("saveLeaveType", {noted});
  EXPECT_FALSE(kept.contains("overrideNote"));
  EXPECT_EQ(kept["entitlementMilli"], 14000);
  // The first save left an event too, so the newest row is the one that holds the note.
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.note') AS a,"
                      "json_extract(detail,'$.warnings[0].code') AS b FROM audit_log "
                      "WHERE action='hr.leave_type.saved' ORDER BY rowid DESC LIMIT 1"),
            "Agreed with staff leave_type_below_statutory");
  // Built from `low`, which has no note, so only the archived flag can let it through.
  Json archived = low;
  archived["archived"] = true;
  EXPECT_EQ(ok("saveLeaveType", {archived})["archived"], true) << "an archived type never warns";
  // Three saves went through with one id, so a single row remains.
  EXPECT_EQ(names(), "Bonus days");
}

TEST_F(LeaveTypesTest, APackTypeKeepsItsIdFloorAndHealthClassWhateverIsSent) {
  // The id, floor, health class and team flag sent here all go against the pack, and each must
  // come back replaced. The tier is sent as a pair, the short form.
  const Json sick = company_type({{"id", "foreign"},
                                  {"packKey", "ke.sick"},
                                  {"name", "Sick days"},
                                  {"entitlementMilli", 14000},
                                  {"payTiers", Json::array({Json::array({7000, 10000})})},
                                  {"statutoryMinMilli", 0},
                                  {"healthClass", false},
                                  {"showTypeToTeam", true}});
  // Nothing was seeded before, so this save also shows that a pack type can be created without
  // seeding.
  const Json saved = ok("saveLeaveType", {sick});
  EXPECT_EQ(saved["id"], "lt:ke.sick");
  EXPECT_EQ(saved["packKey"], "ke.sick");
  EXPECT_EQ(saved["statutoryMinMilli"], 14000);
  EXPECT_EQ(saved["healthClass"], true);
  EXPECT_EQ(saved["showTypeToTeam"], false);
  EXPECT_EQ(count("SELECT count(*) FROM leave_types WHERE id='foreign'"), 0);

  // The floor sent is still 0; the warning comes from the pack's 14,000 against an entitlement of
  // 10,000.
  Json lower = sick;
  lower["entitlementMilli"] = 10000;
  EXPECT_EQ(refusal("saveLeaveType", {lower}),
            "INVALID_INPUT: Sick days is below the statutory minimum of 14.000 days. Add a note "
            "to go ahead.");
  // Here the row exists with its pack key but the call leaves the key out, so the company path
  // refuses it.
  EXPECT_EQ(refusal("saveLeaveType", {company_type({{"id", "lt:ke.sick"}})}),
            "INVALID_INPUT: Keep the country pack key on a pack leave type");
  EXPECT_EQ(refusal("saveLeaveType", {company_type({{"packKey", "ke.sabbatical"}})}),
            "INVALID_INPUT: This country pack has no such leave type");
  EXPECT_EQ(refusal("saveLeaveType", {company_type({{"id", "t-9"}})}),
            "INVALID_INPUT: Leave type not found");
}

TEST_F(LeaveTypesTest, ASaveChecksItsNumbersAndWordsInOrder) {
  const std::string numbers = "INVALID_INPUT: Check the entitlement, pay tiers, notice and expiry";
  const Json tier = Json::array({1000, 10000});
  Json five = Json::array();
  for (int i = 0; i < 5; ++i) five.push_back(tier);
  Json six = five;
  six.push_back(tier);
  std::string two_byte;
  // 31 letters of two bytes each are 62 bytes, over the limit of 60 although the letters are
  // fewer.
  for (int i = 0; i < 31; ++i) two_byte += "\xC3\xA9";
  struct Case {
    Json extra;
    std::string expected;
  };
  // Limits are tried on both sides where that matters: five tiers and 365 days of notice pass, six
  // and 366 do not. The case with "weekly" and 366 breaks two rules and must report the words,
  // which are checked first. The last case fails while the record is read, before any check of the
  // save.
  for (const Case& c : {
           Case{{{"payTiers", five}}, "answered"},
           Case{{{"payTiers", six}}, numbers},
           Case{{{"payTiers", Json::array({Json::array({1000, 10001})})}}, numbers},
           Case{{{"payTiers", Json::array({Json::array({366001, 10000})})}}, numbers},
           Case{{{"minNoticeDays", 365}}, "answered"},
           Case{{{"minNoticeDays", 366}}, numbers},
           Case{{{"entitlementMilli", 366001}}, numbers},
           Case{{{"eligibleAfterMonths", 121}}, numbers},
           Case{{{"expiryMonths", 121}}, numbers},
           Case{{{"carryOverMaxMilli", 4000000000u}}, "answered"},
           Case{{{"name", std::string(60, 'a')}}, "answered"},
           Case{{{"name", two_byte}}, "INVALID_INPUT: " + std::string(core::kTextTooLong)},
           Case{{{"name", "  "}}, "INVALID_INPUT: Name the leave type (up to 60 characters)"},
           Case{{{"unit", "Working_days"}},
                "INVALID_INPUT: Choose a unit and how the leave builds up"},
           Case{{{"accrual", "weekly"}, {"minNoticeDays", 366}},
                "INVALID_INPUT: Choose a unit and how the leave builds up"},
           Case{{{"archived", 0}}, "INVALID_INPUT: " + std::string(core::kCheckFields)},
       }) {
    EXPECT_EQ(refusal("saveLeaveType", {company_type(c.extra)}), c.expected) << c.extra.dump();
  }
  // The type is valid and the member may view, so only the missing hr.edit can refuse it. The
  // first 12 characters are the error code.
  books().session_actor = test_support::member_actor({"hr.view"});
  EXPECT_EQ(refusal("saveLeaveType", {company_type()}).substr(0, 12), "HR_FORBIDDEN");
}

TEST_F(LeaveTypesTest, SeedingAddsTheKenyanTypesAndRoutesLeaveAndOvertimeToTheManager) {
  const Json seeded = ok("seedLeaveTypes", {});
  // Nine types in the pack, listed by name, which puts annual leave first.
  ASSERT_EQ(seeded.size(), 9u);
  EXPECT_EQ(seeded[0]["name"], "Annual leave");
  // The inner select sorts, so the joined text does not depend on the order of the rows in the
  // table.
  EXPECT_EQ(rows_text("SELECT group_concat(id) FROM (SELECT id FROM leave_types ORDER BY id)"),
            "lt:ke.annual,lt:ke.compassionate,lt:ke.marriage,lt:ke.maternity,lt:ke.paternity,"
            "lt:ke.pre_adoptive,lt:ke.sick,lt:ke.study,lt:ke.unpaid");
  // The seeding leaves the team flag at its default of false, hence the 0 after the health class
  // of 1.
  EXPECT_EQ(rows_text("SELECT pay_tiers_json AS a,health_class AS b,show_type_to_team AS c,"
                      "statutory_min_milli AS d FROM leave_types WHERE id='lt:ke.sick'"),
            R"([{"daysMilli":7000,"payBps":10000},{"daysMilli":7000,"payBps":5000}] 1 0 14000)");
  EXPECT_EQ(rows_text("SELECT id AS a,doc_kind AS b,min_amount AS c,branch_id AS d,steps AS e,"
                      "allow_self AS f,active AS g FROM approval_policies ORDER BY id"),
            R"(hr-default:leave_request leave_request 0 null [{"kind":"manager"}] 1 1; )"
            R"(hr-default:overtime overtime 0 null [{"kind":"manager"}] 1 1)");

  // Only what the Employment Act requires is statutory; the rest is common practice.
  std::vector<std::string> statutory;
  // Adds a type without a pack key, so the list below also covers one that no seed matches.
  ok("saveLeaveType", {company_type()});
  for (const Json& type : ok("leaveTypes", {})) {
    // packKey is null on the company type and could not be read as text; its "statutory" is false,
    // so it is skipped.
    if (type["statutory"].get<bool>()) statutory.push_back(type["packKey"].get<std::string>());
  }
  // The list comes in order of names, not keys, so sort before comparing.
  std::ranges::sort(statutory);
  EXPECT_EQ(statutory, (std::vector<std::string>{"ke.annual", "ke.maternity", "ke.paternity",
                                                 "ke.pre_adoptive", "ke.sick"}));

  exec("UPDATE leave_types SET name='Annual' WHERE id='lt:ke.annual'");
  // Ten are the nine pack types and the one company type. The renamed row is kept because seeding
  // inserts with Keep.
  EXPECT_EQ(ok("seedLeaveTypes", {}).size(), 10u) << "nothing new the second time";
  EXPECT_EQ(rows_text("SELECT name FROM leave_types WHERE id='lt:ke.annual'"), "Annual");
  // The command writes its event on each run, even when it adds no type.
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action='hr.leave_types.seeded'"), 2);
}

TEST_F(LeaveTypesTest, SeedingABookThatHasTypesOrRoutesLeaveCreatesNoSecondPolicy) {
  // One company type is enough to make the count non-zero, so the nine types are added but no
  // policies.
  insert("t-1", "Bonus");
  ok("seedLeaveTypes", {});
  EXPECT_EQ(count("SELECT count(*) FROM leave_types"), 10);
  EXPECT_EQ(count("SELECT count(*) FROM approval_policies"), 0) << "the book had a leave type";

  // Emptying the table brings the count back to zero, so the policies are tried again. The book's
  // own leave_request policy blocks the default for that kind alone, and overtime still gets one.
  exec(
      "DELETE FROM leave_types;"
      "INSERT INTO approval_policies(id,doc_kind,min_amount,steps,allow_self,active) "
      "VALUES('mine','leave_request',0,'[]',0,1)");
  ok("seedLeaveTypes", {});
  EXPECT_EQ(
      rows_text("SELECT group_concat(id) FROM (SELECT id FROM approval_policies ORDER BY id)"),
      "hr-default:overtime,mine");
}

// The nine types arrive without the event, as seed_pack_leave_types leaves them; only the
// command's path through write_seed_leave_types adds it.
TEST_F(LeaveTypesTest, SwitchingAModuleOnWhileLeaveIsOnSeedsWithoutTheSeedingAuditEvent) {
  ok("setModuleEnabled", {Json("attendance"), Json(true)});
  EXPECT_EQ(count("SELECT count(*) FROM leave_types"), 9);
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action='hr.leave_types.seeded'"), 0);
}

TEST_F(LeaveTypesTest, TheLeaveEmployeeIsTheWorkingViewWithTheirOwnRestDays) {
  EmployeeInput shift_worker = test_support::person("Amina Otieno", "2024-02-01");
  // A pattern of one rest day must win over the book's week, which the second employee, who has no
  // pattern, falls back to.
  shift_worker.work_pattern = std::vector<std::uint8_t>{3};
  put("emp-1", shift_worker);
  put("emp-2", test_support::person("Baraka Mwangi"));
  const auto amina = load_leave_employee(books(), "emp-1");
  ASSERT_TRUE(amina) << amina.error().message;
  EXPECT_EQ(amina->spell_start, "2024-02-01");
  EXPECT_EQ(amina->rest_days, std::vector<std::uint8_t>{3});
  const auto baraka = load_leave_employee(books(), "emp-2");
  ASSERT_TRUE(baraka) << baraka.error().message;
  EXPECT_EQ(baraka->rest_days, (std::vector<std::uint8_t>{6, 7})) << "the book's week";
  EXPECT_EQ(load_leave_employee(books(), "emp-9").error(),
            core::invalid_input("Employee not found"));
}

TEST_F(LeaveTypesTest, TheLeaveDefaultsAreTheCountryPackWithTheOwnersOverrides) {
  EXPECT_EQ(ok("leaveDefaults", {}), pack_ke::serialize_hr_pack(pack_ke::ke_hr_pack()));
  core::Json settings = hr_settings_json(HrSettings{});
  // An override names its field by a path, with 0 as the index of the first leave type in the
  // pack.
  settings["packOverrides"] = Json::array(
      {Json{{"field", "leaveTypes.0.name"}, {"value", "Holiday"}, {"note", "Our word"}}});
  ok("saveHrSettings", {settings});
  EXPECT_EQ(ok("leaveDefaults", {})["leaveTypes"][0]["name"], "Holiday");
  // A member with no permissions is refused both reads, since each asks for hr.view.
  books().session_actor = test_support::member_actor({});
  EXPECT_EQ(refusal("leaveDefaults", {}).substr(0, 12), "HR_FORBIDDEN");
  EXPECT_EQ(refusal("leaveTypes", {}).substr(0, 12), "HR_FORBIDDEN");
}

}  // namespace
}  // namespace tavoro::db
