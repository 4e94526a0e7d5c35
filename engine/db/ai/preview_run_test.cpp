/*
 * Checks the preview at two levels. The money measure and the hash are tested as plain functions
 * on JSON and a fixed plan. Whole previews run against a fixture database, either with canned
 * replies from a fake engine, which isolates the arithmetic, or through the real dispatcher, which
 * shows that actual postings leave no trace. The last two tests call the completion pass directly
 * on hand-filled plans.
 */
#include "db/ai/preview_run.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "changes/proposal_records.hpp"
#include "changes/testing/plan_fixture.hpp"
#include "db/ai/testing/fake_engine.hpp"
#include "db/ai/thread_taint.hpp"
#include "db/books/testing/journal_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::step_of;

TEST(StepMoneyMeasure, TheLargestMoneyAStepSpeaksOf) {
  struct Case {
    std::string value;
    std::string measure;  // the number, or the refusal's code
  };
  // Besides the sums and maxima, the cases pin what is ignored or refused: 500 under "other" loses
  // to 99 because that key is not descended into, a bare string counts zero, 2^53 is out of range,
  // and a journal line without an account is an error.
  const std::vector<Case> cases = {
      {R"([{"amount":100},{"total":-250}])", "350"},
      {R"({"source":"manual","lines":[{"accountId":"a","amount":5000},)"
       R"({"accountId":"b","amount":-5000}]})",
       "5000"},
      {R"({"amount":"12.50","draft":{"lines":[{"unitPrice":700},{"unitCost":-900}]}})", "1600"},
      {R"({"grossPay":10,"reconciliation":{"fileTotal":99},"other":{"amount":500}})", "99"},
      {R"("5000")", "0"},
      {R"({"amount":9007199254740992})", "INVALID_AMOUNT"},
      {R"({"source":"manual","lines":[{"amount":1}]})", "STORAGE_ERROR"},
  };
  for (const Case& c : cases) {
    const auto measure = step_money_measure(core::parse_json(c.value));
    // The amount or the error code is turned into one string, so a case that should be refused
    // fails visibly when it yields a number.
    EXPECT_EQ(measure ? std::to_string(*measure) : measure.error().code, c.measure) << c.value;
  }
}

TEST(PreviewHash, AFixedPlanHashesToItsGoldenValue) {
  changes::Plan plan = changes::testing::fixture_plan();
  // The constant depends on the exact text write_plan_json produces, so a change to that format
  // fails here even when the plan means the same.
  EXPECT_EQ(preview_hash(plan).value(),
            "720babed0cb790b0279b60de0284786f5a47714ce7c1cdc59a8b5ea9cd3b41f5");
  // The order of keys inside a step's arguments does not enter the hash...
  plan.steps[0].args[0] = core::parse_json(R"({"id":"b-1","amount":250000})");
  EXPECT_EQ(preview_hash(plan).value(),
            "720babed0cb790b0279b60de0284786f5a47714ce7c1cdc59a8b5ea9cd3b41f5");
  // ...every preview text does.
  plan.preview.summary += " ";
  EXPECT_NE(preview_hash(plan).value(),
            "720babed0cb790b0279b60de0284786f5a47714ce7c1cdc59a8b5ea9cd3b41f5");
}

class PreviewRunTest : public test_support::JournalTest {
 protected:
  // A company is needed because a preview reads its currency even when no account moves.
  void SetUp() override {
    JournalTest::SetUp();
    set_company("2024-01-01");
  }

  // Every table's rows, so that a preview can be shown to leave none behind.
  std::string book_rows() {
    std::string text;
    // Table names come from the schema itself, so tables added later are covered without touching
    // this helper. Sorting them gives two dumps the same table order.
    const auto tables =
        query_all_rows(db(), "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name");
    EXPECT_TRUE(tables);
    for (const RowMap& table : *tables) {
      const std::string name = std::get<std::string>(table.at("name"));
      text += name + ": " + rows_text("SELECT * FROM \"" + name + "\"") + "\n";
    }
    return text;
  }

  // Steps and context reads both go through the real dispatcher, so the postings truly happen
  // before they are rolled back.
  static AiEngineCalls engine_entry() {
    const AiEngineCall through_dispatch = [](BooksContext& books, std::string_view method,
                                             std::span<const Json> args) {
      return dispatch(books, method, args);
    };
    return {through_dispatch, through_dispatch};
  }

  AiEngineCalls fake_calls() { return {engine.call(), engine.call()}; }

  test_support::FakeEngine engine;
};

// The fake's replies put no lines in the ledger, so effects stay empty and the amount comes only
// from what the steps' results and arguments say.
TEST_F(PreviewRunTest, MeasuresStockFilesAndMoneyOfTheStepsResults) {
  engine.replies["company"] = core::parse_json(R"({"currency":"KES"})");
  engine.replies["recordStockMove"] =
      core::parse_json(R"({"id":"m-1","kind":"sale","balance":7,"quantity":3})");
  engine.replies["aiPayrollFile"] =
      core::parse_json(R"({"rowCount":4,"warnings":[],"reconciliation":{"fileTotal":123456}})");
  engine.replies["stockMoves"] = core::parse_json(R"([{"id":"m-1"}])");
  changes::Plan plan;
  plan.steps = {step_of("recordStockMove", R"([{"itemId":"i-1","quantity":"3","unitCost":250}])"),
                step_of("aiPayrollFile", R"([{"runId":"r-1"}])")};
  plan.preview.lines = {changes::ChangeSetPreviewLinesItem{"Maize", std::nullopt, "?"}};
  plan.stock_lines = {changes::StockLine{0, 0}};

  const auto previewed = run_preview_rollback(books(), fake_calls(), plan);
  ASSERT_TRUE(previewed) << previewed.error().message;
  // The sale took 3 out and left 7, so 10 were there before.
  EXPECT_EQ(plan.preview.lines[0].before, "10.000");
  EXPECT_EQ(plan.preview.lines[0].after, "7.000");
  ASSERT_EQ(plan.preview.file_previews.size(), 1U);
  EXPECT_EQ(plan.preview.file_previews[0],
            (changes::AiFilePreview{1, "Payroll file", 4, {123456, "KES 1,234.56"}, false}));
  // 250 is the unitCost in the first step's argument, as its result names no money; 123456 is the
  // file total of the second step.
  EXPECT_EQ(plan.preview.amount, 250 + 123456);
  EXPECT_TRUE(plan.preview.effects.empty());
  EXPECT_EQ(Json(plan.expected).dump(),
            R"([{"balance":7,"id":"m-1","kind":"sale","quantity":3},)"
            R"({"reconciliation":{"fileTotal":123456},"rowCount":4,"warnings":[]}])");
  EXPECT_EQ(Json(plan.post_expected).dump(), R"([null,[{"id":"m-1"}],null])");

  // "purchase" is not an outgoing kind, so the same figures now give 7 - 3 = 4 before.
  engine.replies["recordStockMove"] =
      core::parse_json(R"({"id":"m-1","kind":"purchase","balance":7,"quantity":3})");
  ASSERT_TRUE(run_preview_rollback(books(), fake_calls(), plan));
  EXPECT_EQ(plan.preview.lines[0].before, "4.000");

  // Neither total nor reconciliation is left, and that error must come through the rollback
  // unchanged.
  engine.replies["aiPayrollFile"] = core::parse_json(R"({"rowCount":4})");
  const auto no_total = run_preview_rollback(books(), fake_calls(), plan);
  ASSERT_FALSE(no_total);
  EXPECT_EQ(no_total.error().code, "STORAGE_ERROR");
}

TEST_F(PreviewRunTest, AJournalThroughTheEntryLeavesTheBookAsItWas) {
  changes::Plan plan;
  plan.steps = {step_of(
      "postEntry",
      "[" +
          test_support::draft_text("2024-02-10", R"([{"accountId":"cash","amount":5000},)"
                                                 R"({"accountId":"sales","amount":-5000}])") +
          "]")};
  const std::string before = book_rows();
  // A claim held by the caller before the preview must still be there afterwards, even though the
  // preview's own write runs in between.
  books().pending_claim.emplace().id = "claim-of-the-caller";
  changes::Plan first = plan;
  const auto previewed = run_preview_rollback(books(), engine_entry(), first);
  ASSERT_TRUE(previewed) << previewed.error().code << ": " << previewed.error().message;
  EXPECT_EQ(book_rows(), before);
  ASSERT_TRUE(books().pending_claim);
  EXPECT_EQ(books().pending_claim->id, "claim-of-the-caller");
  books().pending_claim.reset();
  EXPECT_EQ(first.preview.amount, 5000);
  EXPECT_EQ(first.preview.effects,
            (std::vector<changes::ChangeSetPreviewEffectsItem>{{"cash account", 5000, "KES"},
                                                               {"sales account", -5000, "KES"}}));
  ASSERT_EQ(first.expected.size(), 1U);
  // Ids and hashes drawn during the run are replaced by names based on position, so a later run
  // that draws other ids can still be compared with this one.
  EXPECT_EQ(first.expected[0]["id"], "$created:0");
  EXPECT_EQ(first.expected[0]["hash"], "$created:0:hash");
  // Only the day is kept, which is why the run at 17:05 on the same date below gives an equal
  // hash.
  EXPECT_EQ(first.expected[0]["createdAt"], "2024-03-01");
  EXPECT_EQ(first.post_expected.size(), 2U);  // the entries, the journals held for approval

  // Later the same day, with other ids drawn meanwhile, the preview is the same.
  host->now = "2024-03-01T17:05:00.000Z";
  // Skipping 40 ids makes the second run draw different ones; equal hashes then show that real ids
  // do not enter the plan.
  host->issued_ids += 40;
  changes::Plan second = plan;
  ASSERT_TRUE(run_preview_rollback(books(), engine_entry(), second));
  EXPECT_EQ(preview_hash(first).value(), preview_hash(second).value());
  // The first posting succeeds and the second, with a single line, does not balance. The book must
  // be unchanged all the same, so the steps before a failure are undone too.
  plan.steps.push_back(step_of(
      "postEntry",
      "[" + test_support::draft_text("2024-02-10", R"([{"accountId":"cash","amount":1}])") + "]"));
  const auto unbalanced = run_preview_rollback(books(), engine_entry(), plan);
  ASSERT_FALSE(unbalanced);
  // The internal rollback code must not reach the caller in place of the real reason.
  EXPECT_NE(unbalanced.error().code, "AI_PREVIEW_ROLLBACK");
  EXPECT_EQ(book_rows(), before);
}

TEST_F(PreviewRunTest, CompletionTakesTheThreadsTaintAndLabelsOnlyFarReachingChanges) {
  const std::vector<TaintSource> attachment = {TaintSource::Attachment};
  // The taint sits on the thread only; the plan itself starts untainted and has to pick it up
  // through the thread id.
  ASSERT_TRUE(add_thread_taint(books(), "t-1", attachment));
  changes::AiChangeSave request;
  request.thread_id = "t-1";
  changes::Plan plan;
  plan.preview.action_class = changes::AiActionClass::Post;
  plan.preview.lines = {changes::ChangeSetPreviewLinesItem{"Maize", "10.000", "7.000"}};
  const auto completed = complete_ai_preview(books(), plan, request);
  ASSERT_TRUE(completed) << completed.error().message;
  EXPECT_TRUE(plan.preview.tainted);
  EXPECT_EQ(plan.preview.taint_sources,
            (std::vector<changes::AiTaintSource>{changes::AiTaintSource::Attachment}));
  // The request has no operations and Post is not a class that labels its lines, so the stock line
  // gets no source entry.
  EXPECT_TRUE(plan.preview.value_sources.empty());
  EXPECT_TRUE(plan.preview.unreviewed.empty());
}

TEST_F(PreviewRunTest, MoneyGoingOutLabelsItsFilesAndLinesAndListsUnreviewedChanges) {
  const std::string record =
      R"({"request":{"callId":"c","threadId":null,"turnId":null,"title":"Issue it",)"
      R"("operations":[{"op":"invoice.issue","id":"inv-1"}]},"plan":)" +
      changes::testing::fixture_plan_text() + R"(,"undo_of":[]})";
  // The two records differ in their ids and the reviewed flag, so only that flag can explain why
  // chg-1 is listed and chg-2 is not.
  for (const auto& [id, reviewed] : {std::pair{"chg-1", 0}, std::pair{"chg-2", 1}}) {
    const auto put = sql_execute(
        db(),
        "INSERT INTO ai_changesets(id,user_id,call_id,status,class,kinds,tainted,dedup_keys,"
        "preview_hash,record,created_at,auto,reviewed) VALUES(?,'device-owner',?,'applied',"
        "'MoneyOut','[]',0,'[]','h',?,'2026-03-01T10:00:00Z',1,?)",
        {std::string(id), std::string(id), record, std::int64_t{reviewed}});
    ASSERT_TRUE(put) << put.error().message;
  }
  changes::Plan plan;
  plan.preview.action_class = changes::AiActionClass::MoneyOut;
  plan.preview.file_previews = {
      changes::AiFilePreview{0, "Payment file", 2, {900, "KES 9.00"}, false}};
  plan.preview.lines = {changes::ChangeSetPreviewLinesItem{"Bill B-1", "open", "paid"}};
  // The default request has no thread and no operations, so the two expected sources come from the
  // file and the line alone, and both are trusted because nothing is tainted.
  const auto completed = complete_ai_preview(books(), plan, changes::AiChangeSave{});
  ASSERT_TRUE(completed) << completed.error().message;
  EXPECT_EQ(plan.preview.value_sources,
            (std::vector<changes::AiValueSource>{
                {"preview.filePreviews[0].total",
                 "Calculated by the engine from saved records; review the exact file", true},
                {"preview.lines[0].after",
                 "Engine preview of saved records and the proposed change", true}}));
  EXPECT_EQ(plan.preview.unreviewed, (std::vector<std::string>{"chg-1"}));
}

}  // namespace
}  // namespace tavoro::db
