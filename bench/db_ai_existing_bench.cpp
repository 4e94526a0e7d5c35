// The assistant's changes of what the books already hold, on the report book of
// 1,000,000 and 10,000,000 lines: one entry voided, recategorised or split (a
// fresh spending posted for each round, outside the timing), the same of an
// entry posted from a statement line among 100,000 lines posted and 100,000
// waiting, and 50 spendings dated through a year. Each phase is timed on its own as a counter: the
// plan as aiPlan plans it, the proposal saved, its apply, and for the one entry the undo proposed
// and applied. None of them may follow the journal's size: they start from the change's own
// entries.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "ai_bench_book.hpp"
#include "bench_books.hpp"
#include "changes/change_operation.hpp"
#include "changes/plan_record.hpp"
#include "core/dates.hpp"
#include "db/ai/plan/change_planner.hpp"
#include "db/entry/assistant_bindings.hpp"
#include "report_book.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// A second open expense account, the one a recategorised spending moves to.
std::string other_expense(BooksContext& books, const AiBenchChart& chart) {
  return bench_account_where(books,
                             "type='expense' AND archived=0 AND id<>'" + chart.adjustments + "'");
}

// A spending of 120.00 from the bank, mid-year among the book's own entries.
std::string posted_spending(BooksContext& books, const AiBenchChart& chart, int round) {
  const Json draft = {
      {"date", "2024-07-15"},
      {"memo", "Fuel " + std::to_string(round)},
      {"source", "manual"},
      {"lines", Json::array({Json{{"accountId", chart.adjustments}, {"amount", 12'000}},
                             Json{{"accountId", chart.bank}, {"amount", -12'000}}})}};
  return bench_call(books, "postEntry", {draft, Json()})["id"];
}

constexpr std::int64_t kBenchStatementLines = 100'000;

// A statement of the bank whose lines are posted to the first of the book's
// entries that touch it, and as many waiting, of amounts no entry records.
void fill_statement_lines(BooksContext& books, const AiBenchChart& chart) {
  const std::string count = std::to_string(kBenchStatementLines);
  exec_or_abort(
      books,
      "INSERT INTO statements(id,money_account_id,source_file_name,source_hash,period_start,"
      "period_end,currency,imported_at) VALUES('bench-st','" +
          chart.bank +
          "','bank.csv','h-bench','2024-01-01','2024-12-31','KES','2024-12-31T18:00:00Z');"
          "INSERT INTO statement_lines(id,statement_id,fingerprint,importer,money_account_id,date,"
          "description,amount,status,entry_id,imported_at) SELECT 'bench-posted-'||e.seq,"
          "'bench-st','fp-posted-'||e.seq,'bank','" +
          chart.bank +
          "',e.date,'Sale',0,'posted',e.id,'2024-12-31T18:00:00Z' FROM entries e WHERE e.id IN "
          "(SELECT entry_id FROM entry_lines WHERE account_id='" +
          chart.bank + "') LIMIT " + count +
          ";WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<" + count +
          "-1) INSERT INTO statement_lines(id,statement_id,fingerprint,importer,money_account_id,"
          "date,description,amount,status,imported_at) SELECT 'bench-waiting-'||i,'bench-st',"
          "'fp-waiting-'||i,'bank','" +
          chart.bank +
          "',date('2024-01-01','+'||(i%366)||' days'),'Stall fee',-1-2*i,'new',"
          "'2024-12-31T18:00:00Z' FROM n");
}

// The spending of posted_spending as a line of the bank's statement, posted
// to its category: an entry of source "import".
std::string imported_spending(BooksContext& books, const AiBenchChart& chart, int round) {
  const std::string line = "bench-round-" + std::to_string(round);
  exec_or_abort(books,
                "INSERT INTO statement_lines(id,statement_id,fingerprint,importer,money_account_id,"
                "date,description,amount,status,imported_at) VALUES('" +
                    line + "','bench-st','fp-" + line + "','bank','" + chart.bank +
                    "','2024-07-15','Fuel',-12000,'new','2024-12-31T18:00:00Z')");
  bench_call(books, "postStatementLines",
             {Json::array({Json{{"lineId", line}, {"accountId", chart.adjustments}}})});
  auto entry =
      query_scalar(books.connection, "SELECT entry_id FROM statement_lines WHERE id=?", {line});
  if (!entry || !std::holds_alternative<std::string>(*entry)) std::abort();
  return std::get<std::string>(*entry);
}

enum Change : std::int64_t { kVoid, kUpdate, kSplit };

Json existing_entry_change(Change change, const std::string& id, const std::string& category,
                           const std::string& other) {
  switch (change) {
    case kVoid:
      return {{"op", "transaction.void"}, {"id", id}, {"reason", "Entered twice"}};
    case kUpdate:
      return {{"op", "transaction.update"}, {"id", id}, {"patch", {{"categoryId", other}}}};
    case kSplit:
      return {{"op", "transaction.split"},
              {"id", id},
              {"amount_basis", "inclusive"},
              {"parts", Json::array({Json{{"amount", "70.00"}, {"categoryId", category}},
                                     Json{{"amount", "50.00"}, {"categoryId", other}}})}};
  }
  std::abort();
}

// Spendings dated a week apart from January into December.
Json spread_spendings(const AiBenchChart& chart) {
  Json operations = fifty_spendings_json(chart);
  for (std::size_t i = 0; i < operations.size(); ++i) {
    auto date = core::add_days("2024-01-03", static_cast<std::int64_t>(i) * 7);
    if (!date) std::abort();
    operations[i]["date"] = std::move(*date);
  }
  return operations;
}

enum Source : std::int64_t { kManual, kImport };

// Args: the book's lines, the change (void, update, split), and for an entry
// of the statement whether it was posted by hand or from a statement line.
void BM_OneExistingEntryChangedOnTheReportBook(benchmark::State& state) {
  TempBook book;
  std::filesystem::copy_file(kept_report_book(state.range(0)), book.path());
  BooksContext books = open_or_abort(book.path());
  const AiBenchChart chart = report_book_chart(books);
  const std::string other = other_expense(books, chart);
  const auto change = static_cast<Change>(state.range(1));
  const bool imported = state.range(2) == kImport;
  if (imported) fill_statement_lines(books, chart);
  Phases phases;
  int round = 0;
  for (auto _ : state) {
    ++round;
    const std::string id =
        imported ? imported_spending(books, chart, round) : posted_spending(books, chart, round);
    const Json operations =
        Json::array({existing_entry_change(change, id, chart.adjustments, other)});
    state.SetIterationTime(
        take_change(books, operations, "call-" + std::to_string(round), true, phases));
  }
  report_phases(state, phases, true);
}
BENCHMARK(BM_OneExistingEntryChangedOnTheReportBook)
    ->ArgsProduct({{1'000'000, 10'000'000}, {kVoid, kUpdate, kSplit}, {kManual, kImport}})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_FiftySpendingsThroughAYearOnTheReportBook(benchmark::State& state) {
  TempBook book;
  std::filesystem::copy_file(kept_report_book(state.range(0)), book.path());
  BooksContext books = open_or_abort(book.path());
  const Json operations = spread_spendings(report_book_chart(books));
  Phases phases;
  int round = 0;
  for (auto _ : state) {
    state.SetIterationTime(
        take_change(books, operations, "call-" + std::to_string(++round), false, phases));
  }
  report_phases(state, phases, false);
}
BENCHMARK(BM_FiftySpendingsThroughAYearOnTheReportBook)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavoro::db
