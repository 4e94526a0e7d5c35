/*
 * Runs a table of JSON texts through check_command_input and compares one outcome for each. The
 * rows cover valid and invalid values, skipped members, nesting and which of several failures is
 * reported.
 */
#include "core/command_input.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tavoro::core {
namespace {

enum class Outcome { Passes, BadDate, BadAmount };

struct InputCase {
  std::string_view json;
  Outcome outcome;
};

// Compares the whole error with the expected one. An error that is neither of the two known ones
// fails the test here, yet still returns BadAmount so that the remaining rows run.
Outcome outcome_of(const Status& checked) {
  if (checked) return Outcome::Passes;
  if (checked.error() == invalid_date(kInvalidDateMessage)) {
    return Outcome::BadDate;
  }
  EXPECT_EQ(checked.error(), invalid_amount(kInvalidAmountMessage));
  return Outcome::BadAmount;
}

TEST(CommandInput, DatesAndAmountsByMemberName) {
  // 9007199254740991 is 2^53 - 1, the largest amount accepted, and the next number up fails. Year
  // 0100 passes while 0099 does not. The array under price is refused for not being an amount
  // itself, before the cost inside it is looked at. In the rows with two faults the alphabet
  // decides: amount comes before date, lines and to, while date comes before total.
  const std::vector<InputCase> cases = {
      {R"("2024-02-30")", Outcome::Passes},  // only members are checked
      {R"(5.5)", Outcome::Passes},
      {R"({"date":null,"amount":null})", Outcome::Passes},
      {R"({"date":"2024-02-29","dueDate":"0100-01-01","to":"9999-12-31"})", Outcome::Passes},
      {R"({"dueDate":"2024-02-30"})", Outcome::BadDate},
      {R"({"date":20240101})", Outcome::BadDate},
      {R"({"from":"2024-1-01"})", Outcome::BadDate},
      {R"({"today":"0099-12-31"})", Outcome::BadDate},
      {R"({"biiRejectedOn":"2024-13-01"})", Outcome::BadDate},
      {R"({"chaseRequestedAt":"2024-01-01T10:00:00Z"})", Outcome::BadDate},
      {R"({"date":{"day":1}})", Outcome::BadDate},
      {R"({"createdAt":"not a date","memo":1.5})", Outcome::Passes},  // other names
      {R"({"amount":0,"tax":-500,"maxAbsAmount":9007199254740991})", Outcome::Passes},
      {R"({"amount":-9007199254740991})", Outcome::Passes},
      {R"({"amount":10.5})", Outcome::BadAmount},
      {R"({"amount":10.0})", Outcome::BadAmount},
      {R"({"amount":"100"})", Outcome::BadAmount},
      {R"({"amount":9007199254740992})", Outcome::BadAmount},
      {R"({"total":18446744073709551615})", Outcome::BadAmount},
      {R"({"unitCost":true})", Outcome::BadAmount},
      // Skipped: the three unchecked names and batch step references.
      {R"({"payload":{"date":"2024-02-30","amount":1.5}})", Outcome::Passes},
      {R"({"raw":{"amount":"x"},"signed":[{"date":1}]})", Outcome::Passes},
      {R"({"date":{"$result":0}})", Outcome::Passes},
      {R"({"amount":{"$json":"$.total","extra":1.5}})", Outcome::Passes},
      // Walked at any depth, inside arrays too.
      {R"({"lines":[{"unitPrice":1},{"unitPrice":2},{"unitPrice":3},{"unitPrice":4.5}]})",
       Outcome::BadAmount},
      {R"([[{"x":{"issueDate":"2023-02-29"}}]])", Outcome::BadDate},
      {R"({"price":[{"cost":1.5}]})", Outcome::BadAmount},
      // The first failure in key order wins, whatever order the members were written in.
      {R"({"amount":1.5,"date":"x"})", Outcome::BadAmount},
      {R"({"date":"x","amount":1.5})", Outcome::BadAmount},
      {R"({"to":"2024-02-30","amount":1.5})", Outcome::BadAmount},
      {R"({"total":1.5,"date":"x"})", Outcome::BadDate},
      {R"({"lines":[{"unitPrice":1.5,"date":"x"}],"amount":"y"})", Outcome::BadAmount},
  };
  for (const InputCase& c : cases) {
    const Json value = core::parse_json(c.json);
    // A mistyped row ends the test here, since a discarded value holds no members and would pass
    // the check unnoticed.
    ASSERT_FALSE(value.is_discarded()) << c.json;
    // The streamed text tells which row failed, as they all share this line.
    EXPECT_EQ(outcome_of(check_command_input(value)), c.outcome) << c.json;
  }
}

}  // namespace
}  // namespace tavoro::core
