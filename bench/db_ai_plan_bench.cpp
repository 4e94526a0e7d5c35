// The assistant's planning of one change of 50 money operations (each one
// recorded spending, read against the chart and kept as a precondition) on a
// book file whose journal holds a million lines, as aiPlan plans it: the
// operations checked against the catalogue, the switches and the grants, the
// steps and undo entries laid out, and the preview run that rolls them back.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench_books.hpp"
#include "changes/change_operation.hpp"
#include "changes/plan_record.hpp"
#include "core/journal.hpp"
#include "db/ai/plan/change_planner.hpp"
#include "db/entry/assistant_bindings.hpp"

namespace tavoro::db {
namespace {

using core::Json;

struct Chart {
  std::string bank;
  std::string inventory;
  std::string payables;
  std::string cost_of_sales;
  std::string adjustments;
};

// A purchase on credit and its sale from the bank, as a shop's day might post.
core::JournalDraft four_line_draft(const Chart& chart, std::int64_t n) {
  const std::int64_t bought = 10'000 + n % 997;
  const std::int64_t sold = 5'000 + n % 89;
  core::JournalDraft draft;
  draft.date = "2024-0" + std::to_string(1 + n % 6) + "-1" + std::to_string(n % 9);
  draft.memo = "Day " + std::to_string(n);
  const std::array<std::pair<const std::string*, std::int64_t>, 4> lines{
      {{&chart.inventory, bought},
       {&chart.payables, -bought},
       {&chart.bank, sold},
       {&chart.cost_of_sales, -sold}}};
  for (const auto& [account, amount] : lines) {
    core::JournalLine& line = draft.lines.emplace_back();
    line.account_id = *account;
    line.amount = amount;
  }
  return draft;
}

std::vector<changes::ChangeOperation> fifty_spendings(const Chart& chart) {
  Json operations = Json::array();
  for (int i = 0; i < 50; ++i) {
    operations.push_back({{"op", "transaction.create"},
                          {"date", "2024-07-01"},
                          {"accountId", chart.bank},
                          {"amount", std::to_string(100 + i) + ".50"},
                          {"direction", "out"},
                          {"categoryId", chart.adjustments},
                          {"details", "Count difference " + std::to_string(i)},
                          {"amount_basis", "inclusive"}});
  }
  auto read = changes::read_change_operations(operations);
  if (!read) std::abort();
  return std::move(*read);
}

void BM_PlanFiftyOperationsOnAMillionLines(benchmark::State& state) {
  TempBook book;
  Chart chart;
  {
    BooksContext filling = open_or_abort(book.path());
    set_up_stock_company(filling);
    chart = {bench_account(filling, "1020"), bench_account(filling, "1300"),
             bench_account(filling, "2000"), bench_account(filling, "5000"),
             bench_account(filling, "5100")};
    std::int64_t made = 0;
    append_sealed_entries(filling, [&]() -> std::optional<core::JournalDraft> {
      if (made == 250'000) return std::nullopt;
      return four_line_draft(chart, made++);
    });
  }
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
