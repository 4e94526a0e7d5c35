// Costs of attendance and the rota on a book of 5,000 people in five branches
// of 1,000, hired in 2024, with every working day of March 2026 marked for
// everyone (through HR's own day sheets) and a week of 500 shifts planned in
// one branch: a month of one branch's attendance as its summary reads it and
// one day's sheet (goal: under 300 ms), the rota week of those 500 shifts in
// that branch and in the every-branch view the screen opens on (goal: under
// 150 ms), the month's attendance export for everyone, paged
// (goal: under 1 s), and saving a day sheet of 5,000 rows (goal: under 2 s).
// The book is made once, before anything is timed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "payroll_bench_books.hpp"

namespace tavoro::db {
namespace {

constexpr int kPeople = 5'000;
constexpr int kBranches = 5;
constexpr int kRotaPeople = 100;

std::string branch_of(int index) {
  return "br-" + std::to_string(index % kBranches);
}

std::string two_digits(int value) {
  return (value < 10 ? "0" : "") + std::to_string(value);
}

void write_people(BooksContext& books) {
  for (int i = 0; i < kBranches; ++i) {
    exec_or_abort(books, "INSERT INTO dimensions(id,kind,code,name) VALUES('" + branch_of(i) +
                             "','branch','B" + std::to_string(i) + "','Branch " +
                             std::to_string(i) + "')");
  }
  exec_or_abort(books, "BEGIN");
  for (int i = 0; i < kPeople; ++i) {
    EmployeeInput record = bench_employee(i);
    record.dims.branch = branch_of(i);
    const std::string id = "e-" + std::to_string(i);
    const auto person =
        sql_execute(books.connection,
                    "INSERT INTO employees(id,data_json,created_at,updated_at) VALUES(?,?,"
                    "'2026-01-01T00:00:00Z','2026-01-01T00:00:00Z')",
                    {SqlValue(id), SqlValue(employee_input_to_json(record).dump())});
    const auto hire = sql_execute(
        books.connection,
        "INSERT INTO employee_events(id,employee_id,kind,effective_date,data_json,actor_id,"
        "actor_name,created_at) VALUES(?,?,'hire','2024-01-01',?,'owner','Owner',"
        "'2026-01-01T00:00:00Z')",
        {SqlValue("ev-" + std::to_string(i)), SqlValue(id),
         SqlValue(core::Json{{"jobTitle", "Shop assistant"},
                             {"basicPay", record.basic_pay},
                             {"dims", {{"branch", branch_of(i)}}}}
                      .dump())});
    if (!person || !hire) std::abort();
  }
  exec_or_abort(books, "COMMIT");
}

// Everyone present on the day, eight hours each.
core::Json day_sheet(const std::string& date) {
  core::Json rows = core::Json::array();
  for (int i = 0; i < kPeople; ++i) {
    rows.push_back({{"employeeId", "e-" + std::to_string(i)},
                    {"status", "present"},
                    {"hoursMilli", 8'000},
                    {"note", ""}});
  }
  return core::Json{{"date", date}, {"rows", std::move(rows)}};
}

// The days of March 2026 from Monday to Friday.
std::vector<std::string> march_working_days() {
  std::vector<std::string> days;
  for (int day = 2; day <= 31; ++day) {
    if ((day - 2) % 7 < 5) days.push_back("2026-03-" + two_digits(day));
  }
  return days;
}

// Branch br-1's first hundred people, Monday to Friday of the week of 16 March.
void plan_rota_week(BooksContext& books) {
  for (int person = 0; person < kRotaPeople; ++person) {
    const std::string id = "e-" + std::to_string(1 + person * kBranches);
    for (int day = 16; day <= 20; ++day) {
      bench_call(books, "saveShift",
                 {core::Json{{"id", nullptr},
                             {"employeeId", id},
                             {"date", "2026-03-" + two_digits(day)},
                             {"templateId", nullptr},
                             {"start", "08:00"},
                             {"end", "17:00"},
                             {"breakMinutes", 60},
                             {"overnight", false},
                             {"colour", nullptr},
                             {"label", nullptr},
                             {"note", ""}}});
    }
  }
}

class TimeBook {
 public:
  TimeBook() : books_(open_or_abort(file_.path())) {
    bench_call(books_, "setupCompany", {core::parse_json(kBenchCompany)});
    for (const char* module : {"hr", "attendance"}) {
      bench_call(books_, "setModuleEnabled", {core::Json(module), core::Json(true)});
    }
    write_people(books_);
    for (const std::string& day : march_working_days()) {
      bench_call(books_, "recordAttendance", {day_sheet(day)});
    }
    plan_rota_week(books_);
  }

  BooksContext& books() { return books_; }

 private:
  TempBook file_;
  BooksContext books_;
};

TimeBook& time_book() {
  static TimeBook out;
  return out;
}

void BM_AttendanceMonthOfABranch1000(benchmark::State& state) {
  BooksContext& books = time_book().books();
  const core::Json query{
      {"startDate", "2026-03-01"}, {"endDate", "2026-03-31"}, {"dims", {{"branch", "br-2"}}}};
  for (auto _ : state) {
    const core::Json summary = bench_call(books, "attendanceSummary", {query});
    if (summary.size() != kPeople / kBranches) std::abort();
    benchmark::DoNotOptimize(summary);
  }
  state.counters["employees"] = kPeople / kBranches;
}
BENCHMARK(BM_AttendanceMonthOfABranch1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AttendanceSheetOfABranch1000(benchmark::State& state) {
  BooksContext& books = time_book().books();
  for (auto _ : state) {
    const core::Json sheet =
        bench_call(books, "attendanceSheet", {core::Json("2026-03-18"), core::Json("br-2")});
    if (sheet.size() != kPeople / kBranches) std::abort();
    benchmark::DoNotOptimize(sheet);
  }
  state.counters["employees"] = kPeople / kBranches;
}
BENCHMARK(BM_AttendanceSheetOfABranch1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RotaWeekOf500Shifts(benchmark::State& state) {
  BooksContext& books = time_book().books();
  const core::Json query{{"weekStart", "2026-03-16"}, {"branchId", "br-1"}};
  for (auto _ : state) {
    const core::Json week = bench_call(books, "shiftRota", {query});
    if (week["shifts"].size() != kRotaPeople * 5) std::abort();
    benchmark::DoNotOptimize(week);
  }
  state.counters["shifts"] = kRotaPeople * 5;
}
BENCHMARK(BM_RotaWeekOf500Shifts)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same week in the view the screen opens on, every branch, asked as the
// screen asks (no branch named) and answered as the host sends it, the reply's
// text through the entry: all 5,000 people with their rest days beside the
// 500 shifts (goal: under 150 ms too).
void BM_RotaWeekEveryBranch(benchmark::State& state) {
  BooksContext& books = time_book().books();
  const std::vector<core::Json> args{core::Json{{"weekStart", "2026-03-16"}}};
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto text = dispatch_text(books, "shiftRota", args);
    if (!text) std::abort();
    bytes = text->size();
    benchmark::DoNotOptimize(text);
  }
  const core::Json week = core::parse_json(*dispatch_text(books, "shiftRota", args));
  if (week["shifts"].size() != kRotaPeople * 5 || week["employees"].size() != kPeople) {
    std::abort();
  }
  state.counters["people"] = kPeople;
  state.counters["replyBytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RotaWeekEveryBranch)->Unit(benchmark::kMillisecond)->UseRealTime();

// The month's export for everyone, page after page as the screen asks for it:
// 110,000 marked days (goal: under 1 s, every page within the reply limit).
void BM_AttendanceCsvOfAMonthFor5000(benchmark::State& state) {
  BooksContext& books = time_book().books();
  const core::Json query{{"startDate", "2026-03-01"}, {"endDate", "2026-03-31"}};
  std::size_t bytes = 0;
  std::size_t pages = 0;
  for (auto _ : state) {
    bytes = 0;
    pages = 0;
    core::Json next = 0;
    while (!next.is_null()) {
      const core::Json page = bench_call(books, "attendanceCsv", {query, {{"fromRow", next}}});
      const std::size_t size = page["text"].get<std::string>().size();
      if (size > 4'194'304) std::abort();
      bytes += size;
      ++pages;
      next = page["nextRow"];
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_AttendanceCsvOfAMonthFor5000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RecordADaySheetOf5000(benchmark::State& state) {
  BooksContext& books = time_book().books();
  int day = 1;
  for (auto _ : state) {
    // A day of April not marked yet, each time another.
    const core::Json sheet = day_sheet("2026-04-" + two_digits(day));
    day = day % 28 + 1;
    const core::Json saved = bench_call(books, "recordAttendance", {sheet});
    if (saved.size() != kPeople) std::abort();
    benchmark::DoNotOptimize(saved);
  }
  state.counters["rows"] = kPeople;
}
BENCHMARK(BM_RecordADaySheetOf5000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tavoro::db
