// The training cost report over a book of 10,000 sessions of 20 courses, each
// session attended by five of 200 people with a sixth marked absent. Goal: the
// report over every session under 300 ms. The book is made once, before
// anything is timed, straight through SQL: the saves are not what is measured.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "payroll_bench_books.hpp"

namespace tavoro::db {
namespace {

// Sessions i run from 0 to 9,999, and i*1461/kSessions in whole-number division gives the day
// offset. Session 9,999 gets 1,460, which is 2025-12-31, so another session count would still fill
// the same four years.
constexpr int kSessions = 10'000;
constexpr int kPeople = 200;

class TrainingBook {
 public:
  TrainingBook() : books_(open_or_abort(file_.path())) {
    bench_call(books_, "setupCompany", {core::parse_json(kBenchCompany)});
    for (const char* module : {"hr", "training"}) {
      bench_call(books_, "setModuleEnabled", {core::Json(module), core::Json(true)});
    }
    insert_bench_employees(books_, kPeople);
    exec_or_abort(books_, "BEGIN");
    // The recursion stops at 19, giving c-0 to c-19. The sessions pick their course with i%20, so
    // the two numbers must change together.
    exec_or_abort(books_,
                  "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<19) "
                  "INSERT INTO training_courses(id,title,created_at,updated_at) "
                  "SELECT 'c-'||i,'Course '||i,'t','t' FROM n");
    // Spread over four years from 2022, a few sessions a day.
    exec_or_abort(books_,
                  "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<" +
                      std::to_string(kSessions - 1) +
                      ") INSERT INTO training_sessions(id,course_id,starts_on,ends_on,cost,status,"
                      "created_at,updated_at) SELECT 's-'||i,'c-'||(i%20),"
                      "date('2022-01-01','+'||(i*1461/" +
                      std::to_string(kSessions) + ")||' days'),date('2022-01-01','+'||(i*1461/" +
                      std::to_string(kSessions) +
                      ")||' days'),1000+i%7,CASE WHEN i%50=0 THEN 'cancelled' ELSE "
                      "'completed' END,'t','t' FROM n");
    // Six people are drawn per session, j=5 being the absent one. The steps of 31 keep them
    // distinct modulo 200, so the ids built from session and employee don't collide. Rowid 1 gives
    // e-7, e-38, e-69, e-100 and e-131 as attended and e-162 as absent.
    exec_or_abort(books_,
                  "WITH RECURSIVE k(j) AS (SELECT 0 UNION ALL SELECT j+1 FROM k WHERE j<5) "
                  "INSERT INTO training_attendance(id,session_id,employee_id,status,updated_at) "
                  "SELECT s.id||':e-'||((rowid*7+j*31)%" +
                      std::to_string(kPeople) + "),s.id,'e-'||((rowid*7+j*31)%" +
                      std::to_string(kPeople) +
                      "),CASE WHEN j=5 THEN 'absent' ELSE 'attended' END,'t' "
                      "FROM training_sessions s, k");
    exec_or_abort(books_, "COMMIT");
  }

  BooksContext& books() { return books_; }

 private:
  // Declared before books_ because the constructor opens the book at this file's path; destruction
  // runs the other way, so the books go before the file.
  TempBook file_;
  BooksContext books_;
};

// Built on the first call and kept for the process, so both reports, and the repeated runs the
// library makes to settle its iteration count, read the same book.
TrainingBook& training_book() {
  static TrainingBook out;
  return out;
}

// Fetching the book before the loop keeps its making out of the timing.
void cost_report(benchmark::State& state, std::string_view start, std::string_view end) {
  BooksContext& books = training_book().books();
  core::Json report;
  for (auto _ : state) {
    report = bench_call(books, "trainingCostReport",
                        {core::Json{{"startDate", start}, {"endDate", end}}});
    benchmark::DoNotOptimize(report);
  }
  // Holds for one year as well as for four: 7 and 200 share no factor, so 200 sessions in a row
  // reach every employee. The check reads the last reply, after timing has ended.
  if (report["people"].size() != kPeople) std::abort();
  state.counters["courses"] = static_cast<double>(report["courses"].size());
  state.counters["total"] = report["total"].get<double>();
}

void BM_TrainingCostReportOfEverySession(benchmark::State& state) {
  cost_report(state, "2022-01-01", "2025-12-31");
}
BENCHMARK(BM_TrainingCostReportOfEverySession)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TrainingCostReportOfOneYear(benchmark::State& state) {
  // 2024 holds sessions 4,997 to 7,501, about a quarter of the book, so comparing the two results
  // shows how the cost follows the date range.
  cost_report(state, "2024-01-01", "2024-12-31");
}
BENCHMARK(BM_TrainingCostReportOfOneYear)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tavoro::db
