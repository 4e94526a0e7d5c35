// Costs of HR's people reports on a book of 5,000 people with ten years of
// history each (a hire in 2016, a pay rise every January, a transfer between
// five branches every third year, and one in ten leaving and coming back),
// written straight into the book: headcount and turnover month by month over
// the ten years (goal: under 1 s), people today and people alerts on one day
// (goal: under 100 ms each), and the staff cost of a year of posted pay runs by
// branch (goal: under 500 ms). The books are made once, before anything is
// timed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/payroll/lines/payroll_line.hpp"
#include "db/payroll/testing/role_accounts.hpp"
#include "payroll_bench_books.hpp"

namespace tavoro::db {
namespace {

// Times the people reports on two separate books. HistoryBook holds an employee row and a chain of
// dated events for each person, and the headcount, turnover, people today and alerts benchmarks
// share it through history_book(). PayBook holds twelve posted runs copied from one calculated
// draft and serves the staff cost benchmark alone. Both spread people over the same branches
// through branch_of. Each book is built on first use, so a run filtered to one benchmark builds
// just the book it needs.
constexpr int kPeople = 5'000;
constexpr int kBranches = 5;

std::string branch_of(int index) {
  return "br-" + std::to_string(index % kBranches);
}

std::string two_digits(int value) {
  return (value < 10 ? "0" : "") + std::to_string(value);
}

// The ids come from branch_of, which the events and pay lines use as well; a branch missing here
// would leave them pointing at nothing.
void insert_branches(BooksContext& books) {
  for (int i = 0; i < kBranches; ++i) {
    exec_or_abort(books, "INSERT INTO dimensions(id,kind,code,name) VALUES('" + branch_of(i) +
                             "','branch','B" + std::to_string(i) + "','Branch " +
                             std::to_string(i) + "')");
  }
}

// Numbers the events in one sequence for the whole book, so one writer has to serve all the
// people: a second one on the same book would start again at ev-0 and repeat ids. It keeps a
// reference, so the book must outlive it.
class HistoryWriter {
 public:
  explicit HistoryWriter(BooksContext& books) : books_(books) {}

  void event(const std::string& employee, std::string_view kind, const std::string& date,
             const core::Json& data) {
    const auto done = sql_execute(
        books_.connection,
        "INSERT INTO employee_events(id,employee_id,kind,effective_date,data_json,actor_id,"
        "actor_name,created_at) VALUES(?,?,?,?,?,'owner','Owner','2026-01-01T00:00:00Z')",
        {SqlValue("ev-" + std::to_string(next_++)), SqlValue(employee), SqlValue(std::string(kind)),
         SqlValue(date), SqlValue(data.dump())});
    if (!done) std::abort();
  }

 private:
  BooksContext& books_;
  int next_ = 0;
};

// Ten years of one person's history, from a hire in the first half of 2016.
void write_history(BooksContext& books, HistoryWriter& writer, int index) {
  const std::string id = "e-" + std::to_string(index);
  // Months run from 01 to 06 and days from 01 to 28, so each date exists in its month. Index 33
  // gives 2016-04-06.
  const std::string hired = "2016-" + two_digits(1 + index % 6) + "-" + two_digits(1 + index % 28);
  EmployeeInput record = bench_employee(index);
  record.start_date = hired;
  record.dims.branch = branch_of(index);
  const auto done = sql_execute(
      books.connection, "INSERT INTO employees(id,data_json,created_at,updated_at) VALUES(?,?,?,?)",
      {SqlValue(id), SqlValue(employee_input_to_json(record).dump()),
       SqlValue(std::string("2026-01-01T00:00:00Z")),
       SqlValue(std::string("2026-01-01T00:00:00Z"))});
  if (!done) std::abort();
  writer.event(id, "hire", hired,
               {{"jobTitle", "Shop assistant"},
                {"basicPay", record.basic_pay},
                {"dims", {{"branch", branch_of(index)}}},
                {"probationEnd", "2016-09-30"}});
  for (int year = 2017; year <= 2026; ++year) {
    const std::string january = std::to_string(year) + "-01-01";
    // The rise is counted from the pay at hire, not from the year before: 50,000 more in 2017 and
    // 500,000 more in 2026. The employee row keeps the pay at hire, so later pay is found in the
    // events alone.
    writer.event(id, "pay", january, {{"basicPay", record.basic_pay + (year - 2016) * 50'000}});
    // True for 2019, 2022 and 2025. Index 0 starts in br-0 and moves to br-4, br-2 and back to
    // br-0, as those years leave 4, 2 and 0 when divided by 5. Everyone shifts by the same step,
    // so the branches stay equal in size before leavers are taken out.
    if (year % 3 == 0) {
      writer.event(id, "transfer", std::to_string(year) + "-07-01",
                   {{"dims", {{"branch", branch_of(index + year)}}}});
    }
  }
  // These two events are written after the pay events up to 2026, so the order of insertion and of
  // event ids is not the order of dates; effective_date alone gives the sequence. The 500 people
  // concerned are away from the end of March 2021 until February 2022.
  if (index % 10 == 0) {
    writer.event(id, "exit", "2021-03-31", {{"reason", "resignation"}});
    writer.event(id, "rehire", "2022-02-01", {{"jobTitle", "Shop assistant"}});
  }
}

class HistoryBook {
 public:
  HistoryBook() : books_(open_or_abort(file_.path())) {
    bench_call(books_, "setupCompany", {core::parse_json(kBenchCompany)});
    bench_call(books_, "setModuleEnabled", {core::Json("hr"), core::Json(true)});
    insert_branches(books_);
    HistoryWriter writer(books_);
    // One transaction for 5,000 employee rows and 71,000 events: 14 for each person and two more
    // for each of the 500 who leave and return.
    exec_or_abort(books_, "BEGIN");
    for (int i = 0; i < kPeople; ++i) write_history(books_, writer, i);
    exec_or_abort(books_, "COMMIT");
  }

  BooksContext& books() { return books_; }

 private:
  TempBook file_;
  BooksContext books_;
};

HistoryBook& history_book() {
  static HistoryBook out;
  return out;
}

void BM_HeadcountTenYears5000(benchmark::State& state) {
  BooksContext& books = history_book().books();
  const core::Json query{{"startDate", "2016-01-01"}, {"endDate", "2025-12-31"}};
  for (auto _ : state) {
    const core::Json rows = bench_call(books, "hrHeadcountReport", {query});
    // Ten years give 120 monthly rows, and row 119 is December 2025. By then all who left have
    // been rehired, so the full 5,000 must be counted.
    if (rows.size() != 120 || rows[119]["headcount"] != kPeople) std::abort();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["employees"] = kPeople;
}
BENCHMARK(BM_HeadcountTenYears5000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TurnoverTenYearsOfABranch5000(benchmark::State& state) {
  BooksContext& books = history_book().books();
  const core::Json query{
      {"startDate", "2016-01-01"}, {"endDate", "2025-12-31"}, {"dims", {{"branch", "br-2"}}}};
  for (auto _ : state) {
    const core::Json rows = bench_call(books, "hrTurnoverReport", {query});
    // A month has its row whatever the branch filter leaves in it, so the count is the same 120 as
    // for the whole company.
    if (rows.size() != 120) std::abort();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["employees"] = kPeople;
}
BENCHMARK(BM_TurnoverTenYearsOfABranch5000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeopleToday5000(benchmark::State& state) {
  BooksContext& books = history_book().books();
  for (auto _ : state) {
    const core::Json today = bench_call(books, "peopleToday", {core::Json{{"asAt", "2026-03-15"}}});
    if (today["headcount"] != kPeople) std::abort();
    benchmark::DoNotOptimize(today);
  }
  state.counters["employees"] = kPeople;
}
BENCHMARK(BM_PeopleToday5000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeopleAlerts5000(benchmark::State& state) {
  BooksContext& books = history_book().books();
  for (auto _ : state) {
    const core::Json alerts = bench_call(books, "peopleAlerts",
                                         {core::Json{{"asAt", "2026-03-15"}, {"horizonDays", 90}}});
    benchmark::DoNotOptimize(alerts);
  }
  state.counters["employees"] = kPeople;
}
BENCHMARK(BM_PeopleAlerts5000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A year of posted monthly runs for the 5,000, each line the one a real run
// calculates, the people spread over five branches.
class PayBook {
 public:
  PayBook() : books_(open_or_abort(file_.path())) {
    bench_call(books_, "setupCompany", {core::parse_json(kBenchCompany)});
    // The accounts have to be there before the pay run is created below.
    for (const std::string& insert : test_support::payroll_role_account_inserts(false)) {
      exec_or_abort(books_, insert);
    }
    insert_branches(books_);
    insert_bench_employees(books_, kPeople);
    const core::Json run = bench_call(books_, "createPayrollRun",
                                      {core::Json{{"period", "2025-02"},
                                                  {"frequency", "monthly"},
                                                  {"payDate", "2025-02-27"},
                                                  {"kind", "regular"}}});
    const std::string draft = run["id"].get<std::string>();
    // The order is by text, so e-10 comes before e-2. post_month takes the branch from the
    // position in this list, and the fixed order keeps each person in one branch all year.
    const auto stored = query_all_rows(books_.connection,
                                       "SELECT employee_id,data_json FROM payroll_lines WHERE "
                                       "run_id=? ORDER BY employee_id",
                                       {SqlValue(draft)});
    if (!stored || stored->size() != kPeople) std::abort();
    exec_or_abort(books_, "PRAGMA foreign_keys=OFF");
    exec_or_abort(books_, "BEGIN");
    for (int month = 1; month <= 12; ++month) post_month(month, *stored);
    exec_or_abort(books_, "COMMIT");
    exec_or_abort(books_, "PRAGMA foreign_keys=ON");
  }

  BooksContext& books() { return books_; }

 private:
  // Copies the draft's lines into one posted run. Id, run and branch are stored both in columns
  // and inside the JSON, so they are changed on the decoded line first and the columns are filled
  // from the same values. The days 01, 27 and 28 exist in every month, so the dates need no
  // calendar.
  void post_month(int month, const std::vector<RowMap>& lines) {
    const std::string period = "2025-" + two_digits(month);
    const std::string run_id = "posted-" + period;
    exec_or_abort(books_,
                  "INSERT INTO payroll_runs(id,period,frequency,pay_date,kind,status,totals_json,"
                  "settings_json,business_name,entry_id,created_at,period_start,period_end) "
                  "VALUES('" +
                      run_id + "','" + period + "','monthly','" + period +
                      "-27','regular','approved','{}','{}','Duka','entry-" + period + "','t','" +
                      period + "-01','" + period + "-28')");
    int index = 0;
    for (const RowMap& row : lines) {
      auto line = deserialize_payroll_line(std::get<std::string>(row.at("data_json")));
      if (!line) std::abort();
      line->id = run_id + "-" + std::to_string(index);
      line->run_id = run_id;
      line->employee.data.dims.branch = branch_of(index++);
      const auto done = sql_execute(
          books_.connection,
          "INSERT INTO payroll_lines(id,run_id,employee_id,branch_id,data_json) VALUES(?,?,?,?,?)",
          {SqlValue(line->id), SqlValue(run_id), row.at("employee_id"),
           SqlValue(*line->employee.data.dims.branch),
           SqlValue(serialize_payroll_line(*line).dump())});
      if (!done) std::abort();
    }
  }

  TempBook file_;
  BooksContext books_;
};

void BM_StaffCostYearByBranch5000(benchmark::State& state) {
  // Built on the first call, before the loop, and kept when the library calls this function again
  // with more iterations.
  static PayBook book;
  const core::Json query{{"startDate", "2025-01-01"}, {"endDate", "2025-12-31"}};
  for (auto _ : state) {
    const core::Json rows = bench_call(book.books(), "hrStaffCostReport", {query});
    // One row for each month and branch, 60 in all.
    if (rows.size() != 12 * kBranches) std::abort();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["lines"] = 12 * kPeople;
}
BENCHMARK(BM_StaffCostYearByBranch5000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tavoro::db
