// What the assistant's benchmarks share: a shop's book whose journal holds a
// million lines, a change of 50 recorded spendings against its chart or the
// report book's, and a change taken through plan, save, apply and undo with
// each phase timed.
#pragma once

#include <benchmark/benchmark.h>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "bench_books.hpp"
#include "changes/change_operation.hpp"
#include "changes/plan_record.hpp"
#include "core/journal.hpp"
#include "core/json.hpp"
#include "db/ai/plan/change_planner.hpp"
#include "db/base/store.hpp"
#include "db/entry/assistant_bindings.hpp"

namespace tavoro::db {

struct AiBenchChart {
  std::string bank;
  std::string inventory;
  std::string payables;
  std::string cost_of_sales;
  std::string adjustments;
};

// A purchase on credit and its sale from the bank, as a shop's day might post.
inline core::JournalDraft ai_bench_day(const AiBenchChart& chart, std::int64_t n) {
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

// 250,000 sealed days of four lines each; the chart the book was set up with.
inline AiBenchChart fill_million_line_book(const TempBook& book) {
  BooksContext filling = open_or_abort(book.path());
  set_up_stock_company(filling);
  AiBenchChart chart{bench_account(filling, "1020"), bench_account(filling, "1300"),
                     bench_account(filling, "2000"), bench_account(filling, "5000"),
                     bench_account(filling, "5100")};
  std::int64_t made = 0;
  append_sealed_entries(filling, [&]() -> std::optional<core::JournalDraft> {
    if (made == 250'000) return std::nullopt;
    return ai_bench_day(chart, made++);
  });
  return chart;
}

// The first account of the chart's that the clause picks, by code.
inline std::string bench_account_where(BooksContext& books, std::string_view where) {
  auto value = query_scalar(books.connection, "SELECT id FROM accounts WHERE " +
                                                  std::string(where) + " ORDER BY code LIMIT 1");
  if (!value || !std::holds_alternative<std::string>(*value)) std::abort();
  return std::get<std::string>(*value);
}

// The report book's first bank account and first open expense account, which
// the fifty spendings take their money from and to.
inline AiBenchChart report_book_chart(BooksContext& books) {
  AiBenchChart chart;
  chart.bank = bench_account_where(books, "role='bank'");
  chart.adjustments = bench_account_where(books, "type='expense' AND archived=0");
  return chart;
}

// A tap's outcome that is not an apply ends the run with what it said.
inline void require_applied(const core::Json& outcome) {
  if (outcome["code"].is_null()) return;
  std::fprintf(stderr, "aiChangeApply: %s\n", outcome.dump().c_str());
  std::abort();
}

// Seconds the call took, its reply kept.
template <class Call>
double seconds_of(Call&& call) {
  const auto start = std::chrono::steady_clock::now();
  call();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Stock count differences paid from the bank, each recorded as its own spending.
inline core::Json fifty_spendings_json(const AiBenchChart& chart) {
  core::Json operations = core::Json::array();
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
  return operations;
}

// The time of each phase of a change, summed over a benchmark's rounds.
struct Phases {
  double plan = 0;
  double save = 0;
  double apply = 0;
  double undo = 0;
  double undo_apply = 0;
};

// The change planned, saved and applied, and (when `undo`) undone; each phase
// timed and added to `phases`; the seconds of them all.
inline double take_change(BooksContext& books, const core::Json& operations,
                          const std::string& call_id, bool undo, Phases& phases) {
  auto read = changes::read_change_operations(operations);
  if (!read) std::abort();
  const double plan = seconds_of([&] {
    auto planned = plan_change_set(books, assistant_planner_calls(), *read);
    if (!planned) std::abort();
    benchmark::DoNotOptimize(planned->preview.step_count);
  });
  core::Json proposed;
  const double save = seconds_of([&] {
    proposed = bench_call(
        books, "aiChangeSave",
        {core::Json{{"callId", call_id}, {"title", "Books"}, {"operations", operations}}});
  });
  core::Json outcome;
  const double apply = seconds_of([&] {
    outcome = bench_call(books, "aiChangeApply",
                         {proposed["id"], proposed["previewHash"], core::Json("tap")});
  });
  require_applied(outcome);
  phases.plan += plan;
  phases.save += save;
  phases.apply += apply;
  if (!undo) return plan + save + apply;
  core::Json undo_change;
  const double propose_undo =
      seconds_of([&] { undo_change = bench_call(books, "aiChangeUndo", {proposed["id"]}); });
  const double apply_undo = seconds_of([&] {
    outcome = bench_call(books, "aiChangeApply",
                         {undo_change["id"], undo_change["previewHash"], core::Json("tap")});
  });
  require_applied(outcome);
  phases.undo += propose_undo;
  phases.undo_apply += apply_undo;
  return plan + save + apply + propose_undo + apply_undo;
}

inline void report_phases(benchmark::State& state, const Phases& phases, bool undo) {
  const double runs = static_cast<double>(state.iterations());
  state.counters["plan_ms"] = 1000 * phases.plan / runs;
  state.counters["save_ms"] = 1000 * phases.save / runs;
  state.counters["apply_ms"] = 1000 * phases.apply / runs;
  if (!undo) return;
  state.counters["undo_ms"] = 1000 * phases.undo / runs;
  state.counters["undo_apply_ms"] = 1000 * phases.undo_apply / runs;
}

}  // namespace tavoro::db
