// The assistant's planning of one change of 50 money operations (each one
// recorded spending, read against the chart and kept as a precondition) on a
// book file whose journal holds a million lines, as aiPlan plans it: the
// operations checked against the catalogue, the switches and the grants, the
// steps and undo entries laid out, and the preview run that rolls them back.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "ai_bench_book.hpp"
#include "changes/change_operation.hpp"
#include "changes/plan_record.hpp"
#include "db/ai/plan/change_planner.hpp"
#include "db/entry/assistant_bindings.hpp"

namespace tavoro::db {
namespace {

std::vector<changes::ChangeOperation> fifty_spendings(const AiBenchChart& chart) {
  auto read = changes::read_change_operations(fifty_spendings_json(chart));
  if (!read) std::abort();
  return std::move(*read);
}

void BM_PlanFiftyOperationsOnAMillionLines(benchmark::State& state) {
  TempBook book;
  const AiBenchChart chart = fill_million_line_book(book);
  BooksContext books = open_or_abort(book.path());
  const std::vector<changes::ChangeOperation> operations = fifty_spendings(chart);
  for (auto _ : state) {
    auto plan = plan_change_set(books, assistant_planner_calls(), operations);
    if (!plan) {
      state.SkipWithError(plan.error().message.c_str());
      break;
    }
    benchmark::DoNotOptimize(plan->preview.step_count);
  }
}
BENCHMARK(BM_PlanFiftyOperationsOnAMillionLines)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavoro::db
