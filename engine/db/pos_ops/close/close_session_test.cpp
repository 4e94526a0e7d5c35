/*
 * Runs posCloseSession through the till fixture and checks both the answer and what is left in the
 * database. Each test starts from a session opened at "Front" with 5,000 in cash and no sales, so
 * the expected cash is 5,000 and the counted figure alone sets the variance. Until add_staff is
 * called the till works without PINs and the owner is the one acting. The helpers read the
 * session, its variance entry and the audit log directly, which lets the refusal tests show that
 * nothing was kept.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/pos/testing/till_fixture.hpp"
#include "db/pos_ops/pos_ops.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::kCashierPin;
using test_support::kManagerPin;

const std::string kManagerNeeded = "MANAGER_PIN_REQUIRED: A manager's PIN is needed for this.";

// The helpers work on whichever session the member holds, so a test that opens another one stores
// its id there first.
class CloseSessionTest : public test_support::TillTest {
 public:
  void SetUp() override {
    TillTest::SetUp();
    session = open_session("Front", 5'000);
  }

  // The default date is the day the session opened, the earliest one a close accepts.
  Json close_input(std::int64_t counted, std::string_view date = "2024-03-01") {
    return Json{{"sessionId", session}, {"date", date}, {"countedCash", counted}};
  }
  // Gives "answered" when the close succeeds, otherwise the error's code and message as one text.
  std::string close(Json input) { return refusal("posCloseSession", {std::move(input)}); }

  // The variance entry's lines as "<code> <amount>", its memo and source ref.
  std::string variance_entry() {
    // The joins go through variance_entry_id, so there is a row to read only after a close that
    // posted an entry.
    return rows_text(
        "SELECT e.memo || ' / ' || e.source_ref || ' / ' || group_concat(a.code || ' ' || "
        "l.amount || ' ' || coalesce(l.memo,''), '; ') AS a FROM pos_sessions s "
        "JOIN entries e ON e.id=s.variance_entry_id JOIN entry_lines l ON l.entry_id=e.id "
        "JOIN accounts a ON a.id=l.account_id WHERE s.id=? GROUP BY e.id",
        {session});
  }

  // NULL columns come out as the word null, so a session that was never closed reads "open"
  // followed by six nulls.
  std::string stored_close() {
    return rows_text(
        "SELECT status AS a,counted_cash AS b,expected_cash AS c,variance AS d,"
        "closed_by AS e,count_json AS f,note AS g FROM pos_sessions WHERE id=?",
        {session});
  }

  std::string session;
};

TEST_F(CloseSessionTest, ACountThatMatchesClosesWithoutEntryOrPinAndSignsTheTillOut) {
  // A cashier is switched in on purpose: that role would need a manager for any difference, so an
  // answer here shows that a zero variance asks for none.
  add_staff();
  ASSERT_EQ(switch_in("c1", kCashierPin), "answered");
  Json input = close_input(5'000);
  input["count"] = Json{{"1000", 5}};
  input["note"] = "  All fine ";
  const Json report = ok("posCloseSession", {input});
  EXPECT_EQ(report["expectedCash"], 5'000);
  EXPECT_EQ(report["session"]["status"], "closed");
  EXPECT_EQ(report["session"]["variance"], 0);
  EXPECT_EQ(report["session"]["varianceEntryId"], nullptr);
  EXPECT_EQ(report["session"]["count"], (Json{{"1000", 5}}));
  EXPECT_EQ(stored_close(), R"(closed 5000 5000 0 Otieno {"1000":5} All fine)");
  EXPECT_EQ(count("SELECT count(*) FROM entries"), 0);
  EXPECT_EQ(audit_count("pos.override"), 0);
  // The whole text is compared, so the order of the keys matters too; the cashier is added after
  // the members the close itself passes.
  EXPECT_EQ(rows_text("SELECT detail FROM audit_log WHERE action='pos.session_close'"),
            R"({"sessionId":")" + session +
                R"(","expected":5000,"counted":5000,"variance":0,"entryId":null,)"
                R"("cashier":{"id":"c1","name":"Otieno"}})");

  // Everyone at the till is switched out; the session is done with.
  EXPECT_EQ(count("SELECT count(*) FROM pos_till_cashier"), 0);
  EXPECT_EQ(ok("posCurrentSession", {"Front"}), nullptr);
  ASSERT_EQ(switch_in("c1", kCashierPin), "answered");
  EXPECT_EQ(close(close_input(5'000)),
            "INVALID_INPUT: This till session is closed. Open a new one");
  EXPECT_EQ(ok("posSessionReport", {session})["session"], report["session"]);
  // Even a direct SQL update has to fail, which shows that the database itself keeps a closed
  // session fixed.
  EXPECT_FALSE(sql_execute(db(), "UPDATE pos_sessions SET note='x' WHERE id='" + session + "'"));
  // The till opens again; the list tells the two apart.
  const std::string next = open_session("Front");
  ASSERT_FALSE(next.empty());
  const Json closed_ones = ok("posSessions", {Json{{"open", false}}});
  ASSERT_EQ(closed_ones.size(), 1u);
  EXPECT_EQ(closed_ones[0]["id"], session);
  EXPECT_EQ(ok("posCurrentSession", {"Front"})["id"], next);
}

TEST_F(CloseSessionTest, ACashiersDifferenceNeedsAManagersPin) {
  add_staff();
  ASSERT_EQ(switch_in("c1", kCashierPin), "answered");
  // 5,100 counted against 5,000 leaves 100 over, and no manager proof is sent.
  EXPECT_EQ(close(close_input(5'100)), kManagerNeeded);
  Json input = close_input(5'100);
  input["manager"] = Json{{"staffId", "c1"}, {"pin", kCashierPin}};
  EXPECT_EQ(close(input), kManagerNeeded) << "a cashier's right PIN is no manager's";

  // A wrong manager PIN counts, though the close it was checked in is undone.
  input["manager"] = manager_proof("000000");
  EXPECT_EQ(close(input), "PIN_WRONG: That PIN is wrong.");
  // The failure outlives the rollback, while the next check shows that the session row was left
  // untouched.
  EXPECT_EQ(count("SELECT failures FROM pos_pin_guard WHERE scope='staff:m1'"), 1);
  EXPECT_EQ(stored_close(), "open null null null null null null");

  // The same input with the right PIN succeeds, and the check at the end shows the count of
  // failures going from 1 back to 0.
  input["manager"] = manager_proof();
  ASSERT_EQ(close(input), "answered");
  // No account was given, so the 100 over lands on 4900, the default income account, with the
  // opposite sign to the money account 1000.
  EXPECT_EQ(variance_entry(), "Till Front cash over at close / " + session +
                                  " / 1000 100 Cash count; 4900 -100 Cash count");
  // The override keeps both people: the manager who approved and the cashier who was closing.
  EXPECT_EQ(rows_text("SELECT detail FROM audit_log WHERE action='pos.override'"),
            R"({"kind":"close","sessionId":")" + session +
                R"(","variance":100,"managerId":"m1","manager":"Wambui",)"
                R"("cashier":{"id":"c1","name":"Otieno"}})");
  EXPECT_EQ(count("SELECT failures FROM pos_pin_guard WHERE scope='staff:m1'"), 0);
}

TEST_F(CloseSessionTest, AManagerOrAnOwnerWithoutPinsClosesADifferenceAlone) {
  // PINs off: the owner closes 50 short to a chosen expense account.
  Json input = close_input(4'950);
  // 50 short would otherwise go to the default expense account; the entry below shows the chosen
  // one used instead.
  input["varianceAccountId"] = account("6950");
  ASSERT_EQ(close(input), "answered");
  EXPECT_EQ(variance_entry(), "Till Front cash short at close / " + session +
                                  " / 1000 -50 Cash count; 6950 50 Cash count");
  EXPECT_EQ(stored_close(), "closed 4950 5000 -50 Owner null null");

  // Now PINs are on, and the one switched in is a manager, who needs no second proof for the 100
  // over.
  add_staff();
  ASSERT_EQ(switch_in("m1", kManagerPin), "answered");
  session = open_session("Front", 1'000);
  ASSERT_EQ(close(close_input(1'100)), "answered");
  // Counts over the whole test, so neither the owner's close nor the manager's wrote an override.
  EXPECT_EQ(audit_count("pos.override"), 0);
  EXPECT_EQ(variance_entry(), "Till Front cash over at close / " + session +
                                  " / 1000 100 Cash count; 4900 -100 Cash count");
}

TEST_F(CloseSessionTest, RefusalsLeaveTheSessionOpen) {
  struct Case {
    Json input;
    std::string answer;
  };
  // This case has to be 50 short: with a matching count the variance account would never be looked
  // at.
  Json asset_account = close_input(4'950);
  asset_account["varianceAccountId"] = account("1010");
  Json long_note = close_input(5'000);
  long_note["note"] = std::string(4'097, 'n');
  Json long_count = close_input(5'000);
  long_count["count"] = std::string(4'095, 'c');  // 4,097 bytes with its quotes
  // 4,094 characters and two quotes make exactly 4,096 bytes, the largest count accepted.
  Json fits_count = close_input(5'000, "2024-03-02");
  fits_count["count"] = std::string(4'094, 'c');
  const Case cases[] = {
      {close_input(-1), "INVALID_INPUT: Enter the cash counted, zero or more"},
      {close_input(5'000, "2024-02-29"),
       "INVALID_INPUT: Close the session on or after the day it opened"},
      {long_note, "INVALID_INPUT: This text is too long. Shorten it and try again."},
      {long_count, "INVALID_INPUT: The cash count is too long"},
      {asset_account, "INVALID_INPUT: Book a cash difference to an income or expense account"},
      {Json{{"sessionId", "nope"}, {"date", "2024-03-01"}, {"countedCash", 1}},
       "INVALID_INPUT: Till session not found"},
      {Json{{"sessionId", session}, {"date", "2024-03-01"}},
       "INVALID_INPUT: " + std::string(core::kCheckFields)},
  };
  // Each refusal must leave the session open, or the next case would fail for the wrong reason.
  // The input is cut to 80 characters because some of them run to thousands.
  for (const Case& c : cases) EXPECT_EQ(close(c.input), c.answer) << c.input.dump().substr(0, 80);
  EXPECT_EQ(stored_close(), "open null null null null null null");
  EXPECT_EQ(count("SELECT count(*) FROM entries"), 0);
  EXPECT_EQ(audit_count("pos.session_close"), 0);
  // Comes last because it does close the session.
  EXPECT_EQ(close(fits_count), "answered") << "a later day, and 4,096 bytes of count";
}

TEST_F(CloseSessionTest, AMissingRoleAccountRollsTheCloseBack) {
  // One unit over needs the default income account, and archiving 4900 leaves that role without an
  // active account.
  exec("UPDATE accounts SET archived=1 WHERE code='4900'");
  EXPECT_EQ(close(close_input(5'001)),
            "INVALID_INPUT: The required account is missing. Check your chart of accounts.");
  EXPECT_EQ(stored_close(), "open null null null null null null");
}

}  // namespace
}  // namespace tavoro::db
