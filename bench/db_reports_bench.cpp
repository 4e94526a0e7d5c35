// The ledger reports on the report benchmark's book, called by name through
// the engine entry as the interface calls them, over the book's three years
// and over one month; beside them the floor, a hand-written SQLite aggregate of
// the daily table over the same ranges, which no report can beat. The book is
// the one named by TAVORO_REPORT_BOOK (made by report_book_gen), or else a
// 100,000-line book made for the run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench_books.hpp"
#include "core/json.hpp"
#include "db/entry/dispatch_head.hpp"
#include "db/entry/entry.hpp"
#include "report_book.hpp"

namespace tavoro::db {
namespace {

using core::Json;

constexpr std::int64_t kDefaultBookLines = 100'000;

struct ReportRange {
  std::string_view from;
  std::string_view to;
};

constexpr ReportRange kWholeBook{kReportBookFirstDay, kReportBookLastDay};
constexpr ReportRange kOneMonth{kReportMonthFirstDay, kReportMonthLastDay};
// The same spans with their ends inside months, which the month-end balances
// leave to the daily table.
constexpr ReportRange kWholeBookInsideMonths{"2023-01-16", "2025-12-15"};
constexpr ReportRange kOneMonthInsideMonths{"2025-06-11", "2025-07-10"};

// A filter by one tag: the second of the book's branches, on about 6% of its
// entries.
constexpr std::string_view kOneBranch = "br-2";

// One book for the whole run: opened once, as a user opens a book and then
// asks for reports.
BooksContext& report_books() {
  static TempBook made_here;
  static BooksContext books = [] {
    const char* named = std::getenv("TAVORO_REPORT_BOOK");
    if (named != nullptr && *named != '\0') return open_report_book(named);
    BooksContext fresh = open_report_book(made_here.path());
    generate_report_book(fresh, kDefaultBookLines, nullptr);
    return fresh;
  }();
  return books;
}

// The balance sheet is drawn at a date, from the beginning of the books: over
// a month it is the sheet at the month's end.
Json period_argument(std::string_view method, ReportRange range) {
  if (method == "balanceSheet") return Json(std::string(range.to));
  return Json{{"from", std::string(range.from)}, {"to", std::string(range.to)}};
}

void BM_Report(benchmark::State& state, std::string_view method, ReportRange range,
               std::string_view branch = {}) {
  BooksContext& books = report_books();
  const Json options =
      branch.empty() ? Json(nullptr) : Json{{"filter", {{"branchId", std::string(branch)}}}};
  const std::array<Json, 2> args{period_argument(method, range), options};
  if (auto first = dispatch(books, method, args); !first) {
    const bool unserved = first.error().message == core::kUnknownRequest;
    state.SkipWithError(unserved ? "not served by this engine yet" : first.error().message.c_str());
    return;
  }
  for (auto _ : state) {
    auto reply = dispatch(books, method, args);
    if (!reply) std::abort();
    benchmark::DoNotOptimize(reply);
  }
}

// A read as a books screen sends it, its arguments given as JSON text: the
// reports and the journal of the book's last year as the interface asks for them
// with its clock in December 2025.
void BM_ScreenRead(benchmark::State& state, std::string_view method, std::string_view args) {
  BooksContext& books = report_books();
  const Json parsed = core::parse_json(args);
  if (!parsed.is_array()) std::abort();
  const std::vector<Json> list(parsed.begin(), parsed.end());
  if (auto first = dispatch(books, method, list); !first) {
    state.SkipWithError(first.error().message.c_str());
    return;
  }
  for (auto _ : state) {
    auto reply = dispatch(books, method, list);
    if (!reply) std::abort();
    benchmark::DoNotOptimize(reply);
  }
}

// The floor: one prepared statement, its rows copied out as a report would
// need them, nothing else. Over `account_daily` (one row per account and day)
// in both its plans, since without statistics SQLite takes the date index even
// for the whole book, where walking the table in account order (the date kept
// out of the index with "+") saves the sort of the grouping; and over
// `account_daily_dims`, the table the reports read (one row per account, day
// and tag combination), in the plan SQLite takes.
constexpr std::string_view kFloorDailySql =
    "SELECT account_id,SUM(signed) FROM account_daily WHERE date BETWEEN ?1 AND ?2 "
    "GROUP BY account_id";
constexpr std::string_view kFloorDailyScanSql =
    "SELECT account_id,SUM(signed) FROM account_daily WHERE +date BETWEEN ?1 AND ?2 "
    "GROUP BY account_id";
constexpr std::string_view kFloorDailyDimsSql =
    "SELECT account_id,SUM(signed) FROM account_daily_dims WHERE date BETWEEN ?1 AND ?2 "
    "GROUP BY account_id";

struct StatementCloser {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

Statement prepare_or_abort(BooksContext& books, std::string_view sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(books.connection.handle(), sql.data(), static_cast<int>(sql.size()), &raw,
                         nullptr) != SQLITE_OK) {
    std::abort();
  }
  return Statement(raw);
}

void bind_text_or_abort(sqlite3_stmt* statement, int position, std::string_view text) {
  if (sqlite3_bind_text(statement, position, text.data(), static_cast<int>(text.size()),
                        SQLITE_STATIC) != SQLITE_OK) {
    std::abort();
  }
}

std::vector<std::pair<std::string, std::int64_t>> run_floor(sqlite3_stmt* statement,
                                                            ReportRange range) {
  bind_text_or_abort(statement, 1, range.from);
  bind_text_or_abort(statement, 2, range.to);
  std::vector<std::pair<std::string, std::int64_t>> sums;
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
    const auto* id = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sums.emplace_back(std::string(id, static_cast<std::size_t>(sqlite3_column_bytes(statement, 0))),
                      sqlite3_column_int64(statement, 1));
  }
  if (step != SQLITE_DONE) std::abort();
  sqlite3_reset(statement);
  return sums;
}

void BM_Floor(benchmark::State& state, std::string_view sql, ReportRange range) {
  BooksContext& books = report_books();
  const Statement statement = prepare_or_abort(books, sql);
  for (auto _ : state) {
    auto sums = run_floor(statement.get(), range);
    benchmark::DoNotOptimize(sums);
  }
}

// Wall time, as the other programs are timed; the median of five repetitions.
void report_timing(benchmark::internal::Benchmark* benchmark) {
  benchmark->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime()->Unit(
      benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_Report, trialBalance_whole, "trialBalance", kWholeBook)->Apply(report_timing);
BENCHMARK_CAPTURE(BM_Report, trialBalance_month, "trialBalance", kOneMonth)->Apply(report_timing);
BENCHMARK_CAPTURE(BM_Report, profitAndLoss_whole, "profitAndLoss", kWholeBook)
    ->Apply(report_timing);
BENCHMARK_CAPTURE(BM_Report, profitAndLoss_month, "profitAndLoss", kOneMonth)->Apply(report_timing);
BENCHMARK_CAPTURE(BM_Report, balanceSheet_whole, "balanceSheet", kWholeBook)->Apply(report_timing);
BENCHMARK_CAPTURE(BM_Report, balanceSheet_month, "balanceSheet", kOneMonth)->Apply(report_timing);
BENCHMARK_CAPTURE(BM_Report, trialBalance_whole_inside, "trialBalance", kWholeBookInsideMonths)
    ->Apply(report_timing);
BENCHMARK_CAPTURE(BM_Report, trialBalance_month_inside, "trialBalance", kOneMonthInsideMonths)
    ->Apply(report_timing);
BENCHMARK_CAPTURE(BM_Report, balanceSheet_month_inside, "balanceSheet", kOneMonthInsideMonths)
    ->Apply(report_timing);
BENCHMARK_CAPTURE(BM_Report, trialBalance_whole_branch, "trialBalance", kWholeBook, kOneBranch)
    ->Apply(report_timing);
BENCHMARK_CAPTURE(BM_Report, trialBalance_month_branch, "trialBalance", kOneMonth, kOneBranch)
    ->Apply(report_timing);
BENCHMARK_CAPTURE(BM_Report, balanceSheet_whole_branch, "balanceSheet", kWholeBook, kOneBranch)
    ->Apply(report_timing);
BENCHMARK_CAPTURE(BM_Report, balanceSheet_month_branch, "balanceSheet", kOneMonth, kOneBranch)
    ->Apply(report_timing);
BENCHMARK_CAPTURE(BM_ScreenRead, balances_year, "balances",
                  R"([{"from":"2025-01-01","to":"2025-12-20"}])")
    ->Apply(report_timing);
BENCHMARK_CAPTURE(BM_ScreenRead, balances_year_before, "balances",
                  R"([{"from":"2024-01-01","to":"2024-12-20"}])")
    ->Apply(report_timing);
BENCHMARK_CAPTURE(BM_ScreenRead, balances_to_date, "balances", R"([{"to":"2025-12-20"}])")
    ->Apply(report_timing);
BENCHMARK_CAPTURE(BM_ScreenRead, monthlyTotals_year, "monthlyTotals",
                  R"([{"months":12,"to":"2025-12-20"}])")
    ->Apply(report_timing);
BENCHMARK_CAPTURE(BM_ScreenRead, monthlyTotals_year_branch, "monthlyTotals",
                  R"([{"months":12,"to":"2025-12-20"},{"filter":{"branchId":"br-2"}}])")
    ->Apply(report_timing);
BENCHMARK_CAPTURE(BM_ScreenRead, profitAndLoss_year_by_branch, "profitAndLoss",
                  R"([{"from":"2025-01-01","to":"2025-12-20"},{"byDimension":"branch"}])")
    ->Apply(report_timing);
BENCHMARK_CAPTURE(BM_ScreenRead, balanceSheet_by_branch, "balanceSheet",
                  R"(["2025-12-20",{"byDimension":"branch"}])")
    ->Apply(report_timing);
// The statements' own reads when split by branch: the year, the year before and
// the sheet's balances to the date.
BENCHMARK_CAPTURE(BM_ScreenRead, balances_year_by_branch, "balances",
                  R"([{"from":"2025-01-01","to":"2025-12-20"},{"byDimension":"branch"}])")
    ->Apply(report_timing);
BENCHMARK_CAPTURE(BM_ScreenRead, balances_year_before_by_branch, "balances",
                  R"([{"from":"2024-01-01","to":"2024-12-20"},{"byDimension":"branch"}])")
    ->Apply(report_timing);
BENCHMARK_CAPTURE(BM_ScreenRead, balances_to_date_by_branch, "balances",
                  R"([{"to":"2025-12-20"},{"byDimension":"branch"}])")
    ->Apply(report_timing);
BENCHMARK_CAPTURE(BM_ScreenRead, listEntries_month, "listEntries",
                  R"([{"from":"2025-12-01","to":"2025-12-31"}])")
    ->Apply(report_timing);
BENCHMARK_CAPTURE(BM_ScreenRead, listEntries_month_first_page, "listEntries",
                  R"([{"from":"2025-12-01","to":"2025-12-31","limit":100}])")
    ->Apply(report_timing);
BENCHMARK_CAPTURE(BM_ScreenRead, listEntries_month_later_page, "listEntries",
                  R"([{"from":"2025-12-01","to":"2025-12-31","limit":100,"offset":5000}])")
    ->Apply(report_timing);
// The home's reads of the sales and purchases ledgers and the search palette's,
// as the home and the palette send them with the clock on the documents' last
// day; they read what report_book_gen --documents adds, so on a book without
// its documents they answer empty.
BENCHMARK_CAPTURE(BM_ScreenRead, receivablesSummary_coming_up, "receivablesSummary",
                  R"([{"asAt":"2025-12-31","dueWithinDays":14}])")
    ->Apply(report_timing);
BENCHMARK_CAPTURE(BM_ScreenRead, receivablesSummary_by_branch, "receivablesSummary",
                  R"([{"asAt":"2025-12-31","dueWithinDays":0},{"byDimension":"branch"}])")
    ->Apply(report_timing);
BENCHMARK_CAPTURE(BM_ScreenRead, agedPayables, "agedPayables", R"([{"asAt":"2025-12-31"}])")
    ->Apply(report_timing);
BENCHMARK_CAPTURE(BM_ScreenRead, billsDue_coming_up, "billsDue", R"([{"asAt":"2026-01-14"}])")
    ->Apply(report_timing);
BENCHMARK_CAPTURE(BM_ScreenRead, listPurchaseEvidence, "listPurchaseEvidence", "[]")
    ->Apply(report_timing);
BENCHMARK_CAPTURE(BM_ScreenRead, searchAll_memo, "searchAll", R"(["Entry 1201"])")
    ->Apply(report_timing);
BENCHMARK_CAPTURE(BM_ScreenRead, searchAll_no_match, "searchAll", R"(["zqxw1"])")
    ->Apply(report_timing);
BENCHMARK_CAPTURE(BM_Floor, daily_whole, kFloorDailySql, kWholeBook)->Apply(report_timing);
BENCHMARK_CAPTURE(BM_Floor, daily_month, kFloorDailySql, kOneMonth)->Apply(report_timing);
BENCHMARK_CAPTURE(BM_Floor, daily_scan_whole, kFloorDailyScanSql, kWholeBook)->Apply(report_timing);
BENCHMARK_CAPTURE(BM_Floor, daily_scan_month, kFloorDailyScanSql, kOneMonth)->Apply(report_timing);
BENCHMARK_CAPTURE(BM_Floor, daily_dims_whole, kFloorDailyDimsSql, kWholeBook)->Apply(report_timing);
BENCHMARK_CAPTURE(BM_Floor, daily_dims_month, kFloorDailyDimsSql, kOneMonth)->Apply(report_timing);

}  // namespace
}  // namespace tavoro::db
