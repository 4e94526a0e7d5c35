// The report envelope through the engine entry: the arguments each report
// method is called with, the filters and periods refused before any report
// runs, and the receivables summed from the ledger.
#include "db/ai/read_reports.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/ai/read_catalogue.hpp"
#include "db/ai/read_projection.hpp"
#include "db/base/store.hpp"
#include "db/entry/assistant_report_bindings.hpp"
#include "db/sales/testing/sales_fixture.hpp"

namespace tavoro::db {
namespace {

// The helpers build on each other: `outcome` calls `report`, which runs `ai_report` with
// `recording_calls`, and `post` gives the ledger something to report. Expected dates rest on the
// test books' clock, which stands at 2024-03-01: `last_month` is 2024-02-01 to 2024-02-29, and a
// read without a period ends on 2024-03-01.
class ReportReads : public test_support::SalesTest {
 protected:
  void SetUp() override {
    SalesTest::SetUp();
    // The tests ask for payroll, supplier, asset, budget and stock location reports. Their modules
    // are on so that the outcome is decided by the report's filters, period and grants, not by a
    // module switch.
    for (std::string_view module : {"payroll", "purchases", "assets", "budgets", "locations"}) {
      set_module(module, true);
    }
  }

  // The entry's calls, with every report method's arguments kept.
  AiReadCalls recording_calls() {
    // Only `call` is replaced. Period and company context still go through the entry's own
    // `context_reads`, so resolving a period leaves nothing in `report_calls`.
    AiReadCalls calls = assistant_read_calls();
    // The lambda keeps a pointer to the fixture, so the returned calls must not be used after the
    // test ends.
    calls.call = [this](BooksContext& books, std::string_view method,
                        std::span<const core::Json> args) {
      // Other methods pass through unrecorded, which lets the tests count report calls alone. The
      // record is made before the dispatch, so a report that then refuses still leaves its
      // arguments behind.
      if (is_ai_report_method(method)) {
        report_calls.push_back(
            std::string(method) + " " +
            core::Json(std::vector<core::Json>(args.begin(), args.end())).dump());
      }
      return dispatch(books, method, args);
    };
    return calls;
  }

  // A query refused while parsing and one refused by `ai_report` come back as the same kind of
  // error, so a test need not know which of the two steps refused it.
  core::Result<core::Json> report(std::string_view query) {
    const auto parsed = parse_report_query(core::parse_json(query));
    if (!parsed) return std::unexpected(parsed.error());
    return ai_report(books(), recording_calls(), *parsed);
  }

  // Folds a reply into one string, either "answered" or "CODE: message", so that a table of cases
  // can check code and wording in one comparison.
  std::string outcome(std::string_view query) {
    const auto reply = report(query);
    return reply ? "answered" : reply.error().code + ": " + reply.error().message;
  }

  std::string account(std::string_view code) {
    // The id comes back empty when the query fails or its value is not text, so a wrong code shows
    // up as a refused posting in `post`.
    const auto id = query_scalar(db(), "SELECT id FROM accounts WHERE code=?", {std::string(code)});
    return id && std::holds_alternative<std::string>(*id) ? std::get<std::string>(*id) : "";
  }

  // Posts a two-line entry in minor units that sums to zero: 12'000 puts 12000 on account 1100 and
  // -12000 on 4000. A negative amount turns the receivable into a credit. Without a contact the
  // line has no `contactId`, and the receivables list it as "Unassigned".
  void post(std::string_view date, std::optional<std::string_view> contact, std::int64_t amount) {
    core::Json receivable = {{"accountId", account("1100")}, {"amount", amount}};
    if (contact) receivable["contactId"] = *contact;
    const core::Json draft = {
        {"date", date},
        {"memo", "Sale"},
        {"source", "manual"},
        {"lines", {receivable, {{"accountId", account("4000")}, {"amount", -amount}}}}};
    ok("postEntry", {draft});
  }

  // Grows over every report run in a test, so a test that checks single calls must clear it
  // between them.
  std::vector<std::string> report_calls;
};

// Compares each call as text, method name and then the argument array, so argument order, key
// order and explicit nulls all count.
TEST_F(ReportReads, EachReportIsCalledWithItsOwnArguments) {
  struct Case {
    std::string_view query;
    std::string_view call;
  };
  // In the first case the sort and limit are dropped, and the dimensions not asked for are passed
  // as null. The asset schedule turns its dates into a first month and a count with both ends
  // included: November 2023 to February 2024 is 4 months. Payroll takes a single month, from
  // either a one-month period or `referenceId`.
  const Case cases[] = {
      {R"({"kind":"profit_and_loss","period":{"from":"2024-01-01","to":"2024-02-29"},)"
       R"("filter":{"branchId":"b-1","sort":{"by":"id","descending":true},"limit":5}})",
       R"(profitAndLoss [{"from":"2024-01-01","to":"2024-02-29"},)"
       R"({"filter":{"branchId":"b-1","departmentId":null,"projectId":null}}])"},
      {R"({"kind":"balance_sheet","period":{"to":"2024-02-29"}})",
       R"(balanceSheet ["2024-02-29",{"filter":{"branchId":null,"departmentId":null,"projectId":null}}])"},
      {R"({"kind":"close_checklist","period":{"preset":"last_month"}})",
       R"(closeChecklist ["2024-02-29"])"},
      {R"({"kind":"payroll_summary","period":{"from":"2024-02-01","to":"2024-02-29"}})",
       R"(payrollPeriodTotals ["2024-02"])"},
      {R"({"kind":"payroll_summary","referenceId":"2024-01"})",
       R"(payrollPeriodTotals ["2024-01"])"},
      {R"({"kind":"asset_schedule","period":{"from":"2023-11-01","to":"2024-02-29"}})",
       R"(assetSchedule [{"fromPeriod":"2023-11","months":4}])"},
      // Without a period the statement starts with the books.
      {R"({"kind":"supplier_statement","filter":{"contactIds":["s-1","s-2"]}})",
       R"(supplierStatement [{"contactId":"s-1","from":"2024-01-01","to":"2024-03-01"}])"},
      {R"({"kind":"who_you_owe","filter":{"contactIds":["s-1"]}})",
       R"(agedPayables [{"asAt":"2024-03-01","contactId":"s-1",)"
       R"("dims":{"branchId":null,"departmentId":null,"projectId":null}}])"},
      {R"({"kind":"budget","referenceId":"bud-1","filter":{"branchId":"b-1"}})",
       R"(budgetVsActual [{"id":"bud-1","from":"2024-01-01","to":"2024-03-01","branch":"b-1"}])"},
      {R"({"kind":"tax_working","filter":{"departmentId":"d-1"},"obligation":"vat"})",
       R"(taxWorking [{"kind":"tax_working","filter":{"contactIds":[],"accountIds":[],)"
       R"("itemIds":[],"status":[],"departmentId":"d-1","mine":false,"includePending":false},)"
       R"("obligation":"vat"}])"},
      {R"({"kind":"lock_history"})", "lockHistory []"},
  };
  for (const Case& c : cases) {
    report_calls.clear();
    report(c.query);  // the report's own answer or refusal is the report method's
    // Stops the test when nothing was recorded, since the next line reads the first element.
    ASSERT_EQ(report_calls.size(), 1U) << c.query;
    EXPECT_EQ(report_calls[0], c.call) << c.query;
  }
}

TEST_F(ReportReads, TheReportIsTheMethodsOwnReplyUnderAScope) {
  // The entry falls in February 2024, inside the `last_month` asked for below.
  post("2024-02-10", std::nullopt, 12'000);
  const auto reply = report(R"({"kind":"trial_balance","period":{"preset":"last_month"}})");
  ASSERT_TRUE(reply) << reply.error().message;
  // The method's own reply, with its amounts written as the assistant reads money.
  const core::Json& rows = (*reply)["report"]["total"]["rows"];
  // One row for each account posted to, 1100 with the debit and 4000 with the credit. The size is
  // asserted first because the checks below index into the rows.
  ASSERT_EQ(rows.size(), 2U) << reply->dump();
  EXPECT_EQ(rows[0]["debit"], (core::Json{{"value_minor", 12000}, {"display", "KES 120.00"}}));
  EXPECT_EQ(rows[1]["credit"]["value_minor"], 12000);
  EXPECT_EQ((*reply)["report"]["total"]["balanced"], true);
  const core::Json& scope = (*reply)["scope"];
  // The preset is written out as the dates it resolved to, and the source is "User" because the
  // query named the period.
  EXPECT_EQ(scope["period"],
            (core::Json{{"from", "2024-02-01"}, {"to", "2024-02-29"}, {"source", "User"}}));
  EXPECT_EQ(scope["visibility"], "Permitted report");
  EXPECT_EQ(scope["definition"], "Debit and credit totals by account.");
  EXPECT_EQ(scope["returned"], scope["total"]);
  EXPECT_TRUE((*reply)["result_id"].get<std::string>().starts_with("r-"));
}

// Each case must be refused with its exact code and text, and the last check shows that none of
// them reached a report method.
TEST_F(ReportReads, RefusesWhatAReportCannotHonourBeforeItRuns) {
  struct Case {
    std::string_view query;
    std::string_view refusal;
  };
  // Each query is otherwise acceptable, so that one rule alone explains the refusal. The budget
  // case with a project filter also names a version, for instance, as it would otherwise risk the
  // missing version refusal. The payroll period from January to the end of February covers two
  // months where one is allowed.
  const Case cases[] = {
      {R"({"kind":"cash_flow"})",
       "OUT_OF_COVERAGE: Choose a report from the registered catalogue."},
      {R"({"kind":"lock_history","filter":{"branchId":"b-1"}})",
       "OUT_OF_COVERAGE: This report does not support that dimension filter. Use a dimensional "
       "metric."},
      {R"({"kind":"profit_and_loss","filter":{"text":"rent"}})",
       "OUT_OF_COVERAGE: Use books_find for document search filters. Reports use periods and "
       "dimensions."},
      {R"({"kind":"profit_and_loss","filter":{"accountIds":["a-1"]}})",
       "OUT_OF_COVERAGE: Use a metric for account filters."},
      {R"({"kind":"profit_and_loss","filter":{"from":"2024-01-01"}})",
       "OUT_OF_COVERAGE: This report does not support those filters. Select its period and "
       "supported contact or dimensions."},
      {R"({"kind":"lock_history","period":{"preset":"this_month"}})",
       "OUT_OF_COVERAGE: Lock history shows all recorded lock changes; it has no "
       "accounting-period filter."},
      {R"({"kind":"payroll_summary","period":{"from":"2024-01-01","to":"2024-02-29"}})",
       "OUT_OF_COVERAGE: Payroll summary supports one payroll month."},
      {R"({"kind":"payroll_summary"})",
       "MISSING_VALUE: Choose a payroll month with referenceId or a one-month period."},
      {R"({"kind":"stock_by_location","period":{"preset":"today"}})",
       "OUT_OF_COVERAGE: Stock by location is a current snapshot. Use stock_moves for dated "
       "movements."},
      {R"({"kind":"stock_by_location","filter":{"itemIds":["i-1","i-2"]}})",
       "TOO_LARGE: Choose one item or all items."},
      {R"({"kind":"who_you_owe","filter":{"contactIds":["s-1","s-2"]}})",
       "TOO_LARGE: Choose one supplier or all suppliers."},
      {R"({"kind":"supplier_statement"})", "MISSING_VALUE: Choose the supplier first."},
      {R"({"kind":"budget","filter":{"projectId":"p-1"},"referenceId":"bud-1"})",
       "OUT_OF_COVERAGE: This budget report supports a branch filter."},
      {R"({"kind":"budget"})", "MISSING_VALUE: Choose the budget version first."},
      {R"({"kind":"customer_balances","period":{"preset":"this_month"}})",
       "OUT_OF_COVERAGE: These balances are current. Use who_owes_you or who_you_owe for a "
       "historical date."},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(c.query), c.refusal) << c.query;

  // Set after the table, whose refusals are read with the fixture's own actor. This one lacks the
  // grant that the profit and loss report needs.
  books().session_actor = test_support::member_actor({"sales.view"});
  EXPECT_EQ(outcome(R"({"kind":"profit_and_loss"})"),
            "NO_PERMISSION: Your role cannot perform this action. Tell the user what permission "
            "is needed.");
  // The list is never cleared in this test, so being empty here covers every case of the table and
  // the permission refusal too.
  EXPECT_TRUE(report_calls.empty());
}

TEST_F(ReportReads, ReceivablesSumTheLedgerPerCustomerAsAtTheDate) {
  exec(
      "INSERT INTO contacts(id,kind,name) VALUES('c-a','customer','Amani'),"
      "('c-b','customer','Baraka'),('c-c','customer','Chui')");
  // The postings up to 2024-02-10 leave Amani at 10000 - 10000 = 0, Baraka at 500000, Chui at -300
  // and 700 without a contact. Total owed is 500000 + 700 = 500700, credits are 300, and net is
  // 500700 - 300 = 500400.
  post("2024-02-01", "c-a", 10'000);
  post("2024-02-02", "c-a", -10'000);  // settled: listed nowhere
  post("2024-02-03", "c-b", 500'000);
  post("2024-02-04", "c-c", -300);
  post("2024-02-05", std::nullopt, 700);
  post("2024-02-20", "c-b", 99'999);  // after the date asked for

  const auto reply = ai_receivables(books(), assistant_read_calls(), "2024-02-10", ListQuery{});
  ASSERT_TRUE(reply) << reply.error().message;
  // A person who does not share names sees each customer under their alias.
  EXPECT_EQ(
      reply->dump(),
      R"({"asAt":"2024-02-10","customers":[)"
      R"({"contactId":"Unassigned","handle":"Unassigned","outstanding":{"value_minor":700,"display":"KES 7.00"}},)"
      R"({"contactId":"c-b","handle":"Contact 1d3f116bac","outstanding":{"value_minor":500000,"display":"KES 5,000.00"}}],)"
      R"("total":{"value_minor":500700,"display":"KES 5,007.00"},)"
      R"("credits":[{"contactId":"c-c","handle":"Contact 765a69f3ed","credit":{"value_minor":300,"display":"KES 3.00"}}],)"
      R"("creditTotal":{"value_minor":300,"display":"KES 3.00"},)"
      R"("net":{"value_minor":500400,"display":"KES 5,004.00"}})");

  // The limit includes 50 and counts list entries, not distinct customers: fifty copies of one id
  // pass, and one more entry is refused although only two customers are named.
  ListQuery fifty;
  fifty.contact_ids.assign(kMaxReceivableContacts, "c-b");
  EXPECT_TRUE(ai_receivables(books(), assistant_read_calls(), "2024-02-10", fifty));
  fifty.contact_ids.emplace_back("c-c");
  const auto refused = ai_receivables(books(), assistant_read_calls(), "2024-02-10", fifty);
  // Must hold before `error()` is read, which is not allowed on a result that has a value.
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "Filter by at most 50 customers.");
}

TEST_F(ReportReads, TheReceivablesMethodsReadTheirPeriodAndFilter) {
  exec("INSERT INTO contacts(id,kind,name) VALUES('c-b','customer','Baraka')");
  post("2024-02-03", "c-b", 5'000);
  // A null second argument stands for no filter.
  const core::Json by_method =
      ok("aiReceivables", test_support::json_args(R"([{"to":"2024-02-10","source":"User"},null])"));
  EXPECT_EQ(by_method["net"]["value_minor"], 5'000);
  // The filter's dates are checked even though the period is already resolved: February 2024 ends
  // on the 29th, so the 30th is refused.
  EXPECT_EQ(refusal("aiReceivables",
                    test_support::json_args(
                        R"([{"to":"2024-02-10","source":"User"},{"from":"2024-02-30"}])")),
            "INVALID_DATE: Enter a valid date in YYYY-MM-DD format");
  // The `who_owes_you` report must reach the same net as the direct method for the same date.
  const core::Json by_report =
      ok("aiReport",
         test_support::json_args(R"([{"kind":"who_owes_you","period":{"to":"2024-02-10"}}])"));
  EXPECT_EQ(by_report["report"]["net"]["value_minor"], 5'000);
}

TEST_F(ReportReads, TheAssistantReadsAReportWithItsPersonsGrants) {
  post("2024-02-10", std::nullopt, 12'000);
  // The session acts through the assistant but carries a person's permissions, and the reads below
  // succeed on those two grants.
  books().session_actor =
      test_support::actor_via(core::ActorVia::assistant(), {"reports.view", "sales.view"});
  const core::Json reply =
      ok("aiReport",
         test_support::json_args(R"([{"kind":"trial_balance","period":{"preset":"last_month"}}])"));
  EXPECT_NE(reply["report"].dump().find("12000"), std::string::npos);
  // Without a period the balance is taken as at 2024-03-01, so the February sale is counted.
  const core::Json owed = ok("aiReport", test_support::json_args(R"([{"kind":"who_owes_you"}])"));
  EXPECT_EQ(owed["report"]["net"]["value_minor"], 12'000);
  const core::Json metric =
      ok("aiMetric", test_support::json_args(R"([{"metric":"ledger","measure":"income"}])"));
  EXPECT_TRUE(metric.contains("rows"));
  // With `reports.view` taken away, the trial balance that was answered above is refused.
  books().session_actor = test_support::actor_via(core::ActorVia::assistant(), {"sales.view"});
  EXPECT_EQ(refusal("aiReport", test_support::json_args(R"([{"kind":"trial_balance"}])")),
            "NO_PERMISSION: Your role cannot perform this action. Tell the user what permission "
            "is needed.");
}

TEST_F(ReportReads, AMetricFamilyIsChosenByItsCatalogueName) {
  EXPECT_EQ(
      refusal("aiMetric", test_support::json_args(R"([{"metric":"weather","measure":"rain"}])")),
      "OUT_OF_COVERAGE: Choose a metric from the registered catalogue.");
  // The `metric` field only picks the family. The remaining fields, handed straight to
  // `metricLedger`, must give the same rows.
  const core::Json by_tool =
      ok("aiMetric", test_support::json_args(R"([{"metric":"ledger","measure":"income"}])"));
  const core::Json by_family =
      ok("metricLedger", test_support::json_args(R"([{"measure":"income"}])"));
  EXPECT_EQ(by_tool["rows"], by_family["rows"]);
}

}  // namespace
}  // namespace tavoro::db
