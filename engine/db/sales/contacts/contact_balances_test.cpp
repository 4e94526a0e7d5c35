// contactBalances over invoices made through createInvoice and receivables
// lines posted through postEntry.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/sales/testing/sales_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class ContactBalancesTest : public test_support::SalesTest {
 public:
  std::string account(std::string_view code) {
    const auto id = query_scalar(db(), "SELECT id FROM accounts WHERE code=?", {std::string(code)});
    EXPECT_TRUE(id && std::holds_alternative<std::string>(*id)) << code;
    return id && std::holds_alternative<std::string>(*id) ? std::get<std::string>(*id) : "";
  }

  // A non-VAT invoice of one line per (amount, branch id or "") to the named
  // customer; answers the customer's contact id.
  std::string invoice(std::string_view customer,
                      std::vector<std::pair<std::int64_t, std::string>> lines, bool draft = false) {
    Json items = Json::array();
    for (const auto& [amount, branch_id] : lines) {
      Json one = line(amount, 0);
      if (!branch_id.empty()) one["dims"] = {{"branch", branch_id}};
      items.push_back(std::move(one));
    }
    Json input = invoice_input(std::move(items));
    input["customerName"] = customer;
    if (draft) input["draft"] = true;
    const Json made = created(input);
    return made.is_object() ? made["contactId"].get<std::string>() : std::string();
  }

  // Money against the customer's receivables that no invoice knows of: a
  // receipt (negative) or a charge (positive), cash taking the other side.
  void receivables(const std::string& contact_id, std::int64_t amount,
                   const std::string& branch_id = "") {
    Json line = {{"accountId", account("1100")}, {"amount", amount}, {"contactId", contact_id}};
    if (!branch_id.empty()) line["dims"] = {{"branch", branch_id}};
    Json cash = {{"accountId", account("1000")}, {"amount", -amount}};
    Json draft = {{"date", "2024-02-10"}, {"memo", "Received"}, {"source", "manual"}};
    draft["lines"] = Json::array();
    draft["lines"].push_back(std::move(line));
    draft["lines"].push_back(std::move(cash));
    const std::vector<Json> args = {draft, Json(nullptr)};
    const auto posted = dispatch(books(), "postEntry", args);
    ASSERT_TRUE(posted) << posted.error().message;
  }

  Json balances(const Json& options) {
    const std::vector<Json> args = {options};
    const auto reply = dispatch(books(), "contactBalances", args);
    EXPECT_TRUE(reply) << options.dump() << ": " << reply.error().message;
    return reply ? *reply : Json();
  }

  // contactId invoiced/paid/outstanding/credit, one figure set per row.
  static Json figures(const std::string& contact_id, std::int64_t invoiced, std::int64_t paid,
                      std::int64_t outstanding, std::int64_t credit) {
    return {{"contactId", contact_id},
            {"invoiced", invoiced},
            {"paid", paid},
            {"outstanding", outstanding},
            {"credit", credit}};
  }
};

TEST_F(ContactBalancesTest, CreditIsWhatTheLedgerIsShortOfTheOpenInvoices) {
  const std::string short_ledger = invoice("Short", {{80, ""}});
  receivables(short_ledger, -20);  // received, not set against the invoice
  const std::string long_ledger = invoice("Long", {{80, ""}});
  receivables(long_ledger, 30);  // owed on top of the invoice
  invoice("Draft only", {{500, ""}}, /*draft=*/true);
  ASSERT_TRUE(dispatch(books(), "upsertContact",
                       std::vector<Json>{{{"kind", "supplier"}, {"name", "Supplier"}}}));

  Json expected = Json::array();
  for (Json row : {figures(short_ledger, 80, 0, 80, 20), figures(long_ledger, 80, 0, 80, 0)}) {
    row["columns"] = Json::array();
    expected.push_back(std::move(row));
  }
  // Rows come in ascending contact id.
  if (long_ledger < short_ledger) std::swap(expected[0], expected[1]);
  EXPECT_EQ(balances(Json(nullptr)), expected);
}

TEST_F(ContactBalancesTest, BranchesFilterAndSplitTheFiguresAfterCreditIsWorkedOut) {
  const std::string a = branch("A");
  const std::string b = branch("B");
  const std::string both = invoice("Both branches", {{60, a}, {40, b}});
  receivables(both, -25, b);  // credit lies where the ledger is short: B
  const std::string only_b = invoice("Branch B", {{70, b}});
  ASSERT_NE(only_b, both);

  const Json filtered = balances({{"filter", {{"branchId", a}}}});
  ASSERT_EQ(filtered.size(), 1u) << filtered.dump();
  Json expected = figures(both, 60, 0, 60, 0);
  expected["columns"] = Json::array();
  EXPECT_EQ(filtered[0], expected);

  const Json split = balances({{"byDimension", "branch"}});
  ASSERT_EQ(split.size(), 2u) << split.dump();
  const bool both_first = split[0]["contactId"] == both;
  const Json& row = split[both_first ? 0 : 1];
  EXPECT_EQ(split[both_first ? 1 : 0]["outstanding"], 70);
  EXPECT_EQ(row["credit"], 25);
  ASSERT_EQ(row["columns"].size(), 3u);  // A, B, unassigned
  const Json column_values = Json::array(
      {row["columns"][0]["value"], row["columns"][1]["value"], row["columns"][2]["value"]});
  EXPECT_EQ(column_values, Json::array({figures(both, 60, 0, 60, 0), figures(both, 40, 0, 40, 25),
                                        figures(both, 0, 0, 0, 0)}));
  EXPECT_TRUE(row["columns"][2]["dimension"].is_null());
}

TEST_F(ContactBalancesTest, AnArgumentThatIsNotReportOptionsIsRefused) {
  for (const Json& bad :
       {Json{{"byDimension", "region"}}, Json{{"filter", {{"x", "y"}}}}, Json("branch")}) {
    const auto reply = dispatch(books(), "contactBalances", std::vector<Json>{bad});
    ASSERT_FALSE(reply) << bad.dump();
    EXPECT_EQ(reply.error().message, core::kCheckFields);
  }
}

}  // namespace
}  // namespace tavoro::db
