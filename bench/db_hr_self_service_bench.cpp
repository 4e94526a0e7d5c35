// Cost of the employee's own home (myHome through the engine entry, as the
// signed-in member linked to one of them) on a book of 5,000 people paid every
// month for ten years, 2016 to 2025: 600,000 posted payslip lines, each the
// line a real run calculates, with the Kenyan leave types, a leave request
// and a few policies of which one is read (goal: under 150 ms). The book is made
// once, before anything is timed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/actor.hpp"
#include "db/payroll/lines/payroll_line.hpp"
#include "db/payroll/testing/role_accounts.hpp"
#include "payroll_bench_books.hpp"

namespace tavoro::db {
namespace {

// Fills a book with ten years of posted payslips and times the home page of one employee, read as
// that employee. HomeBook has a draft run calculate one line for each person, copies those lines
// into 120 monthly runs, then adds a leave request and policies for kCaller. Last, it links
// kCaller to a member and makes that member the session's actor, so that myHome finds its employee
// through the session. The benchmark checks the parts of the reply that these rows determine.
constexpr int kPeople = 5'000;
constexpr int kFirstYear = 2016;
constexpr int kYears = 10;
// Has to be one of the employees inserted, e-0 to e-4999. The request, the acknowledgement and the
// member link all hang on this id.
constexpr std::string_view kCaller = "e-2500";

std::string two_digits(int value) {
  return (value < 10 ? "0" : "") + std::to_string(value);
}

class HomeBook {
 public:
  HomeBook() : books_(open_or_abort(file_.path())) {
    bench_call(books_, "setupCompany", {core::parse_json(kBenchCompany)});
    for (const std::string& insert : test_support::payroll_role_account_inserts(false)) {
      exec_or_abort(books_, insert);
    }
    for (const std::string_view module : {"hr", "leave"}) {
      bench_call(books_, "setModuleEnabled", {core::Json(module), core::Json(true)});
    }
    bench_call(books_, "seedLeaveTypes", {});
    insert_bench_employees(books_, kPeople);
    const std::vector<RowMap> lines = drafted_lines();
    exec_or_abort(books_, "PRAGMA foreign_keys=OFF");
    exec_or_abort(books_, "BEGIN");
    for (int year = kFirstYear; year < kFirstYear + kYears; ++year) {
      for (int month = 1; month <= 12; ++month) post_month(year, month, lines);
    }
    insert_requests_and_policies();
    exec_or_abort(books_, "COMMIT");
    exec_or_abort(books_, "PRAGMA foreign_keys=ON");
    // m-1 must be the same here, in the session actor and as requester of the leave request.
    exec_or_abort(books_,
                  "UPDATE employees SET user_id='m-1' WHERE id='" + std::string(kCaller) + "'");
    // Set at the very end, as commands run after this point act as a member with no permissions,
    // while the setup above needs to create companies, modules and pay runs.
    books_.session_actor = core::Actor{.id = "m-1",
                                       .name = "Employee 2500",
                                       .via = core::ActorVia::direct(),
                                       .role = "Custom",
                                       .permissions = {},
                                       .branch_ids = std::nullopt};
  }

  BooksContext& books() { return books_; }

 private:
  // One draft run calculates every line; the posted months copy them.
  std::vector<RowMap> drafted_lines() {
    // The draft is for January 2026, the month after the last posted one, so its period does not
    // meet theirs. It stays in the book, and its 5,000 lines come on top of the 600,000 posted.
    const core::Json run = bench_call(books_, "createPayrollRun",
                                      {core::Json{{"period", "2026-01"},
                                                  {"frequency", "monthly"},
                                                  {"payDate", "2026-01-27"},
                                                  {"kind", "regular"}}});
    const auto stored = query_all_rows(
        books_.connection, "SELECT employee_id,data_json FROM payroll_lines WHERE run_id=?",
        {SqlValue(run["id"].get<std::string>())});
    if (!stored || stored->size() != kPeople) std::abort();
    return *stored;
  }

  // Writes one paid run and a copy of each drafted line. The line is decoded afresh every month
  // because its JSON carries its own id and run id, which must agree with the columns. Ids join
  // run and position, as in posted-2016-01-0, and so are unique over all the years.
  void post_month(int year, int month, const std::vector<RowMap>& lines) {
    const std::string period = std::to_string(year) + "-" + two_digits(month);
    const std::string run_id = "posted-" + period;
    exec_or_abort(books_,
                  "INSERT INTO payroll_runs(id,period,frequency,pay_date,kind,status,totals_json,"
                  "settings_json,business_name,entry_id,created_at,period_start,period_end) "
                  "VALUES('" +
                      run_id + "','" + period + "','monthly','" + period +
                      "-27','regular','paid','{}','{}','Duka','entry-" + period + "','t','" +
                      period + "-01','" + period + "-28')");
    int index = 0;
    for (const RowMap& row : lines) {
      auto line = deserialize_payroll_line(std::get<std::string>(row.at("data_json")));
      if (!line) std::abort();
      line->id = run_id + "-" + std::to_string(index++);
      line->run_id = run_id;
      const auto done =
          sql_execute(books_.connection,
                      "INSERT INTO payroll_lines(id,run_id,employee_id,data_json) VALUES(?,?,?,?)",
                      {SqlValue(line->id), SqlValue(run_id), row.at("employee_id"),
                       SqlValue(serialize_payroll_line(*line).dump())});
      if (!done) std::abort();
    }
  }

  // Two days, Monday and Tuesday, are 2000 in thousandths of a day. The request is left submitted
  // so that it counts as pending.
  void insert_requests_and_policies() {
    exec_or_abort(
        books_,
        "INSERT INTO leave_requests(id,employee_id,type_id,start_date,end_date,days_milli,"
        "split_json,requester_id,created_at,updated_at,status) VALUES('lr-1','" +
            std::string(kCaller) +
            "','lt:ke.annual','2026-02-02','2026-02-03',2000,'{}','m-1','t','t','submitted')");
    // Both statements go in one call. The caller has acknowledged p-1 at its current version 1,
    // which leaves p-2 and p-3 to read.
    exec_or_abort(
        books_,
        "INSERT INTO hr_policies(id,kind,title,version,body_md,issued_on,created_at) VALUES"
        "('p-1','harassment','Harassment',1,'Text','2024-01-02','t'),"
        "('p-2','handbook','Handbook',1,'Text','2024-01-02','t'),"
        "('p-3','safety','Safety',1,'Text','2024-01-02','t');"
        "INSERT INTO hr_policy_acks(policy_id,version,employee_id,acknowledged_at,method) VALUES"
        "('p-1',1,'" +
            std::string(kCaller) + "','t','self')");
  }

  TempBook file_;
  BooksContext books_;
};

void BM_MyHome5000PeopleTenYears(benchmark::State& state) {
  static HomeBook book;
  for (auto _ : state) {
    const core::Json home = bench_call(book.books(), "myHome", {});
    // One submitted request and two policies not yet acknowledged are what the book holds for this
    // caller. A null lastNetPay would mean that no payslip was found, and the time would then
    // leave out the costly part.
    if (home["pendingRequests"] != 1 || home["lastNetPay"].is_null() ||
        home["policiesToRead"].size() != 2) {
      std::abort();
    }
    benchmark::DoNotOptimize(home);
  }
  // Counts the posted lines alone: 5,000 * 12 * 10 = 600,000.
  state.counters["lines"] = static_cast<double>(kPeople) * 12 * kYears;
}
BENCHMARK(BM_MyHome5000PeopleTenYears)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tavoro::db
