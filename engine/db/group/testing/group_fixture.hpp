// A parent book with a small group around it: the parent (KES) owning Kilimo
// (KES, whole) and Baraka (USD, 80 %), a group chart every account maps to, an
// intercompany sale and an intercompany loan, and the sisters' figures as the
// interface would read them from their own books.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "db/books/testing/journal_fixture.hpp"

namespace tavoro::db::test_support {

// Supplies a small group whose figures can be checked by hand. SetUp posts the parent's entries
// through the journal, while the sisters exist only as JSON balances that march puts into a
// request. A test calls set_up_group when it needs the set-up and rates saved, then sends the
// request and can flatten the reply with lines_text. Account and entity ids tie the constants
// together, so renaming one means changing it in the set-up, the figures, the rates and the posts
// alike. Signed balances are positive for debits and negative for credits, and each opening and
// closing list sums to zero.
inline constexpr std::string_view kGroupSetup = R"({
  "name": "Tavoro Group", "currency": "KES",
  "entities": [
    {"id": "parent", "name": "Tavoro Holdings", "currency": "KES", "ownershipBps": 10000},
    {"id": "kilimo", "name": "Kilimo Ltd", "currency": "KES", "ownershipBps": 10000,
     "book": {"mode": "device", "id": "biz-kilimo"}, "investmentAccountIds": ["inv_a"],
     "capitalAccountIds": ["k_cap"]},
    {"id": "baraka", "name": "Baraka Inc", "currency": "USD", "ownershipBps": 8000,
     "book": {"mode": "cloud", "id": "cloud-baraka"}, "investmentAccountIds": ["inv_b"],
     "capitalAccountIds": ["b_cap"]}
  ],
  "accounts": [
    {"code": "CASH", "name": "Cash and bank", "type": "asset", "cashFlow": "cash"},
    {"code": "INV", "name": "Investments", "type": "asset", "cashFlow": "investing"},
    {"code": "LOANR", "name": "Loans to group companies", "type": "asset", "cashFlow": "investing"},
    {"code": "LOANP", "name": "Loans payable", "type": "liability", "cashFlow": "financing"},
    {"code": "CAP", "name": "Share capital", "type": "equity", "cashFlow": "financing"},
    {"code": "SALES", "name": "Revenue", "type": "income", "cashFlow": "operating"},
    {"code": "COSTS", "name": "Operating costs", "type": "expense", "cashFlow": "operating"}
  ],
  "mappings": [
    {"entityId": "parent", "accountId": "cash", "groupCode": "CASH"},
    {"entityId": "parent", "accountId": "inv_a", "groupCode": "INV"},
    {"entityId": "parent", "accountId": "inv_b", "groupCode": "INV"},
    {"entityId": "parent", "accountId": "loan_a", "groupCode": "LOANR"},
    {"entityId": "parent", "accountId": "capital", "groupCode": "CAP"},
    {"entityId": "parent", "accountId": "ic_sales", "groupCode": "SALES"},
    {"entityId": "parent", "accountId": "rent", "groupCode": "COSTS"},
    {"entityId": "kilimo", "accountId": "k_bank", "groupCode": "CASH"},
    {"entityId": "kilimo", "accountId": "k_cap", "groupCode": "CAP"},
    {"entityId": "kilimo", "accountId": "k_loan", "groupCode": "LOANP"},
    {"entityId": "kilimo", "accountId": "k_purch", "groupCode": "COSTS"},
    {"entityId": "kilimo", "accountId": "k_sales", "groupCode": "SALES"},
    {"entityId": "baraka", "accountId": "b_bank", "groupCode": "CASH"},
    {"entityId": "baraka", "accountId": "b_cap", "groupCode": "CAP"},
    {"entityId": "baraka", "accountId": "b_sales", "groupCode": "SALES"},
    {"entityId": "baraka", "accountId": "b_costs", "groupCode": "COSTS"}
  ],
  "pairs": [
    {"id": "sale", "name": "Sales to Kilimo", "kind": "trading",
     "a": {"entityId": "parent", "accountIds": ["ic_sales"]},
     "b": {"entityId": "kilimo", "accountIds": ["k_purch"]}},
    {"id": "loan", "name": "Loan to Kilimo", "kind": "loan",
     "a": {"entityId": "parent", "accountIds": ["loan_a"]},
     "b": {"entityId": "kilimo", "accountIds": ["k_loan"]}}
  ]
})";

// Kilimo's books: 20,000 of capital in the bank at the end of February; in
// March it borrows 5,000 from the parent, buys 1,000 from it and sells 3,000.
inline constexpr std::string_view kKilimoFigures = R"({
  "entityId": "kilimo", "currency": "KES",
  "accounts": [
    {"id": "k_bank", "code": "1000", "name": "Bank", "type": "asset"},
    {"id": "k_cap", "code": "3000", "name": "Capital", "type": "equity"},
    {"id": "k_loan", "code": "2500", "name": "Loan from Tavoro", "type": "liability"},
    {"id": "k_purch", "code": "5000", "name": "Purchases", "type": "expense"},
    {"id": "k_sales", "code": "4000", "name": "Sales", "type": "income"}
  ],
  "opening": [{"accountId": "k_bank", "signed": 20000}, {"accountId": "k_cap", "signed": -20000}],
  "closing": [{"accountId": "k_bank", "signed": 27000}, {"accountId": "k_cap", "signed": -20000},
              {"accountId": "k_loan", "signed": -5000}, {"accountId": "k_purch", "signed": 1000},
              {"accountId": "k_sales", "signed": -3000}]
})";

// Baraka's books in US cents: 500.00 of capital in the bank; in March it sells
// 100.00 and spends 40.00.
inline constexpr std::string_view kBarakaFigures = R"({
  "entityId": "baraka", "currency": "USD",
  "accounts": [
    {"id": "b_bank", "code": "1000", "name": "Bank", "type": "asset"},
    {"id": "b_cap", "code": "3000", "name": "Capital", "type": "equity"},
    {"id": "b_sales", "code": "4000", "name": "Sales", "type": "income"},
    {"id": "b_costs", "code": "6000", "name": "Costs", "type": "expense"}
  ],
  "opening": [{"accountId": "b_bank", "signed": 50000}, {"accountId": "b_cap", "signed": -50000}],
  "closing": [{"accountId": "b_bank", "signed": 56000}, {"accountId": "b_cap", "signed": -50000},
              {"accountId": "b_sales", "signed": -10000}, {"accountId": "b_costs", "signed": 4000}]
})";

// Baraka at monthly rates, KES per USD: historical 100, opening 120, closing
// 130, average 125 for March; February's set differs so a mix-up shows.
inline constexpr std::string_view kMarchRates = R"({"to": "2025-03-31", "rates": [
  {"entityId": "baraka", "closing": 130000000, "average": 125000000, "opening": 120000000,
   "historical": 100000000}]})";
// Rates are whole numbers scaled by a million, so 120000000 is 120. February closes at 120, where
// March opens, but the averages differ: Baraka's March sales of 10000 cents become 1,250,000 at
// March's 125 and 1,100,000 at February's 110, so the wrong set gives a visibly different total.
inline constexpr std::string_view kFebruaryRates = R"({"to": "2025-02-28", "rates": [
  {"entityId": "baraka", "closing": 120000000, "average": 110000000, "opening": 100000000,
   "historical": 100000000}]})";

// Saves no group set-up of its own, so a test can also start from a book that has none.
class GroupTest : public JournalTest {
 public:
  // The order matters: the base fixture prepares the book, then the company and module are set,
  // then the accounts are added, and only then can entries post to them.
  void SetUp() override {
    JournalTest::SetUp();
    set_company("2024-01-01");
    set_module("consolidation", true);
    // The entries below also use cash and rent, which are not added here and so must already exist
    // after the steps above.
    for (const auto& [id, code, type] :
         {std::tuple{"inv_a", "1600", "asset"}, std::tuple{"inv_b", "1610", "asset"},
          std::tuple{"loan_a", "1700", "asset"}, std::tuple{"capital", "3000", "equity"},
          std::tuple{"ic_sales", "4100", "income"}}) {
      add_account(id, code, type);
    }
    // The parent: 10,000,000 of capital; 20,000 invested in Kilimo and
    // 4,100,000 in Baraka in January; in March it sells 1,000 to Kilimo, lends
    // it 5,000 and pays 2,000 of rent.
    post("2025-01-02", "cash", "capital", 10000000);
    post("2025-01-03", "inv_a", "cash", 20000);
    // Baraka's capital of 50000 at the historical rate of 100 is 5,000,000, and 80 % of that is
    // 4,000,000, so the price paid is 100,000 above the share acquired. Kilimo's 20,000 equals its
    // whole capital and leaves no difference.
    post("2025-01-05", "inv_b", "cash", 4100000);
    // Cash stands at 5,880,000 before March and ends it at 5,874,000: plus 1,000, less 5,000, less
    // 2,000. The sale and the loan mirror Kilimo's k_purch of 1000 and k_loan of -5000, so both
    // intercompany pairs agree; changing one side alone breaks that.
    post("2025-03-10", "cash", "ic_sales", 1000);
    post("2025-03-12", "loan_a", "cash", 5000);
    post("2025-03-20", "rent", "cash", 2000);
  }

  // Writes two lines that sum to zero: 1000 from ic_sales to cash gives cash 1000 and ic_sales
  // -1000. The minus sign is put in front of the digits as text, so the amount must be positive,
  // and the ids go in unescaped, so they must be free of quotes and backslashes.
  void post(std::string_view date, std::string_view debit, std::string_view credit,
            std::int64_t amount) {
    const std::string lines = R"([{"accountId":")" + std::string(debit) + R"(","amount":)" +
                              std::to_string(amount) + R"(},{"accountId":")" + std::string(credit) +
                              R"(","amount":-)" + std::to_string(amount) + "}]";
    ok("postEntry", {core::parse_json(draft_text(date, lines))});
  }

  // The set-up goes first because the rate sets refer to baraka, which it declares. Nothing is
  // locked afterwards.
  void set_up_group() {
    ok("saveGroupSetup", {core::parse_json(kGroupSetup)});
    ok("saveGroupRates", {core::parse_json(kFebruaryRates)});
    ok("saveGroupRates", {core::parse_json(kMarchRates)});
  }

  // Only the dates follow the arguments. Asking for another period still sends the March figures,
  // so the sisters' balances will not match it. The parent is not among the figures, since its
  // balances are in the book under test.
  static core::Json march(std::string_view from = "2025-03-01",
                          std::string_view to = "2025-03-31") {
    // Two JSON objects in braces become an array, which is the list that "figures" needs.
    return core::Json{
        {"from", from},
        {"to", to},
        {"figures", {core::parse_json(kKilimoFigures), core::parse_json(kBarakaFigures)}}};
  }

  // "code signed" of each line, joined by ", ".
  static std::string lines_text(const core::Json& lines) {
    // Lines with CASH signed 27000 and CAP amount 20000 give "CASH 27000, CAP 20000"; an empty
    // list gives an empty text. Where a line has both numbers, signed wins. Each line must hold a
    // code and at least one of the two.
    std::string text;
    for (const core::Json& line : lines) {
      if (!text.empty()) text += ", ";
      text += line["code"].get<std::string>() + " " +
              std::to_string(line.contains("signed") ? line["signed"].get<std::int64_t>()
                                                     : line["amount"].get<std::int64_t>());
    }
    return text;
  }
};

}  // namespace tavoro::db::test_support
