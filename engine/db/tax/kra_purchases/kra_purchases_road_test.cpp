// One road of KRA supplier invoices through the engine entry, as the interface
// walks it after "Check KRA now": a fetched page saved, an expense matched
// automatically, every invoice's lines read, one accepted against its
// expense, one as a paid purchase, one as a bill, one rejected, KRA told of
// each answer, a second fetch that changes no answer, and the chain intact.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/tax/testing/kra_purchase_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class KraPurchasesRoadTest : public test_support::KraPurchaseTest {};

TEST_F(KraPurchasesRoadTest, FromAFetchedPageToEveryAnswerHeardByKra) {
  const std::string expense_id = expense("6200", 11'600);
  Json other = purchase("P052222222Y-00-77", Json::array({kra_line("Maize flour", 10'800, "E")}));
  other["supplierName"] = "Unga Millers";
  other["supplierPin"] = "P052222222Y";
  Json junk = purchase("P053333333Z-00-9", Json::array({kra_line("Samples", 2'320)}));
  const Json page = Json::array(
      {purchase("P051234567X-00-INV-7", Json::array({kra_line("Printer paper", 11'600)}), 1'600),
       purchase("P051234567X-00-INV-8",
                Json::array({kra_line("Toner", 5'800), kra_line("Delivery", 500, "A")}), 800),
       other, junk});
  save(page);
  EXPECT_EQ(answered("etimsPurchases", {}).size(), 4U);

  // The interface's scoring found the expense for the first invoice.
  answered(
      "etimsSetMatches",
      {Json::array({{{"id", "P051234567X-00-INV-7"}, {"entryId", expense_id}, {"by", "auto"}}})});
  for (const Json& row : page) EXPECT_FALSE(lines_of(row["id"].get<std::string>()).empty());

  const Json against =
      answered("etimsAcceptPurchase", {{{"id", "P051234567X-00-INV-7"}, {"lines", not_stock(1)}}});
  EXPECT_EQ(against["matchedEntryId"], expense_id);
  const Json paid = answered("etimsAcceptPurchase", {{{"id", "P051234567X-00-INV-8"},
                                                      {"paidFromAccountId", account("1030")},
                                                      {"categoryAccountId", account("6200")},
                                                      {"lines", not_stock(2)}}});
  EXPECT_EQ(paid["decision"], "accepted");
  const Json billed = answered("etimsAcceptPurchase", {{{"id", "P052222222Y-00-77"},
                                                        {"paidFromAccountId", account("2000")},
                                                        {"categoryAccountId", account("6200")},
                                                        {"lines", not_stock(1)}}});
  EXPECT_EQ(billed["decision"], "accepted");
  EXPECT_EQ(answered("listBills", {})[0]["number"], "BILL-0001");
  answered("etimsDecidePurchase", {Json("P053333333Z-00-9"), Json("rejected")});

  for (const Json& row : answered("etimsPurchases", {})) {
    EXPECT_EQ(row["kraState"], "pending") << row["id"];
    EXPECT_EQ(answered("etimsPurchaseSent", {row["id"]})["kraState"], "sent");
  }
  // KRA's list fetched again: the answers stay as given.
  save(page);
  std::vector<std::string> answers;
  for (const Json& row : answered("etimsPurchases", {})) {
    answers.push_back(row["decision"].get<std::string>() + " " +
                      row["kraState"].get<std::string>());
  }
  EXPECT_EQ(answers, (std::vector<std::string>{"accepted sent", "accepted sent", "accepted sent",
                                               "rejected sent"}));
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action='etims.purchase_accept'"), 3);
  EXPECT_EQ(answered("verifyChain", {}).dump(), R"({"ok":true})");
}

}  // namespace
}  // namespace tavoro::db
