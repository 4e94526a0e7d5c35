/*
 * Exercises loading, saving and seeding of the HR settings against a fresh book, then the two
 * bound methods that expose them. Most cases take the default record, change one key and compare
 * the text from save_error, where "saved" stands for success. Where a test needs a known or
 * damaged row, it writes the document straight into the table, past the save checks.
 */
#include "db/hr_links/settings.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/entry/bound_methods.hpp"
#include "db/hr_links/testing/hr_settings_fixture.hpp"

namespace tavoro::db {
namespace {

using test_support::override_of;

class HrSettingsStore : public test_support::HrSettingsTest {
 protected:
  // The default record's JSON form with one key replaced.
  static core::Json with(std::string_view key, core::Json value) {
    core::Json settings = hr_settings_json(HrSettings{});
    // A key the record does not have is added rather than refused, which is how the unknown-key
    // case below is built.
    settings[std::string(key)] = std::move(value);
    return settings;
  }

  // Folds success and refusal into one string, so a table of cases can hold either as its expected
  // result.
  std::string save_error(const core::Json& argument) {
    const auto saved = save_hr_settings(*ctx, argument);
    return saved ? std::string("saved") : saved.error().message;
  }
};

TEST_F(HrSettingsStore, WithoutARowReadsTheDefaultsAndWritesNothing) {
  for (const char* pack : {"", "ke", "za"}) {
    // The empty name leaves the book without a company, so the first round covers a missing pack.
    if (*pack != '\0') use_pack(pack);
    const auto settings = load_hr_settings(*ctx);
    ASSERT_TRUE(settings) << pack;
    // Holds for "ke" too, so the Kenyan pack's retirement age and retention must equal the initial
    // values in HrSettings. The two figures are also spelled out below, so a change to both sides
    // at once is still noticed.
    EXPECT_EQ(*settings, HrSettings{}) << pack;
    EXPECT_EQ(settings->retirement_age, 60u);
    EXPECT_EQ(settings->retention_years, 5u);
  }
  EXPECT_EQ(count("SELECT count(*) FROM hr_settings"), 0);
  // Compares the whole text to fix the order of the keys as well as their values, since the array
  // form of a record is read by position.
  EXPECT_EQ(hr_settings_json(HrSettings{}).dump(),
            R"({"workPattern":[6,7],"weeklyHoursMilli":45000,"leaveYear":"calendar",)"
            R"("dayRateDivisor":30,"deductionDayBasis":"working_days_in_month",)"
            R"("leavePayBasis":"working_days_per_year","severanceBasis":"basic",)"
            R"("accrualPauseAfterDays":0,"retirementAge":60,"approvalEscalationDays":3,)"
            R"("anniversariesOnHome":true,"retentionYears":5,"privacyNoticePolicyId":null,)"
            R"("packOverrides":[]})");
}

TEST_F(HrSettingsStore, ASavedRecordReadsBackAndIsAudited) {
  use_pack("ke");
  core::Json argument = with("leaveYear", "07-01");
  argument["workPattern"] = core::Json::array({7});
  argument["packOverrides"] = core::Json::array(
      {override_of("restDayEvery", 7), override_of("overtimeBps.weekday", 17500)});
  // The one key that may be missing; it has to read back as unset.
  argument.erase("privacyNoticePolicyId");
  ASSERT_EQ(save_error(argument), "saved");
  const auto loaded = load_hr_settings(*ctx);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->leave_year, "07-01");
  EXPECT_EQ(loaded->work_pattern, std::vector<std::uint8_t>{7});
  ASSERT_EQ(loaded->pack_overrides.size(), 2u);
  EXPECT_EQ(loaded->pack_overrides[0].value, 7);
  EXPECT_FALSE(loaded->privacy_notice_policy_id);
  // Looks inside the audit detail, which shows that the saved document itself is recorded and not
  // just the action.
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action='hr.settings.saved' AND "
                  "json_extract(detail,'$.settings.leaveYear')='07-01'"),
            1);
}

// Each range is one the settings' readers honour as given: hours above 100 a
// week, a leave year starting after the 28th and a week without rest days are
// refused rather than read later as something else.
TEST_F(HrSettingsStore, SaveRefusesWhatTheReadersCannotHonour) {
  const std::string rest =
      "Rest days are weekday numbers from 1 (Monday) to 7 (Sunday), with at "
      "least one working day";
  const std::string hours = "Weekly hours must be from 1 to 100";
  const std::string year = "Choose a calendar leave year or a common date as MM-DD";
  const std::string days =
      "Check the days before leave stops building up and before approvals move on";
  const std::string fields(core::kCheckFields);
  struct Case {
    const char* key;
    core::Json value;
    std::string expected;
  };
  // Cases sit on either side of a limit where there is one. 02-29 is a real date in the leap year
  // used for parsing and falls to the day limit, while 02-30 does not parse at all. The last three
  // never reach the range checks: 4294967296 is one more than 32 bits hold, 256 one more than 8
  // bits hold, and 1 is not a boolean.
  const std::vector<Case> cases = {
      {"workPattern", core::Json::array(), rest},
      {"workPattern", core::Json::array({6, 6}), "saved"},
      {"workPattern", core::Json::array({1, 2, 3, 4, 5, 6, 7}), rest},
      {"workPattern", core::Json::array({0}), rest},
      {"weeklyHoursMilli", 1000, "saved"},
      {"weeklyHoursMilli", 100000, "saved"},
      {"weeklyHoursMilli", 999, hours},
      {"weeklyHoursMilli", 100001, hours},
      {"leaveYear", "02-28", "saved"},
      {"leaveYear", "02-29", year},
      {"leaveYear", "01-31", year},
      {"leaveYear", "02-30", year},
      {"leaveYear", "2-28", year},
      {"leaveYear", "calendar ", year},
      {"leaveYear", "Calendar", year},
      {"dayRateDivisor", 0, "The day-rate divisor must be from 1 to 31"},
      {"dayRateDivisor", 31, "saved"},
      {"severanceBasis", "Basic", "Choose one of the listed day-rate bases"},
      {"retirementAge", 81, "Retirement age must be from 40 to 80"},
      {"retentionYears", 2, "Keep records at least 3 years after exit, the claims window (s.90)"},
      {"approvalEscalationDays", 0, "saved"},
      {"approvalEscalationDays", 91, days},
      {"accrualPauseAfterDays", 367, days},
      {"privacyNoticePolicyId", "policy-1", "Policy not found"},
      {"weeklyHoursMilli", 4294967296, fields},
      {"workPattern", core::Json::array({256}), fields},
      {"anniversariesOnHome", 1, fields},
  };
  // All cases share one book, and each accepted one replaces the record before it. This is
  // harmless because the argument is always a whole record built from the defaults.
  for (const Case& c : cases) {
    EXPECT_EQ(save_error(with(c.key, c.value)), c.expected) << c.key << " " << c.value.dump();
  }
  // Too many keys and too few are both refused by the reader, with the same message.
  core::Json extra = with("extra", 1);
  EXPECT_EQ(save_error(extra), fields);
  core::Json missing = hr_settings_json(HrSettings{});
  missing.erase("packOverrides");
  EXPECT_EQ(save_error(missing), fields);
}

// An override the pack's readers would refuse is refused at the save, named,
// and nothing is stored: leave, overtime and pay go on reading the pack.
TEST_F(HrSettingsStore, SaveRefusesAnOverrideTheReadersWouldRefuse) {
  use_pack("ke");
  // Builds the message without the advice about People settings, which is added only for overrides
  // already stored.
  const auto refusal = [](std::string_view field, std::string_view why) {
    return "The country default override \"" + std::string(field) +
           "\" can't be used: " + std::string(why) + ".";
  };
  struct Case {
    core::Json item;
    std::string expected;
  };
  // The misspelt restDya is deliberate: it has to be refused as a default the pack does not have.
  const std::vector<Case> cases = {
      {override_of("overtimeBps.restDay", 20000), "saved"},
      {override_of("overtimeBps.restDayVerified", true),
       refusal("overtimeBps.restDayVerified",
               "an override cannot mark legal research as verified")},
      {override_of("overtimeBps.restDya", 20000),
       refusal("overtimeBps.restDya", "unknown country default")},
      {override_of("overtimeBps.weekday", 60000),
       refusal("overtimeBps.weekday", "check the rest-day interval and overtime rates")},
  };
  for (const Case& c : cases) {
    // Puts a record without overrides back before each case. Otherwise the override accepted in
    // the first case would still be stored, and the count of 0 expected after a refusal would
    // fail.
    store_settings(hr_settings_json(HrSettings{}).dump());
    EXPECT_EQ(save_error(with("packOverrides", core::Json::array({c.item}))), c.expected)
        << c.item.dump();
    const auto stored = load_hr_settings(*ctx);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->pack_overrides.size(), c.expected == "saved" ? 1U : 0U) << c.item.dump();
  }
}

TEST_F(HrSettingsStore, OverridesAreCountedBeforeTheirTextsAreChecked) {
  const auto saving = [&](std::size_t count, const core::Json& item) {
    core::Json overrides = core::Json::array();
    for (std::size_t i = 0; i < count; ++i) overrides.push_back(item);
    return save_error(with("packOverrides", overrides));
  };
  const core::Json good = override_of("overtimeBps.weekday", 17500);
  // The same override a hundred times is accepted: the limit counts entries and does not ask for
  // distinct fields.
  EXPECT_EQ(saving(100, good), "saved");
  // Both faults are present, 101 entries and blank fields, so the message shows which check runs
  // first.
  EXPECT_EQ(saving(101, override_of(" ", 1)), "Too many overrides");
  EXPECT_EQ(saving(1, override_of(" ", 1)), "Name the default you override");
  // One byte over the limit of 128 for a field; the note of 1001 below is likewise one over its
  // 1000.
  EXPECT_EQ(saving(1, override_of(std::string(129, 'a'), 1)), core::kTextTooLong);
  // A tab alone counts as no note. The field "a" draws no complaint about the pack, because the
  // texts are checked before the pack is consulted.
  EXPECT_EQ(saving(1, override_of("a", 1, "\t")), "Add a note for each overridden default");
  EXPECT_EQ(saving(1, override_of("a", 1, std::string(1001, 'n'))), core::kTextTooLong);
  core::Json no_value = good;
  no_value.erase("value");
  EXPECT_EQ(saving(1, no_value), core::kCheckFields);
  // The 100 come from the first save in this test; the refusals after it must not have touched
  // them.
  EXPECT_EQ(count("SELECT json_array_length(data_json,'$.packOverrides') FROM hr_settings"), 100)
      << "a refused save leaves the stored record alone";
}

TEST_F(HrSettingsStore, AnUnreadableStoredRecordIsAStorageError) {
  core::Json unknown = hr_settings_json(HrSettings{});
  unknown["extra"] = true;
  // Neither text holds a faulty override to name: "[]" has no packOverrides key and the other has
  // an empty list. Both therefore end in the general storage error.
  for (const std::string& text : {std::string("[]"), unknown.dump()}) {
    store_settings(text);
    const auto loaded = load_hr_settings(*ctx);
    ASSERT_FALSE(loaded) << text;
    EXPECT_EQ(loaded.error().code, "STORAGE_ERROR");
  }
}

TEST_F(HrSettingsStore, SeedingKeepsStoredSettingsAndIsAudited) {
  use_pack("ke");
  const auto seed = [&] {
    HrSettings seeded;
    // The seeding step expects to run inside a caller's write, so the test opens one. EXPECT_TRUE
    // is used because ASSERT_TRUE cannot stand in a lambda that returns a value.
    EXPECT_TRUE(write_transaction(*ctx, [&](BooksContext& books) -> core::Status {
      seeded = TAVORO_TRY(write_hr_defaults_seed(books));
      return {};
    }));
    return seeded;
  };
  EXPECT_EQ(seed(), HrSettings{});
  EXPECT_EQ(count("SELECT count(*) FROM hr_settings"), 1);
  ASSERT_EQ(save_error(with("retirementAge", 65)), "saved");
  // The second seeding has to return the saved 65 and not the default 60.
  EXPECT_EQ(seed().retirement_age, 65u);
  // Two entries for two calls, though only the first inserted a row.
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action='hr.defaults.seeded'"), 2);
}

TEST_F(HrSettingsStore, TheMethodsReplyWithTheSettingsAsStored) {
  const auto call = [&](std::string_view method, std::vector<core::Json> args) {
    const MethodBody body = bound_body(method);
    EXPECT_NE(body, nullptr) << method;
    return body(*ctx, method, args);
  };
  const auto seeded = call("seedHrDefaults", {});
  ASSERT_TRUE(seeded);
  EXPECT_EQ(*seeded, hr_settings_json(HrSettings{}));
  const core::Json record = with("retentionYears", 7);
  core::Json values = core::Json::array();
  // Drops the keys and keeps the values in the order hr_settings_json wrote them, which is the
  // order the reader expects of an array.
  for (const auto& [key, value] : record.items()) values.push_back(value);
  const auto saved = call("saveHrSettings", {values});
  ASSERT_TRUE(saved) << "the fourteen values in order read as the record";
  EXPECT_EQ(*saved, record);
  // Loads again, so the reply is compared with what the table holds and not only with what was
  // sent.
  EXPECT_EQ(*saved, hr_settings_json(*load_hr_settings(*ctx)));
}

}  // namespace
}  // namespace tavoro::db
