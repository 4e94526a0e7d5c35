/*
 * Checks the pack reader against the serializer, which supplies nearly all the input. A full Kenya
 * pack is written to JSON, one place in it is changed, and the test states whether the result may
 * still be read. Between them the cases cover number widths, unknown and absent members, null, and
 * records given as arrays.
 */
#include "db/hr_links/pack_record.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace tavoro::db {
namespace {

core::Json kenya_json() {
  return pack_ke::serialize_hr_pack(pack_ke::ke_hr_pack());
}

TEST(HrPackRecord, BothPacksReadBackEqual) {
  for (const pack_ke::HrPack& pack : {empty_hr_pack(), pack_ke::ke_hr_pack()}) {
    const auto read = read_hr_pack(pack_ke::serialize_hr_pack(pack));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, pack);
  }
  EXPECT_EQ(empty_hr_pack().deduction_caps.total_denominator, 0u);
  EXPECT_FALSE(empty_hr_pack().verified);
}

TEST(HrPackRecord, ReadsEachMemberStrictly) {
  struct Case {
    const char* pointer;
    core::Json value;
    bool reads;
  };
  // A lambda called on the spot, so the altered holidays object can be const. It has every proper
  // member plus one unknown, so only the extra name can cause the refusal.
  const core::Json extra_member = [] {
    core::Json holidays = kenya_json()["holidays"];
    holidays["ownFlag"] = true;
    return holidays;
  }();
  // 255 and 4294967295 are the largest values of their widths, each refused or accepted at the
  // edge. 1e3 is a whole number but parses as floating point, so it is refused like 45000.5. The
  // {"months": null} case guards the rule that a unit is written as a plain word.
  for (const Case& c : {
           Case{"/restDayEvery", 255, true},
           Case{"/restDayEvery", 256, false},
           Case{"/maxWeeklyHoursMilli", 4294967295, true},
           Case{"/maxWeeklyHoursMilli", -1, false},
           Case{"/maxWeeklyHoursMilli", 45000.5, false},
           Case{"/maxWeeklyHoursMilli", 1e3, false},
           Case{"/holidays", extra_member, false},
           Case{"/holidays/easterOffsets/0/offsetDays", -3, true},
           Case{"/leaveTypes/0/unit", "fortnights", false},
           Case{"/leaveTypes/0/unit", core::Json{{"months", nullptr}}, false},
           Case{"/leaveTypes/0/expiryMonths", nullptr, true},
           Case{"/defaults/0/value", nullptr, true},
           Case{"/defaults/0/value", core::Json{{"any", core::Json::array({1, "two"})}}, true},
           Case{"/verified", 0, false},
       }) {
    // A fresh copy for each case keeps one change from reaching the next.
    core::Json pack = kenya_json();
    pack[core::Json::json_pointer(c.pointer)] = c.value;
    const auto read = read_hr_pack(pack);
    EXPECT_EQ(read.has_value(), c.reads) << c.pointer << " " << c.value.dump();
    if (read && c.reads) {
      // Reading could succeed and still lose or alter a value; writing the pack out again shows
      // that it did not.
      EXPECT_EQ(pack_ke::serialize_hr_pack(*read), pack) << c.pointer << " reads back unchanged";
    }
  }
}

TEST(HrPackRecord, OnlyTheExpiryAndTheCarryOverMayBeAbsent) {
  core::Json pack = kenya_json();
  pack["leaveTypes"][0].erase("expiryMonths");
  pack["leaveTypes"][1].erase("carryOverMaxMilli");
  const auto read = read_hr_pack(pack);
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->leave_types[0].expiry_months);
  EXPECT_FALSE(read->leave_types[1].carry_over_max_milli);
  // The two earlier removals are still in place and were accepted, so this one alone explains the
  // refusal.
  pack["leaveTypes"][0].erase("source");
  EXPECT_FALSE(read_hr_pack(pack));
  core::Json no_value = kenya_json();
  no_value["defaults"][0].erase("value");
  EXPECT_FALSE(read_hr_pack(no_value));
}

// The values of an object's members in order: the record's array form.
core::Json values_of(const core::Json& object) {
  core::Json values = core::Json::array();
  for (const auto& [name, value] : object.items()) values.push_back(value);
  return values;
}

TEST(HrPackRecord, ARecordMayComeAsTheArrayOfAllItsValues) {
  const core::Json kenya = kenya_json();
  core::Json five = values_of(kenya["holidays"]);
  core::Json four = five;
  // Index 4 is the last of the five values, the verified flag.
  four.erase(4);
  core::Json six = five;
  six.push_back(true);
  core::Json seed = values_of(kenya["leaveTypes"][1]);
  // Stops the test if the slot is not null, since the case below is meant to show that a null
  // still counts as a value.
  ASSERT_TRUE(seed[7].is_null()) << "sick leave has no expiry";
  core::Json seed_short = seed;
  seed_short.erase(seed_short.size() - 1);
  core::Json fallback = values_of(kenya["defaults"][0]);
  // Slot 1 is the default's value, the member that may be null but not missing.
  fallback[1] = nullptr;
  struct Case {
    const char* pointer;
    core::Json value;
    bool reads;
  };
  for (const Case& c :
       {Case{"/holidays", five, true}, Case{"/holidays", four, false},
        Case{"/holidays", six, false}, Case{"/leaveTypes/1", seed, true},
        Case{"/leaveTypes/1", seed_short, false}, Case{"/defaults/0", fallback, true},
        Case{"/defaults/0", core::Json::array({"key"}), false}}) {
    core::Json pack = kenya;
    pack[core::Json::json_pointer(c.pointer)] = c.value;
    const auto read = read_hr_pack(pack);
    EXPECT_EQ(read.has_value(), c.reads) << c.pointer << " " << c.value.dump();
  }
  core::Json as_list = kenya;
  as_list["holidays"] = five;
  // Reading is not enough for the array form: each value must also land in its own member.
  EXPECT_EQ(*read_hr_pack(as_list), pack_ke::ke_hr_pack());
  EXPECT_TRUE(read_hr_pack(values_of(kenya)));
}

}  // namespace
}  // namespace tavoro::db
