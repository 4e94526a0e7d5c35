// What a leaver's final period, worked out live, costs on a book grown as a
// real one grows: 500 people paid monthly for three years (36 recorded runs,
// some reversed and their copies recorded, with their entries), each paid two
// hours' overtime a month, and 40 of them left, each exit settled by a final
// pay of its own. Timed: reading one settled
// exit (goal: under 50 ms, the final dues' goal), the list of exits, creating
// and recording the month after the three years (goal: under 2 s each, the pay
// run's goal), and reading a recorded run.
//
// The history is made once through the engine's own writes (only the people,
// their hire events and the leavers' overtime claims are written straight in,
// as the other payroll benchmarks write them), on a clock the benchmark moves
// month by month, and closed; the engine then reads every exit back settled.
// Each creation and recording works on a fresh copy of that file, made outside
// the timing, as the pay run benchmark does.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "db/payroll/testing/role_accounts.hpp"
#include "payroll_bench_books.hpp"

namespace tavoro::db {
namespace {

using core::Json;

constexpr int kPeople = 500;
constexpr int kMonths = 36;
constexpr int kLeavers = 40;

// The clock every write of the history reads, moved to each month's days.
std::string& clock_now() {
  static std::string now = "2025-02-01T09:00:00.000Z";
  return now;
}

void at(BooksContext& books, const std::string& day) {
  clock_now() = day + "T09:00:00.000Z";
  books.host_clock = [] { return clock_now(); };
}

// Month 0 is February 2025, the first the Kenyan rates cover; month 36, the
// one timed, is February 2028.
std::string month_at(int index) {
  const int months = 1 + index;
  const int year = 2025 + months / 12;
  const int month = months % 12 + 1;
  return std::to_string(year) + "-" + (month < 10 ? "0" : "") + std::to_string(month);
}

// Leaver k is e-(10 + 12k), whose last day is the 28th of a month spread over
// months 2 to 34: some months lose two people, some none.
std::string leaver(int k) {
  return "e-" + std::to_string(10 + 12 * k);
}
int leaving_month(int k) {
  return 2 + k * 32 / (kLeavers - 1);
}

// A month's run reversed on the next month's 1st, after the month's final
// pays, and its copy recorded: every sixth month, from the fourth.
bool reversed(int month) {
  return month % 6 == 3;
}

Json procedure() {
  return Json{{"reasonGiven", true},
              {"representativeAllowed", false},
              {"contactAttempts", Json::array()},
              {"medicalReportOnFile", false},
              {"overrides", Json::array()}};
}

std::string record(BooksContext& books, const std::string& run_id) {
  const Json run = bench_call(books, "approvePayrollRun", {Json(run_id), Json(nullptr)});
  if (run["status"] != "approved") std::abort();
  return run_id;
}

std::string create_run(BooksContext& books, const std::string& period) {
  const Json run = bench_call(books, "createPayrollRun",
                              {Json{{"period", period},
                                    {"frequency", "monthly"},
                                    {"payDate", period + "-27"},
                                    {"kind", "regular"}}});
  return run["id"].get<std::string>();
}

// Three approved claims of two hours in the leaver's last month, which the
// month's run pays, written straight in as the final dues benchmark does.
void add_overtime(BooksContext& books, int k, const std::string& period) {
  for (const char* day : {"-05", "-12", "-19"}) {
    const auto claimed = sql_execute(
        books.connection,
        "INSERT INTO overtime_claims(id,employee_id,date,hours_milli,class,rate_bps,status,"
        "requester_id,created_at) VALUES(?,?,?,2000,'weekday',15000,'approved','owner',?)",
        {SqlValue("ot-" + std::to_string(k) + day), SqlValue(leaver(k)), SqlValue(period + day),
         SqlValue(clock_now())});
    if (!claimed) std::abort();
  }
}

// Whether person i has left before the month.
bool left_before(int i, int month) {
  const int k = (i - 10) / 12;
  return i >= 10 && (i - 10) % 12 == 0 && k < kLeavers && leaving_month(k) < month;
}

// An approved claim of two hours on the 10th for everyone still employed,
// paid by the month's run: three years of them, as a shop that pays overtime
// keeps them.
void add_monthly_overtime(BooksContext& books, const std::string& period, int month) {
  exec_or_abort(books, "BEGIN");
  for (int i = 0; i < kPeople; ++i) {
    if (left_before(i, month)) continue;
    const auto claimed = sql_execute(
        books.connection,
        "INSERT INTO overtime_claims(id,employee_id,date,hours_milli,class,rate_bps,status,"
        "requester_id,created_at) VALUES(?,?,?,2000,'weekday',15000,'approved','owner',?)",
        {SqlValue("ot-" + period + "-" + std::to_string(i)), SqlValue("e-" + std::to_string(i)),
         SqlValue(period + "-10"), SqlValue(clock_now())});
    if (!claimed) std::abort();
  }
  exec_or_abort(books, "COMMIT");
}

// Started on the 1st with 28 days' notice worked, submitted and approved by
// the owner, who approves exits while the book has no policy of its own.
std::string approve_exit(BooksContext& books, int k, const std::string& period) {
  at(books, period + "-01");
  const Json started = bench_call(books, "startExit",
                                  {Json{{"employeeId", leaver(k)},
                                        {"reason", "resignation"},
                                        {"noticeGivenOn", period + "-01"},
                                        {"lastDay", period + "-28"},
                                        {"noticeMode", "worked"},
                                        {"procedure", procedure()},
                                        {"overrides", Json::array()}}});
  const std::string id = started["id"].get<std::string>();
  add_overtime(books, k, period);
  bench_call(books, "submitExit", {Json{{"id", id}, {"note", "Handover agreed"}}});
  bench_call(books, "decideApproval",
             {Json("exit"), Json(id), Json(true), Json("Handover checked")});
  return id;
}

// The month's final pays, prepared and recorded after the month's run.
void settle(BooksContext& books, const std::string& exit_id) {
  const Json prepared =
      bench_call(books, "settleExit", {Json{{"id", exit_id}, {"note", "Final pay as agreed"}}});
  record(books, prepared["payrollRunId"].get<std::string>());
}

struct History {
  std::vector<std::string> settled_exits;
  std::string recorded_run;  // the last month's run, as recorded
  std::int64_t lines = 0;    // every pay line of the book
  std::int64_t claims = 0;   // every overtime claim
};

History write_history(BooksContext& books) {
  at(books, "2025-01-15");
  bench_call(books, "setupCompany", {core::parse_json(kBenchCompany)});
  for (const std::string& insert : test_support::payroll_role_account_inserts(false)) {
    exec_or_abort(books, insert);
  }
  for (const char* module : {"hr", "approvals", "leave", "payroll", "final_dues"}) {
    bench_call(books, "setModuleEnabled", {Json(module), Json(true)});
  }
  insert_bench_employees(books, kPeople);
  exec_or_abort(books, "BEGIN");
  insert_bench_hire_events(books, kPeople);
  exec_or_abort(books, "COMMIT");
  History out;
  for (int month = 0; month < kMonths; ++month) {
    const std::string period = month_at(month);
    std::vector<std::string> leaving;
    for (int k = 0; k < kLeavers; ++k) {
      if (leaving_month(k) == month) leaving.push_back(approve_exit(books, k, period));
    }
    add_monthly_overtime(books, period, month);
    at(books, period + "-27");
    std::string run_id = record(books, create_run(books, period));
    at(books, period + "-28");
    for (const std::string& exit_id : leaving) {
      settle(books, exit_id);
      out.settled_exits.push_back(exit_id);
    }
    if (reversed(month)) {
      const std::string corrected = month_at(month + 1) + "-01";
      at(books, corrected);
      const Json copy = bench_call(books, "reversePayrollRun", {Json(run_id), Json(corrected)});
      run_id = record(books, copy["id"].get<std::string>());
    }
    out.recorded_run = run_id;
  }
  return out;
}

std::int64_t rows_of(BooksContext& books, std::string_view count) {
  const auto rows = query_scalar(books.connection, count);
  if (!rows || !std::holds_alternative<std::int64_t>(*rows)) std::abort();
  return std::get<std::int64_t>(*rows);
}

class FinalPeriodBook {
 public:
  FinalPeriodBook() {
    {
      BooksContext books = open_or_abort(file_.path());
      history_ = write_history(books);
      // The engine reads back what it wrote: every exit settled, the last
      // month's run holding everyone still employed.
      for (const std::string& id : history_.settled_exits) {
        if (bench_call(books, "getExit", {Json(id)})["status"] != "settled") std::abort();
      }
      const Json run = bench_call(books, "payrollRun", {Json(history_.recorded_run)});
      if (run["lines"].size() != kPeople - kLeavers) std::abort();
      history_.lines = rows_of(books, "SELECT COUNT(*) FROM payroll_lines");
      history_.claims = rows_of(books, "SELECT COUNT(*) FROM overtime_claims");
    }
    for (const char* side : {"-wal", "-shm"}) {
      if (std::filesystem::exists(file_.path() + side)) std::abort();
    }
  }

  const History& history() const { return history_; }

  // A fresh copy of the history under that name, opened on the timed month's
  // pay day; the previous copy of the name must be closed.
  BooksContext fresh_copy(std::string_view name = ".work") const {
    const std::string work = file_.path() + std::string(name);
    for (const char* side : {"-wal", "-shm"}) std::filesystem::remove(work + side);
    std::filesystem::copy_file(file_.path(), work,
                               std::filesystem::copy_options::overwrite_existing);
    BooksContext books = open_or_abort(work);
    at(books, kTimedMonth + "-27");
    return books;
  }

  static inline const std::string kTimedMonth = month_at(kMonths);

 private:
  TempBook file_;
  History history_;
};

const FinalPeriodBook& final_period_book() {
  static const FinalPeriodBook out;
  return out;
}

// One copy, opened once, for the reads that change nothing.
BooksContext& read_copy() {
  static BooksContext books = final_period_book().fresh_copy(".read");
  return books;
}

void counters(benchmark::State& state) {
  state.counters["lines"] = static_cast<double>(final_period_book().history().lines);
  state.counters["people"] = kPeople;
  state.counters["overtime_claims"] = static_cast<double>(final_period_book().history().claims);
  state.counters["runs"] = kMonths;
  state.counters["settled_exits"] = kLeavers;
}

// The exit of the leaver who left in the middle of the three years.
void BM_GetSettledExit(benchmark::State& state) {
  const std::string id = final_period_book().history().settled_exits[kLeavers / 2];
  BooksContext& books = read_copy();
  for (auto _ : state) {
    const Json exit = bench_call(books, "getExit", {Json(id)});
    if (exit["status"] != "settled") std::abort();
    benchmark::DoNotOptimize(exit);
  }
  counters(state);
}
BENCHMARK(BM_GetSettledExit)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListExits(benchmark::State& state) {
  BooksContext& books = read_copy();
  for (auto _ : state) {
    const Json exits = bench_call(books, "exits", {Json::object()});
    if (exits.size() != kLeavers) std::abort();
    benchmark::DoNotOptimize(exits);
  }
  counters(state);
}
BENCHMARK(BM_ListExits)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadRecordedRun(benchmark::State& state) {
  const std::string id = final_period_book().history().recorded_run;
  BooksContext& books = read_copy();
  for (auto _ : state) {
    const Json run = bench_call(books, "payrollRun", {Json(id)});
    if (run["lines"].size() != kPeople - kLeavers) std::abort();
    benchmark::DoNotOptimize(run);
  }
  counters(state);
}
BENCHMARK(BM_ReadRecordedRun)->Unit(benchmark::kMillisecond)->UseRealTime();

// A fresh copy of the history each iteration, made outside the timing.
BooksContext fresh_history() {
  return final_period_book().fresh_copy();
}

void BM_CreateRunAfterThreeYears(benchmark::State& state) {
  time_on_fresh_books(
      state, fresh_history, [](BooksContext&) { return 0; },
      [](BooksContext& books, int) {
        const Json run = bench_call(books, "createPayrollRun",
                                    {Json{{"period", FinalPeriodBook::kTimedMonth},
                                          {"frequency", "monthly"},
                                          {"payDate", FinalPeriodBook::kTimedMonth + "-27"},
                                          {"kind", "regular"}}});
        if (run["lines"].size() != kPeople - kLeavers) std::abort();
        benchmark::DoNotOptimize(run);
      });
  counters(state);
}
BENCHMARK(BM_CreateRunAfterThreeYears)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Recording it: its entry posted, the final pay held elsewhere checked and the
// month's pay claimed for everyone on it.
void BM_RecordRunAfterThreeYears(benchmark::State& state) {
  time_on_fresh_books(
      state, fresh_history,
      [](BooksContext& books) { return create_run(books, FinalPeriodBook::kTimedMonth); },
      [](BooksContext& books, const std::string& run_id) {
        benchmark::DoNotOptimize(record(books, run_id));
      });
  counters(state);
}
BENCHMARK(BM_RecordRunAfterThreeYears)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
}  // namespace tavoro::db
