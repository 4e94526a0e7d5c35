/*
 * Runs hires through the hireEmployee command of the HR fixture and checks the reply, the stored
 * rows and the refusal texts. The helpers build the JSON argument from a typed record plus
 * contract terms, so each test states just what it changes. The last test calls date_part_number
 * directly and needs no fixture.
 */
#include "db/hr/employees/employee_hire.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/hr/contracts/testing/contract_fixture.hpp"
#include "db/hr/testing/hr_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::person;

// The default start is fixed and does not follow the person's. Tests that move the start date pass
// the same date to person and to contract.
Json contract(std::string_view kind = "permanent", std::string_view start = "2024-01-01") {
  return Json{
      {"kind", kind}, {"startDate", start}, {"particulars", test_support::filled_particulars()}};
}

// Builds the object form without a checklist template; the array form is covered by the argument
// test further down.
Json hire_of(const EmployeeInput& record, Json terms = contract()) {
  Json employee = employee_input_to_json(record);
  return Json{{"employee", employee}, {"contract", std::move(terms)}};
}

std::vector<std::string> codes(const Json& reply) {
  std::vector<std::string> found;
  for (const Json& warning : reply["warnings"]) found.push_back(warning["code"]);
  return found;
}

class HireTest : public test_support::HrTest {};

// Uses a month-end start so that the derived probation end has to be shortened: 2025-08-31 plus
// six months is 2026-02-28. It also shows the two type names side by side, "contract" on the
// record and fixed_term in the event.
TEST_F(HireTest, StoresThePersonWithTheHireEventOfTheContractsTerms) {
  EmployeeInput record = person("Wanjiru", "2025-08-31");
  record.job_title = "Cook";
  Json terms = contract("fixed_term", "2025-08-31");
  terms["endDate"] = "2026-08-30";
  terms["probationMonths"] = 6;
  const Json reply = ok("hireEmployee", {hire_of(record, terms)});
  const std::string id = reply["directory"]["id"];
  const Json& fields = reply["fields"];
  EXPECT_EQ(fields["probationEnd"]["value"], "2026-02-28");
  EXPECT_EQ(fields["employmentType"]["value"], "contract");
  EXPECT_EQ(fields["contractEnd"]["value"], "2026-08-30");
  EXPECT_EQ(stored(id)["id"], id);
  EXPECT_EQ(reply["state"]["pending"][0]["description"], "From 2025-08-31: Start");
  EXPECT_EQ(rows_text("SELECT kind,effective_date,json_extract(data_json,'$.employmentType') AS t "
                      "FROM employee_events WHERE employee_id=?",
                      {id}),
            "2025-08-31 hire fixed_term");
  EXPECT_EQ(rows_text("SELECT action FROM audit_log WHERE action LIKE 'hr.%'"),
            "hr.employee.hired");
}

TEST_F(HireTest, AnExplicitProbationEndWinsAndAHireOfSomeoneHereIsRefusedFirst) {
  EmployeeInput record = person("Wanjiru");
  record.probation_end = "2024-02-15";
  Json terms = contract();
  terms["probationMonths"] = 6;
  EXPECT_EQ(ok("hireEmployee", {hire_of(record, terms)})["fields"]["probationEnd"]["value"],
            "2024-02-15");

  // The zero weekly hours come along with the id so that the test proves the order of checks: the
  // refusal names the id, not the hours.
  record.id = "e-9";
  record.weekly_hours = 0;
  EXPECT_EQ(refusal("hireEmployee", {hire_of(record)}),
            "INVALID_INPUT: Hiring creates a new person. Use Record change for someone already "
            "here.");
  terms["probationMonths"] = 13;
  // Thirteen months is refused for both records, the one without a probation end and the one that
  // names 2024-02-15, so an explicit end does not lift the limit.
  for (const EmployeeInput& other : {person("Otieno"), record}) {
    EmployeeInput fresh = other;
    fresh.id.reset();
    fresh.weekly_hours.reset();
    EXPECT_EQ(refusal("hireEmployee", {hire_of(fresh, terms)}),
              "INVALID_INPUT: Probation is at most 12 months");
  }
  // The one row is the first hire of this test; none of the refused ones added another.
  EXPECT_EQ(count("SELECT count(*) FROM employees"), 1);
}

// The sum of the three counts is zero only if each is zero, so a person, event or audit row left
// over from the refused hire would show.
TEST_F(HireTest, ARefusalInsideTheWriteLeavesNothingBehind) {
  EmployeeInput record = person("Wanjiru");
  record.manager_id = "nobody";
  EXPECT_EQ(refusal("hireEmployee", {hire_of(record)}),
            "INVALID_INPUT: Choose a manager from your people list");
  EXPECT_EQ(count("SELECT (SELECT count(*) FROM employees)+(SELECT count(*) FROM employee_events)"
                  "+(SELECT count(*) FROM audit_log WHERE action LIKE 'hr.%')"),
            0);
}

TEST_F(HireTest, KenyanHireWarningsFollowAgeAndNationality) {
  struct Hire {
    const char* name;
    const char* born;
    const char* start;
    const char* nationality;
    std::vector<std::string> codes;
  };
  // The first two rows differ by one day around the birthday: 2025-06-14 gives age 12 and
  // 2025-06-15 gives 13. The third has spaces around the nationality to exercise trimming, and a
  // null nationality leaves the member unset. Each row expects wiba_missing as well, since no
  // cover is recorded, and always after the personal warning.
  const std::vector<Hire> hires = {
      {"12 the day before the birthday",
       "2012-06-15",
       "2025-06-14",
       nullptr,
       {"hire_under_minimum_age", "wiba_missing"}},
      {"13 on the birthday",
       "2012-06-15",
       "2025-06-15",
       nullptr,
       {"hire_child_light_work", "wiba_missing"}},
      {"17", "2008-01-01", "2025-06-15", " Kenyan ", {"hire_under_18", "wiba_missing"}},
      {"a Ugandan without a permit",
       "1990-01-01",
       "2025-06-15",
       "Ugandan",
       {"hire_work_permit_missing", "wiba_missing"}},
  };
  for (const Hire& hire : hires) {
    SCOPED_TRACE(hire.name);
    EmployeeInput record = person("Wanjiru", hire.start);
    record.date_of_birth = hire.born;
    if (hire.nationality != nullptr) record.nationality = hire.nationality;
    const Json reply = ok("hireEmployee", {hire_of(record, contract("permanent", hire.start))});
    std::vector<std::string> found = codes(reply);
    // This code comes from the profile and not from the hire warnings, so it is dropped before the
    // exact comparison.
    std::erase(found, "missing_statutory_number");
    EXPECT_EQ(found, hire.codes);
  }
}

// The birth date and the missing cover would both raise warnings under the Kenyan pack. The three
// statutory numbers are filled in so that the profile adds no warning of its own and the list can
// be compared with an empty array.
TEST_F(HireTest, AnotherPackGivesNoHireWarnings) {
  exec("UPDATE meta SET value=json_set(value,'$.packId','za') WHERE key='company'");
  set_module("hr", true);
  EmployeeInput record = person("Wanjiru");
  record.date_of_birth = "2015-01-01";
  record.kra_pin = "A123456789B";
  record.nssf_number = "N-1";
  record.sha_number = "S-1";
  EXPECT_EQ(ok("hireEmployee", {hire_of(record)})["warnings"], Json::array());
}

// The actor holds hr.edit alone. Pay of 50'000 needs the payroll grant and sex needs the right of
// its field class, so each record fails for a different reason. The plain hire at the end shows
// that the refusals came from those members and not from a missing right to hire.
TEST_F(HireTest, PayAndSensitiveKeysNeedTheirGrants) {
  ctx->session_actor = test_support::member_actor({"hr.edit"});
  EmployeeInput paid = person("Wanjiru");
  paid.basic_pay = 50'000;
  EmployeeInput sensitive = person("Otieno");
  sensitive.sex = "M";
  for (const EmployeeInput& record : {paid, sensitive}) {
    // The prefix compared is exactly 13 characters, colon included, so the wording after it stays
    // free.
    EXPECT_EQ(refusal("hireEmployee", {hire_of(record)}).substr(0, 13), "HR_FORBIDDEN:");
  }
  EXPECT_EQ(count("SELECT count(*) FROM employees"), 0);
  ok("hireEmployee", {hire_of(person("Achieng"))});
}

TEST_F(HireTest, AnArgumentThatDoesNotReadGetsTheFieldsMessage) {
  const std::string fields =
      "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
      "greater than zero where required.";
  const Json employee = employee_input_to_json(person("Wanjiru"));
  // An array of one leaves the contract out, which is not optional. Two entries read, because the
  // template id in third place may be missing.
  EXPECT_EQ(refusal("hireEmployee", {Json::array({employee})}), fields);
  EXPECT_EQ(refusal("hireEmployee",
                    {Json{{"employee", employee}, {"contract", contract()}, {"extra", 1}}}),
            fields);
  ok("hireEmployee", {Json::array({employee, contract()})});
}

TEST(DatePartNumber, ReadsTheYearMonthAndDayOrGivesZero) {
  EXPECT_EQ(date_part_number("2012-06-15", 0, 4), 2012);
  EXPECT_EQ(date_part_number("2012-06-15", 5, 7), 6);
  EXPECT_EQ(date_part_number("2012-06-15", 8, 11), 0);
  // The accented letter takes two bytes in UTF-8, so byte 1 falls inside it and the range is
  // rejected before any digit is looked for.
  EXPECT_EQ(date_part_number("\u00e9x", 1, 2), 0);
}

}  // namespace
}  // namespace tavoro::db
