// The budget variance report (budgetVsActual) for a whole year of one branch,
// called through the engine entry on the report benchmark's book: 1,000,000
// journal lines over three years, some on one of five branches. The budget
// holds a line for every income and expense account, month and branch. The
// goal is under 100 ms. The book is the one named by TAVORO_REPORT_BOOK (made
// by report_book_gen), or else a 1,000,000-line book made for the run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "bench_books.hpp"
#include "db/base/store.hpp"
#include "db/budgets/budgets.hpp"
#include "db/entry/entry.hpp"
#include "report_book.hpp"

namespace tavoro::db {
namespace {

using core::Json;

constexpr std::int64_t kDefaultBookLines = 1'000'000;
constexpr std::int64_t kBranches = 5;

// A 2025 budget with every income and expense account on every branch, each
// month 1,000 more than the last; stored as its row, since one save request
// may not carry that many lines.
std::string add_year_budget(BooksContext& books) {
  exec_or_abort(books,
                "INSERT OR REPLACE INTO modules(id,enabled,changed_at) VALUES('budgets',1,"
                "'2025-01-01T00:00:00Z')");
  const Json made = bench_call(books, "createBudget", {Json{{"name", "Year"}, {"year", 2025}}});
  const auto accounts = query_all_rows(
      books.connection, "SELECT id FROM accounts WHERE type IN ('income','expense') ORDER BY id");
  if (!accounts) std::abort();
  Json budget = made;
  budget["lines"] = Json::array();
  for (const RowMap& row : *accounts) {
    const std::string id = std::get<std::string>(row.at("id"));
    for (std::int64_t branch = 1; branch <= kBranches; ++branch) {
      for (int month = 1; month <= 12; ++month) {
        budget["lines"].push_back(
            Json{{"accountId", id},
                 {"month", (month < 10 ? "2025-0" : "2025-") + std::to_string(month)},
                 {"branch", "br-" + std::to_string(branch)},
                 {"amount", 1'000 * month}});
      }
    }
  }
  if (!sql_execute(books.connection, "UPDATE budgets SET data=? WHERE id=?",
                   {budget.dump(), made["id"].get<std::string>()})) {
    std::abort();
  }
  return made["id"].get<std::string>();
}

struct BudgetBook {
  BooksContext* books = nullptr;
  std::string budget_id;
};

BudgetBook& budget_book() {
  static TempBook made_here;
  static BooksContext books = [] {
    const char* named = std::getenv("TAVORO_REPORT_BOOK");
    const bool given = named != nullptr && *named != '\0';
    BooksContext opened = open_report_book(given ? std::string(named) : made_here.path());
    if (!given) generate_report_book(opened, kDefaultBookLines, nullptr);
    return opened;
  }();
  static BudgetBook book{&books, add_year_budget(books)};
  return book;
}

void BM_BudgetVarianceYearByBranch(benchmark::State& state) {
  BudgetBook& book = budget_book();
  const std::vector<Json> args{Json{
      {"id", book.budget_id}, {"from", "2025-01-01"}, {"to", "2025-12-31"}, {"branch", "br-1"}}};
  const Json first = bench_call(*book.books, "budgetVsActual", args);
  state.SetLabel(std::to_string(first.size()) + " accounts");
  for (auto _ : state) {
    auto reply = dispatch(*book.books, "budgetVsActual", args);
    if (!reply) std::abort();
    benchmark::DoNotOptimize(reply);
  }
}

// The floor: the bare read of the year's lines of the branch summed per
// account, which the report makes once.
void BM_BranchYearSumsFloor(benchmark::State& state) {
  BudgetBook& book = budget_book();
  for (auto _ : state) {
    auto rows = query_all_rows(
        book.books->connection,
        "SELECT l.account_id,SUM(l.amount),MIN(l.amount),MAX(l.amount) FROM entries e JOIN "
        "entry_lines l ON l.entry_id=e.id WHERE e.date>=?1 AND e.date<=?2 AND (?3 IS NULL OR "
        "l.branch_id=?3) GROUP BY l.account_id",
        {std::string("2025-01-01"), std::string("2025-12-31"), std::string("br-1")});
    if (!rows) std::abort();
    benchmark::DoNotOptimize(rows);
  }
}

// The stored budget read back as a record: 33,000 lines of JSON.
void BM_BudgetRead(benchmark::State& state) {
  BudgetBook& book = budget_book();
  const auto data =
      query_scalar(book.books->connection, "SELECT data FROM budgets WHERE id=?", {book.budget_id});
  if (!data) std::abort();
  const std::string text = std::get<std::string>(*data);
  for (auto _ : state) {
    auto budget = read_budget(text);
    if (!budget) std::abort();
    benchmark::DoNotOptimize(budget);
  }
}

BENCHMARK(BM_BranchYearSumsFloor)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BudgetRead)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BudgetVarianceYearByBranch)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavoro::db
