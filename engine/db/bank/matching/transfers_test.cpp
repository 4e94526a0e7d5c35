/*
 * Calls postTransfer by its method name on a books fixture and checks the result through SQL. Most
 * cases add a pair of bank lines with the fixed ids "out" and "in", send the transfer with a few
 * extra members, then compare the error text or the stored entry lines and event as one string.
 * The expected texts depend on the accounts and default settings of the fixture, so changing
 * either can break cases that have nothing to do with the change.
 */
#include "db/bank/matching/transfers.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/bank/testing/bank_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::BankLine;
using test_support::BankTest;

// Starts with a space because the code under test puts one after every warning.
constexpr std::string_view kAddAReason = " Add a reason to record it anyway";

class TransferTest : public BankTest {
 protected:
  // A bank line out and an M-Pesa line in, `days` apart.
  void add_pair(std::int64_t out, std::int64_t in, int days = 0) {
    // Callers pass a positive amount; the sign is turned here.
    add_line({.id = "out",
              .account = "1020",
              .amount = -out,
              .date = "2024-02-01",
              .reference = "FT123"});
    // The day is a single digit after "0", so `days` can go up to 8; 5 gives 2024-02-06. No
    // reference is set, which leaves the money-out line to supply it.
    add_line({.id = "in",
              .account = "1010",
              .amount = in,
              .date = "2024-02-0" + std::to_string(1 + days)});
  }

  core::Result<Json> transfer(Json extra = Json::object()) {
    Json input = {{"outLineId", "out"}, {"inLineId", "in"}};
    // Members in `extra` replace the default ids, which lets the refusal cases pick other lines.
    input.update(extra);
    return call_with("postTransfer", {input});
  }

  std::string transfer_error(Json extra = Json::object()) {
    const auto posted = transfer(std::move(extra));
    // A transfer that wrongly goes through shows up as "succeeded" in the failed comparison
    // instead of reading an error that is not there.
    return posted ? "succeeded" : posted.error().message;
  }

  std::string entry_lines() {
    // COALESCE is needed because joining NULL with || makes the whole row NULL. The order by line
    // number gives money in, money out, then the fee.
    return rows_text(
        "SELECT a.code||' '||l.amount||' '||COALESCE(l.memo,'-') AS r FROM entry_lines l JOIN "
        "entries e ON e.id=l.entry_id JOIN accounts a ON a.id=l.account_id WHERE "
        "e.source='transfer' ORDER BY l.line_no");
  }

  std::string fee_event() {
    return rows_text(
        "SELECT json_extract(detail,'$.fee')||' '||COALESCE(json_extract(detail,'$.feeAccountId'),"
        "'null')||' '||COALESCE(json_extract(detail,'$.note'),'null')||' '||"
        "json_extract(detail,'$.dayGap')||' '||COALESCE(json_extract(detail,'$.overrideReason'),"
        "'null') AS r FROM recon_events WHERE action='transfer-fee'");
  }
};

TEST_F(TransferTest, ASmallFeeWithinTheWindowPostsWithoutAWarning) {
  add_pair(100'000, 99'000);
  // No fee account is sent, so the fee lands on 6900 through the role. The member "colour" shows
  // that unknown members do no harm.
  const auto posted = transfer({{"note", "M-Pesa charge"}, {"colour", "ignored"}});
  ASSERT_TRUE(posted) << posted.error().message;
  EXPECT_EQ((*posted)["memo"], "Transfer from KCB Current to M-PESA");
  EXPECT_EQ((*posted)["source"], "transfer");
  EXPECT_EQ((*posted)["sourceRef"], "FT123");
  EXPECT_EQ(entry_lines(), "1010 99000 -; 1020 -100000 -; 6900 1000 M-Pesa charge");
  EXPECT_EQ(
      rows_text("SELECT s.id||' '||s.status||' '||a.code||' '||s.suggestion_source AS r FROM "
                "statement_lines s JOIN accounts a ON a.id=s.suggested_account_id ORDER BY s.id"),
      "in posted 1020 user; out posted 1010 user");
  EXPECT_EQ(fee_event(), "1000 " + account("6900") + " M-Pesa charge 0 null");
  // Pins the order of the writes: both matches come before the transfer event.
  EXPECT_EQ(bank_events(), "match; post; match; post; transfer-fee");
  EXPECT_EQ(count("SELECT COUNT(*) FROM match_groups WHERE status='confirmed'"), 2);
}

TEST_F(TransferTest, WarningsNeedAReason) {
  // A fee of 10,000 stays within the tolerance but is a large share of 90,000. A fee of 100,000
  // exceeds the tolerance, so the share is not mentioned.
  const struct {
    std::string name;
    std::int64_t out;
    std::int64_t in;
    int days;
    std::string warning;
  } cases[] = {
      {"a large share", 100'000, 90'000, 0, "The fee is a large share of the amount."},
      {"above the tolerance", 1'000'000, 900'000, 0, "The fee is above your tolerance."},
      {"five days apart", 10'000, 10'000, 5, "These lines are 5 days apart."},
      {"five days apart and above the tolerance", 1'000'000, 900'000, 5,
       "These lines are 5 days apart. The fee is above your tolerance."},
      {"more arrived", 1'000, 1'050, 0, "More arrived than was sent."},
  };
  for (const auto& c : cases) {
    // add_pair uses the same ids each time, so the lines of the case before must go first.
    ASSERT_TRUE(sql_execute(db(), "DELETE FROM statement_lines"));
    add_pair(c.out, c.in, c.days);
    EXPECT_EQ(transfer_error(), c.warning + std::string(kAddAReason)) << c.name;
    EXPECT_EQ(transfer_error({{"overrideReason", "   "}}), c.warning + std::string(kAddAReason))
        << c.name;
    EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE source='transfer'"), 0) << c.name;
  }
  // The refused surplus pair of the last case is still waiting. The length is checked before the
  // warnings, so this error replaces theirs.
  EXPECT_EQ(transfer_error({{"overrideReason", std::string(1'001, 'r')}}),
            "This text is too long. Shorten it and try again.");
}

TEST_F(TransferTest, AReasonRecordsAWarnedTransfer) {
  add_pair(10'000, 10'000, 5);
  // The event below holds the reason without its outer spaces, and equal amounts leave no fee
  // line.
  ASSERT_TRUE(transfer({{"overrideReason", " Weekend at the bank "}}));
  EXPECT_EQ(entry_lines(), "1010 10000 -; 1020 -10000 -");
  EXPECT_EQ(fee_event(), "0 null null 5 Weekend at the bank");
}

TEST_F(TransferTest, ASurplusNeedsAReasonThenAnAccount) {
  add_pair(1'000, 1'050);
  // The reason gets past the warning, which shows that the demand for an account is a separate,
  // later check.
  EXPECT_EQ(transfer_error({{"overrideReason", "Interest"}}),
            "More arrived than was sent. Choose the account for the difference");
  ASSERT_TRUE(transfer({{"overrideReason", "Interest"}, {"feeAccountId", account("6950")}}));
  // The difference goes in as -50, so 1,050 - 1,000 - 50 is zero.
  EXPECT_EQ(entry_lines(), "1010 1050 -; 1020 -1000 -; 6950 -50 -");
}

TEST_F(TransferTest, TheSettingsFeeAccountStandsBeforeTheRole) {
  Json settings = *call("defaultReconSettings");
  settings["feeAccountId"] = account("6950");
  ASSERT_TRUE(call_with("setReconSettings", {settings}));
  // A fee of 10 raises no warning, so the choice of account is the only thing tested: 6950 from
  // the settings instead of 6900.
  add_pair(10'000, 9'990);
  ASSERT_TRUE(transfer());
  EXPECT_EQ(entry_lines(), "1010 9990 -; 1020 -10000 -; 6950 10 -");
}

TEST_F(TransferTest, RefusesPairsThatAreNotATransfer) {
  add_line({.id = "out", .account = "1020", .amount = -500});
  add_line({.id = "in", .account = "1010", .amount = 500});
  // Shares account 1020 with "out", for the case of two lines on one account.
  add_line({.id = "in2", .account = "1020", .amount = 500});
  add_line({.id = "done", .account = "1010", .amount = 500, .status = "posted"});
  const struct {
    std::string out;
    std::string in;
    std::string error;
  } cases[] = {
      {"out", "nope", "Statement line not found"},
      {"out", "done", "Both lines must still be waiting to be categorised"},
      {"in2", "in", "Pick the money-out line and the money-in line"},
      {"in", "out", "Pick the money-out line and the money-in line"},
      {"out", "in2", "A transfer must be between two different accounts"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(transfer_error({{"outLineId", c.out}, {"inLineId", c.in}}), c.error)
        << c.out << " " << c.in;
  }
  // Sent without the helper, which would fill in the missing inLineId.
  EXPECT_EQ(error_with("postTransfer", {Json{{"outLineId", "out"}}}),
            "Check the fields, kind and valid dates. Amounts must be whole minor units greater "
            "than zero where required.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE source='transfer'"), 0);
}

}  // namespace
}  // namespace tavoro::db
