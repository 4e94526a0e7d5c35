/*
 * Checks how employee records are read and written, and how stored employee rows are listed,
 * looked up and viewed. The EmployeeRecord tests need no database: they build a valid record with
 * pay_record, change one thing through with_member or with_raw, and read the text back. The
 * EmployeeRows tests use the payroll fixture's books and store rows first. The tables of cases are
 * loops over named rows, so a failure names its row and the others still run unless an ASSERT ends
 * the test.
 */
#include "db/payroll/employees/employee_input.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/payroll/employees/people_reads.hpp"
#include "db/payroll/payroll_reading.hpp"
#include "db/payroll/testing/payroll_fixture.hpp"

namespace tavoro::db {
namespace {

using test_support::pay_record;

// The stored form of a standard record with one member replaced (or removed
// when `value` is absent).
std::string with_member(std::string_view key, std::optional<core::Json> value) {
  // Starting from a record that reads means a refusal in a case comes from the one member it
  // changed.
  core::Json document = employee_input_to_json(pay_record("Wanjiru", 10'000'000));
  if (value) {
    // Assigning to a key the record lacks adds it, which is how the cases with "basicpay" and
    // "note" get an unknown member next to a complete record.
    document[std::string(key)] = *value;
  } else {
    // std::nullopt removes the key, whereas nullptr arrives as a present JSON null and is stored
    // as null. The cases on dims depend on that difference.
    document.erase(std::string(key));
  }
  return document.dump();
}

TEST(EmployeeRecord, AStoredDocumentReadsBackEqual) {
  // Fills one member of each awkward sort: dims, a list of bytes, a map given out of order and a
  // pay item.
  EmployeeInput input = pay_record("Wanjiru", 10'000'000);
  input.dims.branch = "b-1";
  input.work_pattern = std::vector<std::uint8_t>{6, 7};
  input.custom_fields = {{"b", "2"}, {"a", "1"}};
  input.recurring_items = {test_support::one_of(
      test_support::pay_item("house", PayItemKind::Earning, PayItemTreatment::Ordinary, true, true),
      2'000'000)};
  const core::Json written = employee_input_to_json(input);
  EXPECT_EQ(written["customFields"].dump(), R"({"a":"1","b":"2"})");
  EXPECT_EQ(written["dims"].dump(), R"({"branch":"b-1"})");
  // An absent end date is written as null, unlike sex below, because it comes after dims in the
  // stored order.
  EXPECT_TRUE(written["endDate"].is_null());
  EXPECT_FALSE(written.contains("sex")) << "members 1 to 28 only when present";
  const auto read = read_employee_input_text(written.dump());
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(*read, input);

  // The array of the 52 values in order reads like the object.
  core::Json values = core::Json::array();
  const char* keys[] = {
      "managerId",        "staffNumber",    "dateOfBirth",      "sex",
      "maritalStatus",    "nationality",    "educationLevel",   "personalPhone",
      "personalEmail",    "workEmail",      "workPhone",        "workPhoneInDirectory",
      "address",          "nextOfKin",      "dependants",       "housing",
      "weeklyHours",      "workPattern",    "usualPlaceOfWork", "continuousServiceFrom",
      "overtimeEligible", "birthdayOnHome", "occupationCode",   "wageArea",
      "workPermit",       "probationEnd",   "contractEnd",      "retirementAge"};
  // An absent optional member has no key in the object, so null is put in to hold its place.
  // Without it every later value would slide to the wrong member.
  for (const char* key : keys) values.push_back(written.value(key, core::Json(nullptr)));
  // Takes everything from dims to the end: 24 members after the 28 above make 52. This relies on
  // the JSON object keeping its members in the order they were written.
  for (auto it = written.find("dims"); it != written.end(); ++it) values.push_back(*it);
  ASSERT_EQ(values.size(), 52U);
  EXPECT_EQ(employee_from_json(values), input);
  // Dropping the last value, active, leaves 51, enough to be refused for length before any member
  // is read.
  values.erase(values.end() - 1);
  EXPECT_EQ(employee_from_json(values).error().message,
            "Invalid length, expected struct EmployeeInput with 52 elements");
}

TEST(EmployeeRecord, ReadingRefusesWhatTheRecordDoesNotHold) {
  // The reads column says whether the text must give a record. The test compares that alone, and
  // the message is printed only when the two disagree.
  struct Case {
    const char* name;
    std::string text;
    bool reads;
  };
  // Several rows sit right at a limit: 256 is one more than a byte holds, and 9007199254740992 is
  // 2 to the power 53, one past the largest safe whole number. A misspelt "basicpay" is added
  // beside the correct key, so the refusal is for the unknown key and not for missing pay. Null
  // passes for optional members such as weeklyHours and fails for required ones such as resident.
  const Case cases[] = {
      {"a misspelt key", with_member("basicpay", 1), false},
      {"a missing required member", with_member("active", std::nullopt), false},
      {"a required member given as null", with_member("resident", nullptr), false},
      {"endDate given as null", with_member("endDate", nullptr), true},
      {"no dims", with_member("dims", std::nullopt), true},
      {"dims given as null", with_member("dims", nullptr), false},
      {"a bad id in dims", with_member("dims", core::Json{{"branch", ""}}), false},
      {"a frequency with a capital letter", with_member("frequency", "Monthly"), false},
      {"a frequency given as {word: null}",
       with_member("frequency", core::Json{{"weekly", nullptr}}), true},
      {"30 February", with_member("startDate", "2025-02-30"), false},
      {"year 0099", with_member("startDate", "0099-01-01"), false},
      {"a one-digit month", with_member("startDate", "2025-1-01"), false},
      {"basic pay with a fraction", with_member("basicPay", 1.5), false},
      {"basic pay past the safe range", with_member("basicPay", 9'007'199'254'740'992LL), false},
      {"a negative basic pay", with_member("basicPay", -1), true},
      {"a custom field that is a number", with_member("customFields", core::Json{{"a", 1}}), false},
      {"cash carrying a number",
       with_member("paymentMethod", core::Json{{"kind", "cash"}, {"number", "1"}}), true},
      {"bank without accountName",
       with_member("paymentMethod",
                   core::Json{{"bank", "01"}, {"kind", "bank"}, {"branch", "2"}, {"account", "3"}}),
       true},
      {"mpesa without number", with_member("paymentMethod", core::Json{{"kind", "mpesa"}}), false},
      {"mpesa with a bank",
       with_member("paymentMethod", core::Json{{"kind", "mpesa"}, {"number", "07"}, {"bank", "x"}}),
       false},
      {"another kind of payment", with_member("paymentMethod", core::Json{{"kind", "cheque"}}),
       false},
      {"a key given twice", R"({"name":"A","name":"B"})", false},
      {"weekly hours given as null", with_member("weeklyHours", nullptr), true},
      {"weekly hours with a fraction", with_member("weeklyHours", 37.5), false},
      {"a negative rest day", with_member("workPattern", core::Json::array({-1})), false},
      {"a rest day past a byte", with_member("workPattern", core::Json::array({256})), false},
      {"a next of kin with an unknown member",
       with_member("nextOfKin",
                   core::Json::array({core::Json{
                       {"name", "N"}, {"relationship", "R"}, {"phone", "P"}, {"x", 1}}})),
       false},
      {"a work permit without its class",
       with_member("workPermit", core::Json{{"number", "W"}, {"expiresOn", "2026-01-01"}}), false},
      {"an id with a control character", with_member("id", "e\u0001"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Goes through the combined reader, so a row holds whichever of the two ways ends up
    // answering.
    const auto read = read_employee_input_text(c.text);
    EXPECT_EQ(read.has_value(), c.reads) << (read ? "" : read.error().message);
  }
  // Pins the wording too: the message has to name the unknown key and the record it was found in.
  EXPECT_EQ(read_employee_input_text(with_member("basicpay", 1)).error().message,
            "Unknown field `basicpay` in EmployeeInput");
}

// The stored form of a fuller record with one member's text replaced by `raw`
// as written (or added when the record lacks it).
std::string with_raw(std::string_view key, std::string_view raw) {
  // Sets members that hold objects and lists, so the direct reader meets nested values in every
  // case and not only flat text.
  EmployeeInput input = pay_record("Wanjiru", 10'000'000);
  input.dims.branch = "b-1";
  input.work_pattern = std::vector<std::uint8_t>{6, 7};
  input.next_of_kin = std::vector<RelatedPerson>{{"Njeri", "sister", "+254700000000"}};
  input.custom_fields = {{"a", "1"}};
  input.payment_method = BankPayment{.bank = "Equity", .branch = "001", .account = "12"};
  input.recurring_items = {test_support::one_of(
      test_support::pay_item("house", PayItemKind::Earning, PayItemTreatment::Ordinary, true, true),
      2'000'000)};
  core::Json document = employee_input_to_json(input);
  // A marker string is put in first and swapped after the dump, because a JSON value cannot hold
  // things like 040, tru or a broken UTF-8 byte.
  document[std::string(key)] = "@raw@";
  std::string text = document.dump();
  // The search includes the quotes, so the marker is 7 characters long and the raw text replaces
  // them as well. That lets raw be a number, an object or a fragment that is not JSON.
  const std::size_t at = text.find("\"@raw@\"");
  return text.replace(at, 7, raw);
}

// Reading straight from the text must answer as the value's reader does, or
// leave the text to it: never a record the value's reader would not give.
TEST(EmployeeRecord, ReadingStraightFromTheTextAgreesWithReadingTheValue) {
  // The two flags allow three outcomes: both readers answer, only the value's reader does, or
  // neither does. A direct answer where the value is refused must not occur, and the loop below
  // asserts this.
  struct Case {
    const char* name;
    std::string text;
    bool direct;  // whether the straight reader answers
    bool reads;
  };
  // The job title "Clerk" is set here because the unclosed-string case looks for that word to
  // decide where to cut.
  const std::string plain = with_raw("jobTitle", R"("Clerk")");
  // The reordered case moves "active":true from the end to the front by copying everything between
  // the opening brace and the last comma. The unclosed string is cut two letters into Clerk.
  // Number forms such as 40.0 and 4e1 are refused by both readers even though they equal whole
  // numbers, while -0 is accepted by both.
  const Case cases[] = {
      {"the stored form", plain, true, true},
      {"blanks between every token", core::parse_json(plain).dump(2), true, true},
      {"members in another order",
       "{\"active\":true," + plain.substr(1, plain.rfind(',') - 1) + "}", true, true},
      {"escapes in text", with_raw("name", R"("W\"a\\n\/j\u00e9\n\t")"), true, true},
      {"text beyond ASCII", with_raw("name", "\"Wanjir\xc5\xa9 \xf0\x9f\x8c\x8d\""), true, true},
      {"a surrogate pair", with_raw("name", R"("\ud83c\udf0d")"), true, true},
      {"a lone surrogate", with_raw("name", R"("\ud83c")"), false, false},
      {"a byte that is not UTF-8", with_raw("name", "\"W\xff\""), false, false},
      {"a raw control character", with_raw("name", "\"W\tx\""), false, false},
      {"a name written with an escape",
       [&] {
         // Works on a copy, as the later cases still need plain unchanged.
         std::string text = plain;
         // Searches for the key together with its value because the next of kin also has a "name",
         // and it comes earlier in the text. Only the 6 characters of the quoted key are replaced.
         return text.replace(text.find(R"("name":"Wanjiru")"), 6, R"("n\u0061me")");
       }(),
       false, true},
      {"an unknown member", with_raw("grade", R"("A")"), false, false},
      {"a member given twice", "{\"name\":\"B\"," + plain.substr(1), false, false},
      {"a repeat inside dims", with_raw("dims", R"({"branch":"a","branch":"b"})"), false, false},
      {"an optional member as null", with_raw("jobTitle", "null"), true, true},
      {"a required member as null", with_raw("resident", "null"), false, false},
      {"dims as null", with_raw("dims", "null"), false, false},
      {"empty dims", with_raw("dims", "{}"), true, true},
      {"a frequency as {word: null}", with_raw("frequency", R"({"weekly":null})"), true, true},
      {"an unknown frequency", with_raw("frequency", R"("yearly")"), false, false},
      {"text for a bool", with_raw("resident", R"("true")"), false, false},
      {"a number for text", with_raw("jobTitle", "5"), false, false},
      {"a bool for a number", with_raw("basicPay", "true"), false, false},
      {"text for a number", with_raw("basicPay", R"("100")"), false, false},
      {"a negative pay", with_raw("basicPay", "-100"), true, true},
      {"minus zero", with_raw("weeklyHours", "-0"), true, true},
      {"a whole number as a fraction", with_raw("weeklyHours", "40.0"), false, false},
      {"an exponent", with_raw("weeklyHours", "4e1"), false, false},
      {"a leading zero", with_raw("weeklyHours", "040"), false, false},
      {"pay past the safe range", with_raw("basicPay", "9007199254740992"), false, false},
      {"pay past 64 bits", with_raw("basicPay", "123456789012345678901"), false, false},
      {"a rest day with a fraction", with_raw("workPattern", "[6,7.5]"), false, false},
      {"a bad date", with_raw("startDate", R"("2025-02-30")"), false, false},
      {"a bad id", with_raw("id", R"("e\u0001")"), false, false},
      {"a bank name written with an escape",
       with_raw("paymentMethod", R"({"kind":"bank","b\u0061nk":"E","branch":"1","account":"2"})"),
       true, true},
      {"a custom field that is a number", with_raw("customFields", R"({"a":1})"), false, false},
      {"nested too deep", with_raw("customFields", std::string(600, '[') + std::string(600, ']')),
       false, false},
      {"a missing required member",
       [&] {
         // Parsing and dumping again removes the member cleanly, without leaving a stray comma
         // that would make the text fail for another reason.
         core::Json value = core::parse_json(plain);
         value.erase("active");
         return value.dump();
       }(),
       false, false},
      {"a word for true", with_raw("active", "tru"), false, false},
      {"text after the record", plain + "x", false, false},
      {"a cut record", plain.substr(0, plain.size() - 1), false, false},
      {"an unclosed string", plain.substr(0, plain.find("Clerk") + 2), false, false},
      {"not an object", "[]", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes the long way by hand, parse and then read, to get the answer the other two readers are
    // measured against. Text that does not parse carries its parse error along as the result.
    const auto value = payroll_detail::parse_stored_json(c.text);
    const auto tree = value ? employee_from_json(*value)
                            : core::Result<EmployeeInput>(std::unexpected(value.error()));
    const std::optional<EmployeeInput> direct = read_employee_input_direct(c.text);
    // Checks that the direct reader really answers the ordinary forms. If it always gave up, the
    // records would still agree and nothing else here would show it.
    EXPECT_EQ(direct.has_value(), c.direct);
    EXPECT_EQ(tree.has_value(), c.reads) << (tree ? "" : tree.error().message);
    if (direct) {
      // Stops before the comparison below dereferences a result that holds an error.
      ASSERT_TRUE(tree);
      EXPECT_EQ(*direct, *tree);
    }
    // The combined reader has to match the long way in full: the same record on success, and the
    // same message on refusal.
    const auto read = read_employee_input_text(c.text);
    ASSERT_EQ(read.has_value(), tree.has_value());
    if (read) {
      EXPECT_EQ(*read, *tree);
    } else {
      EXPECT_EQ(read.error().message, tree.error().message);
    }
  }
}

// Each row sets the three numbers and lists the warnings in the order they must come: missing ones
// first, then the PIN's format.
TEST(EmployeeRecord, StatutoryNumberWarnings) {
  struct Case {
    std::optional<std::string> kra_pin, nssf, sha;
    std::vector<std::string> want;
  };
  const std::string odd = "Check KRA PIN; the format is unusual.";
  // "P12345678Z" is one digit short, and "P1234567890" has the right length but ends in a digit. A
  // leading blank makes the PIN odd but not missing, because only the emptiness test trims. A PIN
  // of two blanks earns both warnings, an absent one only the first.
  const Case cases[] = {
      {"P123456789Z", "N", "S", {}},
      {"a123456789Z", "N", "S", {odd}},
      {"P12345678Z", "N", "S", {odd}},
      {"P1234567890", "N", "S", {odd}},
      {" P123456789Z", "N", "S", {odd}},
      {"  ", "N", "S", {"Missing KRA PIN", odd}},
      {"P123456789Z", " ", "S", {"Missing NSSF number"}},
      {std::nullopt,
       std::nullopt,
       std::nullopt,
       {"Missing KRA PIN", "Missing NSSF number", "Missing SHA number"}},
  };
  for (const Case& c : cases) {
    EmployeeInput input = pay_record("Wanjiru", 0);
    input.kra_pin = c.kra_pin;
    input.nssf_number = c.nssf;
    input.sha_number = c.sha;
    EXPECT_EQ(statutory_id_warnings(input), c.want) << c.kra_pin.value_or("(none)");
  }
}

// Words are matched with their case, so "Monthly" is unknown, and the message must list the
// accepted words in table order. A number is refused as well, since it holds no word.
TEST(EmployeeRecord, WordsOfFrequencyAndRunKind) {
  EXPECT_EQ(deserialize_pay_frequency(core::Json("adHoc")), PayFrequency::AdHoc);
  EXPECT_EQ(deserialize_pay_frequency(core::Json{{"daily", nullptr}}), PayFrequency::Daily);
  EXPECT_EQ(deserialize_pay_frequency(core::Json("Monthly")).error().message,
            "Unknown frequency `Monthly`, expected one of `monthly`, `weekly`, `daily`, `adHoc`");
  EXPECT_FALSE(deserialize_pay_frequency(core::Json(3)));
  EXPECT_EQ(deserialize_run_kind(core::Json("oneOff")), PayrollRunKind::OneOff);
  EXPECT_EQ(deserialize_run_kind(core::Json("once")).error().message,
            "Unknown run kind `once`, expected one of `regular`, `oneOff`");
}

// Adds nothing to the payroll fixture but gives these tests a suite of their own. GoogleTest does
// not let TEST and TEST_F share a suite name, so they cannot join EmployeeRecord.
class EmployeeRows : public test_support::PayrollTest {};

TEST_F(EmployeeRows, TheListingIsInNameOrderAndStopsAtAnUnreadableRow) {
  // Baraka is stored first and has the lower id, so neither the order of storing nor the order of
  // ids gives the expected listing. A plain byte comparison would fail too, as B sorts before a.
  store_employee("e-1", pay_record("Baraka", 0));
  store_employee("e-2", pay_record("akinyi", 0));
  const auto listed = list_employee_pay_rows(books(), "2026-03-31");
  ASSERT_TRUE(listed) << listed.error().message;
  ASSERT_EQ(listed->size(), 2U);
  EXPECT_EQ((*listed)[0].id, "e-2") << "a lower-case a before an upper-case B";
  EXPECT_EQ((*listed)[1].data.name, "Baraka");

  // One row with an unknown member fails the listing as a whole: the caller gets an error, not the
  // two readable employees with the third left out.
  store_employee_text("e-3", with_member("note", "x"));
  const auto broken = list_employee_pay_rows(books(), "2026-03-31");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().code, "STORAGE_ERROR");
}

TEST_F(EmployeeRows, LookupsOfOneEmployee) {
  store_employee("e-1", pay_record("Baraka", 5'000'000));
  const auto loaded = load_employee(books(), "e-1");
  ASSERT_TRUE(loaded) << loaded.error().message;
  EXPECT_EQ(loaded->data.basic_pay, 5'000'000);
  // An unknown id is reported as NOT_FOUND, while a row that exists but cannot be read gives
  // STORAGE_ERROR below, so callers can tell the two apart.
  EXPECT_EQ(load_employee(books(), "e-9").error().code, "NOT_FOUND");
  EXPECT_EQ(load_employee(books(), "e-9").error().message, "Employee not found");
  store_employee_text("e-2", with_member("active", std::nullopt));
  EXPECT_EQ(load_employee(books(), "e-2").error().code, "STORAGE_ERROR");
}

TEST_F(EmployeeRows, TheStateOnADateFollowsTheLastDayOfService) {
  EmployeeInput leaver = pay_record("Baraka", 0);
  // The end date is the last day served and still counts as service: the 15th is active and the
  // 16th is exited.
  leaver.end_date = "2025-06-15";
  store_employee("e-1", leaver);
  const auto last_day = pay_employee_as_of(books(), "e-1", "2025-06-15");
  ASSERT_TRUE(last_day) << last_day.error().message;
  EXPECT_EQ(last_day->status, EmploymentStatus::Active);
  EXPECT_TRUE(last_day->record.active);
  // The stored row is the same for both calls, so the status and the record's active flag follow
  // from the date asked about.
  const auto after = pay_employee_as_of(books(), "e-1", "2025-06-16");
  ASSERT_TRUE(after) << after.error().message;
  EXPECT_EQ(after->status, EmploymentStatus::Exited);
  EXPECT_FALSE(after->record.active);
}

TEST_F(EmployeeRows, TheWorkingViewFallsBackToTheCompanyDefaults) {
  struct Case {
    std::optional<std::vector<std::uint8_t>> pattern;
    std::optional<std::uint32_t> hours;
    std::vector<std::uint8_t> rest_days;
    std::uint32_t hours_milli;
  };
  // Six rest days are kept as given, but all seven, a day 0 or an empty list give the default 6
  // and 7. Weekly hours of 100 are still accepted and 101 are not, which falls back to 45 hours.
  // Hours come out in thousandths, so 40 becomes 40'000. Pattern and hours fall back separately:
  // the last row keeps its 40 hours with the default days.
  const Case cases[] = {
      {std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}, 100, {1, 2, 3, 4, 5, 6}, 100'000},
      {std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7}, 101, {6, 7}, 45'000},
      {std::vector<std::uint8_t>{0}, std::nullopt, {6, 7}, 45'000},
      {std::vector<std::uint8_t>{}, 40, {6, 7}, 40'000},
  };
  int n = 0;
  for (const Case& c : cases) {
    EmployeeInput input = pay_record("Baraka", 0);
    input.work_pattern = c.pattern;
    input.weekly_hours = c.hours;
    // A fresh id for each case, e-1 to e-4, keeps the rows apart in the one database the test
    // uses.
    const std::string id = "e-" + std::to_string(++n);
    store_employee(id, input);
    const auto row = query_first_row(db(), "SELECT * FROM employees WHERE id=?", {SqlValue(id)});
    // Two checks in one: the query succeeded, and it found a row. Both must hold before **row is
    // used.
    ASSERT_TRUE(row && *row);
    const auto view = hr_employee_from_row(books(), **row, PayLeaveSettings{});
    ASSERT_TRUE(view) << view.error().message;
    EXPECT_EQ(view->rest_days, c.rest_days) << id;
    EXPECT_EQ(view->weekly_hours_milli, c.hours_milli) << id;
    // An empty optional does not equal false, so this also fails if the view leaves the flag
    // unset.
    EXPECT_EQ(view->input.overtime_eligible, false) << "always present in the view";
  }
}

TEST(EmployeeRecord, TheEmployeeWrapperSkipsUnknownMembersButNeedsItsThree) {
  core::Json stored = employee_to_json(
      Employee{.id = "e-1", .data = pay_record("Wanjiru", 0), .warnings = {"Missing SHA number"}});
  // The unknown member sits on the wrapper, beside id, data and warnings, not inside data. It is
  // still there for the second check, so only the missing warnings can cause that refusal.
  stored["extra"] = 1;
  EXPECT_TRUE(employee_record_from_json(stored));
  stored.erase("warnings");
  EXPECT_FALSE(employee_record_from_json(stored));
}

// Blanks around the text are dropped before masking, so " ab " shows "ab". With fewer than three
// characters everything is shown after the three bullets, and an absent text stays absent and is
// not masked.
TEST(EmployeeRecord, MaskingKeepsTheLastThreeCharacters) {
  EXPECT_EQ(mask_optional_text("0712345678"), "\u2022\u2022\u2022 678");
  EXPECT_EQ(mask_optional_text(" ab "), "\u2022\u2022\u2022 ab");
  EXPECT_EQ(mask_optional_text(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace tavoro::db
