/*
 * Drives the searchAll method through the dispatcher with raw JSON argument text and checks what
 * comes back. Most tests write entries straight into the journal tables, while one makes an
 * invoice and its contact through the sales methods. The chart of accounts goes in before any
 * entry, because the entries name its accounts. Expected lists are compared in reply order, so
 * they also check that newer entries come first. The grant tests swap the session actor partway,
 * and later searches in the same test run under the new one.
 */
#include "db/books/money/global_search.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/books/money/testing/journal_rows.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::EntryRow;

class SearchAll : public test_support::DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    test_support::insert_money_chart(db());
  }

  void entry(EntryRow row) { test_support::insert_entry(db(), row); }

  // Takes the whole JSON argument array as text, so a test can leave out or mistype an argument.
  // The failure message is only built when the call failed, so reply.error() is not touched on
  // success; a failed call then yields a null Json.
  Json search(std::string_view args) {
    const auto reply = call("searchAll", args);
    EXPECT_TRUE(reply) << args << ": " << reply.error().code << " " << reply.error().message;
    return reply ? *reply : Json();
  }

  // Entries carry their id under "entryId", while invoices carry it under "id", so a caller
  // reading those must pass the key. Order is kept, which makes each comparison a check of the
  // sorting too.
  static std::vector<std::string> ids(const Json& hits, std::string_view key = "entryId") {
    std::vector<std::string> out;
    for (const Json& hit : hits) out.push_back(hit[std::string(key)].get<std::string>());
    return out;
  }

  // Compared against the dumped text, so the order of the six keys counts as well as their being
  // empty.
  static constexpr std::string_view kEmpty =
      R"({"entries":[],"invoices":[],"contacts":[],"bills":[],"purchaseOrders":[],"items":[]})";
};

using Ids = std::vector<std::string>;

TEST_F(SearchAll, MemosAndAmountsOfStandingEntries) {
  entry({"e-memo", "2024-01-05", "Paid 1,234.50 to Kamau", {{"acc-rent", 10}, {"acc-cash", -10}}});
  // 1,234.50 is 123'450 in minor units. No debit here has that amount: 100'000 and 23'450 only add
  // up to it, and the single line that carries it is the credit of -123'450. The entry must still
  // be found, with its amount shown as positive.
  entry({"e-credit",
         "2024-01-06",
         "Split sale",
         {{"acc-bank", 100'000}, {"acc-cash", 23'450}, {"acc-sales", -123'450}}});
  // One minor unit away, 1,234.51, so it must not match: amounts are compared exactly.
  entry({"e-other", "2024-01-07", "Fuel", {{"acc-rent", 123'451}, {"acc-cash", -123'451}}});
  // Both its memo and its amount fit the search, so only the reversal inserted below keeps it out
  // of the result.
  const EntryRow undone{"e-undone",
                        "2024-01-08",
                        "Paid 1,234.50 again",
                        {{"acc-rent", 123'450}, {"acc-cash", -123'450}}};
  entry(undone);
  test_support::insert_reversal(db(), undone, "e-undo", "2024-01-09");

  const Json found = search(R"(["1,234.50"])");
  EXPECT_EQ(ids(found["entries"]), (Ids{"e-credit", "e-memo"}));
  EXPECT_EQ(found["entries"][0].dump(),
            R"({"entryId":"e-credit","date":"2024-01-06","memo":"Split sale","amount":123450})");
  EXPECT_EQ(ids(search(R"(["-5"])")["entries"]), Ids{});
  EXPECT_EQ(ids(search(R"(["kamau"])")["entries"]), (Ids{"e-memo"}));
  EXPECT_EQ(search(R"(["   "])").dump(), kEmpty);
}

// Past the newest entries the journal is searched in one pass over the
// entries' memos, the lines' memos and the lines' amounts: each of them finds
// an entry lying behind 2,001 newer ones, and only that entry.
TEST_F(SearchAll, EntriesBehindTheNewestAreFoundByLineMemoAndAmount) {
  // The name stands only in the first line's memo; the entry's own memo is plain "Supplies", so a
  // hit proves that line memos are read.
  entry({"e-line-memo",
         "2023-01-02",
         "Supplies",
         {{"acc-rent", 700, "Paid to Otieno Hardware"}, {"acc-cash", -700}}});
  entry({"e-amount", "2023-01-03", "Supplies", {{"acc-rent", 98'765}, {"acc-cash", -98'765}}});
  entry({"e-memo", "2023-01-04", "Otieno refund", {{"acc-cash", 5}, {"acc-rent", -5}}});
  // The fillers share no searched word, and their amount of 3 is far from 98'765, so they push the
  // three older entries back without becoming hits themselves.
  for (int i = 0; i < 2'001; ++i) {
    entry({"e-new-" + std::to_string(i),
           "2024-06-01",
           "Fuel",
           {{"acc-rent", 3, "Fuel for the van"}, {"acc-cash", -3}}});
  }
  EXPECT_EQ(ids(search(R"(["otieno"])")["entries"]), (Ids{"e-memo", "e-line-memo"}));
  EXPECT_EQ(ids(search(R"(["987.65"])")["entries"]), (Ids{"e-amount"}));
  // The cash line of e-amount is exactly -98'765, yet a text with a minus sign does not find it.
  EXPECT_EQ(ids(search(R"(["-987.65"])")["entries"]), Ids{});
  EXPECT_EQ(ids(search(R"(["hardware"])")["entries"]), (Ids{"e-line-memo"}));
}

// Each pair below differs only where a LIKE wildcard would stretch. Taken as a pattern, "100%"
// would also find "Invoice 1000", and "a_b" would also find "ref axb".
TEST_F(SearchAll, WildcardsInTheTextAreLiteral) {
  entry({"e-pct", "2024-01-05", "Discount 100%", {{"acc-rent", 1}, {"acc-cash", -1}}});
  entry({"e-num", "2024-01-06", "Invoice 1000", {{"acc-rent", 1}, {"acc-cash", -1}}});
  entry({"e-und", "2024-01-07", "ref a_b", {{"acc-rent", 1}, {"acc-cash", -1}}});
  entry({"e-axb", "2024-01-08", "ref axb", {{"acc-rent", 1}, {"acc-cash", -1}}});
  EXPECT_EQ(ids(search(R"(["100%"])")["entries"]), (Ids{"e-pct"}));
  EXPECT_EQ(ids(search(R"(["a_b"])")["entries"]), (Ids{"e-und"}));
}

// Two different things make an entry payroll here: e-pay is marked "payroll" itself, while e-adv
// only touches the salaries account. e-gift names the same person but is neither, so it is the one
// hit left when payroll.view is missing.
TEST_F(SearchAll, PayrollStaysHiddenWithoutItsGrant) {
  entry({"e-pay",
         "2024-01-31",
         "January pay Wanjiru",
         {{"acc-rent", 5}, {"acc-bank", -5}},
         "payroll"});
  entry({"e-adv", "2024-01-15", "Advance Wanjiru", {{"acc-salaries", 5}, {"acc-cash", -5}}});
  entry({"e-gift", "2024-01-10", "Gift for Wanjiru", {{"acc-rent", 5}, {"acc-cash", -5}}});
  EXPECT_EQ(ids(search(R"(["Wanjiru"])")["entries"]), (Ids{"e-pay", "e-adv", "e-gift"}));

  books().session_actor = test_support::member_actor({"reports.view", "money.view"});
  EXPECT_EQ(ids(search(R"(["Wanjiru"])")["entries"]), (Ids{"e-gift"}));
  // Only payroll.view is added to the previous grants, so the return of all three entries is due
  // to that grant alone.
  books().session_actor =
      test_support::member_actor({"reports.view", "money.view", "payroll.view"});
  EXPECT_EQ(ids(search(R"(["Wanjiru"])")["entries"]).size(), 3U);
}

// Invoices, contacts, bills, purchase orders and items come from the sales,
// purchases and stock domains; a book without them finds none, and the reply
// keeps every list in its place.
TEST_F(SearchAll, TheOtherListsStayEmptyAndEntriesNeedTheirGrant) {
  entry({"e-k", "2024-01-05", "Kamau Stores", {{"acc-rent", 10}, {"acc-cash", -10}}});
  EXPECT_EQ(search(R"(["Kamau"])").dump(),
            R"({"entries":[{"entryId":"e-k","date":"2024-01-05","memo":"Kamau Stores",)"
            R"("amount":10}],"invoices":[],"contacts":[],"bills":[],"purchaseOrders":[],)"
            R"("items":[]})");
  // Every grant used for the other lists is given but money.view is left out, so the memo that
  // matched a moment ago no longer answers.
  books().session_actor = test_support::member_actor(
      {"reports.view", "sales.view", "people.view", "purchases.view", "stock.view"});
  EXPECT_EQ(search(R"(["Kamau"])").dump(), kEmpty);
}

// An invoice and its customer made by the sales writers, found by name and by
// number, each list behind its own grant.
TEST_F(SearchAll, FindsTheInvoicesAndContactsTheSalesWritersMade) {
  // The steps build on each other: the invoice takes the contact's id from the earlier reply.
  // ASSERT stops the test at the first failed step, before a missing reply is read.
  ASSERT_TRUE(
      call("createAccount",
           R"([{"code":"1100","name":"Receivables","type":"asset","role":"receivables"}])"));
  ASSERT_TRUE(call("setupCompany", R"([{"name":"Duka","packId":"ke","packVersion":"1",
    "currency":"KES","fiscalYearStart":"01-01","startDate":"2024-01-01","rules":[],
    "accounts":[]}])"));
  const auto contact = call("upsertContact", R"([{"kind":"customer","name":"Kamau Stores"}])");
  ASSERT_TRUE(contact) << contact.error().message;
  const auto invoice =
      call("createInvoice", R"([{"contactId":")" + (*contact)["id"].get<std::string>() +
                                R"(","issueDate":"2024-02-01",)"
                                R"("dueDate":"2024-03-01","lines":[{)"
                                R"("description":"Tea","quantity":1,)"
                                R"("unitPrice":500,"taxRateBps":0}]}])");
  ASSERT_TRUE(invoice) << invoice.error().message;

  const Json found = search(R"(["kamau"])");
  const std::string invoice_id = (*invoice)["id"];
  const std::string contact_id = (*contact)["id"];
  // One unit at 500 with a tax rate of 0 gives the total of 500.
  EXPECT_EQ(found["invoices"].dump(),
            R"([{"id":")" + invoice_id +
                R"(","number":"INV-0001","customerName":"Kamau Stores","total":500,)"
                R"("status":"issued"}])");
  EXPECT_EQ(found["contacts"].dump(),
            R"([{"id":")" + contact_id + R"(","name":"Kamau Stores","kind":"customer"}])");
  EXPECT_EQ(ids(search(R"(["INV-0001"])")["invoices"], "id"), (Ids{invoice_id}));
  // Without sales.view the invoice disappears, although the customer's name still matches and the
  // contact itself is still found through people.view.
  books().session_actor = test_support::member_actor({"reports.view", "people.view"});
  EXPECT_EQ(search(R"(["kamau"])")["invoices"], Json::array());
  EXPECT_EQ(search(R"(["kamau"])")["contacts"].size(), 1U);
}

TEST_F(SearchAll, HitsPerListAndRefusals) {
  // One entry more than the cap of 100, so that a request for 250 shows the cap at work and not
  // just the end of the data. All share one date, so the order of e-1100 before e-1099 below comes
  // from the later insertion.
  for (int i = 0; i < 101; ++i) {
    entry({"e-" + std::to_string(1000 + i),
           "2024-01-05",
           "Fuel",
           {{"acc-rent", 1}, {"acc-cash", -1}}});
  }
  EXPECT_EQ(search(R"(["Fuel"])")["entries"].size(), 20U);
  // A null count means the default of 20, as if it were left out, whereas 0 is a real number and
  // is raised to 1.
  EXPECT_EQ(search(R"(["Fuel",null])")["entries"].size(), 20U);
  EXPECT_EQ(search(R"(["Fuel",0])")["entries"].size(), 1U);
  EXPECT_EQ(search(R"(["Fuel",250])")["entries"].size(), 100U);
  EXPECT_EQ(ids(search(R"(["Fuel",2])")["entries"]), (Ids{"e-1100", "e-1099"}));

  // In turn: a fractional count, a count given as text, a search text that is a number, and no
  // search text at all.
  for (std::string_view bad : {R"(["Fuel",2.5])", R"(["Fuel","3"])", R"([7])", "[]"}) {
    const auto refused = call("searchAll", bad);
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error().message, core::kCheckFields) << bad;
  }
  // These 4,097 blanks would trim to nothing, yet they are refused: the limit of 4,096 bytes is
  // applied to the text as sent, before blank text gets its empty answer.
  const auto too_long = call("searchAll", R"([")" + std::string(4'097, ' ') + R"("])");
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error().message, core::kTextTooLong);
}

// A book longer than the window of newest entries: a text found only further
// back still answers, and newer hits still come first.
TEST_F(SearchAll, HitsOlderThanTheNewestEntriesStillAnswer) {
  entry({"e-old", "2020-03-01", "Deposit for the shop lease", {{"acc-rent", 5}, {"acc-cash", -5}}});
  // One transaction around the loop spares a separate commit for every inserted entry.
  test_support::run_sql(db(), "BEGIN");
  for (int day = 0; day < 2'050; ++day) {
    const std::string id = "e-" + std::to_string(day);
    entry({id, "2021-01-01", "Till takings", {{"acc-cash", 7}, {"acc-sales", -7}}});
  }
  test_support::run_sql(db(), "COMMIT");
  entry({"e-new", "2024-05-01", "Second lease deposit", {{"acc-rent", 9}, {"acc-cash", -9}}});
  // The word matches one entry at the newest end and one behind 2,050 others, so a search that
  // stopped after its first hits among the newest would lose e-old.
  EXPECT_EQ(ids(search(R"(["lease"])")["entries"]), (Ids{"e-new", "e-old"}));
  EXPECT_EQ(ids(search(R"(["till",2])")["entries"]).size(), 2U);
}

}  // namespace
}  // namespace tavoro::db
