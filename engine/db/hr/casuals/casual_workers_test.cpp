// The casual register and the move to monthly terms, on a Kenyan book whose
// today is Friday 1 March 2024: a casual worker marked present Monday to
// Saturday from Monday 22 January, Sundays unmarked.
#include "db/hr/casuals/casual_workers.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/book_dates.hpp"
#include "core/dates.hpp"
#include "db/hr/attendance/testing/attendance_fixture.hpp"
#include "db/hr/contracts/testing/contract_fixture.hpp"
#include "db/hr_links/effective_pack.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class CasualWorkersTest : public test_support::AttendanceTest {
 public:
  void SetUp() override {
    AttendanceTest::SetUp();
    put("e-1", test_support::worker("Kiprop", std::nullopt, EmploymentType::Casual));
    put("e-2", test_support::worker("Njeri"));
    // 26 days worked: four weeks of six, then Monday and Tuesday 19 and 20 February.
    const auto dates = core::dates_between("2024-01-22", "2024-02-20");
    ASSERT_TRUE(dates);
    for (const std::string& date : *dates) {
      if (*core::weekday_number(date) != 0) mark("e-1", date, AttendanceStatus::Present);
    }
  }

  CasualRegisterRow row_at(std::string_view as_at) {
    pack_ke::HrPack pack = *effective_hr_pack(books());
    pack.casual.one_month_equivalent = "working_days";
    const HrEmployee employee = *load_leave_employee(books(), "e-1");
    const auto row = casual_register_row(books(), employee, pack, as_at);
    EXPECT_TRUE(row) << row.error().message;
    return row ? *row : CasualRegisterRow{};
  }

  static std::string codes(const CasualRegisterRow& row) {
    std::string text;
    for (const HrWarning& warning : row.warnings) text += (text.empty() ? "" : " ") + warning.code;
    return text;
  }
};

TEST_F(CasualWorkersTest, TheRunSurvivesSundaysAndConvertsOnThe26thDayWorked) {
  const CasualRegisterRow converted = row_at("2024-02-20");
  EXPECT_EQ(converted.continuous_days, 30U);
  EXPECT_EQ(converted.converts_on, "2024-02-20");
  EXPECT_TRUE(converted.converted_by_law);
  EXPECT_EQ(converted.full_terms_on, "2024-03-22");
  EXPECT_EQ(codes(converted), "casual_converted casual_rule_unverified");
  EXPECT_EQ(converted.days_last_three_months_milli, 26'000U);

  // 25 days worked: past the warning days, but the month is not yet known.
  const CasualRegisterRow before = row_at("2024-02-19");
  EXPECT_EQ(before.continuous_days, 29U);
  EXPECT_EQ(before.converts_on, std::nullopt);
  EXPECT_EQ(codes(before), "");

  // An unmarked Wednesday is no rest day: the run is over.
  const CasualRegisterRow ended = row_at("2024-02-21");
  EXPECT_EQ(ended.continuous_days, 0U);
  EXPECT_EQ(codes(ended), "");
}

TEST_F(CasualWorkersTest, TheRegisterListsOnlyCasualWorkers) {
  const Json listed = ok("casualRegister", {Json{{"asAt", "2024-02-20"}}});
  ASSERT_EQ(listed.size(), 1U);
  EXPECT_EQ(listed[0]["employee"]["id"], "e-1");
  // The book's pack counts a calendar month from the run's first day.
  EXPECT_EQ(listed[0]["convertsOn"], "2024-02-22");
  EXPECT_EQ(listed[0]["convertedByLaw"], false);
}

TEST_F(CasualWorkersTest, AConversionMovesTheWorkerToTheContractsTerms) {
  const auto convert = [&](std::string_view employee, std::string_view kind,
                           std::string_view note) {
    return refusal("convertCasual",
                   {Json{{"employeeId", employee},
                         {"effectiveDate", "2024-02-22"},
                         {"contract", test_support::contract_input(employee, kind, "2024-02-22")},
                         {"note", note}}});
  };
  EXPECT_EQ(convert("e-1", "permanent", "  "), "INVALID_INPUT: Add a note for the conversion");
  EXPECT_EQ(convert("e-2", "permanent", "Monthly terms"),
            "INVALID_INPUT: This person is not a casual worker");
  EXPECT_EQ(convert("e-1", "casual", "Monthly terms"),
            "INVALID_INPUT: Choose term or permanent contract terms for this person");
  EXPECT_EQ(count("SELECT COUNT(*) FROM employee_contracts"), 0);

  EXPECT_EQ(convert("e-1", "permanent", "Monthly terms"), "answered");
  EXPECT_EQ(count("SELECT COUNT(*) FROM employee_contracts WHERE status='draft'"), 1);
  EXPECT_EQ(ok("casualRegister", {Json{{"asAt", "2024-02-29"}}}), Json::array());
  EXPECT_EQ(convert("e-1", "permanent", "Again"),
            "INVALID_INPUT: This person is not a casual worker");
}

}  // namespace
}  // namespace tavoro::db
