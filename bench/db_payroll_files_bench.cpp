// Costs of the files of a posted 5,000-employee month: the bank payment file
// (goal: under 500 ms) and the payslips, each with its year to date and printed
// as a PDF (goal: all 5,000 under 30 s). The run is created through the engine
// and marked posted as the recording leaves it, with one payroll entry.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "db/books/journal/entry_writer.hpp"
#include "db/payroll/files/payroll_files.hpp"
#include "db/payroll/payslips/payslips.hpp"
#include "payroll_bench_books.hpp"

namespace tavoro::db {
namespace {

constexpr int kEmployees = 5'000;

constexpr std::string_view kPayrollCompany = R"({
  "name": "Duka", "packId": "ke", "packVersion": "1", "currency": "KES",
  "fiscalYearStart": "01-01", "startDate": "2024-01-01",
  "accounts": [
    {"code": "1020", "name": "KCB Current", "type": "asset", "role": "bank"},
    {"code": "2300", "name": "PAYE payable", "type": "liability"},
    {"code": "3900", "name": "Opening balances", "type": "equity", "role": "openingBalances"},
    {"code": "6100", "name": "Salaries", "type": "expense"}
  ],
  "rules": []
})";

struct PostedMonth {
  PostedMonth() : books(open_or_abort(file.path())) {}

  TempBook file;
  BooksContext books;
  std::string run_id;
};

PostedMonth& posted_month() {
  static PostedMonth month;
  return month;
}

void set_up(BooksContext& books, std::string& run_id) {
  bench_call(books, "setupCompany", {core::parse_json(kPayrollCompany)});
  insert_bench_employees(books, kEmployees);
  const core::Json run = bench_call(books, "createPayrollRun",
                                    {core::Json{{"period", "2026-06"},
                                                {"frequency", "monthly"},
                                                {"payDate", "2026-06-27"},
                                                {"kind", "regular"}}});
  run_id = run["id"].get<std::string>();
  core::JournalDraft draft;
  draft.date = "2026-06-30";
  draft.memo = "Payroll";
  draft.source = core::EntrySource::Payroll;
  draft.source_ref = run_id;
  draft.lines = {
      core::JournalLine{bench_account(books, "6100"), 1000, std::nullopt, std::nullopt, {}},
      core::JournalLine{bench_account(books, "1020"), -1000, std::nullopt, std::nullopt, {}}};
  const auto posted = post_entry(books, draft);
  if (!posted) std::abort();
  auto entry = query_scalar(
      books.connection, "SELECT id FROM entries WHERE source='payroll' AND source_ref=?", {run_id});
  if (!entry || !std::holds_alternative<std::string>(*entry)) std::abort();
  const auto marked = sql_execute(books.connection,
                                  "UPDATE payroll_runs SET entry_id=?,status='approved' WHERE id=?",
                                  {SqlValue(std::get<std::string>(*entry)), SqlValue(run_id)});
  if (!marked) std::abort();
}

PostedMonth& month() {
  PostedMonth& out = posted_month();
  if (out.run_id.empty()) set_up(out.books, out.run_id);
  return out;
}

void BM_PayrollBankFile5000(benchmark::State& state) {
  PostedMonth& posted = month();
  for (auto _ : state) {
    auto file = build_payment_file(posted.books, posted.run_id, "bank-equity", false);
    if (!file || file->row_count != kEmployees) std::abort();
    benchmark::DoNotOptimize(file);
  }
  state.counters["employees"] = kEmployees;
}
BENCHMARK(BM_PayrollBankFile5000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The month's 5,000 payslips, each with its PDF, the run read once.
void BM_Payslips5000(benchmark::State& state) {
  PostedMonth& posted = month();
  for (auto _ : state) {
    auto payslips = build_run_payslips(posted.books, posted.run_id);
    if (!payslips || payslips->payslips.size() != kEmployees) std::abort();
    const auto money = paper_money(posted.books);
    if (!money) std::abort();
    std::size_t bytes = 0;
    for (const PayslipData& payslip : payslips->payslips) {
      bytes += payroll_text_pdf("Payslip", payslip_text_lines(payslip, *money)).size();
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["employees"] = kEmployees;
}
BENCHMARK(BM_Payslips5000)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// One employee's payslip asked for alone, with its PDF: it reads the whole run.
void BM_PayslipPdfOf5000Run(benchmark::State& state) {
  PostedMonth& posted = month();
  int next = 0;
  for (auto _ : state) {
    const std::string employee_id = "e-" + std::to_string(next++ % kEmployees);
    auto payslip = build_payslip(posted.books, posted.run_id, employee_id);
    const auto money = paper_money(posted.books);
    if (!payslip || !money) std::abort();
    const std::string pdf = payroll_text_pdf("Payslip", payslip_text_lines(*payslip, *money));
    benchmark::DoNotOptimize(pdf);
  }
}
BENCHMARK(BM_PayslipPdfOf5000Run)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

// What the run screen asks for to print every payslip: the whole run through
// the engine entry (reply redaction included), a page of 500 at a time, each
// page written out as the host would send it.
void BM_RunPayslipsMethod5000(benchmark::State& state) {
  PostedMonth& posted = month();
  for (auto _ : state) {
    std::size_t printed = 0;
    std::size_t bytes = 0;
    for (std::size_t offset = 0; offset < static_cast<std::size_t>(kEmployees); offset += 500) {
      const core::Json page =
          bench_call(posted.books, "payrollRunPayslips",
                     {core::Json(posted.run_id), core::Json{{"offset", offset}, {"limit", 500}}});
      printed += page["payslips"].size();
      bytes += page.dump().size();
    }
    if (printed != static_cast<std::size_t>(kEmployees)) std::abort();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["employees"] = kEmployees;
}
BENCHMARK(BM_RunPayslipsMethod5000)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The same one payslip at a time, as the screen used to ask: one call here,
// 5,000 of them for the run.
void BM_PayslipMethodOf5000Run(benchmark::State& state) {
  PostedMonth& posted = month();
  int next = 0;
  for (auto _ : state) {
    const std::string employee_id = "e-" + std::to_string(next++ % kEmployees);
    const core::Json payslip = bench_call(posted.books, "payrollPayslip",
                                          {core::Json(posted.run_id), core::Json(employee_id)});
    benchmark::DoNotOptimize(payslip);
  }
}
BENCHMARK(BM_PayslipMethodOf5000Run)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace
}  // namespace tavoro::db
