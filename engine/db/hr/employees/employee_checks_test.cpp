/*
 * Runs the two record checks over tables of small changes and compares the exact message, an empty
 * text standing for a pass. Each case starts from a fresh valid record, so only its own change can
 * cause the refusal, and a record tidied or half changed by one case doesn't reach the next. Many
 * limits are tried on both sides. The HR checks need no book; the payroll ones run on a fixture
 * whose accounts some cases name. Two further tests look at what the checks write into the record.
 */
#include "db/hr/employees/employee_checks.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "db/hr/testing/hr_fixture.hpp"

namespace tavoro::db {
namespace {

using test_support::person;
using Change = std::function<void(EmployeeInput&)>;

struct CheckCase {
  const char* name;
  Change change;
  const char* refusal;  // empty: passes
};

// Success gives the same empty text a passing case holds, so one comparison serves both.
std::string outcome(const core::Status& status) {
  return status ? "" : status.error().message;
}

// All copies are alike: check_family refuses too many people, not repeated ones.
std::vector<RelatedPerson> kin(std::size_t count) {
  return std::vector<RelatedPerson>(count, RelatedPerson{"Njeri", "sister", "0700"});
}

// "medical" is an accepted scheme and the birth date a proper one, so only the count can be
// refused.
std::vector<Dependant> dependants(std::size_t count) {
  return std::vector<Dependant>(count, Dependant{"Baraka", "son", "2015-01-01", {"medical"}});
}

std::map<std::string, std::string> custom(std::size_t count) {
  std::map<std::string, std::string> fields;
  // The keys differ, f0 up to f63 for 64, because equal keys would fold into one map entry.
  for (std::size_t i = 0; i < count; ++i) fields["f" + std::to_string(i)] = "x";
  return fields;
}

TEST(HrDetails, RefuseWhatTheRulesRefuseAndPassTheEdges) {
  const std::vector<CheckCase> cases = {
      {"168 weekly hours", [](EmployeeInput& r) { r.weekly_hours = 168; }, ""},
      {"0 weekly hours", [](EmployeeInput& r) { r.weekly_hours = 0; },
       "Weekly hours must be from 1 to 168"},
      {"169 weekly hours", [](EmployeeInput& r) { r.weekly_hours = 169; },
       "Weekly hours must be from 1 to 168"},
      {"no rest days", [](EmployeeInput& r) { r.work_pattern.emplace(); }, ""},
      {"the weekend twice over",
       [](EmployeeInput& r) {
         // Day 7 stands twice among three entries: the check counts entries and looks at their
         // range, not at repeats.
         r.work_pattern = {{6, 7, 7}};
       },
       ""},
      {"day 0", [](EmployeeInput& r) { r.work_pattern = {{0}}; },
       "Rest days are weekday numbers from 1 (Monday) to 7 (Sunday)"},
      {"day 8", [](EmployeeInput& r) { r.work_pattern = {{8}}; },
       "Rest days are weekday numbers from 1 (Monday) to 7 (Sunday)"},
      {"eight valid days",
       [](EmployeeInput& r) {
         // Each day lies in range, so the refusal comes from the size, 8 over 7.
         r.work_pattern = {{1, 2, 3, 4, 5, 6, 7, 1}};
       },
       "Rest days are weekday numbers from 1 (Monday) to 7 (Sunday)"},
      {"retiring at 40", [](EmployeeInput& r) { r.retirement_age = 40; }, ""},
      {"retiring at 80", [](EmployeeInput& r) { r.retirement_age = 80; }, ""},
      {"retiring at 39", [](EmployeeInput& r) { r.retirement_age = 39; },
       "Retirement age must be from 40 to 80"},
      {"retiring at 81", [](EmployeeInput& r) { r.retirement_age = 81; },
       "Retirement age must be from 40 to 80"},
      {"housing with a capital", [](EmployeeInput& r) { r.housing = "Housed"; },
       "Choose housed, allowance or consolidated for housing"},
      {"birthdays shown some other way", [](EmployeeInput& r) { r.birthday_on_home = "year"; },
       "Choose off, day and month, or ask for birthdays on Home"},
      {"a private address without a dot", [](EmployeeInput& r) { r.personal_email = "a@b"; }, ""},
      {"a work address without @", [](EmployeeInput& r) { r.work_email = "ab.co"; },
       "Enter a valid email address"},
      {"born on the start date", [](EmployeeInput& r) { r.date_of_birth = r.start_date; },
       "Date of birth must be before the start date"},
      {"a staff number of 30", [](EmployeeInput& r) { r.staff_number = std::string(30, 'S'); }, ""},
      {"a staff number of 31", [](EmployeeInput& r) { r.staff_number = std::string(31, 'S'); },
       "Staff numbers can be at most 30 characters"},
      {"ten next of kin", [](EmployeeInput& r) { r.next_of_kin = kin(10); }, ""},
      {"eleven next of kin", [](EmployeeInput& r) { r.next_of_kin = kin(11); },
       "Too many next of kin or dependants"},
      {"thirty dependants", [](EmployeeInput& r) { r.dependants = dependants(30); }, ""},
      {"thirty-one dependants", [](EmployeeInput& r) { r.dependants = dependants(31); },
       "Too many next of kin or dependants"},
      {"a beneficiary of another scheme",
       [](EmployeeInput& r) {
         r.dependants = dependants(1);
         // "medical" passes first, so the refusal shows that the check looks beyond the first
         // scheme in the list.
         r.dependants->front().beneficiary_for = {"medical", "pension"};
       },
       "Choose medical, group life or NSSF nominee for beneficiaries"},
      {"a blank permit number",
       [](EmployeeInput& r) {
         // Two spaces rather than no text, which shows that blank counts as missing.
         r.work_permit = WorkPermit{"  ", "G", "2026-01-01"};
       },
       "Enter the work permit number"},
      {"an address too long", [](EmployeeInput& r) { r.address = std::string(257, 'a'); },
       "This text is too long. Shorten it and try again."},
  };
  for (const CheckCase& one : cases) {
    // Names the case in a failure, since all cases share one expectation line.
    SCOPED_TRACE(one.name);
    EmployeeInput record = person("Wanjiru");
    one.change(record);
    EXPECT_EQ(outcome(check_hr_details(record)), one.refusal);
  }
}

TEST(HrDetails, TrimTextsAndLeaveThePermitAsTyped) {
  EmployeeInput record = person("Wanjiru");
  // One ASCII space in front and an ideographic space behind: the trim knows Unicode white space,
  // and the housing word is compared only after it.
  record.housing = " housed\u3000";
  record.sex = "   ";
  record.work_permit = WorkPermit{" WP-1 ", "G", "2026-01-01"};
  ASSERT_TRUE(check_hr_details(record));
  EXPECT_EQ(record.housing, "housed");
  EXPECT_FALSE(record.sex);
  // A cleared sex leaves no key in the JSON, unlike surname, which the payroll test finds there as
  // null.
  EXPECT_FALSE(employee_input_to_json(record).contains("sex"));
  // The permit number is only tested for blankness and length; its spaces stay.
  EXPECT_EQ(record.work_permit->number, " WP-1 ");
}

class PayrollDetails : public test_support::HrTest {};

TEST_F(PayrollDetails, RefuseWhatTheRulesRefuseAndPassTheEdges) {
  // Archived before the cases run, so account 2390 exists but get_active_account refuses it.
  exec("UPDATE accounts SET archived=1 WHERE code='2390'");
  const std::string archived = account("2390");
  const std::string salaries = account("6100");
  // Id and name are filled in so that the account or the rate is all a case can be refused for.
  const auto item_on = [](std::optional<std::string> account_id, core::Amount rate) {
    PayrollItem item{.definition = {}, .rate = rate, .units_milli = 1000};
    item.definition.id = "lunch";
    item.definition.name = "Lunch";
    item.definition.account_id = std::move(account_id);
    return item;
  };
  // Lambdas capturing by reference read salaries, archived and item_on when they are called, so
  // those must live as long as the table.
  const std::vector<CheckCase> cases = {
      {"a payroll address without a dot", [](EmployeeInput& r) { r.email = "a@b"; },
       "Enter a valid email address"},
      {"a domain starting with a dot", [](EmployeeInput& r) { r.email = "a@.b.co"; },
       "Enter a valid email address"},
      {"a domain ending with a dot", [](EmployeeInput& r) { r.email = "a@b.co."; },
       "Enter a valid email address"},
      {"nothing before @", [](EmployeeInput& r) { r.email = "@b.co"; },
       "Enter a valid email address"},
      {"two @", [](EmployeeInput& r) { r.email = "a@b@c.co"; }, "Enter a valid email address"},
      {"a space inside", [](EmployeeInput& r) { r.email = "a b@c.co"; },
       "Enter a valid email address"},
      {"a usable address", [](EmployeeInput& r) { r.email = "a@b.co"; }, ""},
      {"a space after a byte that is no character",
       [](EmployeeInput& r) { r.email = "a\xff b@c.co"; }, "Enter a valid email address"},
      {"a blank name", [](EmployeeInput& r) { r.name = "   "; }, "Enter the employee's name"},
      {"negative pay", [](EmployeeInput& r) { r.basic_pay = -1; }, "Enter a non-negative amount"},
      {"ending before the start", [](EmployeeInput& r) { r.end_date = "2023-12-31"; },
       "End date must be on or after the start date"},
      {"64 custom fields", [](EmployeeInput& r) { r.custom_fields = custom(64); }, ""},
      {"65 custom fields", [](EmployeeInput& r) { r.custom_fields = custom(65); },
       "Too many recurring items or custom fields"},
      {"a custom field named by a space", [](EmployeeInput& r) { r.custom_fields[" "] = "x"; },
       "Enter a custom field name"},
      {"a bank account too long",
       [](EmployeeInput& r) {
         // 65 digits, one more than check_payment_texts allows for an account.
         r.payment_method = BankPayment{"01", "001", std::string(65, '1')};
       },
       "This text is too long. Shorten it and try again."},
      {"an item on an account",
       [&](EmployeeInput& r) { r.recurring_items = {item_on(salaries, 5)}; }, ""},
      {"an item on an archived account",
       [&](EmployeeInput& r) { r.recurring_items = {item_on(archived, 5)}; },
       "This account is archived"},
      {"an item on no account of the book",
       [&](EmployeeInput& r) { r.recurring_items = {item_on("nowhere", 5)}; }, "Account not found"},
      {"an item at a negative rate",
       [&](EmployeeInput& r) { r.recurring_items = {item_on(std::nullopt, -5)}; },
       "Enter a non-negative amount"},
  };
  for (const CheckCase& one : cases) {
    SCOPED_TRACE(one.name);
    EmployeeInput record = person("Wanjiru");
    one.change(record);
    EXPECT_EQ(outcome(check_payroll_details(books(), record)), one.refusal);
  }
}

TEST_F(PayrollDetails, NormaliseTheRecord) {
  EmployeeInput record = person("  Wanjiru ");
  // Lower case and spaced, so both steps show: the trim, then the upper case.
  record.kra_pin = " a123456789b ";
  record.surname = "  ";
  // The earliest last day allowed. It still switches the record to inactive, which the last
  // expectation checks.
  record.end_date = record.start_date;
  ASSERT_TRUE(check_payroll_details(books(), record));
  EXPECT_EQ(record.name, "Wanjiru");
  EXPECT_EQ(record.kra_pin, "A123456789B");
  EXPECT_FALSE(record.surname);
  // Absent in the record, yet kept as a null key in the JSON, which reveal_employee_field reads as
  // nothing recorded.
  EXPECT_TRUE(employee_input_to_json(record)["surname"].is_null());
  EXPECT_FALSE(record.active);
}

}  // namespace
}  // namespace tavoro::db
