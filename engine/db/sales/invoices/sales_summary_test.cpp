// salesSummary: the period's invoicing by issue date, the money collected on
// invoices net of payments undone within the period, and the quotes still open
// at its end, each narrowed to a branch's share by a filter.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/sales/testing/sales_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Each test starts with two branches and the id of the account with code 1020, which pay() uses as
// the money account. The helpers build one-branch lines, payments and quotes, so a test can state
// its expected totals from the prices it wrote.
class SalesSummaryTest : public test_support::SalesTest {
 public:
  void SetUp() override {
    // The base set-up runs first because the branches and the account lookup need its books.
    SalesTest::SetUp();
    east = branch("EAST");
    west = branch("WEST");
    bank = rows_text("SELECT id AS a FROM accounts WHERE code='1020'");
  }

  Json dims_of(const std::string& id) { return Json{{"branch", id}}; }

  // An empty branch id leaves the dims key out altogether, so the line falls back on the branch of
  // its document.
  Json line_in(std::int64_t price, const std::string& branch_id) {
    Json made = line(price, 0);
    if (!branch_id.empty()) made["dims"] = dims_of(branch_id);
    return made;
  }

  // Answers the id of the newest payment row, so the call can be passed straight to
  // undoInvoicePayment.
  std::string pay(const Json& invoice, std::string_view date, std::int64_t amount) {
    ok("recordInvoicePayment",
       {invoice["id"], {{"date", date}, {"moneyAccountId", bank}, {"amount", amount}}});
    return rows_text("SELECT id AS a FROM invoice_payments ORDER BY rowid DESC LIMIT 1");
  }

  Json quote(std::string_view status, std::string_view expiry, Json lines, Json more = {}) {
    Json input = {{"customerName", "Example Traders"},
                  {"issueDate", "2024-02-01"},
                  {"expiryDate", expiry},
                  {"status", status},
                  {"lines", std::move(lines)}};
    // Keys in more overwrite those above. The default is JSON null, not an object, so it is
    // skipped.
    if (more.is_object()) input.update(more);
    return ok("createQuote", {input});
  }

  // The period is fixed to February 2024, a leap year, so the 29th is its last day. Options are
  // JSON text, and the default passes null as the second argument.
  Json summary(std::string_view options = "null") {
    return ok("salesSummary",
              {Json{{"from", "2024-02-01"}, {"to", "2024-02-29"}}, core::parse_json(options)});
  }

  std::string east;
  std::string west;
  std::string bank;
};

TEST_F(SalesSummaryTest, ThePeriodsInvoicingCollectionsAndOpenQuotes) {
  Json in_period = invoice_input(Json::array({line_in(3'000, east), line_in(1'000, west)}));
  const Json shared = created(in_period);
  Json earlier = invoice_input(Json::array({line_in(500, east)}));
  // Issued in January, so its 500 stays out of invoiced, but payments made on it in February still
  // count as collected.
  earlier["issueDate"] = "2024-01-15";
  const Json before = created(earlier);
  Json draft = invoice_input(Json::array({line_in(900, east)}));
  draft["draft"] = true;
  created(draft);

  // Collected comes to 1,200: 1,000 here, nothing from the 500 undone on 20 February, and 200 from
  // the payment undone only in March, after the period's end.
  pay(shared, "2024-02-10", 1'000);
  ok("undoInvoicePayment", {pay(shared, "2024-02-12", 500), "2024-02-20"});
  ok("undoInvoicePayment", {pay(before, "2024-02-05", 200), "2024-03-05"});
  pay(before, "2024-03-02", 100);  // after the period

  // A quote expiring on the last day of the period is still open. Its 700 line belongs to east,
  // and its 300 line takes west from the quote, so the total is 1,000 and both branches see this
  // quote.
  quote("draft", "2024-02-29", Json::array({line_in(700, east), line_in(300, "")}),
        Json{{"dims", dims_of(west)}});
  quote("sent", "2024-02-28", Json::array({line_in(50, east)}));  // expired the day before
  const Json accepted = quote("sent", "2024-03-31", Json::array({line_in(60, east)}));
  exec("UPDATE quotes SET status='accepted' WHERE id='" + accepted["id"].get<std::string>() + "'");
  const Json converted = quote("sent", "2024-03-31", Json::array({line_in(80, east)}));
  // Conversion closes the quote, and the expected 4,000 invoiced leaves no room for its 80 either.
  ok("convertQuote", {converted["id"], {{"today", "2024-02-02"}, {"dueDays", 30}}});

  EXPECT_EQ(summary(), core::parse_json(R"({"invoiced":4000,"collected":1200,
                                         "quotesOpen":1,"quotesOpenValue":1000})"))
      << "an earlier invoice adds nothing; a payment undone within the period cancels out";
  const Json in_east = summary(R"({"filter":{"branchId":")" + east + R"("}})");
  EXPECT_EQ(in_east["invoiced"], 3'000);
  EXPECT_EQ(in_east["quotesOpen"], 1);
  EXPECT_EQ(in_east["quotesOpenValue"], 700);
  const Json in_west = summary(R"({"filter":{"branchId":")" + west + R"("}})");
  EXPECT_EQ(in_west["invoiced"], 1'000);
  EXPECT_EQ(in_west["quotesOpenValue"], 300) << "a line without a branch takes the quote's";
  EXPECT_EQ(summary(R"({"byDimension":"branch"})"), summary()) << "a split is read and ignored";
}

TEST_F(SalesSummaryTest, ArgumentsAreRefusedInTheirOrder) {
  // The refusal shared by a missing date, an unknown key and an unknown dimension.
  const std::string fields =
      "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
      "greater than zero where required.";
  const struct {
    std::string_view args;
    std::string outcome;
  } kCases[] = {
      {R"([{"from":"2024-02-29","to":"2024-02-01"}])",
       "INVALID_INPUT: Choose an end date on or after the start date"},
      {R"([{"from":"2024-02-30","to":"2024-03-01"}])",
       "INVALID_DATE: Enter a valid date in YYYY-MM-DD format"},
      {R"([{"from":"2024-02-01"}])", fields},
      {R"([{"from":"2024-02-01","to":"2024-02-29","branchId":"x"}])", fields},
      {R"([{"from":"2024-02-01","to":"2024-02-29"},{"byDimension":"region"}])", fields},
      {R"([{"from":"2024-02-01","to":"2024-02-01"}])", "answered"},
  };
  // The last case expects an answer: a period of one day is valid and the options may be left out.
  for (const auto& c : kCases) {
    EXPECT_EQ(refusal("salesSummary", test_support::json_args(c.args)), c.outcome) << c.args;
  }
}

}  // namespace
}  // namespace tavoro::db
