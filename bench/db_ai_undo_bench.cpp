// Undoing the assistant's work: planning the undo of one applied change of 50
// money operations on a book whose journal holds a million lines (the undo's
// groups tried in a rolled-back run, then the whole undo run once more); the
// whole road of such a change on the report book of 1,000,000 and 10,000,000
// lines, each step timed (its apply, its undo proposed, the undo applied),
// which must not grow with the journal; and the first page of the assistant's
// activity list over 10,000 changes, each row read back whole with its apply's
// attribution.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ai_bench_book.hpp"
#include "bench_books.hpp"
#include "db/ai/undo_proposals.hpp"
#include "db/entry/assistant_bindings.hpp"
#include "report_book.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// The change proposed and applied by a tap; its id.
std::string applied_change(BooksContext& books, std::string_view call_id, Json operations) {
  const Json proposed = bench_call(
      books, "aiChangeSave",
      {Json{{"callId", call_id}, {"title", "Stock count"}, {"operations", std::move(operations)}}});
  const Json outcome =
      bench_call(books, "aiChangeApply", {proposed["id"], proposed["previewHash"], Json("tap")});
  if (!outcome["code"].is_null()) std::abort();
  return proposed["id"];
}

void BM_PlanTheUndoOfFiftyOperationsOnAMillionLines(benchmark::State& state) {
  TempBook book;
  const AiBenchChart chart = fill_million_line_book(book);
  BooksContext books = open_or_abort(book.path());
  const std::vector<std::string> undone{
      applied_change(books, "call-count", fifty_spendings_json(chart))};
  for (auto _ : state) {
    auto plan = plan_turn_undo(books, assistant_planner_calls(), undone);
    if (!plan) {
      state.SkipWithError(plan.error().message.c_str());
      break;
    }
    if (plan->steps.size() != 50) std::abort();
    benchmark::DoNotOptimize(plan->preview.step_count);
  }
}
BENCHMARK(BM_PlanTheUndoOfFiftyOperationsOnAMillionLines)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Each iteration proposes 50 spendings (not timed), applies them, proposes
// their undo (the trial run that finds what the undo would take below zero)
// and applies it; the time is the three together, each also a counter. On a
// copy of the kept report book, since every iteration writes to it.
void BM_FiftyOperationsAppliedAndUndoneOnTheReportBook(benchmark::State& state) {
  TempBook book;
  std::filesystem::copy_file(kept_report_book(state.range(0)), book.path());
  // The host's clock and ids, as the shop's book has: the report book's
  // counted ids would start again from those its making took.
  BooksContext books = open_or_abort(book.path());
  const Json operations = fifty_spendings_json(report_book_chart(books));
  double apply_s = 0;
  double undo_s = 0;
  double undo_apply_s = 0;
  int made = 0;
  for (auto _ : state) {
    const Json proposed = bench_call(books, "aiChangeSave",
                                     {Json{{"callId", "call-" + std::to_string(++made)},
                                           {"title", "Count"},
                                           {"operations", operations}}});
    Json outcome;
    const double apply = seconds_of([&] {
      outcome = bench_call(books, "aiChangeApply",
                           {proposed["id"], proposed["previewHash"], Json("tap")});
    });
    require_applied(outcome);
    Json undo;
    const double propose_undo =
        seconds_of([&] { undo = bench_call(books, "aiChangeUndo", {proposed["id"]}); });
    const double apply_undo = seconds_of([&] {
      outcome = bench_call(books, "aiChangeApply", {undo["id"], undo["previewHash"], Json("tap")});
    });
    require_applied(outcome);
    state.SetIterationTime(apply + propose_undo + apply_undo);
    apply_s += apply;
    undo_s += propose_undo;
    undo_apply_s += apply_undo;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["apply_ms"] = 1000 * apply_s / runs;
  state.counters["undo_ms"] = 1000 * undo_s / runs;
  state.counters["undo_apply_ms"] = 1000 * undo_apply_s / runs;
}
BENCHMARK(BM_FiftyOperationsAppliedAndUndoneOnTheReportBook)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// One applied change and 9,999 copies of it of the same person, every other
// one applied with its audit entry and the rest proposed, four to an instant
// so that ties are ordered by id. Each change holds as many operations as the
// argument says: one, as most proposals do, or the 50 a proposal may hold,
// whose rows are read back with 50 steps, their results and their receipt.
void BM_FirstActivityPageOfTenThousandChanges(benchmark::State& state) {
  TempBook book;
  BooksContext books = open_or_abort(book.path());
  set_up_stock_company(books);
  const AiBenchChart chart{bench_account(books, "1020"), bench_account(books, "1300"),
                           bench_account(books, "2000"), bench_account(books, "5000"),
                           bench_account(books, "5100")};
  Json operations = fifty_spendings_json(chart);
  operations.erase(operations.begin() + state.range(0), operations.end());
  applied_change(books, "call-model", std::move(operations));
  exec_or_abort(books, R"(
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<9999)
    INSERT INTO ai_changesets(id,user_id,thread_id,turn_id,call_id,status,class,kinds,tainted,
                              auto,reviewed,dedup_keys,preview_hash,record,receipt,created_at,
                              decided_at,decided_by)
    SELECT printf('chg-%05d',i),c.user_id,c.thread_id,c.turn_id,printf('call-%05d',i),
           CASE WHEN i%2 THEN 'applied' ELSE 'proposed' END,c.class,c.kinds,c.tainted,c.auto,
           c.reviewed,c.dedup_keys,c.preview_hash,c.record,
           CASE WHEN i%2 THEN c.receipt END,
           strftime('%Y-%m-%dT%H:%M:%S.000Z',1719792000+i/4,'unixepoch'),
           c.decided_at,c.decided_by
    FROM n, ai_changesets c WHERE c.call_id='call-model';
    INSERT INTO audit_log(at,action,detail,actor_id,actor_name,via)
    SELECT a.at,a.action,json_set(a.detail,'$.changeId',c.id,'$.receiptId',c.id),a.actor_id,
           a.actor_name,a.via
    FROM ai_changesets c, audit_log a
    WHERE c.status='applied' AND c.call_id<>'call-model' AND a.action='ai.change.apply'
    ORDER BY c.created_at,c.id;)");
  const std::vector<Json> first_page{Json::object()};
  for (auto _ : state) {
    const Json page = bench_call(books, "aiActivity", first_page);
    if (page["rows"].size() != 50) std::abort();
    benchmark::DoNotOptimize(page["next"]);
  }
}
BENCHMARK(BM_FirstActivityPageOfTenThousandChanges)
    ->Arg(1)
    ->Arg(50)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavoro::db
