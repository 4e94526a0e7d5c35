// The cost of an employee's personal data export for a rich record: ten years
// of monthly payslips (each rebuilt as its full payslip with the year to
// date), two weeks of leave a year and a marked working day for every weekday
// of the ten years. Goal: under 1 s for the JSON file. The book is made once,
// before anything is timed; each export writes its audit event, as it must.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "core/actor.hpp"
#include "core/dates.hpp"
#include "db/payroll/testing/role_accounts.hpp"
#include "payroll_bench_books.hpp"

namespace tavoro::db {
namespace {

constexpr int kYears = 10;
constexpr int kFirstYear = 2025;

std::string two_digits(int value) {
  return (value < 10 ? "0" : "") + std::to_string(value);
}

// February 2025 is the first month the Kenyan rates cover.
std::string month_at(int index) {
  const int months = 1 + index;
  return std::to_string(kFirstYear + months / 12) + "-" + two_digits(months % 12 + 1);
}

core::Actor employee_member() {
  core::Actor actor = core::device_owner_actor();
  actor.id = "m-amina";
  actor.name = "Amina";
  actor.role = "Staff";
  actor.permissions = {};
  return actor;
}

void write_hire(BooksContext& books) {
  exec_or_abort(books,
                "INSERT INTO employee_events(id,employee_id,kind,effective_date,data_json,actor_id,"
                "actor_name,created_at) VALUES('ev-hire','e-0','hire','2025-01-01',"
                "'{\"jobTitle\":\"Shop assistant\"}','owner','Owner','2025-01-01T00:00:00Z')");
  exec_or_abort(books, "UPDATE employees SET user_id='m-amina' WHERE id='e-0'");
}

void write_payslips(BooksContext& books) {
  for (int i = 0; i < kYears * 12; ++i) {
    const std::string period = month_at(i);
    const core::Json run = bench_call(books, "createPayrollRun",
                                      {core::Json{{"period", period},
                                                  {"frequency", "monthly"},
                                                  {"payDate", period + "-27"},
                                                  {"kind", "regular"}}});
    const core::Json approved = bench_call(books, "approvePayrollRun", {run["id"], nullptr});
    if (approved["status"] != "approved") std::abort();
  }
}

// Two weeks in August each year.
void write_leave(BooksContext& books) {
  for (int year = kFirstYear; year < kFirstYear + kYears; ++year) {
    bench_call(books, "recordLeave",
               {core::Json{{"employeeId", "e-0"},
                           {"typeId", "lt:ke.annual"},
                           {"startDate", std::to_string(year) + "-08-04"},
                           {"endDate", std::to_string(year) + "-08-15"},
                           {"halfStart", false},
                           {"halfEnd", false},
                           {"reason", "Family visit"},
                           {"overrideNote", "Planned with the team"}}});
  }
}

// Every weekday of the ten years marked present, written straight into the
// book: the sheet's save is not what is measured.
void write_attendance(BooksContext& books) {
  exec_or_abort(books, "BEGIN");
  std::string day = std::to_string(kFirstYear) + "-01-01";
  const std::string end = std::to_string(kFirstYear + kYears) + "-01-01";
  int weekday = 3;  // 2025-01-01 is a Wednesday (Monday 1)
  while (day < end) {
    if (weekday <= 5) {
      const auto done = sql_execute(
          books.connection,
          "INSERT INTO attendance_days(id,employee_id,date,status,hours_milli,source,note,"
          "recorded_by,updated_at) VALUES(?,'e-0',?,'present',8000,'sheet','','owner',"
          "'2025-01-01T00:00:00Z')",
          {SqlValue("att-" + day), SqlValue(day)});
      if (!done) std::abort();
    }
    const auto next = core::add_days(day, 1);
    if (!next) std::abort();
    day = *next;
    weekday = weekday % 7 + 1;
  }
  exec_or_abort(books, "COMMIT");
}

class ExportBook {
 public:
  ExportBook() : books_(open_or_abort(file_.path())) {
    bench_call(books_, "setupCompany", {core::parse_json(kBenchCompany)});
    for (const std::string& insert : test_support::payroll_role_account_inserts(false)) {
      exec_or_abort(books_, insert);
    }
    for (const char* module : {"hr", "leave", "attendance"}) {
      bench_call(books_, "setModuleEnabled", {core::Json(module), core::Json(true)});
    }
    insert_bench_employees(books_, 3);
    write_hire(books_);
    write_payslips(books_);
    write_leave(books_);
    write_attendance(books_);
    books_.session_actor = employee_member();
  }

  BooksContext& books() { return books_; }

 private:
  TempBook file_;
  BooksContext books_;
};

ExportBook& export_book() {
  static ExportBook out;
  return out;
}

void BM_DataExportOfTenYears(benchmark::State& state) {
  BooksContext& books = export_book().books();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const core::Json file = bench_call(books, "myDataExport", {});
    bytes = file["bytes"].size();
    if (bytes < 500'000) std::abort();
    benchmark::DoNotOptimize(file);
  }
  state.counters["payslips"] = kYears * 12;
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DataExportOfTenYears)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DataExportPdfOfTenYears(benchmark::State& state) {
  BooksContext& books = export_book().books();
  for (auto _ : state) {
    const core::Json file = bench_call(books, "myDataExportPdf", {});
    if (file["name"] != "my-data.pdf") std::abort();
    benchmark::DoNotOptimize(file);
  }
}
BENCHMARK(BM_DataExportPdfOfTenYears)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tavoro::db
