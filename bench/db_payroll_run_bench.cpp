// Costs of a 5,000-employee month's pay run through the engine entry: creating
// it, which calculates every line (goal: under 2 s, on people written straight
// into the book and on people saved whole through HR), and recording it, which
// posts the run's entry and freezes its settings (goal: under 2 s). Both read
// HR's leave settings and the country's holidays, as a served book does.
//
// Both work against a book that already holds a year of history: the twelve
// months from February 2025 created and recorded once, before anything is
// timed, in a file of its own. Squaring earlier pay periods reads every earlier
// posted month of each employee, and what a run leaves behind (its lines, a
// reversal, a discarded copy) would slow the next one, so each iteration
// works on a fresh copy of that file, made outside the timing, and runs
// February 2026: every repetition sees the same history.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "db/payroll/payroll.hpp"
#include "db/payroll/testing/role_accounts.hpp"
#include "payroll_bench_books.hpp"

namespace tavoro::db {
namespace {

constexpr int kEmployees = 5'000;
constexpr int kHistoryMonths = 12;

// How the 5,000 people come into the book: written straight into it, or each
// saved through HR's own save as the employee import saves them, whole: the
// record with its stamps, its hire event and the copy of its state.
enum class People { Written, Saved };

void save_bench_employees(BooksContext& books, int count) {
  for (int i = 0; i < count; ++i) {
    const core::Json saved =
        bench_call(books, "saveEmployee", {employee_input_to_json(bench_employee(i))});
    if (!saved.contains("id")) std::abort();
  }
}

// A company with every account a recorded run posts to and 5,000 employees.
void set_up(BooksContext& books, People people) {
  bench_call(books, "setupCompany", {core::parse_json(kBenchCompany)});
  for (const std::string& insert : test_support::payroll_role_account_inserts(false)) {
    exec_or_abort(books, insert);
  }
  if (people == People::Written) {
    insert_bench_employees(books, kEmployees);
  } else {
    bench_call(books, "setModuleEnabled", {core::Json("hr"), core::Json(true)});
    save_bench_employees(books, kEmployees);
  }
  // The run must count with HR's leave settings and holidays, not payroll's
  // "nothing recorded" stand-in: only HR's side knows the Kenyan day divisor.
  const auto settings = hr_pay_sources().load_leave_settings(books);
  if (!settings || settings->day_rate_divisor != 30) std::abort();
}

std::string month_at(int index) {
  const int year = 2025 + index / 12;
  const int month = index % 12 + 1;
  return std::to_string(year) + "-" + (month < 10 ? "0" : "") + std::to_string(month);
}

std::string create_run(BooksContext& books, const std::string& period) {
  const core::Json run = bench_call(books, "createPayrollRun",
                                    {core::Json{{"period", period},
                                                {"frequency", "monthly"},
                                                {"payDate", period + "-27"},
                                                {"kind", "regular"}}});
  if (run["lines"].size() != kEmployees) std::abort();
  return run["id"].get<std::string>();
}

// The month each iteration runs: the one after the year of history.
const std::string kTimedMonth = month_at(1 + kHistoryMonths);

// The company, then a year from February 2025 (the first month the Kenyan
// rates cover) recorded month by month, in a closed file each iteration copies.
class HistoryBook {
 public:
  explicit HistoryBook(People people) {
    {
      BooksContext books = open_or_abort(history());
      set_up(books, people);
      for (int i = 1; i <= kHistoryMonths; ++i) {
        const std::string run_id = create_run(books, month_at(i));
        const core::Json run =
            bench_call(books, "approvePayrollRun", {core::Json(run_id), core::Json(nullptr)});
        if (run["status"] != "approved") std::abort();
      }
    }
    for (const char* side : {"-wal", "-shm"}) {
      if (std::filesystem::exists(history() + side)) std::abort();  // the close left it whole
    }
  }

  // A fresh copy of the history, opened; the previous copy must be closed.
  BooksContext fresh_copy() const {
    const std::string work = file_.path() + ".work";
    for (const char* side : {"-wal", "-shm"}) std::filesystem::remove(work + side);
    std::filesystem::copy_file(history(), work, std::filesystem::copy_options::overwrite_existing);
    return open_or_abort(work);
  }

 private:
  std::string history() const { return file_.path(); }

  TempBook file_;
};

const HistoryBook& history_book() {
  static const HistoryBook out(People::Written);
  return out;
}

const HistoryBook& saved_people_book() {
  static const HistoryBook out(People::Saved);
  return out;
}

// Creating the month's run on a fresh copy of the history: every employee's
// line calculated and stored.
void time_creating(benchmark::State& state, const HistoryBook& history) {
  time_on_fresh_books(
      state, [&] { return history.fresh_copy(); }, [](BooksContext&) { return 0; },
      [](BooksContext& books, int) { benchmark::DoNotOptimize(create_run(books, kTimedMonth)); });
  state.counters["employees"] = kEmployees;
}

void BM_CreatePayrollRun5000(benchmark::State& state) {
  time_creating(state, history_book());
}
BENCHMARK(BM_CreatePayrollRun5000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same month over people saved whole, as the import makes them (goal: under
// 2 s too).
void BM_CreatePayrollRun5000SavedWhole(benchmark::State& state) {
  time_creating(state, saved_people_book());
}
BENCHMARK(BM_CreatePayrollRun5000SavedWhole)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// Recording a created run of 5,000 lines: its entry posted.
void BM_RecordPayrollRun5000(benchmark::State& state) {
  const HistoryBook& history = history_book();
  time_on_fresh_books(
      state, [&] { return history.fresh_copy(); },
      [](BooksContext& books) { return create_run(books, kTimedMonth); },
      [](BooksContext& books, const std::string& run_id) {
        const core::Json run =
            bench_call(books, "approvePayrollRun", {core::Json(run_id), core::Json(nullptr)});
        if (run["status"] != "approved") std::abort();
        benchmark::DoNotOptimize(run);
      });
  state.counters["employees"] = kEmployees;
}
BENCHMARK(BM_RecordPayrollRun5000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace tavoro::db
