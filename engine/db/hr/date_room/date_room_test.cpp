// The last day HR takes for what it works later dates out from, on a book
// whose today is that day itself: each HR write, of every date it takes,
// takes 9998-12-31 and refuses the calendar's last year, where the later steps
// would have no room, in its own words where it takes more than one date.
#include "db/hr_links/date_room.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "db/hr/contracts/testing/contract_fixture.hpp"
#include "db/hr/exits/dues/testing/dues_fixture.hpp"
#include "db/hr/exits/testing/exit_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

constexpr std::string_view kNoRoom = "INVALID_INPUT: Choose a date on or before 9998-12-31";
constexpr std::string_view kNoRoomLead = "Choose a date";

Json hire_of(std::string_view name, std::string_view start) {
  EmployeeInput record = test_support::person(std::string(name), std::string(start));
  return Json{{"employee", employee_input_to_json(record)},
              {"contract", Json{{"kind", "permanent"},
                                {"startDate", start},
                                {"particulars", test_support::filled_particulars()}}}};
}

class HrDateRoomTest : public test_support::DuesTest {
 public:
  void SetUp() override {
    DuesTest::SetUp();
    host->now = "9998-12-31T06:00:00.000Z";
    for (const std::string_view id : {"hr", "leave", "payroll", "discipline", "recruitment",
                                      "attendance", "training", "safety", "performance"}) {
      set_module(id, true);
    }
    add_type(test_support::TypeRow{.id = "annual", .accrual = "monthly", .pack_key = "ke.annual"});
    put("e-1", test_support::pay_record("Wanjiru", 52'000'00, "2025-01-01"));
    EmployeeInput casual = test_support::person("Juma", "2025-01-01");
    casual.employment_type = EmploymentType::Casual;
    put("e-2", casual);
    put("e-3", test_support::pay_record("Otieno", 40'000'00, "2025-01-01"));
    exec(
        "INSERT INTO job_openings(id,title,description,headcount,employment_type,status,"
        "created_by,created_at) VALUES('o-1','Cashier','',1,'permanent','open','device-owner',"
        "'2025-01-01T08:00:00Z')");
    exec(
        "INSERT INTO candidates(id,opening_id,name,email,phone,stage,stage_on,created_by,"
        "created_at) VALUES('c-1','o-1','Amina','amina@example.com','+254700000001',"
        "'interview','2025-01-02','device-owner','2025-01-02T08:00:00Z')");
    course = ok("saveTrainingCourse", {Json{{"title", "First aid"}, {"validityMonths", nullptr}}})
                 .value("id", "");
  }

  // A case opened on 1 February 2025, to be decided.
  std::string open_case() {
    return ok("openHrCase", {Json{{"employeeId", "e-1"},
                                  {"kind", "discipline"},
                                  {"category", "Lateness"},
                                  {"openedOn", "2025-02-01"}}})
        .value("id", "");
  }

  std::string course;
};

Json with(Json input, std::string_view key, std::string_view day) {
  input[key] = day;
  return input;
}

Json incident_on(std::string_view day) {
  return Json{{"occurredOn", day},
              {"location", "Store room"},
              {"kind", "injury"},
              {"severity", "first_aid"},
              {"description", "Slipped on a wet floor"}};
}

Json cycle() {
  return Json{{"name", "9998 review"}, {"periodStart", "9998-01-01"}, {"periodEnd", "9998-06-30"}};
}

// The Monday of a rota week: one that runs past the calendar's room for a day
// past it, else the last that ends inside it.
std::string_view week_of(std::string_view day) {
  return day > kLastHrDate ? "9998-12-28" : "9998-12-21";
}

TEST_F(HrDateRoomTest, EachWriteTakesTheDayBeforeTheCalendarsLastYearAndRefusesThatYear) {
  struct Case {
    std::string_view method;
    std::function<Json(std::string_view)> argument;
    std::string_view lead = kNoRoomLead;  // the refusal's words before " on or before"
  };
  const Case cases[] = {
      {"startExit",
       [](std::string_view day) {
         Json input = test_support::exit_input("resignation", day);
         input["noticeGivenOn"] = "2025-02-01";
         return input;
       }},
      {"openHrCase",
       [](std::string_view day) {
         return Json{
             {"employeeId", "e-1"}, {"kind", "note"}, {"category", "Lateness"}, {"openedOn", day}};
       }},
      {"recordPayChange",
       [](std::string_view day) {
         return Json{{"employeeId", "e-1"},
                     {"effectiveDate", day},
                     {"basicPay", 60'000'00},
                     {"recurringItems", Json::array()},
                     {"note", "Review"}};
       }},
      {"recordEmployeeEvent",
       [](std::string_view day) {
         return Json{{"employeeId", "e-1"},
                     {"kind", "job"},
                     {"effectiveDate", day},
                     {"data", {{"jobTitle", "Supervisor"}}},
                     {"note", ""}};
       }},
      {"recordEmployeeEvent",
       [](std::string_view day) {
         return Json{{"employeeId", "e-1"},
                     {"kind", "probation_extend"},
                     {"effectiveDate", "9998-06-30"},
                     {"data", {{"probationEnd", day}}},
                     {"note", "Agreed with the employee"}};
       }},
      {"recordSalaryAdvance",
       [this](std::string_view day) {
         return Json{
             {"employeeId", "e-1"}, {"amount", 10'000'00},      {"moneyAccountId", account("1020")},
             {"date", day},         {"recoverPerRun", nullptr}, {"note", "Rent"}};
       }},
      {"saveContract",
       [](std::string_view day) { return test_support::contract_input("e-1", "permanent", day); }},
      {"saveContract",
       [](std::string_view day) {
         Json input = test_support::contract_input("e-1", "fixed_term", "9998-01-01");
         input["endDate"] = day;
         return input;
       },
       "Choose an end date"},
      {"saveContract",
       [](std::string_view day) {
         Json input = test_support::contract_input("e-1", "permanent", "9998-01-01");
         input["particulars"]["continuousServiceFrom"] = day;
         return input;
       },
       "Choose a continuous service date"},
      {"recordEmployeeEvent",
       [](std::string_view day) {
         return Json{{"employeeId", "e-1"},
                     {"kind", "contract"},
                     {"effectiveDate", "9998-06-30"},
                     {"data", {{"contractEnd", day}}},
                     {"note", ""}};
       }},
      {"recordAttendance",
       [](std::string_view day) {
         return Json{{"date", day},
                     {"rows", Json::array({Json{{"employeeId", "e-1"},
                                                {"status", "absent"},
                                                {"hoursMilli", nullptr},
                                                {"note", ""}}})}};
       }},
      {"saveJobOffer",
       [](std::string_view day) {
         return Json{{"candidateId", "c-1"},
                     {"startDate", day},
                     {"contractKind", "permanent"},
                     {"salary", 5'000'000}};
       }},
      {"hireEmployee", [](std::string_view day) { return hire_of("Achieng", day); }},
      {"saveEmployee",
       [](std::string_view day) {
         return employee_input_to_json(test_support::person("Otieno", std::string(day)));
       }},
      {"recordLeave",
       [](std::string_view day) {
         return Json{
             {"employeeId", "e-1"},     {"typeId", "annual"},      {"startDate", day},
             {"endDate", day},          {"halfStart", false},      {"halfEnd", false},
             {"reason", "Family"},      {"attachmentId", nullptr}, {"expectedReturnDate", nullptr},
             {"overrideNote", "Agreed"}};
       }},
      {"adjustLeave",
       [](std::string_view day) {
         return Json{{"employeeId", "e-1"},  {"typeId", "annual"}, {"daysMilli", 1'000},
                     {"effectiveDate", day}, {"leaveYear", ""},    {"note", "Agreed"}};
       }},
      // The leave year named apart from the date: its first day counts.
      {"adjustLeave",
       [](std::string_view day) {
         return Json{{"employeeId", "e-1"},
                     {"typeId", "annual"},
                     {"daysMilli", 1'000},
                     {"effectiveDate", "9998-06-30"},
                     {"leaveYear", day.substr(0, 4)},
                     {"note", "Agreed"}};
       }},
      {"convertCasual",
       [](std::string_view day) {
         return Json{{"employeeId", "e-2"},
                     {"effectiveDate", day},
                     {"contract", test_support::contract_input("e-2", "permanent", "2025-01-01")},
                     {"note", "Monthly terms"}};
       }},
      {"saveEmployee",
       [](std::string_view day) {
         Json input = employee_input_to_json(test_support::person("Njoro", "2025-01-01"));
         input["endDate"] = day;
         return input;
       },
       "Choose a last day"},
      {"recordLeave",
       [](std::string_view day) {
         return Json{{"employeeId", "e-1"},       {"typeId", "annual"},
                     {"startDate", "9998-12-29"}, {"endDate", "9998-12-29"},
                     {"halfStart", false},        {"halfEnd", false},
                     {"reason", "Family"},        {"attachmentId", nullptr},
                     {"expectedReturnDate", day}, {"overrideNote", "Agreed"}};
       },
       "Choose a return date"},
      {"startExit",
       [](std::string_view day) {
         Json input = test_support::exit_input("resignation", "9998-12-31");
         input["noticeGivenOn"] = "9998-12-01";
         input["procedure"]["hearingOn"] = day;
         return input;
       },
       "Choose a hearing date"},
      {"openHrCase",
       [](std::string_view day) {
         return Json{
             {"employeeId", "e-1"}, {"kind", "note"}, {"category", "Lateness"}, {"openedOn", day}};
       }},
      {"decideHrCase",
       [this](std::string_view day) {
         return Json{{"id", open_case()},
                     {"outcome", "written_warning"},
                     {"warningExpiresOn", day},
                     {"note", "Late five times"}};
       },
       "Choose a warning expiry date"},
      {"saveJobOpening",
       [](std::string_view day) {
         return Json{{"title", "Cashier"},
                     {"headcount", 1},
                     {"employmentType", "permanent"},
                     {"salaryBudget", nullptr},
                     {"closingOn", day}};
       }},
      {"saveJobOffer",
       [](std::string_view day) {
         return Json{{"candidateId", "c-1"},
                     {"startDate", "9998-06-01"},
                     {"contractKind", "fixed_term"},
                     {"endDate", day},
                     {"salary", 5'000'000}};
       },
       "Choose an end date"},
      {"saveJobOffer",
       [](std::string_view day) {
         return Json{{"candidateId", "c-1"},
                     {"startDate", "9998-06-01"},
                     {"contractKind", "permanent"},
                     {"salary", 5'000'000},
                     {"respondBy", day}};
       },
       "Choose an answer-by date"},
      {"saveTrainingSession",
       [this](std::string_view day) {
         return Json{{"courseId", course}, {"startsOn", day}, {"endsOn", day}, {"cost", 0}};
       },
       "Choose a start date"},
      {"saveTrainingSession",
       [this](std::string_view day) {
         return Json{
             {"courseId", course}, {"startsOn", "9998-12-01"}, {"endsOn", day}, {"cost", 0}};
       },
       "Choose an end date"},
      {"saveTrainingCertificate",
       [](std::string_view day) {
         return Json{{"employeeId", "e-1"},
                     {"courseId", nullptr},
                     {"title", "Forklift"},
                     {"issuedOn", day},
                     {"expiresOn", nullptr}};
       },
       "Choose an issue date"},
      {"saveTrainingCertificate",
       [](std::string_view day) {
         return Json{{"employeeId", "e-1"},
                     {"courseId", nullptr},
                     {"title", "Forklift"},
                     {"issuedOn", "9998-12-01"},
                     {"expiresOn", day}};
       },
       "Choose an expiry date"},
      {"saveSafetyIncident", [](std::string_view day) { return incident_on(day); }},
      {"saveSafetyIncident",
       [](std::string_view day) {
         return with(incident_on("9998-12-01"), "authorityNotifiedOn", day);
       },
       "Choose the day the officer was told"},
      {"saveSafetyIncident",
       [](std::string_view day) {
         return with(incident_on("9998-12-01"), "insurerNotifiedOn", day);
       },
       "Choose the day the insurer was told"},
      {"saveSafetyMember",
       [](std::string_view day) {
         return Json{
             {"employeeId", "e-1"}, {"role", "member"}, {"represents", "workers"}, {"fromOn", day}};
       }},
      {"saveSafetyMember",
       [](std::string_view day) {
         return Json{{"employeeId", "e-3"},
                     {"role", "member"},
                     {"represents", "workers"},
                     {"fromOn", "9998-01-01"},
                     {"untilOn", day}};
       },
       "Choose an end date"},
      {"saveInspectionTemplate",
       [](std::string_view day) {
         return Json{{"name", "Fire exits"},
                     {"items", {"Exits clear"}},
                     {"every", "week"},
                     {"startsOn", day}};
       }},
      {"savePerfCycle",
       [](std::string_view day) {
         return with(with(cycle(), "periodStart", day), "periodEnd", day);
       },
       "Choose a period start"},
      {"savePerfCycle", [](std::string_view day) { return with(cycle(), "periodEnd", day); },
       "Choose a period end"},
      {"savePerfCycle", [](std::string_view day) { return with(cycle(), "selfReviewDue", day); },
       "Choose a self review due date"},
      {"savePerfCycle", [](std::string_view day) { return with(cycle(), "managerReviewDue", day); },
       "Choose a manager review due date"},
      {"saveComplianceRecord",
       [](std::string_view day) {
         return Json{
             {"kind", "wiba"}, {"provider", "Jubilee"}, {"archived", false}, {"startsOn", day}};
       },
       "Choose a start date"},
      {"saveComplianceRecord",
       [](std::string_view day) {
         return Json{
             {"kind", "wiba"}, {"provider", "Jubilee"}, {"archived", false}, {"expiresOn", day}};
       },
       "Expiry must be"},
      {"claimRotaOvertime",
       [](std::string_view day) {
         return Json{{"startDate", day}, {"endDate", day}};
       }},
      {"publishShiftWeek",
       [](std::string_view day) {
         return Json{{"weekStart", week_of(day)}};
       },
       "Choose a week that ends"},
      {"clearShiftWeek",
       [](std::string_view day) {
         return Json{{"weekStart", week_of(day)}};
       },
       "Choose a week that ends"},
      {"copyShiftWeek",
       [](std::string_view day) {
         return Json{{"fromWeek", "9998-12-14"}, {"toWeek", week_of(day)}, {"replace", false}};
       },
       "Choose a week that ends"},
      // Last: the holiday it saves leaves the day no leave days to count.
      {"saveHoliday",
       [](std::string_view day) {
         return Json{
             {"date", day}, {"name", "Founders' Day"}, {"source", "company"}, {"archived", false}};
       }},
  };
  // The cases the decisions decide are opened as they are asked for.
  constexpr std::string_view kKept =
      "SELECT count(*) FROM audit_log WHERE action LIKE 'hr.%' AND action<>'hr.case.opened'";
  const auto before = count(kKept);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + ": " + std::string(c.lead));
    const std::string refused =
        "INVALID_INPUT: " + std::string(c.lead) + " on or before " + std::string(kLastHrDate);
    EXPECT_EQ(refusal(c.method, {c.argument("9999-12-31")}), refused);
    EXPECT_EQ(refusal(c.method, {c.argument("9999-01-01")}), refused);
  }
  // Nothing of the refused writes was kept.
  EXPECT_EQ(count(kKept), before);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + ": " + std::string(c.lead));
    EXPECT_EQ(refusal(c.method, {c.argument("9998-12-31")}), "answered");
  }

  // An opening balance imported for the last year is refused on its row alone.
  const Json imported = ok("importOpeningLeaveCsv", {Json{{"text",
                                                           "Staff No,Leave-Type,Balance,As at\r\n"
                                                           "e-1,annual,2,9999-01-01\r\n"
                                                           "e-1,annual,3,9998-12-31\r\n"},
                                                          {"asAt", "9998-12-31"}}});
  EXPECT_EQ(imported, Json::parse(R"({"imported":1,"errors":[{"row":2,"code":"refused",
    "text":"Choose a date on or before 9998-12-31"}]})"));
}

}  // namespace
}  // namespace tavoro::db
