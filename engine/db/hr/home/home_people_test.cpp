/*
 * Calls homePeople by its method name on a test book and checks the JSON reply or the refusal. The
 * cases cover who is listed on a given day, which bad arguments and missing rights are refused,
 * and what the day defaults to.
 */
#include "db/hr/home/home_people.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/hr/testing/hr_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::person;

class HomePeopleTest : public test_support::HrTest {
 public:
  // Without the last two arguments the person has no birth date and no birthday choice, so never
  // appears under birthdays.
  void add(std::string_view id, std::string start, std::optional<std::string> born = std::nullopt,
           std::optional<std::string> birthday = std::nullopt) {
    EmployeeInput record = person(std::string(id), std::move(start));
    record.date_of_birth = std::move(born);
    record.birthday_on_home = std::move(birthday);
    put(id, record);
  }

  static std::vector<std::string> names(const Json& rows) {
    std::vector<std::string> found;
    for (const Json& row : rows) found.push_back(row["name"]);
    return found;
  }
};

TEST_F(HomePeopleTest, AnniversariesAndBirthdaysOfTheDayAmongThePeopleInService) {
  add("since-2024", "2024-03-10");
  // Born on 10 March and starting that same day in 2026: a birthday, but not yet an anniversary.
  add("starts-today", "2026-03-10", "1990-03-10", "day_month");
  // Shares that birthday but has the choice "ask", so must not be listed.
  add("asks", "2025-01-01", "1990-03-10", "ask");
  add("leap", "2025-01-01", "2000-02-29", "day_month");
  add("starts-later", "2026-04-01", "1990-03-10", "day_month");
  const Json home = ok("homePeople", {Json("2026-03-10")});
  // Five people are added, but the one starting on 1 April is not yet in service.
  EXPECT_EQ(home["headcount"], 4);
  EXPECT_EQ(names(home["anniversaries"]), std::vector<std::string>{"since-2024"});
  EXPECT_EQ(names(home["birthdays"]), std::vector<std::string>{"starts-today"});
  EXPECT_EQ(home["outToday"], Json::array());
  EXPECT_EQ(home["approvalsWaiting"], 0);
  // The day's reminders for everybody, the employer's among them.
  EXPECT_EQ(home["reminders"], ok("hrReminders", {Json{{"asAt", "2026-03-10"}}}));
  // 2028 is a leap year, so the birthday of 29 February is met; on 28 February 2027 it is not
  // moved forward.
  EXPECT_EQ(names(ok("homePeople", {Json("2028-02-29")})["birthdays"]),
            std::vector<std::string>{"leap"});
  EXPECT_EQ(names(ok("homePeople", {Json("2027-02-28")})["birthdays"]), std::vector<std::string>{});
}

TEST_F(HomePeopleTest, TheDayArgumentOfTheHrReadsMustBeADateOrNull) {
  for (const char* method : {"homePeople", "hrCompliance"}) {
    SCOPED_TRACE(method);
    EXPECT_EQ(refusal(method, {Json("2026-02-30")}),
              "INVALID_INPUT: Enter a valid date in YYYY-MM-DD format");
    // The digits make a valid date, but a number is refused for its type, with a different message
    // from that for an impossible date.
    EXPECT_EQ(refusal(method, {Json(20260210)}),
              "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor "
              "units greater than zero where required.");
    // Null is a valid day, so this call gets past the argument and is stopped by the permission
    // check.
    ctx->session_actor = test_support::member_actor({});
    EXPECT_EQ(refusal(method, {Json(nullptr)}),
              "HR_FORBIDDEN: You don't have access to this. Ask the owner for the right role.");
    // The actor is cleared so that the next method in the loop starts as the first did.
    ctx->session_actor.reset();
  }
}

TEST_F(HomePeopleTest, WithoutAnArgumentItIsTheBooksToday) {
  add("a", "2024-01-01");
  // The first ten characters of the fixed time are its date, YYYY-MM-DD.
  const std::string today = std::string(test_support::kFixedNow).substr(0, 10);
  EXPECT_EQ(ok("homePeople", {}), ok("homePeople", {Json(today)}));
}

}  // namespace
}  // namespace tavoro::db
