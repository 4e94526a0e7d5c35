// The payables reads through the entry over bills issued through issueBill:
// agedPayables (bound by the books over the same reckoning), billsDue,
// supplierStatement and supplierBalances. Supplier payments stand in the
// journal with their rows written directly, the way their writer leaves them.
#include "db/purchases/payables/payables_reports.hpp"

#include <gtest/gtest.h>

#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/books/journal/entry_writer.hpp"
#include "db/books/journal/reversal.hpp"
#include "db/purchases/testing/bill_issue_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::BillIssueTest;

class PayablesTest : public BillIssueTest {
 public:
  // A bill of one exempt line of `amount` on rent, issued on `issue` and due
  // on `due`, by id.
  std::string bill_of(std::string_view supplier_id, core::Amount amount, std::string_view issue,
                      std::string_view due) {
    Json input = bill_input(supplier_id, {line(amount, 0)});
    input["issueDate"] = issue;
    input["dueDate"] = due;
    return issued(input)["id"].get<std::string>();
  }

  // A supplier payment from the bank dated `date`, of `amount`, settling the
  // bills named in `allocations`: its entry moves the bank and payables as its
  // writer does; its rows are written directly. The payment's entry id.
  std::string pay(std::string_view id, std::string_view supplier_id, std::string_view date,
                  core::Amount amount,
                  std::vector<std::pair<std::string, core::Amount>> allocations = {},
                  std::optional<std::string> source = std::nullopt) {
    core::JournalDraft draft;
    draft.date = std::string(date);
    draft.memo = source ? "Supplier credit applied" : "Supplier payment";
    core::Amount allocated = 0;
    for (const auto& [bill_id, share] : allocations) {
      draft.lines.push_back(core::JournalLine{
          account("2000"), share, "Bill settlement " + bill_id, std::string(supplier_id), {}});
      allocated += share;
    }
    if (source) {
      draft.lines.push_back(core::JournalLine{account("2000"),
                                              -allocated,
                                              "Available supplier credit used",
                                              std::string(supplier_id),
                                              {}});
    } else {
      if (amount > allocated) {
        draft.lines.push_back(core::JournalLine{
            account("2000"), amount - allocated, std::nullopt, std::string(supplier_id), {}});
      }
      draft.lines.push_back(
          core::JournalLine{account("1020"), -amount, std::nullopt, std::nullopt, {}});
    }
    const auto entry = post_entry(books(), draft);
    EXPECT_TRUE(entry) << entry.error().message;
    if (!entry) return {};
    const std::string money = source ? account("2000") : account("1020");
    const auto row = sql_execute(
        db(),
        "INSERT INTO supplier_payments(id,contact_id,date,money_account_id,amount,entry_id,"
        "source_payment_id,input_json) VALUES(?,?,?,?,?,?,?,'{}')",
        {std::string(id), std::string(supplier_id), std::string(date), money,
         source ? allocated : amount, entry->meta.id, sql_optional_text(source)});
    EXPECT_TRUE(row) << row.error().message;
    for (const auto& [bill_id, share] : allocations) {
      const auto allocation = sql_execute(
          db(), "INSERT INTO bill_payments(id,payment_id,bill_id,amount) VALUES(?,?,?,?)",
          {std::string(id) + "-" + bill_id, std::string(id), bill_id, share});
      EXPECT_TRUE(allocation) << allocation.error().message;
    }
    return entry->meta.id;
  }

  // Undoes the payment as its writer does: the entry reversed on `date`.
  void undo(std::string_view payment_id, std::string_view date) {
    const auto entry = query_scalar(db(), "SELECT entry_id FROM supplier_payments WHERE id=?",
                                    {std::string(payment_id)});
    ASSERT_TRUE(entry && std::holds_alternative<std::string>(*entry));
    const auto reversal = reverse_entry(books(), std::get<std::string>(*entry), std::string(date));
    ASSERT_TRUE(reversal) << reversal.error().message;
    ASSERT_TRUE(sql_execute(db(), "UPDATE supplier_payments SET reversal_entry_id=? WHERE id=?",
                            {reversal->meta.id, std::string(payment_id)}));
  }

  // A manual journal of `owed` to the supplier on payables (a debit when
  // negative) against capital, by entry id.
  std::string opening(std::string_view supplier_id, core::Amount owed, std::string_view date) {
    const Json draft = {
        {"date", date},
        {"memo", "Opening balance"},
        {"source", "manual"},
        {"lines",
         {{{"accountId", account("2000")}, {"amount", -owed}, {"contactId", supplier_id}},
          {{"accountId", account("3000")}, {"amount", owed}}}}};
    return answered("postEntry", {draft})["id"].get<std::string>();
  }

  Json aged(Json query) { return answered("agedPayables", {std::move(query)}); }

  // The one supplier row of the ageing as at the date, or null.
  Json aged_row(std::string_view supplier_id, std::string_view as_at) {
    const Json report = aged({{"asAt", as_at}, {"contactId", supplier_id}});
    return report["suppliers"].empty() ? Json() : report["suppliers"][0];
  }

  // The bills due as "<number>:<outstandingAsAt>:<daysOverdue>" texts.
  std::vector<std::string> due(Json query) {
    std::vector<std::string> rows;
    for (const Json& item : answered("billsDue", {std::move(query)})) {
      rows.push_back(item["bill"]["number"].get<std::string>() + ":" +
                     std::to_string(item["outstandingAsAt"].get<std::int64_t>()) + ":" +
                     std::to_string(item["daysOverdue"].get<std::int64_t>()));
    }
    return rows;
  }

  std::string number_of(std::string_view bill_id) {
    return bill(bill_id)["number"].get<std::string>();
  }
};

// A line of that weight on the branch, nothing else tagged.
PayableBillLine on_branch(core::Amount gross, std::string branch) {
  return {gross, std::move(branch), std::nullopt, std::nullopt};
}

TEST(PayablesDimsShare, SharesAddUpAndFollowTheMatchingLines) {
  const auto lines3 = [](core::Amount gross) {
    return std::vector<PayableBillLine>{
        {gross, "a", std::nullopt, std::nullopt},
        {gross, "b", std::nullopt, std::nullopt},
        {gross, "c", "d", std::nullopt},
    };
  };
  const DimensionFilter a{"a", std::nullopt, std::nullopt};
  const DimensionFilter b{"b", std::nullopt, std::nullopt};
  const DimensionFilter c_d{"c", "d", std::nullopt};
  const DimensionFilter c_other{"c", "e", std::nullopt};
  struct Case {
    const char* name;
    core::Amount amount;
    std::optional<DimensionFilter> filter;
    core::Amount share;
  };
  const std::vector<Case> cases = {
      {"no filter", 100, std::nullopt, 100},
      {"a filter naming nothing", 100, DimensionFilter{}, 100},
      {"a third exactly", 300, a, 100},
      // Cumulative 33, 67, 100: the middle line takes the rounding.
      {"first line of 100", 100, a, 33},
      {"middle line of 100", 100, b, 34},
      {"two dimensions both matching", 100, c_d, 33},
      {"one of two dimensions differing", 100, c_other, 0},
      {"nothing left", 0, a, 0},
      {"a negative amount", -100, b, -34},
  };
  for (const Case& item : cases) {
    const auto share = dims_share_of_outstanding(lines3(100), 300, item.amount, item.filter);
    ASSERT_TRUE(share) << item.name << ": " << share.error().message;
    EXPECT_EQ(*share, item.share) << item.name;
  }
  // The shares of all lines add up to the amount whatever the rounding.
  const std::vector<PayableBillLine> odd = {on_branch(1, "a"), on_branch(1, "b"), on_branch(1, "a"),
                                            on_branch(4, "b")};
  for (const core::Amount amount : {1, 2, 5, 7, 999'999}) {
    const auto on_a = dims_share_of_outstanding(odd, 7, amount, a);
    const auto on_b = dims_share_of_outstanding(odd, 7, amount, b);
    ASSERT_TRUE(on_a && on_b);
    EXPECT_EQ(*on_a + *on_b, amount) << amount;
  }
  // Exact in 128 bits where the product overflows 64.
  const core::Amount big = core::kMaxSafeAmount;
  const auto half = dims_share_of_outstanding(
      std::vector<PayableBillLine>{on_branch(big, "a"), on_branch(big, "b")}, 2 * big, big, a);
  ASSERT_TRUE(half);
  EXPECT_EQ(*half, (big + 1) / 2);
  // Stored lines heavier than the bill: a quotient past 64 bits, then a share
  // past the Money range.
  const auto past_64 = dims_share_of_outstanding(
      std::vector<PayableBillLine>{on_branch(big, "a"), on_branch(big, "a")}, 1, big, a);
  ASSERT_FALSE(past_64);
  EXPECT_EQ(past_64.error().code, "STORAGE_ERROR");
  const auto past_money =
      dims_share_of_outstanding(std::vector<PayableBillLine>{on_branch(4, "a")}, 1, big, a);
  ASSERT_FALSE(past_money);
  EXPECT_EQ(past_money.error().code, "INVALID_AMOUNT");
}

TEST_F(PayablesTest, BillsAgeIntoBucketsByDaysPastDue) {
  const std::string s = supplier();
  // Days past due on 2024-06-30 and the bill's amount.
  const std::vector<std::pair<std::string, core::Amount>> bills = {
      {"2024-06-30", 1},         {"2024-06-29", 10},        {"2024-05-31", 100},
      {"2024-05-30", 1'000},     {"2024-05-01", 10'000},    {"2024-04-30", 100'000},
      {"2024-04-01", 1'000'000}, {"2024-03-31", 10'000'000}};
  for (const auto& [due_date, amount] : bills) bill_of(s, amount, "2024-01-15", due_date);
  bill_of(s, 7, "2024-06-01", "2024-07-01");  // not yet due
  const Json row = aged_row(s, "2024-06-30");
  EXPECT_EQ(row["contactId"], s);
  EXPECT_EQ(row["supplierName"], "Mombasa Stationers");
  EXPECT_EQ(row["current"], 8);
  EXPECT_EQ(row["days1To30"], 110);
  EXPECT_EQ(row["days31To60"], 11'000);
  EXPECT_EQ(row["days61To90"], 1'100'000);
  EXPECT_EQ(row["days90Plus"], 10'000'000);
  EXPECT_EQ(row["outstanding"], 11'111'118);
  EXPECT_EQ(row["netPayable"], 11'111'118);
  // billsDue lists what is due by the date, with its days past due.
  const std::vector<std::string> listed = due({{"asAt", "2024-06-30"}});
  ASSERT_EQ(listed.size(), 8U);
  EXPECT_TRUE(listed.front().ends_with(":10000000:91"));
  EXPECT_TRUE(listed.back().ends_with(":1:0"));
  // The query may come as an array too; its fields are checked.
  EXPECT_EQ(answered("agedPayables", {Json::array({"2024-06-30", s})}),
            aged({{"asAt", "2024-06-30"}}));
  EXPECT_EQ(refusal("billsDue", {Json{{"asAt", "2024-02-30"}}}), core::kCheckFields);
  EXPECT_EQ(refusal("billsDue", {Json{{"asAt", "2024-02-03"}, {"other", 1}}}), core::kCheckFields);
}

TEST_F(PayablesTest, BillsDueByDueDateCountAndSumTheBillsOfEachDate) {
  const std::string s = supplier();
  const std::string part_paid = bill_of(s, 1'000, "2024-02-01", "2024-02-10");
  bill_of(s, 250, "2024-02-02", "2024-02-10");
  bill_of(s, 75, "2024-02-03", "2024-02-20");
  bill_of(s, 9, "2024-02-03", "2024-03-02");  // not yet due
  pay("p-1", s, "2024-02-05", 600, {{part_paid, 600}});
  const Json by_date = Json{{"byDueDate", true}};
  EXPECT_EQ(
      answered("billsDue", {Json{{"asAt", "2024-02-25"}}, by_date}),
      Json::parse(R"([{"dueDate":"2024-02-10","count":2,"outstandingAsAt":650,"daysOverdue":15},
                           {"dueDate":"2024-02-20","count":1,"outstandingAsAt":75,"daysOverdue":5}])"));
  // Without the form, or with it off, the bills come whole as before.
  const Json whole = answered("billsDue", {Json{{"asAt", "2024-02-25"}}});
  ASSERT_EQ(whole.size(), 3U);
  EXPECT_EQ(answered("billsDue", {Json{{"asAt", "2024-02-25"}}, Json{{"byDueDate", false}}}),
            whole);
  EXPECT_EQ(answered("billsDue", {Json{{"asAt", "2024-01-31"}}, by_date}), Json::array());
  EXPECT_EQ(refusal("billsDue", {Json{{"asAt", "2024-02-25"}}, Json{{"other", true}}}),
            core::kCheckFields);
}

TEST_F(PayablesTest, ABillCountsWhileItsEntryStandsAndPaymentsWhileTheirsDo) {
  const std::string s = supplier();
  const std::string later = bill_of(s, 500, "2024-03-05", "2024-03-05");
  const std::string voided_before = bill_of(s, 40, "2024-02-01", "2024-02-01");
  const std::string voided_after = bill_of(s, 300, "2024-02-01", "2024-02-01");
  const std::string paid = bill_of(s, 1'000, "2024-02-01", "2024-02-01");
  answered("voidBill", {Json(voided_before), Json("2024-03-01"), Json("Twice")});
  answered("voidBill", {Json(voided_after), Json("2024-03-02"), Json("Twice")});
  pay("p-late", s, "2024-03-02", 600, {{paid, 600}});
  pay("p-undone", s, "2024-02-10", 400, {{paid, 400}});
  undo("p-undone", "2024-03-01");
  // On 2024-03-01: the later bill not yet issued, the first void done, the
  // second not yet; the late payment not yet made, the undone one undone.
  EXPECT_EQ(aged_row(s, "2024-03-01")["outstanding"], 1'300);
  // The day before the undoing, its payment still settled 400.
  EXPECT_EQ(aged_row(s, "2024-02-29")["outstanding"], 1'340 - 400);
  // On 2024-03-05 both voids are done and the late payment made.
  EXPECT_EQ(aged_row(s, "2024-03-05")["outstanding"], 400 + 500);
  EXPECT_EQ(due({{"asAt", "2024-03-05"}}),
            (std::vector<std::string>{number_of(paid) + ":400:33", number_of(later) + ":500:0"}));
  // A bill paid in full is not due; the same on the day it was.
  pay("p-rest", s, "2024-03-05", 400, {{paid, 400}});
  EXPECT_EQ(due({{"asAt", "2024-03-05"}}), (std::vector<std::string>{number_of(later) + ":500:0"}));
  // Drafts never count.
  Json draft = bill_input(s, {line(900, 0)});
  answered("createBill", {draft});
  EXPECT_EQ(due({{"asAt", "2024-12-31"}, {"contactId", s}}).size(), 1U);
}

TEST_F(PayablesTest, CreditAndTheLedgerOutsideDocumentsCountWithoutADimsFilter) {
  const std::string s = supplier();
  const std::string only_credit = contact("Kisumu Traders");
  const std::string opened = contact("Nakuru Mills");
  const std::string bill_id = bill_of(s, 1'000, "2024-02-01", "2024-02-01");
  pay("p-1", s, "2024-02-05", 1'500, {{bill_id, 1'000}});  // 500 left as credit
  pay("p-2", only_credit, "2024-02-05", 700);
  opening(opened, 250, "2024-01-02");
  opening(s, -80, "2024-01-02");  // the supplier owes the business
  // An undone payment and its reversal are the payments' own: neither counts
  // as a position outside documents.
  pay("p-3", opened, "2024-02-06", 90);
  undo("p-3", "2024-02-07");
  const Json report = aged({{"asAt", "2024-02-28"}});
  const Json expected = core::parse_json(R"({"asAt":"2024-02-28","suppliers":[],
      "outstanding":250,"credit":1280,"netPayable":-1030})");
  EXPECT_EQ(report["outstanding"], expected["outstanding"]);
  EXPECT_EQ(report["credit"], expected["credit"]);
  EXPECT_EQ(report["netPayable"], expected["netPayable"]);
  ASSERT_EQ(report["suppliers"].size(), 3U);
  for (const Json& row : report["suppliers"]) {
    if (row["contactId"] == s) {
      EXPECT_EQ(row["outstanding"], 0);
      EXPECT_EQ(row["credit"], 580);
    } else if (row["contactId"] == only_credit) {
      EXPECT_EQ(row["credit"], 700);
      EXPECT_EQ(row["netPayable"], -700);
    } else {
      EXPECT_EQ(row["contactId"], opened);
      EXPECT_EQ(row["current"], 250);
      EXPECT_EQ(row["credit"], 0);
    }
  }
  // Before the payment its credit is not there.
  EXPECT_EQ(aged_row(only_credit, "2024-02-04"), Json());
  // A dims filter leaves credit and the positions outside bills out.
  EXPECT_EQ(aged({{"asAt", "2024-02-28"},
                  {"dims", {{"branchId", dimension("branch", "EAST")}}}})["suppliers"],
            Json::array());
}

TEST_F(PayablesTest, ACreditUseDrawsItsSourcesCreditWhileItAndItsBillStand) {
  const std::string s = supplier();
  const std::string first = bill_of(s, 600, "2024-02-01", "2024-02-01");
  pay("p-1", s, "2024-02-01", 1'000);
  pay("u-1", s, "2024-02-03", 0, {{first, 600}}, "p-1");
  // 100 of the 600 settled was tax withheld: the use drew only 500 of credit.
  const auto use_entry =
      query_scalar(db(), "SELECT entry_id FROM supplier_payments WHERE id='u-1'");
  ASSERT_TRUE(use_entry && std::holds_alternative<std::string>(*use_entry));
  ASSERT_TRUE(sql_execute(
      db(),
      "INSERT INTO withholding_certificates(id,contact_id,supplier_pin,supplier_name,date,code,"
      "kind,taxable,amount,rate_bps,entry_id,bill_id) VALUES('w-1',?,'P000000000A','S',"
      "'2024-02-03','professional_resident','income',600,100,500,?,?)",
      {s, std::get<std::string>(*use_entry), first}));
  EXPECT_EQ(*supplier_credit_as_at(books(), "p-1", "2024-02-02"), 1'000);
  EXPECT_EQ(*supplier_credit_as_at(books(), "p-1", "2024-02-03"), 500);
  EXPECT_EQ(*supplier_credit_as_at(books(), "u-1", "2024-02-03"), 0);
  EXPECT_EQ(*supplier_credit_as_at(books(), "p-1", "2024-01-31"), 0);
  // Voiding the settled bill gives the credit back from the void's date on.
  answered("voidBill", {Json(first), Json("2024-02-10"), Json("Twice")});
  EXPECT_EQ(*supplier_credit_as_at(books(), "p-1", "2024-02-09"), 500);
  EXPECT_EQ(*supplier_credit_as_at(books(), "p-1", "2024-02-10"), 1'000);
  EXPECT_EQ(supplier_credit_as_at(books(), "nope", "2024-02-10").error().message,
            "Supplier payment not found");
  EXPECT_EQ(aged_row(s, "2024-02-09")["credit"], 500);
}

TEST_F(PayablesTest, ADimsFilterCountsTheShareOfTheMatchingLines) {
  const std::string s = supplier();
  const std::string east = dimension("branch", "EAST");
  const std::string west = dimension("branch", "WEST");
  const std::string north = dimension("branch", "NORTH");
  Json input = bill_input(s, {line(1'000, 0), line(1'000, 0), line(1'000, 0)});
  input["issueDate"] = "2024-02-01";
  input["dueDate"] = "2024-02-01";
  input["dims"] = {{"branchId", north}, {"departmentId", nullptr}, {"projectId", nullptr}};
  input["lines"][0]["dims"] = {
      {"branchId", east}, {"departmentId", nullptr}, {"projectId", nullptr}};
  input["lines"][1]["dims"] = {
      {"branchId", west}, {"departmentId", nullptr}, {"projectId", nullptr}};
  const std::string bill_id = issued(input)["id"].get<std::string>();
  pay("p-1", s, "2024-02-02", 1'500, {{bill_id, 1'500}});
  const auto share = [&](const std::string& branch) {
    const Json report = aged({{"asAt", "2024-02-28"}, {"dims", {{"branchId", branch}}}});
    return report["outstanding"].get<std::int64_t>();
  };
  // 1,500 open over three equal lines; the third line has no branch of its
  // own and takes the bill's.
  EXPECT_EQ(share(east), 500);
  EXPECT_EQ(share(west), 500);
  EXPECT_EQ(share(north), 500);
  EXPECT_EQ(due({{"asAt", "2024-02-28"}, {"dims", {{"branchId", west}}}}),
            (std::vector<std::string>{number_of(bill_id) + ":500:27"}));
  EXPECT_EQ(due({{"asAt", "2024-02-28"}, {"dims", {{"branchId", dimension("branch", "SOUTH")}}}}),
            std::vector<std::string>{});
}

TEST_F(PayablesTest, ARestrictedActorCountsOnlyTheBillsOfTheirBranches) {
  const std::string s = supplier();
  const std::string town = dimension("branch", "TOWN");
  const std::string mall = dimension("branch", "MALL");
  for (const std::string& branch_id : {town, mall}) {
    Json input = bill_input(s, {line(branch_id == town ? 100 : 200, 0)});
    input["dims"] = {{"branchId", branch_id}, {"departmentId", nullptr}, {"projectId", nullptr}};
    issued(input);
  }
  const PayablesQuery query{"2024-03-01", std::nullopt, std::nullopt};
  const std::vector<std::string> mall_only{mall};
  EXPECT_EQ(
      payables_by_contact(books(), query, std::span<const std::string>(mall_only))->outstanding,
      200);
  EXPECT_EQ(payables_by_contact(books(), query, std::nullopt)->outstanding, 300);
  books().session_actor = test_support::member_actor({"purchases.view"}, std::vector{town});
  const auto listed = bills_due(books(), query);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1U);
  EXPECT_EQ((*listed)[0]["outstandingAsAt"], 100);
}

TEST_F(PayablesTest, AStatementRunsFromTheBalanceBeforeItsStart) {
  const std::string s = supplier();
  opening(s, 100, "2024-01-02");
  const std::string bill_id = bill_of(s, 1'000, "2024-02-01", "2024-02-20");
  const std::string pay_entry = pay("p-1", s, "2024-02-05", 1'200, {{bill_id, 1'000}});
  pay("p-2", s, "2024-02-06", 50);
  undo("p-2", "2024-02-07");
  const Json statement = answered(
      "supplierStatement", {Json{{"contactId", s}, {"from", "2024-02-01"}, {"to", "2024-02-07"}}});
  EXPECT_EQ(statement["supplierName"], "Mombasa Stationers");
  EXPECT_EQ(statement["opening"], 100);
  ASSERT_EQ(statement["lines"].size(), 4U);
  const Json& bill_line = statement["lines"][0];
  EXPECT_EQ(bill_line["billId"], bill_id);
  EXPECT_EQ(bill_line["paymentId"], nullptr);
  EXPECT_EQ(bill_line["amount"], 1'000);
  EXPECT_EQ(bill_line["balance"], 1'100);
  const Json& pay_line = statement["lines"][1];
  EXPECT_EQ(pay_line["entryId"], pay_entry);
  EXPECT_EQ(pay_line["paymentId"], "p-1");
  EXPECT_EQ(pay_line["description"], "Supplier payment");
  EXPECT_EQ(pay_line["amount"], -1'200);
  // The undone payment and its reversal both appear, naming the payment.
  EXPECT_EQ(statement["lines"][2]["paymentId"], "p-2");
  EXPECT_EQ(statement["lines"][3]["paymentId"], "p-2");
  EXPECT_EQ(statement["lines"][3]["amount"], 50);
  EXPECT_EQ(statement["closing"], -100);
  EXPECT_EQ(statement["availableCredit"], 200);
  // One day, as an array; a day with nothing keeps the opening as closing.
  const Json day = answered("supplierStatement", {Json::array({s, "2024-02-05", "2024-02-05"})});
  EXPECT_EQ(day["opening"], 1'100);
  EXPECT_EQ(day["lines"].size(), 1U);
  EXPECT_EQ(day["closing"], -100);
  const Json quiet = answered("supplierStatement", {Json::array({s, "2024-03-01", "2024-03-01"})});
  EXPECT_EQ(quiet["lines"], Json::array());
  EXPECT_EQ(quiet["closing"], quiet["opening"]);
  EXPECT_EQ(refusal("supplierStatement", {Json::array({s, "2024-02-05", "2024-02-04"})}),
            kStatementEndBeforeStart);
  EXPECT_EQ(refusal("supplierStatement", {Json::array({"nobody", "2024-02-05", "2024-02-05"})}),
            "Contact not found");
  EXPECT_EQ(refusal("supplierStatement", {Json{{"contactId", s}, {"from", "2024-02-05"}}}),
            core::kCheckFields);
}

TEST_F(PayablesTest, SupplierBalancesSumThePayablesAccountsPerContact) {
  const std::string s = supplier();
  const std::string other = contact("Kisumu Traders");
  const std::string shop = dimension("department", "SHOP");
  const std::string store = dimension("department", "STORE");
  Json input = bill_input(s, {line(1'000, 0), line(500, 0)});
  input["lines"][0]["dims"] = {
      {"branchId", nullptr}, {"departmentId", shop}, {"projectId", nullptr}};
  const std::string bill_id = issued(input)["id"].get<std::string>();
  opening(other, -30, "2024-01-02");
  pay("p-1", s, "2024-02-02", 200, {{bill_id, 200}});
  const Json plain = answered("supplierBalances", {});
  ASSERT_EQ(plain.size(), 2U);
  for (const Json& row : plain) {
    EXPECT_EQ(row["columns"], Json::array());
    EXPECT_EQ(row["owed"], row["contactId"] == s ? 1'300 : -30) << row.dump();
  }
  const Json split = answered("supplierBalances", {Json{{"byDimension", "department"}}});
  const Json& row = split[0]["contactId"] == s ? split[0] : split[1];
  EXPECT_EQ(row["name"], "Mombasa Stationers");
  EXPECT_EQ(row["phone"], nullptr);
  ASSERT_EQ(row["columns"].size(), 3U);
  EXPECT_EQ(row["columns"][0]["dimension"]["id"], shop);
  EXPECT_EQ(row["columns"][0]["value"], 1'000);
  EXPECT_EQ(row["columns"][1]["dimension"]["id"], store);
  EXPECT_EQ(row["columns"][1]["value"], 0);
  // The payment's settlement line carries no department here.
  EXPECT_EQ(row["columns"][2]["dimension"], nullptr);
  EXPECT_EQ(row["columns"][2]["value"], 300);
  const Json shop_only = answered("supplierBalances", {Json{{"filter", {{"departmentId", shop}}}}});
  ASSERT_EQ(shop_only.size(), 1U);
  EXPECT_EQ(shop_only[0]["owed"], 1'000);
  EXPECT_EQ(refusal("supplierBalances", {Json{{"byDimension", "colour"}}}), core::kCheckFields);
}

}  // namespace
}  // namespace tavoro::db
