/*
 * Checks the moneyHistory method by calling it through the dispatcher and comparing the JSON it
 * returns. Most entries are inserted directly into the journal tables, and the invoice test uses
 * the sales methods so that a real link to a document exists. The chart of accounts is inserted
 * first because the journal lines refer to it. Expected rows are listed newest first, and several
 * tests ask the same question again under another filter or after a change of state, to show that
 * only that difference alters the answer.
 */
#include "db/books/money/money_history.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/books/money/testing/journal_rows.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::EntryRow;
using test_support::LineRow;

class MoneyHistoryTest : public test_support::DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    test_support::insert_money_chart(db());
  }

  void entry(EntryRow row) { test_support::insert_entry(db(), row); }

  // The query and the options are pasted as JSON text into one argument array; without options an
  // explicit null is sent as the second argument. A failed call is reported here and gives a null
  // Json back.
  Json history(std::string_view query, std::string_view options = "null") {
    const auto reply =
        call("moneyHistory", "[" + std::string(query) + "," + std::string(options) + "]");
    EXPECT_TRUE(reply) << query << ": " << reply.error().code << " " << reply.error().message;
    return reply ? *reply : Json();
  }

  // "<entryId>/<moneyAccountId>" of each row, in order.
  static std::vector<std::string> keys(const Json& page) {
    std::vector<std::string> out;
    for (const Json& row : page["rows"]) {
      // The account is part of the key because a transfer between two money accounts gives two
      // rows with the same entry id.
      out.push_back(row["entryId"].get<std::string>() + "/" +
                    row["moneyAccountId"].get<std::string>());
    }
    return out;
  }

  // ASSERT leaves this helper when the call unexpectedly succeeded, so the error is not read from
  // a reply that has none. The calling test itself carries on.
  static void expect_error(const core::Result<Json>& reply, std::string_view message) {
    ASSERT_FALSE(reply) << reply->dump();
    EXPECT_EQ(reply.error().code, "INVALID_INPUT");
    EXPECT_EQ(reply.error().message, message);
  }
};

using Keys = std::vector<std::string>;

TEST_F(MoneyHistoryTest, MoneyLinesNewestFirstWithTheOtherSide) {
  entry({"e-sale",
         "2024-01-05",
         "Till takings",
         {{"acc-bank", 1'000, "Deposit"}, {"acc-sales", -1'000}}});
  entry({"e-rent", "2024-01-06", "January rent", {{"acc-rent", 300}, {"acc-cash", -300}}});
  // A transfer has a money account on both sides and so gives two rows. It shares its date with
  // e-rent but was inserted later, so it comes first, and its own rows follow the order of its
  // lines.
  entry({"e-move", "2024-01-06", "Move to KCB", {{"acc-bank2", 200}, {"acc-bank", -200}}});
  // The newest entry of all, but neither of its lines is on a money account, so it gives no row
  // and is not counted.
  entry({"e-none", "2024-01-07", "Accrual", {{"acc-rent", 50}, {"acc-sales", -50}}});

  const Json page = history(R"({"limit":10})");
  EXPECT_EQ(keys(page),
            (Keys{"e-move/acc-bank2", "e-move/acc-bank", "e-rent/acc-cash", "e-sale/acc-bank"}));
  EXPECT_EQ(page["total"], 4);
  EXPECT_EQ(page["columns"], Json::array());
  // The full text fixes the order of the keys and shows that statementLineId is missing altogether
  // when nothing was matched.
  EXPECT_EQ(page["rows"][0].dump(),
            R"({"dims":{},"entryId":"e-move","date":"2024-01-06","memo":"Move to KCB",)"
            R"("amount":200,"moneyAccountId":"acc-bank2","otherAccountIds":["acc-bank"],)"
            R"("source":"manual","reversible":true})");
  EXPECT_EQ(page["rows"][1]["otherAccountIds"], Json::array({"acc-bank2"}));
  EXPECT_EQ(page["rows"][2]["amount"], -300);
  EXPECT_EQ(page["rows"][3]["memo"], "Deposit") << "the line's memo before the entry's";
}

TEST_F(MoneyHistoryTest, FiltersPagesAndTheirRefusals) {
  // This entry and the next differ where a wildcard would matter: an unescaped "50%" would find
  // "Fuel 500" as well.
  entry({"e-1", "2024-01-05", "Fuel 50% off", {{"acc-cash", -100}, {"acc-rent", 100}}});
  entry({"e-2", "2024-01-06", "Fuel 500", {{"acc-cash", -500}, {"acc-rent", 500}}});
  entry({"e-3", "2024-02-01", "Sales", {{"acc-mpesa", 900}, {"acc-sales", -900}}});
  entry({"e-4", "2024-02-02", "Sales", {{"acc-bank", 800}, {"acc-sales", -800}}});

  EXPECT_EQ(keys(history(R"({"limit":10,"moneyAccountId":"acc-cash"})")),
            (Keys{"e-2/acc-cash", "e-1/acc-cash"}));
  // Both ends are included: e-2 lies on the first day and e-3 on the last.
  EXPECT_EQ(keys(history(R"({"limit":10,"from":"2024-01-06","to":"2024-02-01"})")),
            (Keys{"e-3/acc-mpesa", "e-2/acc-cash"}));
  EXPECT_EQ(keys(history(R"({"limit":10,"direction":"in"})")),
            (Keys{"e-4/acc-bank", "e-3/acc-mpesa"}));
  EXPECT_EQ(keys(history(R"({"limit":10,"direction":"out"})")),
            (Keys{"e-2/acc-cash", "e-1/acc-cash"}));
  EXPECT_EQ(keys(history(R"({"limit":10,"search":" 50% "})")), (Keys{"e-1/acc-cash"}));
  EXPECT_EQ(keys(history(R"({"limit":10,"search":"RENT"})")),
            (Keys{"e-2/acc-cash", "e-1/acc-cash"}))
      << "the other side's account name, letter case folded";
  EXPECT_EQ(keys(history(R"({"limit":10,"search":"   "})")).size(), 4U) << "blank: no search";

  // Page size 0 gives the count without rows.
  const Json counted = history(R"({"limit":0,"direction":"out"})");
  EXPECT_EQ(counted["rows"], Json::array());
  EXPECT_EQ(counted["total"], 2);
  // Newest first the rows are e-4, e-3, e-2 and e-1, so skipping one gives e-3, while the total
  // still counts all four.
  const Json second = history(R"({"limit":1,"offset":1})");
  EXPECT_EQ(keys(second), (Keys{"e-3/acc-mpesa"}));
  EXPECT_EQ(second["total"], 4);
  // Odd offsets are brought into range and not refused: -5 acts as 0, 1.9 as 1, and a huge one
  // lands past the last row and gives an empty page.
  EXPECT_EQ(keys(history(R"({"limit":1,"offset":-5})")), (Keys{"e-4/acc-bank"}));
  EXPECT_EQ(keys(history(R"({"limit":1,"offset":1.9})")), (Keys{"e-3/acc-mpesa"}));
  EXPECT_EQ(history(R"({"limit":1,"offset":1e300})")["rows"], Json::array());

  // 501 is a proper whole number, so it gets the message that names the range; the malformed
  // arguments below get the general one.
  expect_error(call("moneyHistory", R"([{"limit":501}])"),
               "limit must be a whole number from 0 to 500");
  // In turn: a fraction, a negative limit, a missing limit, an unknown query key and an unknown
  // option.
  for (std::string_view bad : {R"([{"limit":2.5}])", R"([{"limit":-1}])", R"([{}])",
                               R"([{"limit":1,"page":2}])", R"([{"limit":1},{"split":1}])"}) {
    expect_error(call("moneyHistory", bad), core::kCheckFields);
  }
  expect_error(
      call("moneyHistory", R"([{"limit":1,"search":")" + std::string(4'097, 'x') + R"("}])"),
      core::kTextTooLong);
}

// The dates put the reversal last, after an untouched entry, so the test shows that both halves of
// the pair vanish while the entry between them stays.
TEST_F(MoneyHistoryTest, ReversedEntriesAndTheirReversalsDropOut) {
  const EntryRow paid{"e-paid", "2024-01-05", "Paid twice", {{"acc-bank", -70}, {"acc-rent", 70}}};
  entry(paid);
  entry({"e-kept", "2024-01-06", "Kept", {{"acc-bank", -80}, {"acc-rent", 80}}});
  test_support::insert_reversal(db(), paid, "e-undo", "2024-01-07");
  const Json page = history(R"({"limit":10})");
  EXPECT_EQ(keys(page), (Keys{"e-kept/acc-bank"}));
  EXPECT_EQ(page["total"], 1);
  // A date condition counts through the entries; without one the reversed lines
  // are taken off the lines' own count. Both must agree.
  EXPECT_EQ(history(R"({"limit":0,"from":"2024-01-01"})")["total"], 1);
  // Two lines go out, -70 and -80; taking off the one of the reversed entry leaves 1.
  EXPECT_EQ(history(R"({"limit":0,"direction":"out"})")["total"], 1);
}

TEST_F(MoneyHistoryTest, ReversibleAfterTheLockDate) {
  entry({"e-on", "2024-01-31", "On the lock date", {{"acc-bank", 10}, {"acc-sales", -10}}});
  entry({"e-after", "2024-02-01", "After it", {{"acc-bank", 20}, {"acc-sales", -20}}});
  // Only the memo speaks of an invoice. No sales document is linked to this entry, so it stays
  // reversible.
  entry({"e-paid", "2024-02-02", "Invoice paid", {{"acc-bank", 30}, {"acc-sales", -30}}});
  test_support::lock_books_to(db(), "2024-01-31");
  // Asks again at each call, so the same three entries can be compared before and after the
  // company exists. The flags come newest first: e-paid, e-after, e-on.
  const auto reversible = [&] {
    std::vector<bool> flags;
    const Json page = history(R"({"limit":10})");
    for (const Json& row : page["rows"]) flags.push_back(row["reversible"]);
    return flags;
  };
  EXPECT_EQ(reversible(), (std::vector<bool>{true, true, true})) << "no company, no lock date";
  // The lock set above has no effect until this company row exists. The stored text itself says
  // lockDate null, yet the lock then applies, so the date does not come from this field.
  exec(
      "INSERT INTO meta(key,value) VALUES('company','{\"name\":\"Duka\",\"packId\":\"ke\","
      "\"packVersion\":\"1\",\"currency\":\"KES\",\"fiscalYearStart\":\"01-01\","
      "\"createdAt\":\"2024-03-01T09:30:00.000Z\",\"startDate\":\"2024-01-01\","
      "\"lockDate\":null}')");
  // Only e-on, dated on the lock date itself, loses its flag.
  EXPECT_EQ(reversible(), (std::vector<bool>{true, true, false}));
}

// A payment the sales writers recorded against an invoice is undone from the
// invoice, not from the money history; a plain deposit beside it is reversible.
TEST_F(MoneyHistoryTest, AnInvoicePaymentIsUndoneFromItsInvoice) {
  ASSERT_TRUE(
      call("createAccount",
           R"([{"code":"1100","name":"Receivables","type":"asset","role":"receivables"}])"));
  // The company and the receivables account are set up before the invoice is made, and each ASSERT
  // ends the test if its step fails.
  ASSERT_TRUE(call("setupCompany", R"([{"name":"Duka","packId":"ke","packVersion":"1",
    "currency":"KES","fiscalYearStart":"01-01","startDate":"2024-01-01","rules":[],
    "accounts":[]}])"));
  entry({"e-deposit", "2024-02-01", "Deposit", {{"acc-bank", 100}, {"acc-sales", -100}}});
  const auto invoice = call("createInvoice", R"([{"customerName":"Kamau Stores",)"
                                             R"("issueDate":"2024-02-01","dueDate":"2024-03-01",)"
                                             R"("lines":[{"description":"Tea","quantity":1,)"
                                             R"("unitPrice":500,"taxRateBps":0}]}])");
  ASSERT_TRUE(invoice) << invoice.error().message;
  // The payment lands on acc-bank and so appears as a row. The invoice shows none of its own: the
  // history below holds only this payment and the deposit.
  ASSERT_TRUE(call("recordInvoicePayment", R"([")" + (*invoice)["id"].get<std::string>() +
                                               R"(",{"date":"2024-02-05",)"
                                               R"("moneyAccountId":"acc-bank"}])"));
  std::vector<std::string> rows;
  const Json page = history(R"({"limit":10})");
  for (const Json& row : page["rows"]) {
    rows.push_back(row["memo"].get<std::string>() + " " + row["reversible"].dump());
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"Payment for INV-0001 — Kamau Stores false",
                                            "Deposit true"}));
}

// A row names the statement line a confirmed match group clears it with; the
// entry a line was posted to is not a match by itself, nor is a released group.
TEST_F(MoneyHistoryTest, ARowNamesTheStatementLineOfItsConfirmedMatch) {
  entry({"e-1", "2024-01-05", "Deposit", {{"acc-bank", 100}, {"acc-sales", -100}}});
  entry({"e-2", "2024-01-06", "Transfer", {{"acc-bank2", 200}, {"acc-bank", -200}}});
  entry({"e-3", "2024-01-07", "Deposit", {{"acc-bank", 300}, {"acc-sales", -300}}});
  // Three cases side by side: sl-1 is posted to e-1 but has no match group, sl-2 is in a confirmed
  // group, and sl-3 is in a group whose status is unmatched. Only the second counts as a match.
  exec(
      "INSERT OR IGNORE INTO statements(id,money_account_id,source_file_name,source_hash,"
      "period_start,period_end,currency,imported_at) SELECT 'st',id,'s.csv','h','2024-01-01',"
      "'2024-01-01','KES','t' FROM accounts WHERE id='acc-bank';"
      "INSERT INTO statement_lines(id,statement_id,fingerprint,importer,money_account_id,date,"
      "description,amount,status,entry_id,imported_at) VALUES"
      "('sl-1','st','f1','csv','acc-bank','2024-01-05','x',100,'posted','e-1','t'),"
      "('sl-2','st','f2','csv','acc-bank','2024-01-06','x',-200,'new',NULL,'t'),"
      "('sl-3','st','f3','csv','acc-bank','2024-01-07','x',300,'new',NULL,'t');"
      "INSERT INTO match_groups(id,kind,status,method,created_by,created_at) VALUES"
      "('g-2','entry','confirmed','manual','d','t'),('g-3','entry','unmatched','manual','d','t');"
      "INSERT INTO match_items(id,group_id,statement_line_id,entry_id,line_no,amount) VALUES"
      "('m-1','g-2','sl-2',NULL,NULL,-200),('m-2','g-2',NULL,'e-2',2,-200),"
      "('m-3','g-3','sl-3',NULL,NULL,300),('m-4','g-3',NULL,'e-3',1,300);");
  std::vector<std::string> named;
  const Json page = history(R"({"limit":10})");
  for (const Json& row : page["rows"]) {
    // A missing key becomes "-", so rows without a match can be compared in the same list.
    named.push_back(row["entryId"].get<std::string>() + "/" +
                    row["moneyAccountId"].get<std::string>() + ":" +
                    row.value("statementLineId", std::string("-")));
  }
  EXPECT_EQ(named, (std::vector<std::string>{"e-3/acc-bank:-", "e-2/acc-bank2:-",
                                             "e-2/acc-bank:sl-2", "e-1/acc-bank:-"}));
}

// The split gives one column for each branch and a last one for lines without a branch. The
// project gets none, as it is another kind of dimension.
TEST_F(MoneyHistoryTest, SplitByDimensionGivesAColumnPerValueAndTheUnassigned) {
  test_support::insert_dimension(db(), "b-west", "branch", "WEST");
  test_support::insert_dimension(db(), "b-old", "branch", "OLD", true);
  test_support::insert_dimension(db(), "p-roof", "project", "ROOF");
  // After the account and the amount, a line lists its memo, branch, department and project; the
  // gaps are filled with nullopt.
  entry({"e-1",
         "2024-01-05",
         "West sale",
         {{"acc-bank", 100, std::nullopt, "b-west", std::nullopt, "p-roof"},
          {"acc-sales", -100, std::nullopt, "b-west"}}});
  entry({"e-2", "2024-01-06", "Untagged", {{"acc-bank", 200}, {"acc-sales", -200}}});

  const Json split = history(R"({"limit":10})", R"({"byDimension":"branch"})");
  EXPECT_EQ(split["total"], 2);
  // Two branches and the unassigned column. b-old is on no line and still has its column, with no
  // rows and a total of 0; the three totals 0, 1 and 1 add up to the overall 2.
  ASSERT_EQ(split["columns"].size(), 3U);
  EXPECT_EQ(split["columns"][0]["dimension"]["id"], "b-old");
  EXPECT_EQ(split["columns"][0]["value"].dump(), R"({"rows":[],"total":0})");
  EXPECT_EQ(split["columns"][1]["dimension"]["id"], "b-west");
  EXPECT_EQ(keys(split["columns"][1]["value"]), (Keys{"e-1/acc-bank"}));
  EXPECT_EQ(split["columns"][1]["value"]["rows"][0]["dims"].dump(),
            R"({"branch":"b-west","project":"p-roof"})");
  EXPECT_EQ(split["columns"][2]["dimension"], nullptr);
  EXPECT_EQ(keys(split["columns"][2]["value"]), (Keys{"e-2/acc-bank"}));

  // The filter applies to the columns as well as to the overall page: e-2 has no branch but also
  // no project, so the unassigned column drops to 0.
  const Json filtered =
      history(R"({"limit":10})", R"({"filter":{"projectId":"p-roof"},"byDimension":"branch"})");
  EXPECT_EQ(keys(filtered), (Keys{"e-1/acc-bank"}));
  EXPECT_EQ(filtered["columns"][2]["value"]["total"], 0);
}

}  // namespace
}  // namespace tavoro::db
