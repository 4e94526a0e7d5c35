// Explanations over a small book: the facts of each kind, numbered, with their
// amounts as the assistant reads them, and the refusals before anything is
// read.
#include "db/ai/explanations.hpp"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "db/entry/assistant_report_bindings.hpp"
#include "db/sales/testing/sales_fixture.hpp"

namespace tavoro::db {
namespace {

// Each test fills the fixture's members, sends a query as JSON text and compares flat strings: the
// numbered facts on success, or the error as "CODE: message". Changes, payslip lines and the
// ledger metric's answer come from those members through callbacks, while any other read goes on
// to dispatch. The callbacks capture the fixture and look at its members when called, so a test
// can alter a payslip or the change between two explanations. The last test leaves these callbacks
// out and asks through the entry.
class Explanations : public test_support::SalesTest {
 protected:
  void SetUp() override {
    SalesTest::SetUp();
    set_module("payroll", true);
  }

  AiExplainCalls calls() {
    // Starting from assistant_read_calls() keeps the remaining read bindings as the entry has
    // them; only `call` is replaced below.
    AiExplainCalls calls{.reads = assistant_read_calls(), .change_reply = {}, .payslip_line = {}};
    calls.reads.call = [this](BooksContext& books, std::string_view method,
                              std::span<const core::Json> args) -> core::Result<core::Json> {
      // A query for the metric "ledger" arrives here under the method name "metricLedger".
      if (method == "metricLedger") {
        // The span only views the caller's values, so they are copied to be checked after the
        // explanation returns. Assigning replaces the arguments of an earlier call.
        metric_args.assign(args.begin(), args.end());
        return metric_reply;
      }
      return dispatch(books, method, args);
    };
    calls.change_reply = [this](BooksContext&,
                                std::string_view id) -> core::Result<changes::AiChangeRecord> {
      if (id != change.id) return std::unexpected(core::not_found("Change not found."));
      return change;
    };
    calls.payslip_line = [this](BooksContext&,
                                std::string_view id) -> core::Result<ExplainedPayslip> {
      // The map has no transparent comparator, so the view has to become a string to be looked up.
      const auto found = payslips.find(std::string(id));
      if (found == payslips.end()) {
        return std::unexpected(core::not_found("This payslip line is unavailable."));
      }
      return found->second;
    };
    return calls;
  }

  // Parse errors and errors of the explanation leave by the same result, so a test on the refusal
  // text holds whichever step refused.
  core::Result<core::Json> explain(std::string_view method, std::string_view query) {
    const auto parsed = parse_read_query<ExplainQuery>(core::parse_json(query));
    if (!parsed) return std::unexpected(parsed.error());
    return ai_explain(books(), calls(), method, *parsed);
  }

  // A query that is answered gives "answered", so an expected refusal that does not come fails as
  // a text mismatch instead of reading an error that is not there.
  std::string outcome(std::string_view method, std::string_view query) {
    const auto reply = explain(method, query);
    return reply ? "answered" : reply.error().code + ": " + reply.error().message;
  }

  core::Json metric_reply;
  // Written only when metricLedger is called; holds the arguments of the latest call.
  std::vector<core::Json> metric_args;
  changes::AiChangeRecord change;
  // Keyed by payslip line id, not by employee, so two lines of one employee can be compared.
  std::map<std::string, ExplainedPayslip> payslips;
};

// Facts are joined with " | ", each as id and statement, with the count in brackets only when it
// is not null: "f6 The preview contains possible duplicates. (2)". The reply is const, so each
// fact must carry the "count" key even when it has no count.
std::string statements(const core::Json& reply) {
  std::string text;
  for (const core::Json& fact : reply["facts"]) {
    if (!text.empty()) text += " | ";
    text += fact["id"].get<std::string>() + " " + fact["statement"].get<std::string>();
    if (!fact["count"].is_null()) text += " (" + fact["count"].dump() + ")";
  }
  return text;
}

// Keeps the order of the fact's values, which for a payslip is current, previous, difference.
std::string minor_values(const core::Json& fact) {
  std::string text;
  for (const core::Json& money : fact["values"]) {
    if (!text.empty()) text += " ";
    text += money["value_minor"].dump();
  }
  return text;
}

TEST_F(Explanations, APayslipChangeListsNetPayAndEveryAmountThatMoved) {
  payslips["l-now"] = {.employee_id = "e-1",
                       .net_pay = 5'200'000,
                       .gross_pay = 6'500'000,
                       .paye = 900'000,
                       .nssf = 108'000,
                       .sha = 178'750,
                       .housing_levy = 97'500,
                       .voluntary_deductions = 0};
  // Copied first and then changed in two fields, so PAYE, NSSF, SHA, housing levy and voluntary
  // deductions stay equal and must give no fact.
  payslips["l-before"] = payslips["l-now"];
  payslips["l-before"].net_pay = 5'000'000;
  payslips["l-before"].gross_pay = 6'200'000;
  // Equal amounts under another id: the pair passes the check for different payslips, and net pay
  // is still stated with a difference of 0.
  payslips["l-same"] = payslips["l-now"];

  const auto reply =
      explain("explainPayslipChange", R"({"kind":"payslip_change","currentLineId":"l-now",)"
                                      R"("previousLineId":"l-before"})");
  ASSERT_TRUE(reply) << reply.error().message;
  EXPECT_EQ(statements(*reply),
            "f1 Net pay: current amount, previous amount and difference. | f2 Gross pay: current "
            "amount, previous amount and difference.");
  const core::Json& net = (*reply)["facts"][0];
  EXPECT_EQ(minor_values(net), "5200000 5000000 200000");
  // 5200000 - 5000000 = 200000 minor units, shown as KES 2,000.00.
  EXPECT_EQ(net["values"][2]["display"], "KES 2,000.00");
  EXPECT_EQ(net["evidence_ids"], (core::Json{"l-now", "l-before"}));
  EXPECT_EQ(net["number"], 1);
  EXPECT_EQ((*reply)["summary_fact_ids"], (core::Json{"f1", "f2"}));
  // The scope counts stay 0 although two facts come back.
  EXPECT_EQ((*reply)["scope"]["returned"], 0);
  EXPECT_EQ((*reply)["scope"]["total"], 0);
  EXPECT_EQ((*reply)["scope"]["visibility"], "Permitted explanation");

  const auto unchanged =
      explain("explainPayslipChange", R"({"kind":"payslip_change","currentLineId":"l-now",)"
                                      R"("previousLineId":"l-same"})");
  ASSERT_TRUE(unchanged);
  EXPECT_EQ(statements(*unchanged), "f1 Net pay: current amount, previous amount and difference.");
  EXPECT_EQ(minor_values((*unchanged)["facts"][0]), "5200000 5200000 0");

  payslips["l-other"] = payslips["l-now"];
  // Only the employee differs from l-now, so nothing but the employee check can refuse this pair.
  payslips["l-other"].employee_id = "e-2";
  // The query with a changeId also lacks both line ids, yet it is refused for the extra field:
  // fields of another kind are checked before missing ones. Likewise, the variance query is
  // refused for its kind, not for its absent metric.
  const struct {
    std::string_view query;
    std::string_view refusal;
  } cases[] = {
      {R"({"kind":"payslip_change","currentLineId":"l-now","previousLineId":"l-now"})",
       "INVALID_INPUT: Compare different payslips for the same employee."},
      {R"({"kind":"payslip_change","currentLineId":"l-now","previousLineId":"l-other"})",
       "INVALID_INPUT: Compare different payslips for the same employee."},
      {R"({"kind":"payslip_change","currentLineId":"l-now","previousLineId":"l-gone"})",
       "NOT_FOUND: This payslip line is unavailable."},
      {R"({"kind":"payslip_change","previousLineId":"l-now"})",
       "MISSING_VALUE: Choose the current payslip line."},
      {R"({"kind":"payslip_change","currentLineId":"l-now"})",
       "MISSING_VALUE: Choose the previous payslip line."},
      {R"({"kind":"payslip_change","changeId":"ch-1"})",
       "INVALID_INPUT: Use only two payslip line ids."},
      {R"({"kind":"variance"})", "OUT_OF_COVERAGE: This method only explains its own named kind."},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome("explainPayslipChange", c.query), c.refusal);

  // The same query was answered above, so the refusal comes from the role alone. This stays last
  // because the actor remains changed for the rest of the test.
  books().session_actor = test_support::member_actor({"reports.view"});
  EXPECT_EQ(
      outcome("explainPayslipChange",
              R"({"kind":"payslip_change","currentLineId":"l-now","previousLineId":"l-same"})"),
      "NO_PERMISSION: Your role cannot perform this action. Tell the user what permission "
      "is needed.");
}

TEST_F(Explanations, AVarianceStatesEachComparedMetricRow) {
  const core::Json money = {{"value_minor", 100}, {"display", "KES 1.00"}};
  // An empty key is stated as "Total" and a key of several parts is joined with " / ". The b-2 row
  // has no comparison, so it gives no fact and takes no number.
  metric_reply = {
      {"rows",
       {{{"key", core::Json::array()}, {"value", money}, {"compare", money}, {"delta", money}},
        {{"key", {"b-1", "2024-02"}}, {"value", money}, {"compare", money}, {"delta", money}},
        {{"key", {"b-2"}}, {"value", money}, {"compare", nullptr}, {"delta", nullptr}}}}};
  const auto reply =
      explain("explainVariance", R"({"kind":"variance","metric":{"metric":"ledger",)"
                                 R"("measure":"income","groupBy":["branch","month"],)"
                                 R"("compare":"previous_period"}})");
  ASSERT_TRUE(reply) << reply.error().message;
  EXPECT_EQ(statements(*reply),
            "f1 Total: current amount, comparison amount and difference. | f2 b-1 / 2024-02: "
            "current amount, comparison amount and difference.");
  ASSERT_EQ(metric_args.size(), 1U);
  // Compared as text, so the order of the keys counts too. The metric's name is not passed on, and
  // the filter arrives filled with empty lists and false values though the query gave none.
  EXPECT_EQ(metric_args[0].dump(),
            R"({"measure":"income","groupBy":["branch","month"],"filter":{"contactIds":[],)"
            R"("accountIds":[],"itemIds":[],"status":[],"mine":false,"includePending":false},)"
            R"("compare":"previous_period"})");

  EXPECT_EQ(outcome("explainVariance", R"({"kind":"variance"})"),
            "MISSING_VALUE: Select a metric and comparison.");
  EXPECT_EQ(outcome("explainVariance",
                    R"({"kind":"variance","metric":{"metric":"ledger","measure":"income"}})"),
            "MISSING_VALUE: Choose a comparison period or budget.");
  // This query has a comparison, so it gets past the refusal above and is turned down for its
  // metric name.
  EXPECT_EQ(outcome("explainVariance", R"({"kind":"variance","metric":{"metric":"weather",)"
                                       R"("measure":"rain","compare":"previous_period"}})"),
            "OUT_OF_COVERAGE: Choose a metric from the registered catalogue.");
  EXPECT_EQ(outcome("explainVariance", R"({"kind":"variance","changeId":"ch-1"})"),
            "INVALID_INPUT: Use only a metric query for variance.");
}

TEST_F(Explanations, ABlockedChangeStatesItsStatusAndWhatItsPreviewAsks) {
  change.id = "ch-1";
  change.status = changes::ChangeStatus::Stale;
  // With automatic application allowed and nothing set in the preview, the status is the only fact
  // left.
  change.auto_allowed = true;
  const auto quiet = explain("explainBlocked", R"({"kind":"blocked","changeId":"ch-1"})");
  ASSERT_TRUE(quiet) << quiet.error().message;
  EXPECT_EQ(statements(*quiet), "f1 The recorded ChangeSet status is stale.");
  EXPECT_EQ((*quiet)["facts"][0]["evidence_ids"], (core::Json{"ch-1"}));

  // Each setting from here on adds one fact after the status. Flags give a plain statement, while
  // lists also give their size, so the two duplicates end in (2).
  change.auto_allowed = false;
  change.preview.tainted = true;
  change.preview.approval_required = true;
  change.preview.intent_mismatches = {"amount"};
  change.preview.duplicates = {"e-1", "e-2"};
  change.preview.unreviewed = {"ch-0"};
  EXPECT_EQ(statements(*explain("explainBlocked", R"({"kind":"blocked","changeId":"ch-1"})")),
            "f1 The recorded ChangeSet status is stale. | f2 Automatic application is not "
            "allowed; the signed-in person must review the preview. | f3 The change contains "
            "imported, attached or another person's content. | f4 The preview requires approval. "
            "| f5 The preview contains intent mismatches. (1) | f6 The preview contains possible "
            "duplicates. (2) | f7 The preview lists unreviewed automatic changes. (1)");

  EXPECT_EQ(outcome("explainBlocked", R"({"kind":"blocked","changeId":"ch-9"})"),
            "NOT_FOUND: Change not found.");
  EXPECT_EQ(outcome("explainBlocked", R"({"kind":"blocked"})"),
            "MISSING_VALUE: Choose your ChangeSet.");
  // The changeId is missing here as well, but the payslip field is refused first.
  EXPECT_EQ(outcome("explainBlocked", R"({"kind":"blocked","currentLineId":"l-1"})"),
            "INVALID_INPUT: Use only a ChangeSet id for a blocked change.");
}

TEST_F(Explanations, TheEntryExplainsOnlyALivePayslipLine) {
  // The lookup behind the entry is used here, not the `payslips` map, and the test has written no
  // payslip line for it to find.
  EXPECT_EQ(refusal("explainPayslipChange",
                    test_support::json_args(R"([{"kind":"payslip_change","currentLineId":"l-1",)"
                                            R"("previousLineId":"l-2"}])")),
            "NOT_FOUND: This payslip line is unavailable.");
}

}  // namespace
}  // namespace tavoro::db
