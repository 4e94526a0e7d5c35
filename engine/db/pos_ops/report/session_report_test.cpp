/*
 * Checks posSessionReport from stored rows through to its JSON. Each test starts with an open
 * session holding a float of 5,000, then lays sale and return rows straight into the tables and
 * compares the answer with figures worked out by hand. The row helpers write to whichever session
 * the fixture holds at that moment, and report() asks about the same one. No checkout code runs,
 * so each test has to keep its cash, change and totals consistent itself.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/pos/testing/till_fixture.hpp"
#include "db/pos_ops/pos_ops.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Sales and returns are written by checkout and returns; the report reads only
// their rows, so the rows are laid here as those write them (the invoices,
// credit notes and entries they point at are left out).
class SessionReportTest : public test_support::TillTest {
 public:
  void SetUp() override {
    TillTest::SetUp();
    session = open_session("Front", 5'000);
    exec("PRAGMA foreign_keys=OFF");
  }

  // The figures are stored exactly as given; nothing checks that cash_in equals the cash tenders
  // less the change. The assertion ends only this helper on failure, not the test that called it.
  void sale(std::string_view tenders, std::int64_t cash_in, std::int64_t change, std::int64_t total,
            std::int64_t discount = 0) {
    const std::string id = "sale-" + std::to_string(++rows);
    const auto done = sql_execute(
        db(),
        "INSERT INTO pos_sales(id,session_id,invoice_id,tenders_json,cash_in,change_due,total,"
        "discount,cashier,created_at) VALUES(?,?,?,?,?,?,?,?,'Owner',?)",
        {id, session, "inv-" + id, std::string(tenders), cash_in, change, total, discount,
         std::string(test_support::kFixedNow)});
    ASSERT_TRUE(done) << done.error().message;
  }

  // Ids share one counter with the sales, so a refund after a single sale is ret-2. The sale id is
  // fixed at sale-1 whichever sale is meant, which does no harm as the report does not match
  // returns to sales.
  void refund(std::int64_t amount, const std::string& account_id) {
    const std::string id = "ret-" + std::to_string(++rows);
    const auto done = sql_execute(
        db(),
        "INSERT INTO pos_returns(id,session_id,sale_id,invoice_id,credit_note_id,etims_ref,"
        "refund_account_id,amount,refund_entry_id,reason,lines_json,cashier,created_at) "
        "VALUES(?,?,'sale-1','inv-sale-1','cn-1',NULL,?,?,'e-1','Broken','[]','Owner',?)",
        {id, session, account_id, amount, std::string(test_support::kFixedNow)});
    ASSERT_TRUE(done) << done.error().message;
  }

  Json report() { return ok("posSessionReport", {session}); }

  // Account 1000 is the session's own money account, which the refund test relies on; 1010 in the
  // M-PESA tender is a different one.
  std::string cash_tender(std::int64_t amount) {
    return R"({"kind":"cash","moneyAccountId":")" + account("1000") + R"(","amount":)" +
           std::to_string(amount) + "}";
  }
  std::string mpesa_tender(std::int64_t amount) {
    return R"({"kind":"mpesa","moneyAccountId":")" + account("1010") + R"(","amount":)" +
           std::to_string(amount) + R"(,"reference":"QK12AB"})";
  }

  // The session that the helpers write to and report() reads. A test may point it at another
  // session, as the unreadable rows test does for each case.
  std::string session;
  int rows = 0;
};

TEST_F(SessionReportTest, AnEmptySessionExpectsItsFloat) {
  const Json r = report();
  EXPECT_EQ(r["session"]["id"], session);
  // Tenders must be an empty array here, not a list of kinds at zero.
  EXPECT_EQ(Json({r["sales"], r["returns"], r["sold"], r["returned"], r["discounts"], r["tenders"],
                  r["cashRefunds"], r["expectedCash"]}),
            Json({0, 0, 0, 0, 0, Json::array(), 0, 5'000}));
  EXPECT_EQ(refusal("posSessionReport", {"no-session"}), "INVALID_INPUT: Till session not found");
  EXPECT_EQ(refusal("posSessionReport", {""}), "INVALID_INPUT: " + std::string(core::kCheckFields));
}

TEST_F(SessionReportTest, ChangeComesOffCashTendersInTheirOrder) {
  // 950 paid with 1,000 cash: 50 change.
  sale("[" + cash_tender(1'000) + "]", 950, 50, 950);
  // 1,000 paid with 600 M-PESA and 500 cash: 100 change, M-PESA counted whole.
  sale("[" + mpesa_tender(600) + "," + cash_tender(500) + "]", 400, 100, 1'000, 120);
  // Two cash tenders of 200 and 500 for 400: 300 change takes the first to 0.
  sale("[" + cash_tender(200) + "," + cash_tender(500) + "]", 400, 300, 400, 30);
  const Json r = report();
  EXPECT_EQ(r["sales"], 3);
  EXPECT_EQ(r["sold"], 2'350);
  EXPECT_EQ(r["discounts"], 150);
  // Cash is 950 + 400 + 0 + 400 = 1,750. The count is 4 because the tender of 200 that change
  // reduced to 0 is still counted.
  EXPECT_EQ(r["tenders"], Json::parse(R"([{"kind":"cash","count":4,"amount":1750},
                                          {"kind":"mpesa","count":1,"amount":600}])"));
  // Summed from the cash_in of the three sales, so it also shows that the 600 paid by M-PESA stays
  // out of the drawer.
  EXPECT_EQ(r["expectedCash"], 5'000 + 950 + 400 + 400);
}

TEST_F(SessionReportTest, OnlyRefundsFromTheDrawerLowerTheExpectedCash) {
  sale("[" + cash_tender(1'000) + "]", 1'000, 0, 1'000);
  refund(300, account("1000"));
  // Paid from another account: it raises the returned total to 500 but leaves the cash refunds at
  // 300.
  refund(200, account("1010"));
  const Json r = report();
  EXPECT_EQ(r["returns"], 2);
  EXPECT_EQ(r["returned"], 500);
  EXPECT_EQ(r["cashRefunds"], 300);
  EXPECT_EQ(r["expectedCash"], 5'000 + 1'000 - 300);
}

TEST_F(SessionReportTest, UnreadableRowsFailTheReport) {
  struct Case {
    std::string tenders;
    std::int64_t total;
    std::string code;
  };
  // An unknown tender kind, an object where an array is due, and a total out of range. The last
  // has a valid, empty tender list, so only its total can cause the refusal.
  const Case cases[] = {
      {R"([{"kind":"cheque","moneyAccountId":"a","amount":5}])", 5, "STORAGE_ERROR"},
      {R"({"kind":"cash"})", 5, "STORAGE_ERROR"},
      {"[]", 9'007'199'254'740'992, "INVALID_AMOUNT"},
  };
  int till = 0;
  for (const Case& c : cases) {
    // A fresh session for each case keeps the bad row of an earlier case out of the next report,
    // which would otherwise fail for the wrong reason.
    session = open_session("Till " + std::to_string(++till));
    sale(c.tenders, 0, 0, c.total);
    EXPECT_EQ(refusal("posSessionReport", {session}).substr(0, c.code.size()), c.code) << c.tenders;
  }
}

TEST_F(SessionReportTest, SalesAndReturnsAreKeptAsWritten) {
  sale("[" + cash_tender(1'000) + "]", 1'000, 0, 1'000);
  refund(300, account("1000"));
  for (std::string_view change : {"UPDATE pos_sales SET total=1", "DELETE FROM pos_sales",
                                  "UPDATE pos_returns SET amount=1", "DELETE FROM pos_returns"}) {
    // Foreign keys are off in this fixture, so these refusals cannot come from them. The report
    // afterwards still finds 5,000 + 1,000 - 300.
    EXPECT_FALSE(sql_execute(db(), change)) << change;
  }
  EXPECT_EQ(report()["expectedCash"], 5'700);
}

}  // namespace
}  // namespace tavoro::db
