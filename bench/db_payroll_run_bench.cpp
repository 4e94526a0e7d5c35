// Costs of a 5,000-employee month's pay run through the engine entry: creating
// it, which calculates every line (goal: under 2 s), and recording it, which
// posts the run's entry and freezes its settings (goal: under 2 s). Each
// iteration works on a month of its own, so no run meets another's.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "db/payroll/payroll.hpp"
#include "payroll_bench_books.hpp"

namespace tavoro::db {
namespace {

constexpr int kEmployees = 5'000;

constexpr std::string_view kPayrollCompany = R"({
  "name": "Duka", "packId": "ke", "packVersion": "1", "currency": "KES",
  "fiscalYearStart": "01-01", "startDate": "2024-01-01",
  "accounts": [
    {"code": "1020", "name": "KCB Current", "type": "asset", "role": "bank"},
    {"code": "3900", "name": "Opening balances", "type": "equity", "role": "openingBalances"}
  ],
  "rules": []
})";

struct PayrollBook {
  PayrollBook() : books(open_or_abort(file.path())) {}

  TempBook file;
  BooksContext books;
  int next_month = 0;
};

// A company with every account a recorded run posts to and 5,000 employees.
void set_up(BooksContext& books) {
  bench_call(books, "setupCompany", {core::parse_json(kPayrollCompany)});
  const std::vector<std::tuple<const char*, const char*, const char*, const char*>> roles = {
      {"a-sal", "Gross salaries", "salaries", "expense"},
      {"a-emp", "Employer statutory", "employerStatutoryCosts", "expense"},
      {"a-loan", "Staff advances", "staffLoans", "asset"},
      {"a-net", "Net salaries", "netSalariesPayable", "liability"},
      {"a-paye", "PAYE", "payePayable", "liability"},
      {"a-nssf", "NSSF", "nssfPayable", "liability"},
      {"a-shif", "SHIF", "shifPayable", "liability"},
      {"a-ahl", "Housing levy", "housingLevyPayable", "liability"},
      {"a-nita", "NITA", "nitaPayable", "liability"},
      {"a-vol", "Voluntary", "voluntaryDeductionsPayable", "liability"}};
  int code = 2400;
  for (const auto& [id, name, role, type] : roles) {
    exec_or_abort(books, std::string("INSERT INTO accounts(id,code,name,type,role) VALUES('") + id +
                             "','" + std::to_string(code++) + "','" + name + "','" + type + "','" +
                             role + "')");
  }
  insert_bench_employees(books, kEmployees);
}

PayrollBook& book() {
  static PayrollBook out;
  static const bool ready = (set_up(out.books), true);
  (void)ready;
  return out;
}

// A month not used before: 2026-01, 2026-02, ... then into the next years.
std::string fresh_month(PayrollBook& book) {
  const int index = book.next_month++;
  const int year = 2026 + index / 12;
  const int month = index % 12 + 1;
  return std::to_string(year) + "-" + (month < 10 ? "0" : "") + std::to_string(month);
}

std::string create_run(PayrollBook& book, const std::string& period) {
  const core::Json run = bench_call(book.books, "createPayrollRun",
                                    {core::Json{{"period", period},
                                                {"frequency", "monthly"},
                                                {"payDate", period + "-27"},
                                                {"kind", "regular"}}});
  if (run["lines"].size() != kEmployees) std::abort();
  return run["id"].get<std::string>();
}

// Creating the month's run: every employee's line calculated and stored.
void BM_CreatePayrollRun5000(benchmark::State& state) {
  PayrollBook& payroll = book();
  for (auto _ : state) {
    const std::string run_id = create_run(payroll, fresh_month(payroll));
    state.PauseTiming();
    bench_call(payroll.books, "discardPayrollRun", {core::Json(run_id)});
    state.ResumeTiming();
  }
  state.counters["employees"] = kEmployees;
}
BENCHMARK(BM_CreatePayrollRun5000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Recording a created run of 5,000 lines: its entry posted.
void BM_RecordPayrollRun5000(benchmark::State& state) {
  PayrollBook& payroll = book();
  for (auto _ : state) {
    state.PauseTiming();
    const std::string run_id = create_run(payroll, fresh_month(payroll));
    state.ResumeTiming();
    const core::Json run =
        bench_call(payroll.books, "approvePayrollRun", {core::Json(run_id), core::Json(nullptr)});
    if (run["status"] != "approved") std::abort();
    benchmark::DoNotOptimize(run);
  }
  state.counters["employees"] = kEmployees;
}
BENCHMARK(BM_RecordPayrollRun5000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace tavoro::db
