// HR: Amina and Otieno hired, a pay change and an event reversed, a contract
// issued and signed, the defaults seeded, leave types, leave booked, submitted,
// cancelled and adjusted, a holiday, a checklist started and ticked.
#pragma once

#include <string>
#include <vector>

#include "db/hr/contracts/testing/contract_fixture.hpp"
#include "db/payroll/employees/employee_input.hpp"
#include "db/payroll/testing/payroll_fixture.hpp"
#include "db/sync_ops/testing/write_drivers/driven_book.hpp"

namespace tavoro::db::test_support {

// Builds whole-day leave, with both half-day flags off. `employee` is the employee's id as JSON,
// as book.id returns it, not the employee's record.
inline core::Json leave_of(const core::Json& employee, std::string_view type,
                           std::string_view start, std::string_view end) {
  return {{"employeeId", employee},
          {"typeId", type},
          {"startDate", start},
          {"endDate", end},
          {"halfStart", false},
          {"halfEnd", false},
          {"reason", "Family"},
          {"attachmentId", nullptr},
          {"expectedReturnDate", nullptr},
          {"overrideNote", "Agreed with the team"}};
}

// A new upfront leave type of working days, its days lapsing `expiry_months`
// after their year when given.
inline core::Json new_leave_type(std::string_view name, std::int64_t entitlement_milli,
                                 const core::Json& expiry_months) {
  // A null id marks the type as new. The entitlement is in thousandths of a day, so the 5000
  // passed for "Bonus days" is five days. payTiers is spelled as an empty array because a bare {}
  // would not be one.
  return {{"id", nullptr},
          {"packKey", nullptr},
          {"name", name},
          {"unit", "working_days"},
          {"entitlementMilli", entitlement_milli},
          {"accrual", "upfront"},
          {"payTiers", core::Json::array()},
          {"eligibleAfterMonths", 0},
          {"carryOverMaxMilli", nullptr},
          {"expiryMonths", expiry_months},
          {"requiresDocument", false},
          {"minNoticeDays", 0},
          {"statutoryMinMilli", 0},
          {"healthClass", false},
          {"pausesAccrual", false},
          {"showTypeToTeam", true},
          {"archived", false}};
}

// Later entries find their records by the names earlier ones keep: "contract" is saved, issued and
// then signed, "taken" is booked and then cancelled, and "checklist" is started before its task is
// ticked. An entry moved ahead of its source would get a null id. seedHrDefaults also stands
// before the first use of "lt:ke.annual", which is a fixed id and not a kept one.
inline std::vector<WriteDriver> hr_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  const auto read_employee = [](DrivenBook& book, const Json&) -> std::optional<ReadCall> {
    // The id is looked up when the read runs. For saveEmployee that means its own reply must
    // already be kept as "amina" before this is called.
    return ReadCall{"employeeProfile", {book.id("amina")}};
  };
  return {
      {"saveEmployee",
       [](DrivenBook& book) -> Args {
         // A driver has one `keep` name, and here it goes to Amina, whose save is the driven call.
         // Otieno is therefore saved during set-up and kept by hand.
         book.keep("otieno", book.must("saveEmployee", {employee_input_to_json(pay_record(
                                                           "Otieno", 40'000'00, "2023-06-01"))}));
         return {employee_input_to_json(pay_record("Amina", 30'000'00, "2023-01-01"))};
       },
       "amina", read_employee},
      {"recordPayChange",
       [](DrivenBook& book) -> Args {
         // Amina's basic pay goes from 30'000'00 to 32'000'00, from a date after her start on
         // 2023-01-01. The last digit group is cents, so the rise is 2,000.00.
         return {{{"employeeId", book.id("amina")},
                  {"effectiveDate", "2024-02-01"},
                  {"basicPay", 32'000'00},
                  {"recurringItems", Json::array()},
                  {"note", "annual review"}}};
       },
       "", read_employee},
      {"recordEmployeeEvent",
       [](DrivenBook& book) -> Args {
         // What is kept as "rise" is this job event, which sets Otieno's title to Cashier. The pay
         // change above is kept under no name and is not what gets reversed.
         return {{{"employeeId", book.id("otieno")},
                  {"kind", "job"},
                  {"effectiveDate", "2024-02-01"},
                  {"data", {{"jobTitle", "Cashier"}}},
                  {"note", "Agreed"}}};
       },
       "rise"},
      {"reverseEmployeeEvent",
       [](DrivenBook& book) -> Args {
         // The reversal names the event by its own id, not the employee's. It touches Otieno's
         // history and leaves the Amina profile that other entries read as it was.
         return {{{"id", book.id("rise")}, {"note", "keyed the wrong amount"}}};
       }},
      {"saveContract",
       [](DrivenBook& book) -> Args {
         // contract_input takes a plain string, so the id is unwrapped; get throws if "amina" was
         // never kept.
         return {contract_input(book.id("amina").get<std::string>())};
       },
       "contract"},
      {"issueContract", [](DrivenBook& book) -> Args { return {book.id("contract")}; }},
      {"addHrAttachment",
       [](DrivenBook&) -> Args {
         // The file has to be stored before markContractSigned, which passes its id as
         // signedAttachmentId.
         return {{{"mime", "application/pdf"}, {"bytes", {37, 80, 68, 70}}}};
       },
       "copy"},
      {"markContractSigned",
       [](DrivenBook& book) -> Args {
         return {{{"id", book.id("contract")},
                  {"signedAttachmentId", book.id("copy")},
                  {"ackMethod", "recorded_by_hr"}}};
       }},
      {"seedHrDefaults", [](DrivenBook&) -> Args { return {}; }},
      {"saveLeaveType",
       [](DrivenBook&) -> Args { return {new_leave_type("Bonus days", 5000, nullptr)}; }, "bonus"},
      {"recordLeave",
       [](DrivenBook& book) -> Args {
         // The leave covers a Monday and a Tuesday, both working days, and ends the day before the
         // company holiday saved further down.
         return {leave_of(book.id("amina"), "lt:ke.annual", "2024-02-26", "2024-02-27")};
       },
       "taken"},
      {"cancelLeave",
       [](DrivenBook& book) -> Args {
         return {{{"id", book.id("taken")}, {"note", "Worked those days"}}};
       }},
      {"adjustLeave",
       [](DrivenBook& book) -> Args {
         // daysMilli counts thousandths of a day, so 1'000 adjusts the balance by one day.
         return {{{"employeeId", book.id("amina")},
                  {"typeId", "lt:ke.annual"},
                  {"daysMilli", 1'000},
                  {"effectiveDate", "2024-02-20"},
                  {"leaveYear", ""},
                  {"note", "Agreed"}}};
       }},
      {"setOpeningLeave",
       [](DrivenBook& book) -> Args {
         // The opening balance is 2'500 thousandths, or two and a half days. It goes to Otieno, as
         // Amina already has leave booked and adjusted under this type.
         return {{{"employeeId", book.id("otieno")},
                  {"typeId", "lt:ke.annual"},
                  {"daysMilli", 2'500},
                  {"effectiveDate", "2024-01-01"},
                  {"leaveYear", ""},
                  {"note", ""}}};
       }},
      {"saveHoliday",
       [](DrivenBook&) -> Args {
         return {{{"date", "2024-02-28"},
                  {"name", "Founders' Day"},
                  {"source", "company"},
                  {"archived", false}}};
       },
       "holiday"},
      {"archiveHoliday",
       [](DrivenBook&) -> Args {
         // The call sends the whole holiday again instead of the id kept as "holiday". Date, name
         // and source must repeat what saveHoliday sent; only archived changes.
         return {{{"date", "2024-02-28"},
                  {"name", "Founders' Day"},
                  {"source", "company"},
                  {"archived", true}}};
       }},
      {"saveChecklistTemplate",
       [](DrivenBook&) -> Args {
         // The template has a single item, assigned to a role instead of a named person, so the
         // checklist can start without another employee being set up.
         return {{{"kind", "onboarding"},
                  {"name", "Joining"},
                  {"version", 1},
                  {"items", Json::array({{{"title", "Badge"},
                                          {"assignee", {{"kind", "role"}, {"id", "HR"}}},
                                          {"dueDays", 0}}})},
                  {"archived", false}}};
       },
       "checklist"},
      {"startChecklist",
       [](DrivenBook& book) -> Args {
         return {{{"employeeId", book.id("amina")}, {"templateId", book.id("checklist")}}};
       },
       "started"},
      {"completeHrTask",
       [](DrivenBook& book) -> Args {
         // The task's id is read from the table by employee, not taken from the reply kept as
         // "started". ORDER BY with LIMIT 1 yields a single cell, which is what text() expects,
         // and makes the choice steady if Amina has several tasks.
         const std::string task =
             book.text("SELECT id FROM hr_tasks WHERE employee_id='" +
                       book.id("amina").get<std::string>() + "' ORDER BY id LIMIT 1");
         return {{{"id", task}, {"status", "done"}, {"note", ""}}};
       }},
  };
}

}  // namespace tavoro::db::test_support
