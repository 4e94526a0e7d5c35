// transferMoney: one entry from one money account to another, "Transfer" as its
// memo unless given; ledgers of customers and suppliers and income, expense and
// equity accounts are refused, and so is whatever the money recording refuses,
// each refusal leaving the journal as it was.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "db/ai/testing/planner_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Expected by two cases below: a member the input does not know ("vat") and a missing amount.
constexpr std::string_view kFields =
    "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
    "greater than zero where required.";

// Adds to the planner fixture the accounts that the refusal cases need. Inputs name accounts by
// marks such as "{1020}", which with_ids replaces with stored ids before the JSON is parsed.
class MoneyTransferTest : public test_support::PlannerTest {
 public:
  void SetUp() override {
    // The base set-up comes first; the lines after it add to its marks and change the accounts it
    // leaves behind.
    PlannerTest::SetUp();
    marks["{1100}"] = account("1100");
    marks["{2000}"] = account("2000");
    marks["{3900}"] = account("3900");
    // Archived for every test of this fixture, so a transfer that should succeed must not use
    // 1030.
    exec("UPDATE accounts SET archived=1 WHERE code='1030'");
    marks["{1030}"] = account("1030");
  }

  // Gives the refusal as one text, code and message together, so the cases compare both at once.
  std::string transfer(std::string_view input) {
    return refusal("transferMoney", {core::parse_json(with_ids(std::string(input)))});
  }

  // Each line of the entry as "<account code> <amount>".
  std::string lines_of(const Json& entry) {
    std::string text;
    for (const Json& line : entry["lines"]) {
      // Lines carry account ids, which say little in a failed test, so each is turned back into
      // its account code.
      const std::string code =
          rows_text("SELECT code FROM accounts WHERE id=?", {line["accountId"].get<std::string>()});
      // Lines keep the entry's own order, so the expected texts check the order as well as the
      // amounts.
      text += (text.empty() ? "" : ", ") + code + " " + line["amount"].dump();
    }
    return text;
  }
};

TEST_F(MoneyTransferTest, MoneyMovesAsOneEntryOutOfTheFirstAccount) {
  const Json entry = ok("transferMoney", {core::parse_json(with_ids(
                                             R"({"fromAccountId":"{1020}","toAccountId":"{1000}",
                                                 "amount":5000,"date":"2024-03-01"})"))});
  EXPECT_EQ(entry["memo"], "Transfer");
  EXPECT_EQ(entry["date"], "2024-03-01");
  // The receiving account has the positive amount and the paying account the negative one, so the
  // two lines add up to zero.
  EXPECT_EQ(lines_of(entry), "1000 5000, 1020 -5000");

  const Json kept = ok("transferMoney", {core::parse_json(with_ids(
                                            R"({"fromAccountId":"{1010}","toAccountId":"{1020}",
                                                "amount":700,"date":"2024-03-02","memo":"Float",
                                                "reference":"TX-9"})"))});
  EXPECT_EQ(kept["memo"], "Float");
  // The receiving line comes first again, although 1020 is the higher code: the order follows the
  // direction of the transfer, not the account codes.
  EXPECT_EQ(lines_of(kept), "1020 700, 1010 -700");
}

// Each case spoils one thing in an otherwise plausible transfer. An amount of zero, a fractional
// amount and a missing amount end in three different refusals, and February 30 is no date even in
// the leap year 2024.
TEST_F(MoneyTransferTest, OnlyMoneyAccountsAndWhatTheMoneyRecordingAcceptsPass) {
  const struct {
    std::string_view input;
    std::string_view outcome;
  } kCases[] = {
      {R"({"fromAccountId":"{1020}","toAccountId":"{6200}","amount":5,"date":"2024-03-01"})",
       "INVALID_INPUT: Move money only between money accounts"},
      {R"({"fromAccountId":"{1020}","toAccountId":"{1100}","amount":5,"date":"2024-03-01"})",
       "INVALID_INPUT: Move money only between money accounts"},
      {R"({"fromAccountId":"{4000}","toAccountId":"{1020}","amount":5,"date":"2024-03-01"})",
       "INVALID_INPUT: Move money only between money accounts"},
      {R"({"fromAccountId":"{2000}","toAccountId":"{1020}","amount":5,"date":"2024-03-01"})",
       "INVALID_INPUT: Move money only between money accounts"},
      {R"({"fromAccountId":"{1020}","toAccountId":"{3900}","amount":5,"date":"2024-03-01"})",
       "INVALID_INPUT: Move money only between money accounts"},
      {R"({"fromAccountId":"nobody","toAccountId":"{1020}","amount":5,"date":"2024-03-01"})",
       "INVALID_INPUT: Account not found"},
      {R"({"fromAccountId":"{1020}","toAccountId":"{1030}","amount":5,"date":"2024-03-01"})",
       "INVALID_INPUT: This account is archived"},
      {R"({"fromAccountId":"{1020}","toAccountId":"{1020}","amount":5,"date":"2024-03-01"})",
       "INVALID_INPUT: Choose a category different from the money account"},
      {R"({"fromAccountId":"{1020}","toAccountId":"{1000}","amount":0,"date":"2024-03-01"})",
       "INVALID_INPUT: Enter an amount greater than zero"},
      {R"({"fromAccountId":"{1020}","toAccountId":"{1000}","amount":1.5,"date":"2024-03-01"})",
       "INVALID_AMOUNT: Enter an amount in whole minor units, greater than zero where required"},
      {R"({"fromAccountId":"{1020}","toAccountId":"{1000}","amount":5,"date":"2024-02-30"})",
       "INVALID_DATE: Enter a valid date in YYYY-MM-DD format"},
      {R"({"fromAccountId":"{1020}","toAccountId":"{1000}","amount":5,"date":"2024-03-01",
           "vat":null})",
       kFields},
      {R"({"fromAccountId":"{1020}","toAccountId":"{1000}","date":"2024-03-01"})", kFields},
  };
  // Counted before the first case, so entries that the fixture may already hold do not matter.
  const std::int64_t entries = count("SELECT COUNT(*) FROM entries");
  for (const auto& c : kCases) {
    // The input is printed on a mismatch, since the rows of the table have no names.
    EXPECT_EQ(transfer(c.input), c.outcome) << c.input;
  }
  // One count after the loop covers all cases: had any of them posted an entry, the number would
  // have grown.
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), entries);
}

}  // namespace
}  // namespace tavoro::db
