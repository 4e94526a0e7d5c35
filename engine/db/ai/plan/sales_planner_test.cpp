// Planning invoices and quotes against a small book: each operation's steps,
// arguments, undo and preview line, the tax classes and rates of the lines, the
// class of an issue, and the refusals of the whole change.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/ai/plan/planner_lookups.hpp"
#include "db/ai/testing/planner_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// The records seeded here are named by marks such as {customer} and {draft number}, so operations
// and expected texts can be written before the ids exist. Amounts and dates in the tests below
// lean on this seed: changing a price, a quantity or a date here changes what they expect.
class SalesPlannerTest : public test_support::PlannerTest {
 public:
  // The base set-up runs first because the helpers used here work on its book. The customer and
  // the item come next, since the invoices, the quote and the stock count refer to their ids.
  void SetUp() override {
    PlannerTest::SetUp();
    const std::string customer = keep("{customer}", "upsertContact",
                                      {Json{{"kind", "customer"}, {"name", "Wanjiru Stores"}}});
    const std::string flour =
        keep("{flour}", "saveStockItem",
             {Json{{"name", "Maize flour"}, {"unit", "bag"}, {"taxClass", "zero_rated"}}});
    // A count of 5 is the stock on hand that the oversell test relies on: there a line of 5 bags
    // passes and a line of 5.5 needs confirming.
    ok("recordStockMove",
       {Json{{"itemId", flour}, {"date", "2024-02-01"}, {"kind", "count"}, {"quantity", 5}}});
    // One unit at 10'000 minor units with no tax makes each document total exactly 100.00, so a
    // payment of 100.00 clears it and 100.01 is one cent too much.
    const Json line = {
        {"description", "Delivery"}, {"quantity", 1}, {"unitPrice", 10'000}, {"taxRateBps", 0}};
    // The id is kept under the mark itself, and the number is then read back from the stored
    // invoice, because the preview lines name an invoice by number and not by id.
    const auto invoice = [&](std::string_view mark, bool draft) {
      keep(mark, "createInvoice",
           {Json{{"contactId", customer},
                 {"issueDate", "2024-02-01"},
                 {"dueDate", "2024-03-01"},
                 {"lines", Json::array({line})},
                 {"notes", "First"},
                 {"draft", draft}}});
      // Cuts the braces off the mark and builds a second one: "{draft}" has 7 characters,
      // substr(1, 5) gives "draft", and the number is stored under "{draft number}".
      marks["{" + std::string(mark.substr(1, mark.size() - 2)) + " number}"] =
          ok("getInvoice", {Json(marks[std::string(mark)])})["number"];
    };
    invoice("{draft}", true);
    invoice("{issued}", false);
    keep("{quote}", "createQuote",
         {Json{{"contactId", customer},
               {"issueDate", "2024-02-01"},
               {"expiryDate", "2024-03-01"},
               {"lines", Json::array({line})}}});
    marks["{quote number}"] = ok("getQuote", {Json(marks["{quote}"])})["number"];
    // The statement line is written straight into the tables: 4000 minor units, so 40.00, dated
    // 2024-02-10 on account 1020 and still "new". A payment of 40.00 on that day can be matched to
    // it, while 40.01 is refused. The statement goes in first because the line refers to st-1.
    exec(
        "INSERT INTO statements(id,money_account_id,source_file_name,source_hash,period_start,"
        "period_end,currency,imported_at) VALUES('st-1','" +
        marks["{1020}"] +
        "','statement.csv','h-1','2024-02-10','2024-02-10','KES','2024-03-01T00:00:00Z');"
        "INSERT INTO statement_lines(id,statement_id,fingerprint,importer,money_account_id,date,"
        "description,amount,status,imported_at) VALUES('line-in','st-1','fp-1','bank','" +
        marks["{1020}"] + "','2024-02-10','Wanjiru',4000,'new','2024-03-01T00:00:00Z')");
  }

  // Called by the tests that need tax, before they draft anything. All other tests see an
  // unregistered book, where even the zero_rated flour gets the class non_vat.
  void vat_registered() { ok("setBusinessProfile", {Json{{"vatRegistered", true}}}); }
};

constexpr std::string_view kNoDims = R"("dims":{"branch":null,"department":null,"project":null})";

// One operation and the texts its plan must give. The texts are compared whole, so key order,
// nulls and number forms such as 2.0 count.
struct SalesCase {
  std::string_view name;
  std::string_view operation;
  std::string_view steps;
  std::string_view args;  // every step's arguments, "" to skip
  // A Created entry reads as step index, table and undoing method; a Restore entry gives the
  // writing method, the reading method and the arguments of the read.
  std::string_view undo;
  // The label, the state before and the state after, with "-" where nothing existed before.
  std::string_view line;
};

// The omitted dates are derived: 2024-01-20 plus 14 days is 2024-02-03 for the invoice, and plus
// 30 days is 2024-02-19 for the quote. The item line also shows that the stored item wins over the
// given text: "Unga" becomes "Maize flour" with the unit BAG. "150.00" becomes 15000 minor units.
const SalesCase kSalesCases[] = {
    {"draft invoice due in 14 days, item line", R"({"op":"invoice.create","contactId":"{customer}",
       "date":"2024-01-20","amount_basis":"inclusive","lines":[{"description":"Unga",
       "quantity":"2","unitPrice":"150.00","itemId":"{flour}"}]})",
     "createInvoice",
     R"([{"contactId":"{customer}",{dims},"draft":true,"dueDate":"2024-02-03","issueDate":"2024-01-20","lines":[{"confirmOversell":false,"description":"Maize flour",{dims},"itemId":"{flour}","priceIncludesVat":true,"quantity":2.0,"stockOverrideNote":null,"taxClass":"non_vat","taxRateBps":0,"unit":"BAG","unitPrice":15000}],"notes":null}])",
     "Created:0:invoices:voidInvoice", "Create invoice|-|Draft"},
    {"quote valid for 30 days", R"({"op":"quote.create","contactId":"{customer}",
       "date":"2024-01-20","amount_basis":"exclusive","lines":[{"description":"Delivery",
       "quantity":"1","unitPrice":"0"}]})",
     "createQuote",
     R"([{"contactId":"{customer}","expiryDate":"2024-02-19","issueDate":"2024-01-20","lines":[{"confirmOversell":false,"description":"Delivery",{dims},"itemId":null,"priceIncludesVat":false,"quantity":1.0,"stockOverrideNote":null,"taxClass":"non_vat","taxRateBps":0,"unit":null,"unitPrice":0}],"notes":null}])",
     "Created:0:quotes:deleteQuote", "Create quote|-|Draft"},
    {"draft edit of its notes alone", R"({"op":"invoice.update_draft","id":"{draft}",
       "amount_basis":"inclusive","patch":{"notes":"Second","contactId":null,"date":null,
       "dueDate":null,"lines":null}})",
     "updateDraftInvoice", "", R"(Restore:updateDraftInvoice/getInvoice ["{draft}"])",
     "Edit {draft number}|Draft|Updated draft"},
    {"issue", R"({"op":"invoice.issue","id":"{draft}"})", "issueInvoice", R"(["{draft}"])",
     R"(Restore:voidInvoice/getInvoice ["{draft}"])", "Issue {draft number}|Draft|Issued"},
    {"payment of the whole balance", R"({"op":"invoice.record_payment","id":"{issued}",
       "amount":"100.00","date":"2024-02-15","accountId":"{1020}","amount_basis":"inclusive"})",
     "recordInvoicePayment",
     R"(["{issued}",{"amount":10000,"date":"2024-02-15","moneyAccountId":"{1020}"}])",
     "Created:0:invoice_payments:undoInvoicePayment",
     "Record payment for {issued number}|-|100.00"},
    {"payment matched to a statement line", R"({"op":"invoice.record_payment","id":"{issued}",
       "amount":"40.00","date":"2024-02-10","accountId":"{1020}","amount_basis":"inclusive",
       "transactionId":"line-in"})",
     "matchStatementLine", R"([{"invoiceId":"{issued}","lineId":"line-in"}])",
     "Created:0:invoice_payments:undoInvoicePayment", "Record payment for {issued number}|-|40.00"},
    {"cancel", R"({"op":"invoice.cancel","id":"{issued}","reason":"Entered twice"})", "voidInvoice",
     R"(["{issued}","Entered twice"])", "NotUndone", "Cancel {issued number}|issued|Entered twice"},
    {"quote conversion dated today", R"({"op":"quote.convert","id":"{quote}"})", "convertQuote",
     R"(["{quote}",{"today":"2024-03-01"}])", "Created:0:invoices:voidInvoice",
     "Convert {quote number}|Quote|Draft invoice"},
};

// Each pass searches from the start again. The loop ends because kNoDims does not itself contain
// "{dims}"; a replacement that did would keep it running for ever.
std::string with_no_dims(std::string_view text) {
  std::string out(text);
  for (std::size_t at = out.find("{dims}"); at != std::string::npos; at = out.find("{dims}")) {
    // 6 is the length of "{dims}", so the mark has to keep that length or this number must change
    // with it.
    out.replace(at, 6, kNoDims);
  }
  return out;
}

// The checks are EXPECTs under a trace with the case name, so one failing case does not hide the
// ones after it. The draft edit leaves args empty here because its stored lines are compared in
// the next test.
TEST_F(SalesPlannerTest, EachOperationLeavesItsStepsArgumentsUndoAndLine) {
  for (const SalesCase& c : kSalesCases) {
    SCOPED_TRACE(c.name);
    const changes::Plan plan = drafted("[" + std::string(c.operation) + "]");
    EXPECT_EQ(test_support::step_methods(plan), c.steps);
    if (!c.args.empty()) {
      EXPECT_EQ(test_support::step_args_text(plan), with_ids(with_no_dims(c.args)));
    }
    EXPECT_EQ(test_support::undo_entries_text(plan), with_ids(std::string(c.undo)));
    EXPECT_EQ(test_support::preview_lines_text(plan), with_ids(std::string(c.line)));
  }
}

// A null in the patch means "leave as stored", so the step must still carry the contact and the
// lines although only the notes were given.
TEST_F(SalesPlannerTest, ADraftEditKeepsTheStoredLinesAndItsUndoWritesTheDraftBack) {
  const changes::Plan plan = drafted(R"([{"op":"invoice.update_draft","id":"{draft}",
    "amount_basis":"inclusive","patch":{"notes":"Second","contactId":null,"date":null,
    "dueDate":null,"lines":null}}])");
  // Stops the test here if the count is wrong, since steps[0] is read below.
  ASSERT_EQ(plan.steps.size(), 1U);
  const Json stored = ok("getInvoice", {Json(marks["{draft}"])});
  const Json& input = plan.steps[0].args.at(1);
  EXPECT_EQ(input["notes"], "Second");
  // The stored lines pass through plan_value_tree before the comparison, so both sides have the
  // form in which a plan holds its values.
  EXPECT_EQ(input["lines"], plan_value_tree(stored["lines"]));
  EXPECT_EQ(input["contactId"], marks["{customer}"]);
  // Only the notes changed, so the input with "First" put back is exactly the draft as it was, and
  // the undo must write that whole input under the same id.
  Json before = input;
  before["notes"] = "First";
  EXPECT_EQ(test_support::restore_args_text(plan), Json::array({marks["{draft}"], before}).dump());
}

TEST_F(SalesPlannerTest, LinesTakeTheirClassAndTheDatedRateOfAVatRegisteredBook) {
  vat_registered();
  const changes::Plan plan = drafted(R"([{"op":"invoice.create","contactId":"{customer}",
    "date":"2020-06-30","amount_basis":"exclusive","lines":[
      {"description":"Delivery","quantity":"1","unitPrice":"10"},
      {"description":"Export","quantity":"1","unitPrice":"10","taxCode":"C"},
      {"description":"Unga","quantity":"5","unitPrice":"10","itemId":"{flour}"},
      {"description":"Unga","quantity":"5.5","unitPrice":"10","itemId":"{flour}","taxCode":"B"}]}])");
  ASSERT_EQ(plan.steps.size(), 1U);
  const Json& lines = plan.steps[0].args[0]["lines"];
  const auto summary = [&lines](std::size_t i) {
    // The class is taken as plain text and the rest is dumped as JSON, which is why the override
    // note keeps its quotes in the expected text while a missing one reads null.
    return lines[i]["taxClass"].get<std::string>() + " " + lines[i]["taxRateBps"].dump() + " " +
           lines[i]["confirmOversell"].dump() + " " + lines[i]["stockOverrideNote"].dump();
  };
  EXPECT_EQ(summary(0), "standard 1400 false null");
  EXPECT_EQ(summary(1), "zero_rated 0 false null");
  EXPECT_EQ(summary(2), "zero_rated 0 false null");
  EXPECT_EQ(summary(3), R"(standard 1400 true "Approved assistant preview: stock oversell")");
  // Only the two lines without a taxCode leave a note, because their class was worked out and not
  // given. The due date is noted for the same reason: 2020-06-30 plus 14 days is 2020-07-14.
  EXPECT_EQ(
      plan.preview.interpretation,
      (std::vector<std::string>{"Tax class: standard, from the item or book's dated tax pack.",
                                "Tax class: zero_rated, from the item or book's dated tax pack.",
                                "Due date: 2020-07-14"}));
  EXPECT_TRUE(plan.preview.approval_required);
  EXPECT_EQ(plan.preview.warnings,
            std::vector<std::string>{
                "This sale oversells stock: only 5 Maize flour available. Approval records the "
                "override."});
  // Needing approval for the oversell does not raise the class; the invoice is still a draft.
  EXPECT_EQ(plan.preview.action_class, changes::AiActionClass::Draft);
}

TEST_F(SalesPlannerTest, IssuingIsSendInAnEtimsBookAndPostElsewhere) {
  constexpr std::string_view kIssue = R"([{"op":"invoice.create","contactId":"{customer}",
    "date":"2024-02-10","amount_basis":"inclusive","issue":true,"dueDate":"2024-03-10",
    "lines":[{"description":"Delivery","quantity":"1","unitPrice":"10"}]}])";
  // Planned before the eTIMS row is written below, so the same operation is seen first in an
  // unlinked book and then in a linked one.
  const changes::Plan posted = drafted(kIssue);
  EXPECT_EQ(posted.preview.action_class, changes::AiActionClass::Post);
  // An issue flag on a create adds no second step; the create step itself carries draft false.
  EXPECT_EQ(posted.steps.at(0).args.at(0)["draft"], false);
  EXPECT_EQ(test_support::preview_lines_text(posted), "Create invoice|-|Issued");

  exec(R"(INSERT OR REPLACE INTO meta(key,value) VALUES('etims.status','{"enabled":true}'))");
  // Both ways to issue must count as Send: creating an invoice already issued, and issuing a
  // stored draft.
  for (const std::string_view operations :
       {kIssue, std::string_view(R"([{"op":"invoice.issue","id":"{draft}"}])")}) {
    const changes::Plan sent = drafted(operations);
    EXPECT_EQ(sent.preview.action_class, changes::AiActionClass::Send) << operations;
    EXPECT_EQ(sent.blocks, (std::vector<std::string>{"sales", "etims"}));
    EXPECT_EQ(sent.preview.warnings,
              std::vector<std::string>{
                  "The invoice goes to KRA. After signing, use a credit note to correct it."});
  }
}

TEST_F(SalesPlannerTest, AQuoteIsConvertedOnTodayOfTheBooksOwnZone) {
  // 09:30 UTC is still the day before in Honolulu.
  exec("INSERT OR REPLACE INTO meta(key,value) VALUES('business.timezone','Pacific/Honolulu')");
  // Honolulu is ten hours behind UTC, so 09:30 on 1 March is 23:30 on 29 February 2024, a leap
  // day. In kSalesCases the same conversion is dated 2024-03-01.
  const changes::Plan plan = drafted(R"([{"op":"quote.convert","id":"{quote}"}])");
  EXPECT_EQ(test_support::step_args_text(plan), with_ids(R"(["{quote}",{"today":"2024-02-29"}])"));
}

TEST_F(SalesPlannerTest, AiPlanPreviewsADraftInvoice) {
  // The outer array is the argument list of the call and the inner one is its single argument, the
  // list of operations.
  const auto reply = call("aiPlan", with_ids(R"([[{"op":"invoice.create","contactId":"{customer}",
    "date":"2024-02-10","amount_basis":"inclusive","lines":[{"description":"Delivery",
    "quantity":"1","unitPrice":"10"}]}]])"));
  ASSERT_TRUE(reply) << reply.error().message;
  EXPECT_EQ((*reply)["title"], "Create invoice");
  EXPECT_EQ((*reply)["class"], "Draft");
}

TEST_F(SalesPlannerTest, Refusals) {
  std::string many = "[";
  // Counting from 0 up to and including 50 gives 51 lines, one more than the limit.
  for (int i = 0; i <= 50; ++i) {
    many += std::string(i > 0 ? "," : "") + R"({"description":"x","quantity":"1","unitPrice":"1"})";
  }
  many += "]";
  const auto create = [](std::string_view lines) {
    return R"({"op":"invoice.create","contactId":"{customer}","date":"2024-02-10",
      "amount_basis":"inclusive","lines":)" +
           std::string(lines) + "}";
  };
  // Some cases also fix the order of the checks. The unknown contact comes with an empty line list
  // and must still be refused as NOT_FOUND, so the contact is checked before the lines. The
  // payment of 40.01 is within the balance of 100.00, so it gets as far as the comparison with the
  // statement line.
  const std::pair<std::string, std::string_view> kCases[] = {
      {create(many), "MISSING_VALUE: Give between 1 and 50 document lines."},
      {create("[]"), "MISSING_VALUE: Give between 1 and 50 document lines."},
      {create(R"([{"description":"x","quantity":"1","unitPrice":"-1"}])"),
       "INVALID_AMOUNT: A unit price cannot be negative."},
      {R"({"op":"invoice.create","contactId":"nobody","date":"2024-02-10",
         "amount_basis":"inclusive","lines":[]})",
       "NOT_FOUND: Record not found."},
      {R"({"op":"invoice.update_draft","id":"{issued}","amount_basis":"inclusive",
         "patch":{"notes":"x","contactId":null,"date":null,"dueDate":null,"lines":null}})",
       "INVALID_INPUT: Only an invoice draft can be edited."},
      {R"({"op":"invoice.issue","id":"{issued}"})", "INVALID_INPUT: Only a draft can be issued."},
      {R"({"op":"invoice.issue","id":"none"})", "NOT_FOUND: Document not found."},
      {R"({"op":"invoice.record_payment","id":"{issued}","amount":"100.01","date":"2024-02-15",
         "accountId":"{1020}","amount_basis":"inclusive"})",
       "INVALID_AMOUNT: This payment exceeds the invoice balance. Record the excess as customer "
       "credit."},
      {R"({"op":"invoice.record_payment","id":"{issued}","amount":"0","date":"2024-02-15",
         "accountId":"{1020}","amount_basis":"inclusive"})",
       "INVALID_AMOUNT: The amount must be greater than zero."},
      {R"({"op":"invoice.record_payment","id":"{issued}","amount":"40.01","date":"2024-02-10",
         "accountId":"{1020}","amount_basis":"inclusive","transactionId":"line-in"})",
       "VERIFY_FAILED: The statement amount does not match this payment."},
      {R"({"op":"invoice.record_payment","id":"{issued}","amount":"40.00","date":"2024-02-10",
         "accountId":"{1020}","amount_basis":"inclusive","transactionId":"line-other"})",
       "NOT_FOUND: Choose a statement line not yet recorded in the books."},
      {R"({"op":"invoice.cancel","id":"{issued}","reason":"  "})",
       "INVALID_INPUT: Enter a value within the allowed length."},
  };
  for (const auto& [operation, expected] : kCases) {
    // The operation is cut to 90 characters in a failure message, as the one with 51 lines would
    // flood it.
    EXPECT_EQ(plan_refusal("[" + operation + "]"), expected) << operation.substr(0, 90);
  }
  // Registered only after the loop, so that the cases above run in the unregistered book. The
  // class check for code E is then made in a book that charges tax.
  vat_registered();
  EXPECT_EQ(plan_refusal("[" + create(R"([{"description":"x","quantity":"1","unitPrice":"1",
    "taxCode":"E"}])") + "]"),
            "OUT_OF_COVERAGE: Choose a tax class supported by this book's dated tax pack.");
}

}  // namespace
}  // namespace tavoro::db
