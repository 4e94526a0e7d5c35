// Costs of leave on a book of 5,000 people, each hired in 2024 with a week of
// annual leave recorded in March 2026 (through HR's own command, so the ledger
// and the frozen counts are what a real book holds): the balances of everyone
// at a date, as the balances export reads them (goal: under 1 s), the preview
// of one request (goal: under 20 ms) and the leave calendar of a month (goal:
// under 300 ms). The book is made once, before anything is timed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "payroll_bench_books.hpp"

namespace tavoro::db {
namespace {

constexpr int kPeople = 5'000;

std::string two_digits(int value) {
  return (value < 10 ? "0" : "") + std::to_string(value);
}

void write_hires(BooksContext& books) {
  exec_or_abort(books, "BEGIN");
  insert_bench_hire_events(books, kPeople);
  exec_or_abort(books, "COMMIT");
}

// A Monday-to-Friday week of March 2026 for each person, the weeks taken in turn.
core::Json march_week(int index) {
  constexpr int kMondays[] = {2, 9, 16, 23};
  const int monday = kMondays[index % 4];
  return core::Json{{"employeeId", "e-" + std::to_string(index)},
                    {"typeId", "lt:ke.annual"},
                    {"startDate", "2026-03-" + two_digits(monday)},
                    {"endDate", "2026-03-" + two_digits(monday + 4)},
                    {"halfStart", false},
                    {"halfEnd", false},
                    {"reason", ""},
                    {"overrideNote", "Planned with the team"}};
}

class LeaveBook {
 public:
  LeaveBook() : books_(open_or_abort(file_.path())) {
    bench_call(books_, "setupCompany", {core::parse_json(kBenchCompany)});
    for (const char* module : {"hr", "approvals", "leave"}) {
      bench_call(books_, "setModuleEnabled", {core::Json(module), core::Json(true)});
    }
    insert_bench_employees(books_, kPeople);
    write_hires(books_);
    for (int i = 0; i < kPeople; ++i) bench_call(books_, "recordLeave", {march_week(i)});
  }

  BooksContext& books() { return books_; }

 private:
  TempBook file_;
  BooksContext books_;
};

LeaveBook& leave_book() {
  static LeaveBook out;
  return out;
}

void BM_LeaveBalancesOfEveryone5000(benchmark::State& state) {
  BooksContext& books = leave_book().books();
  const core::Json query{{"asAt", "2026-06-30"}};
  for (auto _ : state) {
    const core::Json text = bench_call(books, "leaveBalancesCsv", {query});
    if (!text.is_string() || text.get_ref<const std::string&>().size() < 100'000) std::abort();
    benchmark::DoNotOptimize(text);
  }
  state.counters["employees"] = kPeople;
}
BENCHMARK(BM_LeaveBalancesOfEveryone5000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PreviewLeave5000(benchmark::State& state) {
  BooksContext& books = leave_book().books();
  core::Json input = march_week(1'234);
  input["startDate"] = "2027-02-01";
  input["endDate"] = "2027-02-12";
  for (auto _ : state) {
    const core::Json preview = bench_call(books, "previewLeave", {input});
    if (preview.value("daysMilli", 0) != 10'000) std::abort();
    benchmark::DoNotOptimize(preview);
  }
}
BENCHMARK(BM_PreviewLeave5000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LeaveCalendarOfAMonth5000(benchmark::State& state) {
  BooksContext& books = leave_book().books();
  const core::Json query{{"startDate", "2026-03-01"}, {"endDate", "2026-03-31"}};
  for (auto _ : state) {
    const core::Json entries = bench_call(books, "leaveCalendar", {query});
    if (entries.size() != kPeople) std::abort();
    benchmark::DoNotOptimize(entries);
  }
  state.counters["employees"] = kPeople;
}
BENCHMARK(BM_LeaveCalendarOfAMonth5000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tavoro::db
