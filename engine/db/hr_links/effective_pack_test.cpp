/*
 * Checks which HR rules come out of a book for a given company pack and list of stored overrides,
 * and which message a bad override gives. The tests choose a pack, store settings and read again
 * on the same open book, so the reader also has to notice each change instead of returning the
 * rules it kept from the call before. One table of cases runs twice, first as stored overrides and
 * then through the check made at a save, so that the two cannot drift apart.
 */
#include "db/hr_links/effective_pack.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/base/store.hpp"
#include "db/hr_links/pack_record.hpp"
#include "db/hr_links/testing/hr_settings_fixture.hpp"

namespace tavoro::db {
namespace {

using test_support::override_of;

// Spells the expected refusals out in full instead of calling the code that builds them, so a
// change of wording there fails these tests.
class EffectivePack : public test_support::HrSettingsTest {
 protected:
  // A stored override's refusal as every reader gives it: the override named,
  // why, and where it is changed.
  static std::string refusal_of(std::string_view name, std::string reason, bool stored) {
    // The reason becomes the middle of a sentence, so its own full stop goes and its first letter
    // is lowered: "Unknown country default" ends up as "can't be used: unknown country default."
    if (reason.ends_with('.')) reason.pop_back();
    // std::tolower is defined only for unsigned char values and EOF, which is why the character is
    // cast first.
    reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    std::string message =
        "The country default override " + std::string(name) + " can't be used: " + reason + ".";
    if (stored) {
      message +=
          " Change or remove it in People settings, under Departures from the pack's defaults.";
    }
    return message;
  }
  static std::string stored_refusal(std::string_view field, std::string reason) {
    return refusal_of("\"" + std::string(field) + "\"", std::move(reason), true);
  }
  static std::string field_of(const core::Json& item) {
    // An override is stored either as a list, with the field first, or as a record. The item must
    // hold its field, as a const lookup cannot add a missing member.
    const core::Json& field = item.is_array() ? item[0] : item["field"];
    return field.get<std::string>();
  }

  // The message of the failed read, or "ok".
  std::string outcome() {
    const auto pack = effective_hr_pack(*ctx);
    return pack ? std::string("ok") : pack.error().message;
  }
};

TEST_F(EffectivePack, TheBaseIsTheKenyanPackOnlyForACompanyOnKe) {
  ASSERT_TRUE(effective_hr_pack(*ctx));
  EXPECT_EQ(*effective_hr_pack(*ctx), empty_hr_pack()) << "no company";
  use_pack("za");
  EXPECT_EQ(*effective_hr_pack(*ctx), empty_hr_pack());
  use_pack("ke");
  EXPECT_EQ(*effective_hr_pack(*ctx), pack_ke::ke_hr_pack());
  // Anything but a list under packOverrides counts as no overrides and is not an error.
  for (const char* overrides : {"null", "{}"}) {
    store_overrides(core::parse_json(overrides));
    EXPECT_EQ(*effective_hr_pack(*ctx), pack_ke::ke_hr_pack()) << overrides;
  }
  core::Json settings = hr_settings_json(HrSettings{});
  // Settings without the member at all read the same way.
  settings.erase("packOverrides");
  store_settings(settings.dump());
  EXPECT_EQ(*effective_hr_pack(*ctx), pack_ke::ke_hr_pack());
}

TEST_F(EffectivePack, OverridesApplyInOrderAndTheLaterWins) {
  use_pack("ke");
  core::Json tiers = core::Json::array({core::Json{{"daysMilli", 5000}, {"payBps", 10000}}});
  // Each override works on the result of those before it. The weekday rate goes to 17500 and then
  // 20000; the pay tiers are replaced whole by {5000, 10000}, and the next override reaches into
  // that new list to make it {5000, 5000}. Full stops and slashes are mixed to show that both
  // separate.
  store_overrides(core::Json::array({
      override_of("overtimeBps.weekday", 17500),
      override_of("overtimeBps.weekday", 20000),
      override_of("leaveTypes.0.name", "Holiday"),
      override_of("leaveTypes/0/payTiers", tiers),
      override_of("leaveTypes.0.payTiers.0.payBps", 5000),
      override_of("defaults.0.value", core::Json::array({"any", 1})),
  }));
  const auto pack = effective_hr_pack(*ctx);
  ASSERT_TRUE(pack) << pack.error().message;
  EXPECT_EQ(pack->overtime_bps.weekday, 20000u);
  EXPECT_EQ(pack->leave_types[0].name, "Holiday");
  EXPECT_EQ(pack->leave_types[0].pay_tiers, (std::vector<pack_ke::PackPayTier>{{5000, 5000}}));
  EXPECT_EQ(pack->defaults[0].value, core::Json::array({"any", 1}));
}

// A record or list given whole is held to the flags of the pack it replaces:
// a flag may stay true or turn false, never turn true.
TEST_F(EffectivePack, AWholeRecordOrListCannotTurnAVerifiedFlagTrue) {
  use_pack("ke");
  const pack_ke::HrPack kenya = pack_ke::ke_hr_pack();
  const core::Json pack = pack_ke::serialize_hr_pack(kenya);
  // These three hold the cases to their starting point: if sick leave were already verified,
  // setting its flag to true would turn nothing and the refusal would not come.
  ASSERT_FALSE(kenya.leave_types[1].verified) << "sick leave's unit is unconfirmed";
  ASSERT_FALSE(kenya.overtime_bps.rest_day_verified);
  ASSERT_TRUE(kenya.leave_types[0].verified);
  core::Json sick_verified = pack["leaveTypes"];
  sick_verified[1]["verified"] = true;
  core::Json annual_unverified = pack["leaveTypes"];
  annual_unverified[0]["verified"] = false;
  core::Json rates = pack["overtimeBps"];
  rates["restDayVerified"] = true;
  // The added entry copies one that is already verified, but it stands at a position the pack did
  // not have, so its true flag counts as newly set.
  core::Json added = pack["leaveTypes"];
  added.push_back(pack["leaveTypes"][0]);
  const std::string verified = "An override cannot mark legal research as verified";
  struct Case {
    core::Json item;
    std::string expected;
  };
  // None of these fields has "verified" in its name, so the refusals come from comparing the
  // patched pack with the unpatched one. The last two give back what is there, true flags
  // included, and pass.
  for (const Case& c : {Case{override_of("leaveTypes", sick_verified), verified},
                        Case{override_of("overtimeBps", rates), verified},
                        Case{override_of("leaveTypes", added), verified},
                        Case{override_of("leaveTypes", annual_unverified), "ok"},
                        Case{override_of("leaveTypes", pack["leaveTypes"]), "ok"},
                        Case{override_of("overtimeBps", pack["overtimeBps"]), "ok"}}) {
    store_overrides(core::Json::array({c.item}));
    EXPECT_EQ(outcome(),
              c.expected == "ok" ? c.expected : stored_refusal(field_of(c.item), c.expected))
        << c.item.dump();
  }
}

TEST_F(EffectivePack, AnOverrideThatCannotBeAppliedStopsTheReadWithItsMessage) {
  const std::string unknown = "Unknown country default";
  const std::string verified = "An override cannot mark legal research as verified";
  const std::string value = "Check the country default value and unit";
  const std::string range = "Check the rest-day interval and overtime rates";
  const std::string too_long(core::kTextTooLong);
  // A missing note and an unknown member both fail while the override itself is read, before its
  // field is looked up.
  core::Json no_note = override_of("restDayEvery", 7);
  no_note.erase("note");
  core::Json extra = override_of("restDayEvery", 7);
  extra["more"] = 1;
  // Replaces the whole rates record, so the members left out are gone and the pack no longer reads
  // back.
  core::Json partial_rates = core::Json{{"weekday", 15000}};
  const std::string holiday = "A fixed holiday must use a valid MM-DD date";
  const std::string gazetted = "A gazetted holiday must use a valid date";
  struct Case {
    core::Json item;
    std::string expected;
  };
  // Several cases sit on an edge. An interval of 31 passes, 32 reads but is out of range, and 256
  // already fails the read. "Verified" is refused even with false, as the name alone decides, in
  // upper or lower case. "00" and "+0" are no list positions, "overtimeBps." ends in an empty
  // token that names no member, and "overtimeBps.weekday.more" goes below a number. "nowhere" with
  // a blank note gets the note's message because the note is checked before the place.
  const std::vector<Case> kenya = {
      {override_of("overtimeBps.weekday", 17500), "ok"},
      {override_of("overtimeBps.weekday", 60000), range},
      {override_of("overtimeBps.weekday", "fast"), value},
      {override_of("restDayEvery", 31), "ok"},
      {override_of("restDayEvery", 32), range},
      {override_of("restDayEvery", 256), value},
      {override_of("overtimeBps.restDayVerified", true), verified},
      {override_of("Verified", false), verified},
      {override_of("leaveTypes.0.VERIFIED", 1), verified},
      {override_of("leaveTypes.00.name", "x"), unknown},
      {override_of("leaveTypes.+0.name", "x"), unknown},
      {override_of("leaveTypes.99.name", "x"), unknown},
      {override_of("", "x"), unknown},
      {override_of("overtimeBps.", 1), unknown},
      {override_of("overtimeBps.weekday.more", 1), unknown},
      {override_of("newMember", 1), unknown},
      {override_of("nowhere", 1, " "), "Add a note for the country default override"},
      {override_of("restDayEvery", 1, std::string(1001, 'n')), too_long},
      {no_note, "Check the country default override"},
      {extra, "Check the country default override"},
      {override_of("overtimeBps", partial_rates), value},
      {core::Json::array({"restDayEvery", 6, "Agreed"}), "ok"},
      {core::Json::array({"restDayEvery", 6}), "Check the country default override"},
      // The holiday calendar is worked out as its readers work it out.
      {override_of("holidays.fixed.0.monthDay", "12-31"), "ok"},
      {override_of("holidays.fixed.0.monthDay", "02-30"), holiday},
      {override_of("holidays.fixed.0.monthDay", "02-29"), holiday},
      {override_of("holidays.fixed.0.monthDay", "2-3"), holiday},
      {override_of("holidays.gazetted.0.date", "2027-02-30"), gazetted},
      {override_of("holidays.gazetted.0.date", "2027-03-11"), "ok"},
  };
  use_pack("ke");
  for (const Case& c : kenya) {
    store_overrides(core::Json::array({c.item}));
    EXPECT_EQ(outcome(),
              c.expected == "ok" ? c.expected : stored_refusal(field_of(c.item), c.expected))
        << c.item.dump();
  }
  // The last case is still stored during this loop, but the check works only from the overrides
  // passed to it and the company's pack.
  for (const Case& c : kenya) {
    const auto read = read_override(c.item);
    // The check takes overrides that have already been read, so items that fail the reading have
    // nothing to pass on.
    if (!read) continue;
    const core::Status saved = check_pack_overrides(*ctx, std::vector<Override>{*read});
    EXPECT_EQ(saved ? std::string("ok") : saved.error().message,
              c.expected == "ok" ? c.expected
                                 : refusal_of("\"" + field_of(c.item) + "\"", c.expected, false))
        << "the save refuses what the readers would: " << c.item.dump();
  }
  // An element that is no override at all is named by its place in the list.
  store_overrides(core::Json::array({override_of("restDayEvery", 6), 5}));
  // The position counts from 0 and the message from 1. The good override ahead of it does not
  // help, since the whole list is read before the first one is applied.
  EXPECT_EQ(outcome(), refusal_of("number 2", "Check the country default override", true));
  store_overrides(core::Json::array({core::Json{{"field", "restDayEvery"}}}));
  // Also unreadable, but it has a field, so it is named by that and not by its place.
  EXPECT_EQ(outcome(), stored_refusal("restDayEvery", "Check the country default override"));
  store_overrides(core::Json::array({override_of("nowhere", 1), override_of("x", 1, "")}));
  // Both overrides can be read and both would be refused when applied, so this shows the list
  // order deciding.
  EXPECT_EQ(outcome(), stored_refusal("nowhere", unknown)) << "the first bad override decides";
  use_pack("za");
  store_overrides(core::Json::array({override_of("leaveTypes.0.entitlementMilli", 1)}));
  EXPECT_EQ(outcome(), stored_refusal("leaveTypes.0.entitlementMilli", unknown))
      << "the empty pack has no leave types";
  // Only damaged storage holds text that is not JSON; the table's check refuses it.
  ASSERT_TRUE(sql_execute_batch(db(), "PRAGMA ignore_check_constraints=ON"));
  store_settings("not json");
  const auto broken = effective_hr_pack(*ctx);
  ASSERT_FALSE(broken);
  // Text that does not parse is a fault of storage, not of an override, so the code is compared
  // here and no override is named.
  EXPECT_EQ(broken.error().code, "STORAGE_ERROR");
}

}  // namespace
}  // namespace tavoro::db
