/*
 * Pins the Kenyan HR pack as data: the tests build it with ke_hr_pack, write it with
 * serialize_hr_pack and compare the result with literals, so a changed figure, key or order fails
 * here until the expected text changes with it. Some tests look into the JSON through pointers
 * such as /leaveTypes/1; others walk the structs, where optionals and the verified flags can be
 * read directly. Tests share no state, since each builds its own pack. Many cases address rows by
 * position, so a row inserted in the middle of a list shifts the expectations after it.
 */
#include "pack-ke/hr_pack.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

namespace tavoro::pack_ke {
namespace {

// Builds and writes a new pack on each call. Callers keep the result in a local, because
// references taken into the JSON live only as long as that local.
core::Json pack_json() {
  return serialize_hr_pack(ke_hr_pack());
}

// Gives the keys in iteration order. The order checks work because core::Json iterates keys as
// they were written; a type that sorts its keys would put "casual" first instead of "verified".
std::vector<std::string> keys_of(const core::Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

TEST(HrPack, WritesTheTwentyOneKeysInTheirOrder) {
  const core::Json pack = pack_json();
  // Vector equality checks names, order and count at once, so a new top-level field needs its key
  // added here at the same place.
  EXPECT_EQ(keys_of(pack), (std::vector<std::string>{"verified",
                                                     "leaveTypes",
                                                     "holidays",
                                                     "restDayEvery",
                                                     "maxWeeklyHoursMilli",
                                                     "maxNightWeeklyHoursMilli",
                                                     "overtimeBps",
                                                     "notice",
                                                     "probation",
                                                     "severance",
                                                     "servicePayExemptIfNssf",
                                                     "leavePayBasis",
                                                     "duesComponentFlags",
                                                     "casual",
                                                     "deductionCaps",
                                                     "hireChecks",
                                                     "retirementAge",
                                                     "headcountTriggers",
                                                     "retentionYearsAfterExit",
                                                     "exitNotices",
                                                     "defaults"}));
  EXPECT_EQ(keys_of(pack["holidays"]),
            (std::vector<std::string>{"fixed", "easterOffsets", "gazetted", "sundayToMonday",
                                      "verified"}));
  // The pack as a whole stays unverified even though single rows, such as /exitNotices/1, carry
  // verified true. The JSON side has to be a real boolean: a null or the text "false" would not
  // compare equal.
  EXPECT_EQ(pack["verified"], false);
  EXPECT_FALSE(ke_hr_pack().verified);
}

// The counts catch a row added or dropped at a position that the row-by-row cases below do not
// look at.
TEST(HrPack, ListsHoldTheirCounts) {
  const core::Json pack = pack_json();
  struct Case {
    std::string_view pointer;
    std::size_t count;
  };
  for (const Case& c :
       {Case{"/leaveTypes", 9}, Case{"/holidays/fixed", 8}, Case{"/holidays/easterOffsets", 2},
        Case{"/holidays/gazetted", 3}, Case{"/duesComponentFlags", 9},
        Case{"/headcountTriggers", 7}, Case{"/exitNotices", 2}, Case{"/defaults", 42},
        Case{"/hireChecks/permitReminderDays", 3}}) {
    // Each pointer has to name a place that exists, since a lookup in a const value cannot add
    // one.
    const core::Json& list = pack[core::Json::json_pointer(std::string(c.pointer))];
    // Stops the test before size() is read, because size() also answers for other types: an object
    // gives its number of members, a text 1 and null 0.
    ASSERT_TRUE(list.is_array()) << c.pointer;
    EXPECT_EQ(list.size(), c.count) << c.pointer;
  }
}

// One row of each record kind, whole, so a key out of order or a wrong JSON
// type shows.
TEST(HrPack, EachRecordKindIsWrittenWithItsKeysInOrder) {
  const core::Json pack = pack_json();
  struct Case {
    std::string_view pointer;
    std::string_view json;
  };
  // Indexes count from 0, so /leaveTypes/1 is the second row. Between the whole sick-leave row and
  // the short unit and accrual cases, each LeaveUnit and LeaveAccrual value is written at least
  // once.
  for (
      const Case& c : {
          Case{"/leaveTypes/1",
               R"({"packKey":"ke.sick","name":"Sick leave","unit":"working_days",
                  "entitlementMilli":14000,"accrual":"upfront",
                  "payTiers":[{"daysMilli":7000,"payBps":10000},{"daysMilli":7000,"payBps":5000}],
                  "eligibleAfterMonths":2,"expiryMonths":null,"carryOverMaxMilli":0,
                  "statutoryMinMilli":14000,
                  "requiresDocument":true,"minNoticeDays":0,"healthClass":true,
                  "pausesAccrual":false,"statutory":true,"verified":false,
                  "source":"EA s.30; working-day unit uncertain"})"},
          Case{"/leaveTypes/2/unit", R"("months")"},
          Case{"/leaveTypes/2/entitlementMilli", "3000"},
          Case{"/leaveTypes/3/unit", R"("calendar_days")"},
          Case{"/leaveTypes/0/accrual", R"("monthly")"},
          Case{"/leaveTypes/6/payTiers", "[]"},
          Case{"/leaveTypes/7/accrual", R"("none")"},
          Case{"/holidays/fixed/3", R"({"monthDay":"10-10","name":"Mazingira Day"})"},
          Case{
              "/holidays/easterOffsets",
              R"([{"offsetDays":-2,"name":"Good Friday"},{"offsetDays":1,"name":"Easter Monday"}])"},
          Case{"/holidays/gazetted/2",
               R"({"date":"2027-03-10","name":"Idd ul Fitr","verified":false})"},
          Case{"/holidays/sundayToMonday", "true"},
          Case{"/holidays/verified", "false"},
          Case{"/overtimeBps",
               R"({"weekday":15000,"restDay":20000,"holiday":20000,"restDayVerified":false})"},
          Case{"/notice",
               R"({"dailyDays":0,"shorterThanMonthOnePeriod":true,"monthlyDays":28,
                  "longerContractPrevails":true,"waiverPaysUnserved":true,
                  "recoveryNeedsConsentOrClause":true,"recoveryCountsTowardCap":true,
                  "redundancyMonths":1,"nonUnionMonthsVerified":false})"},
          Case{"/probation",
               R"({"maxMonths":6,"extensionMonths":6,"noticeDays":7,"writtenOnly":true,
                  "extensionNeedsAgreement":true,"hearingRecommended":true,
                  "hearingVerified":false})"},
          Case{"/severance",
               R"({"daysPerCompletedYear":15,"basis":"basic","redundancyOnly":true,
                  "basisVerified":false})"},
          Case{"/leavePayBasis",
               R"({"basis":"basic_times_12_over_working_days_per_year","statutoryDayDivisor":30,
                  "deductionBasis":"working_days_in_month","verified":false})"},
          Case{"/duesComponentFlags/3",
               R"({"item":"severance","taxable":true,"nssf":false,"shif":false,"ahl":false,
                  "spreading":true,"verified":false})"},
          Case{"/duesComponentFlags/7",
               R"({"item":"reimbursements","taxable":false,"nssf":false,"shif":false,
                  "ahl":false,"spreading":false,"verified":false})"},
          Case{"/casual",
               R"({"oneMonthEquivalent":"calendar_month","workingDays":26,
                  "fullTermsAfterMonths":2,"warnDays":21,"artificialBreakMaxDays":2,
                  "countsRestDays":true,"countsPublicHolidays":true,"workExpectedMonths":3,
                  "verified":false})"},
          Case{"/deductionCaps",
               R"({"totalBps":6667,"totalNumerator":2,"totalDenominator":3,"loanBps":5000,
                  "absenceDaysPerDayMilli":1000})"},
          Case{"/hireChecks",
               R"({"minimumAge":13,"lightWorkUntilAge":16,"hazardousWorkMinimumAge":18,
                  "permitForNonCitizens":true,"permitReminderDays":[90,60,30]})"},
          Case{"/restDayEvery", "7"},
          Case{"/retirementAge", "60"},
          Case{"/retentionYearsAfterExit", "5"},
          Case{"/headcountTriggers/3",
               R"({"key":"disability_quota","minimum":20,
                  "text":"Check the 5% disability employment requirement",
                  "law":"PWD Act 2025; commencement uncertain","verified":false})"},
          Case{"/exitNotices/1",
               R"({"key":"immigration","withinDays":15,"minimumHeadcount":0,"permitOnly":true,
                  "law":"KCIA 2011 [S]","verified":true})"},
          Case{"/defaults/0",
               R"({"key":"annual_accrual_milli_per_month","value":1750,"source":"EA s.28",
                  "verified":true})"},
          Case{"/defaults/4/value", R"("basic")"},
          Case{"/defaults/7/value", "[6,7]"},
          Case{"/defaults/9/value", "true"},
          Case{"/defaults/41",
               R"({"key":"onboarding_items","value":["NSSF registration","SHA registration",
                  "KRA PIN check","Add to WIBA cover","Contract issued","Privacy notice given"],
                  "source":"Company checklist","verified":true})"},
      }) {
    // Parsing the expected text first drops its line breaks and spaces, so only content is
    // compared. The dumped texts are compared rather than the values because nlohmann's comparison
    // treats 14000 and 14000.0 as equal, while their texts differ.
    EXPECT_EQ(pack[core::Json::json_pointer(std::string(c.pointer))].dump(),
              core::parse_json(c.json).dump())
        << c.pointer;
  }
}

TEST(HrPack, OnlyAnnualLeaveExpires) {
  // Looping over a member of the returned temporary keeps the whole pack alive until the loop
  // ends, so no named copy is needed.
  for (const LeaveTypeSeed& leave : ke_hr_pack().leave_types) {
    if (leave.pack_key == "ke.annual") {
      // Comparing the optional with a plain number fails for an absent value as well as for a
      // different one, so it needs no has_value check first.
      EXPECT_EQ(leave.expiry_months, 18);
    } else {
      EXPECT_EQ(leave.expiry_months, std::nullopt) << leave.pack_key;
    }
  }
}

TEST(HrPack, EveryRuleNamesItsSourceAndEveryKeyIsUnique) {
  const HrPack pack = ke_hr_pack();
  // One set per list: a key must be unique within its own list but may occur again in another.
  std::set<std::string> leave_keys, dues_items, trigger_keys, notice_keys, default_keys;
  for (const LeaveTypeSeed& leave : pack.leave_types) {
    EXPECT_FALSE(leave.source.empty()) << leave.pack_key;
    // insert returns false in `second` when the key is already in the set, so the failure shows at
    // the repeat and names it.
    EXPECT_TRUE(leave_keys.insert(leave.pack_key).second) << leave.pack_key;
  }
  // ComponentFlags has no source or law field, so only the uniqueness of its item names can be
  // checked.
  for (const ComponentFlags& flags : pack.dues_component_flags) {
    EXPECT_TRUE(dues_items.insert(flags.item).second) << flags.item;
  }
  for (const HeadcountTrigger& trigger : pack.headcount_triggers) {
    EXPECT_FALSE(trigger.law.empty()) << trigger.key;
    EXPECT_FALSE(trigger.text.empty()) << trigger.key;
    EXPECT_TRUE(trigger_keys.insert(trigger.key).second) << trigger.key;
  }
  for (const ExitNoticeRule& notice : pack.exit_notices) {
    EXPECT_FALSE(notice.law.empty()) << notice.key;
    EXPECT_TRUE(notice_keys.insert(notice.key).second) << notice.key;
  }
  for (const HrDefault& entry : pack.defaults) {
    EXPECT_FALSE(entry.source.empty()) << entry.key;
    EXPECT_TRUE(default_keys.insert(entry.key).second) << entry.key;
  }
}

TEST(HrPack, DefaultsAreNumbersTextsYesNoOrListsAndTheListsAndYesNoAreVerified) {
  for (const HrDefault& entry : ke_hr_pack().defaults) {
    const core::Json& value = entry.value;
    // is_number_integer refuses fractions, so a fractional figure has to be held scaled: the
    // monthly leave accrual is 1750 thousandths, not 1.75.
    EXPECT_TRUE(value.is_number_integer() || value.is_string() || value.is_boolean() ||
                value.is_array())
        << entry.key;
    // Only yes/no values and lists must be verified; a number or a text may still be marked
    // unverified.
    if (value.is_boolean() || value.is_array()) {
      EXPECT_TRUE(entry.verified) << entry.key;
    }
    // Iterating a JSON scalar would visit the scalar itself once, so anything but a list leaves
    // before the item checks.
    if (!value.is_array()) continue;
    // An empty list would pass the loop below without one check, so it is refused here.
    EXPECT_FALSE(value.empty()) << entry.key;
    for (const core::Json& item : value) {
      EXPECT_TRUE(item.is_number_integer() || item.is_string()) << entry.key;
      // Each item must have the type of the first: [6,7] passes, a number beside a text fails.
      // nlohmann keeps signed and unsigned integers as separate types, so a list of numbers has to
      // be stored in one of them throughout.
      EXPECT_EQ(item.type(), value.front().type()) << entry.key;
    }
  }
}

TEST(HrPack, EveryCallGivesTheSameFreshPack) {
  HrPack first = ke_hr_pack();
  // Taken before the edits below, so it can serve as the reference for the last check.
  const std::string written = serialize_hr_pack(first).dump();
  // The defaulted operator== compares field by field down through the nested lists, so this covers
  // the whole pack and not just its JSON.
  EXPECT_EQ(first, ke_hr_pack());
  // The three edits touch a number in a list of structs, a JSON value and a whole list. If packs
  // shared any of these, the second pack would show 30000 instead of 21000, or a written text that
  // differs.
  first.leave_types.front().entitlement_milli = 30000;
  first.defaults.front().value = 0;
  first.holidays.fixed.clear();
  const HrPack second = ke_hr_pack();
  EXPECT_EQ(second.leave_types.front().entitlement_milli, 21000);
  EXPECT_EQ(serialize_hr_pack(second).dump(), written);
}

}  // namespace
}  // namespace tavoro::pack_ke
