// taxWorking ke.vat on the report benchmark's book, called through the engine
// entry as the assistant and screens call it, beside its floor: the bare SQLite
// read of the accounts' daily sums up to the period's end, its rows copied out.
// The working folds those same sums into its days itself, so the goal is to
// stay within twice the floor. The book is the one named by
// TAVORO_REPORT_BOOK (made by report_book_gen), or else a 1,000,000-line book
// made for the run; a few of its accounts are given Kenyan VAT tags.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench_books.hpp"
#include "db/entry/entry.hpp"
#include "report_book.hpp"

namespace tavoro::db {
namespace {

using core::Json;

constexpr std::int64_t kDefaultBookLines = 1'000'000;

constexpr std::string_view kTagVatAccounts =
    "UPDATE accounts SET tax_tag='ke.vat.output' WHERE id IN "
    "(SELECT id FROM accounts WHERE type='liability' ORDER BY code LIMIT 3);"
    "UPDATE accounts SET tax_tag='ke.vat.input' WHERE id IN "
    "(SELECT id FROM accounts WHERE type='asset' ORDER BY code LIMIT 3 OFFSET 5);";

constexpr std::string_view kFloorSql =
    "SELECT date,account_id,signed FROM account_daily WHERE date<=?1 ORDER BY date";

BooksContext& tax_books() {
  static TempBook made_here;
  static BooksContext books = [] {
    const char* named = std::getenv("TAVORO_REPORT_BOOK");
    BooksContext opened = (named != nullptr && *named != '\0') ? open_report_book(named)
                                                               : open_report_book(made_here.path());
    if (named == nullptr || *named == '\0') {
      generate_report_book(opened, kDefaultBookLines, nullptr);
    }
    exec_or_abort(opened, kTagVatAccounts);
    return opened;
  }();
  return books;
}

Json month_query() {
  return Json{
      {"kind", "tax_working"},
      {"obligation", "vat"},
      {"period",
       {{"from", std::string(kReportMonthFirstDay)}, {"to", std::string(kReportMonthLastDay)}}}};
}

void BM_TaxWorkingVat(benchmark::State& state) {
  BooksContext& books = tax_books();
  const std::vector<Json> args{month_query()};
  const Json first = bench_call(books, "taxWorking", args);
  state.SetLabel(first["lines"].back()["label"].get<std::string>() + " " +
                 first["lines"].back()["amount"].dump());
  for (auto _ : state) {
    auto reply = dispatch(books, "taxWorking", args);
    if (!reply) std::abort();
    benchmark::DoNotOptimize(reply);
  }
}

struct StatementCloser {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

struct DayAccountSum {
  std::string date;
  std::string account_id;
  std::int64_t sum = 0;
};

void BM_GroupedFloor(benchmark::State& state) {
  BooksContext& books = tax_books();
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(books.connection.handle(), kFloorSql.data(),
                         static_cast<int>(kFloorSql.size()), &raw, nullptr) != SQLITE_OK) {
    std::abort();
  }
  const std::unique_ptr<sqlite3_stmt, StatementCloser> statement(raw);
  const std::string to(kReportMonthLastDay);
  for (auto _ : state) {
    sqlite3_bind_text(raw, 1, to.data(), static_cast<int>(to.size()), SQLITE_STATIC);
    std::vector<DayAccountSum> sums;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(raw)) == SQLITE_ROW) {
      const auto text = [raw](int column) {
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(raw, column)),
                           static_cast<std::size_t>(sqlite3_column_bytes(raw, column)));
      };
      sums.push_back({text(0), text(1), sqlite3_column_int64(raw, 2)});
    }
    if (step != SQLITE_DONE) std::abort();
    sqlite3_reset(raw);
    benchmark::DoNotOptimize(sums);
  }
}

void timing(benchmark::internal::Benchmark* benchmark) {
  benchmark->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime()->Unit(
      benchmark::kMillisecond);
}

BENCHMARK(BM_TaxWorkingVat)->Apply(timing);
BENCHMARK(BM_GroupedFloor)->Apply(timing);

}  // namespace
}  // namespace tavoro::db
