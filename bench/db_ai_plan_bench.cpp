// The assistant's planning of one change of 50 money operations (each one
// recorded spending, read against the chart and kept as a precondition) as
// aiPlan plans it: the operations checked against the catalogue, the switches
// and the grants, the steps and undo entries laid out, and the preview run that
// rolls them back. On the report book, whose chart holds 1,000 accounts of
// every type with branches, departments and projects, and whose journal holds
// a million lines (TAVORO_REPORT_BOOK names another): the planning's cost
// follows the chart's set-up, which a shop's four accounts never showed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "ai_bench_book.hpp"
#include "changes/change_operation.hpp"
#include "changes/plan_record.hpp"
#include "db/ai/plan/change_planner.hpp"
#include "db/base/store.hpp"
#include "db/entry/assistant_bindings.hpp"
#include "report_book.hpp"

namespace tavoro::db {
namespace {

constexpr std::int64_t kDefaultBookLines = 1'000'000;

std::vector<changes::ChangeOperation> fifty_spendings(BooksContext& books) {
  auto read = changes::read_change_operations(fifty_spendings_json(report_book_chart(books)));
  if (!read) std::abort();
  return std::move(*read);
}

void BM_PlanFiftyOperationsOnAThousandAccountChart(benchmark::State& state) {
  TempBook made_here;
  const char* named = std::getenv("TAVORO_REPORT_BOOK");
  const bool given = named != nullptr && *named != '\0';
  BooksContext books = open_report_book(given ? std::string(named) : made_here.path());
  if (!given) generate_report_book(books, kDefaultBookLines, nullptr);
  const std::vector<changes::ChangeOperation> operations = fifty_spendings(books);
  for (auto _ : state) {
    auto plan = plan_change_set(books, assistant_planner_calls(), operations);
    if (!plan) {
      state.SkipWithError(plan.error().message.c_str());
      break;
    }
    benchmark::DoNotOptimize(plan->preview.step_count);
  }
}
BENCHMARK(BM_PlanFiftyOperationsOnAThousandAccountChart)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavoro::db
