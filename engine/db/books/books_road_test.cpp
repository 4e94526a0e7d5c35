// One business's first weeks through the engine entry, the way the interface
// calls it: set up from the Kenyan pack, a new bank account, journals and a
// reversal, a month locked, money in and out with VAT, a rule that categorises a
// statement line, a receipt attached, the money history, a search and the chain.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/base/testing/pack_fixture.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Drives the engine through the fixture's call with JSON arguments, so each step sees the state
// the earlier steps left. The helpers return values, and gtest's ASSERT macros work just in
// functions returning void, so failures here are recorded with EXPECT or ADD_FAILURE and the test
// runs on.
class BooksRoadTest : public test_support::DispatchTest {
 protected:
  Json ok(std::string_view method, const Json& args) {
    const auto reply = call(method, args.dump());
    EXPECT_TRUE(reply) << method << ": " << reply.error().message;
    // A refused call yields a null Json after its failure is recorded; the first failure printed
    // is therefore the one to read, as later ones may follow from it.
    return reply ? *reply : Json();
  }

  // Finds an account's id by its code, listing the chart afresh on each call, so accounts created
  // earlier in the test are found too. An unknown code records a failure and gives an empty id.
  std::string account(std::string_view code) {
    for (const Json& account : ok("listAccounts", Json::array())) {
      if (account["code"] == code) return account["id"];
    }
    ADD_FAILURE() << "no account " << code;
    return {};
  }

  // A two-line journal that balances by construction: an amount of 500'000 gives +500'000 on the
  // debit account and -500'000 on the credit account, which sum to zero.
  static Json journal(std::string_view date, const std::string& debit, const std::string& credit,
                      std::int64_t amount) {
    // nlohmann reads a braced list as an object when each element is a pair starting with a
    // string, and as an array otherwise. The braces around the lines thus give an array of two
    // objects; dropping a level changes the shape sent.
    return {{"date", date},
            {"memo", "Journal"},
            {"source", "manual"},
            {"lines",
             {{{"accountId", debit}, {"amount", amount}},
              {{"accountId", credit}, {"amount", -amount}}}}};
  }
};

TEST_F(BooksRoadTest, AKenyanBookFromSetUpToAVerifiedChain) {
  const Json company =
      ok("setupCompany",
         Json::array({test_support::setup_input_of(test_support::read_pack("ke"), "2024-01-01")}));
  EXPECT_EQ(company["packId"], "ke");

  const Json equity_bank =
      ok("createAccount",
         Json::array(
             {{{"code", "1025"}, {"name", "Equity Bank"}, {"type", "asset"}, {"role", "bank"}}}));
  const std::string bank = equity_bank["id"];
  const std::string capital = account("3000");
  const std::string rent = account("6000");
  const std::string cash = account("1000");
  const std::string mpesa = account("1010");

  // The first entry of the book takes sequence number 1, which also shows that set-up and the new
  // account posted nothing.
  const Json opening =
      ok("postEntry", Json::array({journal("2024-01-05", bank, capital, 500'000)}));
  EXPECT_EQ(opening["seq"], 1);
  // Dated in January, so it has to be posted before the lock below closes that month.
  const Json wrong = ok("postEntry", Json::array({journal("2024-01-20", rent, cash, 1'000)}));
  const Json reversal = ok("reverseEntry", Json::array({wrong["id"]}));
  EXPECT_EQ(reversal["reversesId"], wrong["id"]);
  EXPECT_EQ(call("reverseEntry", Json::array({reversal["id"]}).dump()).error().message,
            "This entry is itself a reversal and cannot be reversed");

  // The second argument is the reason for the change; null is accepted here because setting the
  // first lock reopens nothing.
  EXPECT_EQ(ok("setLockDate", Json::array({"2024-01-31", nullptr}))["lockDate"], "2024-01-31");
  // 15 January falls before the lock date of 31 January, so the posting is refused though the
  // journal itself balances.
  const auto locked =
      call("postEntry", Json::array({journal("2024-01-15", rent, cash, 200)}).dump());
  ASSERT_FALSE(locked);
  EXPECT_EQ(locked.error().code, "PERIOD_LOCKED");
  // Moving the lock back from 31 January 2024 to 31 December 2023 would open January again, and
  // that needs a reason where the first lock did not.
  EXPECT_EQ(call("setLockDate", R"(["2023-12-31", null])").error().message,
            "Enter why you are reopening these books");

  const Json sale = ok("recordMoney", Json::array({{{"direction", "in"},
                                                    {"amount", 11'600},
                                                    {"moneyAccountId", mpesa},
                                                    {"categoryAccountId", account("4000")},
                                                    {"date", "2024-02-05"},
                                                    {"vat", {{"class", "standard"}}}}}));
  // One line each for the money account, the category and the VAT.
  EXPECT_EQ(sale["lines"].size(), 3u);
  const Json power = ok("recordMoney", Json::array({{{"direction", "out"},
                                                     {"amount", 2'320},
                                                     {"moneyAccountId", bank},
                                                     {"categoryAccountId", account("6200")},
                                                     {"date", "2024-02-06"},
                                                     {"vat", {{"class", "standard"}}}}}));
  // The amount given includes VAT: 2'320 splits into 2'000 for the expense and 320 of VAT, 16
  // percent of the net. The expense is a debit, hence positive.
  EXPECT_EQ(power["lines"][0]["amount"], 2'000);

  // A rule of the user's and one of the pack's categorise the waiting lines.
  exec(
      "INSERT OR IGNORE INTO statements(id,money_account_id,source_file_name,source_hash,"
      "period_start,period_end,currency,imported_at) VALUES('st','" +
      mpesa +
      "','s.csv','h','2024-01-01','2024-01-01','KES','t');"
      "INSERT INTO statement_lines(id,statement_id,fingerprint,importer,money_account_id,date,"
      "description,amount,imported_at) VALUES"
      "('l1','st','f1','ke.mpesa-statement','" +
      mpesa +
      "','2024-02-07','NAIVAS SUPERMARKET',"
      "-1500,'t'),('l2','st','f2','ke.mpesa-statement','" +
      mpesa +
      "','2024-02-07',"
      "'KPLC PREPAID TOKEN',-900,'t')");
  // The lower-case word matches NAIVAS SUPERMARKET, so case does not matter to the rule. The rent
  // account serves merely as a target that can be told from 6200.
  ok("addRule", Json::array({{{"priority", 60},
                              {"match", {{"descriptionIncludes", {"naivas"}}}},
                              {"accountId", rent}}}));
  // The reply is the number of lines given a suggestion: l1 through the rule just added, l2
  // through the pack's.
  EXPECT_EQ(ok("applyRules", Json::array()), 2);
  EXPECT_EQ(count("SELECT count(*) FROM statement_lines WHERE suggestion_source='rule' AND "
                  "suggested_account_id IN ('" +
                  rent + "','" + account("6200") + "')"),
            2);

  const Json receipt =
      ok("addAttachment",
         Json::array(
             {{{"entryId", power["id"]}, {"mime", "image/png"}, {"bytes", {137, 80, 78, 71}}}}));
  EXPECT_EQ(ok("listAttachments", Json::array({power["id"]})).at(0)["id"], receipt["id"]);

  const Json history = ok("moneyHistory", Json::array({{{"limit", 50}}}));
  EXPECT_EQ(history["total"], 3);  // the opening journal, the sale and the power bill
  // The power bill is the latest both by date and by posting, and the history starts with the
  // newest.
  EXPECT_EQ(history["rows"][0]["entryId"], power["id"]);

  // Amounts are held in hundredths, so the typed 23.20 finds the entry of 2'320.
  const Json found = ok("searchAll", Json::array({"23.20"}));
  ASSERT_EQ(found["entries"].size(), 1u);
  EXPECT_EQ(found["entries"][0]["entryId"], power["id"]);

  EXPECT_EQ(ok("verifyChain", Json::array()).dump(), R"({"ok":true})");
  // The refused attempt to reopen January left no record, so the history holds just the one lock.
  EXPECT_EQ(ok("lockHistory", Json::array()).size(), 1u);
}

}  // namespace
}  // namespace tavoro::db
