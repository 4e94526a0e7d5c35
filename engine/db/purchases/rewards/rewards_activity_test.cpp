/*
 * Checks the rewardsActivity command on a book that was never set up, on a fresh one and on one
 * with some work in it. The first uses the bare fixture and expects a refusal; the others use
 * RewardsActivityTest, whose helpers fetch the reply and read the lineage straight from the meta
 * table. The last test makes invoices and a statement through commands but inserts reconciliations
 * by SQL, then compares the counts.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "db/bank/testing/import_fixture.hpp"
#include "db/base/store.hpp"
#include "db/purchases/testing/purchase_fixture.hpp"

namespace tavoro::db {
namespace {

using test_support::import_line;
using test_support::PurchaseTest;

class RewardsActivityTest : public PurchaseTest {
 public:
  // A refused call is recorded as a failure and yields null JSON, because a fatal assertion cannot
  // be used in a function that returns a value.
  core::Json activity() {
    const auto reply = call("rewardsActivity");
    EXPECT_TRUE(reply) << reply.error().message;
    return reply ? *reply : core::Json();
  }

  // Reads the stored value without going through the command, so the two can be compared. A failed
  // query or a value that is not text comes back as an empty string.
  std::string lineage() {
    const auto value = query_scalar(db(), "SELECT value FROM meta WHERE key='rewards.lineage'");
    return value && std::holds_alternative<std::string>(*value) ? std::get<std::string>(*value)
                                                                : "";
  }
};

// A book whose company was never set up.
class RewardsActivityBareTest : public test_support::DispatchTest {};

TEST_F(RewardsActivityBareTest, ABookNotSetUpHasNoLineage) {
  const auto reply = call("rewardsActivity");
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().code, "INVALID_INPUT");
  EXPECT_EQ(reply.error().message, "Set up this book first");
}

TEST_F(RewardsActivityTest, AFreshBookAnswersItsLineageAndZeroCounts) {
  // Stops here if no lineage is stored, since the command would refuse and the comparison below
  // would say little.
  ASSERT_FALSE(lineage().empty());
  // Compares the whole object, so an extra or missing key fails as well as a wrong count.
  EXPECT_EQ(activity(), core::Json({{"lineage", lineage()},
                                    {"draftInvoices", 0},
                                    {"signedInvoices", 0},
                                    {"statementImports", 0},
                                    {"reconciliations", 0},
                                    {"payrollDryRuns", 0}}));
}

// Two invoices, one statement and two reconciliations go in; the reply must show 2, 1 and 1.
TEST_F(RewardsActivityTest, CountsEveryInvoiceAndStatementAndOnlySignedReconciliations) {
  const core::Json invoice = {{"customerName", "Example Traders"},
                              {"issueDate", "2024-02-01"},
                              {"dueDate", "2024-03-01"},
                              {"lines",
                               {{{"description", "Maize flour"},
                                 {"quantity", 1},
                                 {"unitPrice", 10'000},
                                 {"taxRateBps", 1'600}}}}};
  // The same invoice is sent twice and both count, as rows are counted and not distinct contents.
  for (int i = 0; i < 2; ++i) {
    const auto made = call("createInvoice", "[" + invoice.dump() + "]");
    ASSERT_TRUE(made) << made.error().message;
  }
  const std::string bank = account("1020");
  const core::Json statement = {
      {"lines", core::Json::array({import_line("2024-02-02", "Airtime", -5'000)})},
      {"moneyAccountId", bank}};
  const auto imported = call("importStatement", "[" + statement.dump() + "]");
  ASSERT_TRUE(imported) << imported.error().message;
  // A draft reconciliation is work in progress; only one prepared or later counts.
  for (const auto& [status, as_at] :
       {std::pair{"draft", "2024-02-28"}, {"prepared", "2024-02-29"}}) {
    // Written directly to the table so that each row has exactly the status under test. The ids
    // become rec-draft and rec-prepared, and the dates differ by a day.
    const auto made = sql_execute(db(),
                                  "INSERT INTO reconciliations(id,money_account_id,as_at,"
                                  "statement_balance,status,created_at) VALUES(?,?,?,0,?,?)",
                                  {std::string("rec-") + status, bank, std::string(as_at),
                                   std::string(status), std::string(test_support::kFixedNow)});
    ASSERT_TRUE(made) << made.error().message;
  }
  const core::Json counts = activity();
  EXPECT_EQ(counts["draftInvoices"], 2);
  EXPECT_EQ(counts["statementImports"], 1);
  // Two rows are stored but the draft one is left out.
  EXPECT_EQ(counts["reconciliations"], 1);
  // Creating an invoice does not sign it, so the two invoices above leave this at zero.
  EXPECT_EQ(counts["signedInvoices"], 0);
  EXPECT_EQ(counts["payrollDryRuns"], 0);
}

}  // namespace
}  // namespace tavoro::db
