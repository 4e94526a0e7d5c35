// The final dues of one leaver on a book of 500 people (goal: under 50 ms): a
// monthly-paid employee hired in 2024 with a pay rise inside the final month,
// annual leave accrued and some taken, a salary advance and twenty approved
// overtime claims not yet paid, previewed as the exit screen previews them.
// The book is made once, before anything is timed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "db/hr/exits/exits.hpp"
#include "payroll_bench_books.hpp"

namespace tavoro::db {
namespace {

// Prepares one book with a single leaver whose record touches each part of the final dues, then
// previews those dues over and over on that same book. DuesBook switches the modules on, inserts
// the people, writes their events and claims straight into the tables through write_history, and
// records the leave and the advance through the entry. The dates hang together: the claims, the
// advance and the pay rise all fall in March 2026, before the last day on the 20th.
constexpr int kPeople = 500;
constexpr int kClaims = 20;
// Has to be one of e-0 to e-499, the people write_history gives a hire event.
constexpr std::string_view kLeaver = "e-42";

void write_history(BooksContext& books) {
  exec_or_abort(books, "BEGIN");
  // Everyone gets a hire event, not only the leaver, so the preview has to find one person's
  // history among 500.
  for (int i = 0; i < kPeople; ++i) {
    const auto hired = sql_execute(
        books.connection,
        "INSERT INTO employee_events(id,employee_id,kind,effective_date,data_json,actor_id,"
        "actor_name,created_at) VALUES(?,?,'hire','2024-01-01',?,'owner','Owner',"
        "'2026-01-01T00:00:00Z')",
        {SqlValue("ev-" + std::to_string(i)), SqlValue("e-" + std::to_string(i)),
         SqlValue(
             core::Json{{"jobTitle", "Shop assistant"}, {"basicPay", bench_employee(i).basic_pay}}
                 .dump())});
    if (!hired) std::abort();
  }
  const auto raised = sql_execute(
      books.connection,
      "INSERT INTO employee_events(id,employee_id,kind,effective_date,data_json,actor_id,"
      "actor_name,created_at) VALUES('ev-rise',?,'pay','2026-03-10',?,'owner','Owner',"
      "'2026-01-01T00:00:00Z')",
      {SqlValue(std::string(kLeaver)), SqlValue(core::Json{{"basicPay", 2'500'000}}.dump())});
  if (!raised) std::abort();
  // Each claim is 2,000 thousandths of an hour at 15,000 basis points, so the twenty make 40 hours
  // at one and a half times the rate. They share a day, and only the id tells them apart.
  for (int i = 0; i < kClaims; ++i) {
    const auto claimed = sql_execute(
        books.connection,
        "INSERT INTO overtime_claims(id,employee_id,date,hours_milli,class,rate_bps,status,"
        "requester_id,created_at) VALUES(?,?,'2026-03-02',2000,'weekday',15000,'approved',"
        "'owner','2026-01-01T00:00:00Z')",
        {SqlValue("ot-" + std::to_string(i)), SqlValue(std::string(kLeaver))});
    if (!claimed) std::abort();
  }
  exec_or_abort(books, "COMMIT");
}

class DuesBook {
 public:
  DuesBook() : books_(open_or_abort(file_.path())) {
    bench_call(books_, "setupCompany", {core::parse_json(kBenchCompany)});
    for (const char* module : {"hr", "approvals", "leave", "payroll", "final_dues"}) {
      bench_call(books_, "setModuleEnabled", {core::Json(module), core::Json(true)});
    }
    insert_bench_employees(books_, kPeople);
    write_history(books_);
    // Monday to Friday, five weekdays taken in the month before the exit.
    bench_call(books_, "recordLeave",
               {core::Json{{"employeeId", kLeaver},
                           {"typeId", "lt:ke.annual"},
                           {"startDate", "2026-02-02"},
                           {"endDate", "2026-02-06"},
                           {"halfStart", false},
                           {"halfEnd", false},
                           {"reason", ""},
                           {"overrideNote", "Planned with the team"}}});
    bench_call(books_, "recordSalaryAdvance",
               {core::Json{{"employeeId", kLeaver},
                           {"amount", 5'000'00},
                           {"moneyAccountId", bench_account(books_, "1020")},
                           {"date", "2026-03-02"},
                           {"recoverPerRun", nullptr},
                           {"note", "Rent"}}});
  }

  BooksContext& books() { return books_; }

 private:
  // Declared before the context, which is opened from its path and, as members are destroyed in
  // reverse order, is gone before the file object.
  TempBook file_;
  BooksContext books_;
};

void BM_FinalDuesOfALeaver(benchmark::State& state) {
  // Static because the library may call this function several times while it settles on an
  // iteration count; the book of 500 people is then built on the first call only.
  static DuesBook book;
  ExitInput input;
  input.employee_id = std::string(kLeaver);
  input.reason = ExitReason::Resignation;
  input.notice_given_on = "2026-03-06";
  input.last_day = "2026-03-20";
  input.notice_mode = NoticeMode::Waived;
  const core::Json argument = exit_input_to_json(input);
  for (auto _ : state) {
    const core::Json dues = bench_call(book.books(), "previewFinalDues", {argument});
    // Stops the run if the claims were not counted, since the time would then be that of a smaller
    // job.
    if (dues["overtimeDue"]["amount"].get<core::Amount>() <= 0) std::abort();
    benchmark::DoNotOptimize(dues);
  }
  state.counters["overtime_claims"] = kClaims;
}
BENCHMARK(BM_FinalDuesOfALeaver)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tavoro::db
