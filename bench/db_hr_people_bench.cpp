// Costs of HR's people reads and writes on a book of 5,000 people, each hired
// through the engine entry (the employee row and its hire event): the state of
// everyone on a date (goal: under 200 ms), the people directory through the
// engine entry (goal: under 100 ms for its first page, which the screen opens
// on; the whole list is what the pickers of other screens read) and saving one person's record
// (goal: under 5 ms). The book is made once, before anything is timed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "db/hr/contracts/testing/contract_fixture.hpp"
#include "db/hr/events/employee_state.hpp"
#include "payroll_bench_books.hpp"

namespace tavoro::db {
namespace {

constexpr int kPeople = 5'000;

core::Json hire_of(int index) {
  EmployeeInput record = bench_employee(index);
  record.job_title = index % 10 == 0 ? "Supervisor" : "Shop assistant";
  record.work_email = "employee" + std::to_string(index) + "@duka.example";
  core::Json contract = core::Json::object();
  contract["kind"] = "permanent";
  contract["startDate"] = record.start_date;
  contract["particulars"] = test_support::filled_particulars();
  core::Json hire = core::Json::object();
  hire["employee"] = employee_input_to_json(record);
  hire["contract"] = std::move(contract);
  return hire;
}

class PeopleBook {
 public:
  PeopleBook() : books_(open_or_abort(file_.path())) {
    bench_call(books_, "setupCompany", {core::parse_json(kBenchCompany)});
    bench_call(books_, "setModuleEnabled", {core::Json("hr"), core::Json(true)});
    for (int i = 0; i < kPeople; ++i) {
      const core::Json hired = bench_call(books_, "hireEmployee", {hire_of(i)});
      if (i == kPeople / 2) saved_id_ = hired["directory"]["id"].get<std::string>();
    }
  }

  BooksContext& books() { return books_; }
  const std::string& saved_id() const { return saved_id_; }

 private:
  TempBook file_;
  BooksContext books_;
  std::string saved_id_;
};

PeopleBook& people_book() {
  static PeopleBook out;
  return out;
}

void BM_StateOfEveryone5000(benchmark::State& state) {
  BooksContext& books = people_book().books();
  for (auto _ : state) {
    auto everyone = all_employees_as_of(books, "2026-03-15");
    if (!everyone || everyone->size() != kPeople) std::abort();
    benchmark::DoNotOptimize(everyone);
  }
  state.counters["employees"] = kPeople;
}
BENCHMARK(BM_StateOfEveryone5000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeopleDirectory5000(benchmark::State& state) {
  BooksContext& books = people_book().books();
  for (auto _ : state) {
    const core::Json rows = bench_call(books, "employeeDirectory", {core::Json::object()});
    if (rows.size() != kPeople) std::abort();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["employees"] = kPeople;
}
BENCHMARK(BM_PeopleDirectory5000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The page of fifty the directory screen opens on, and a page from the end of
// the list, which reads everyone before it.
void BM_PeopleDirectoryPage(benchmark::State& state) {
  BooksContext& books = people_book().books();
  const core::Json page{{"offset", state.range(0)}, {"limit", 50}};
  for (auto _ : state) {
    const core::Json reply = bench_call(books, "employeeDirectory", {core::Json::object(), page});
    if (reply["rows"].size() != 50) std::abort();
    benchmark::DoNotOptimize(reply);
  }
  state.counters["offset"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_PeopleDirectoryPage)->Arg(0)->Arg(4'950)->Unit(benchmark::kMillisecond)->UseRealTime();

// One person's work phone changed and saved, alternating between two numbers
// so that every save changes the record.
void BM_SaveEmployee(benchmark::State& state) {
  PeopleBook& book = people_book();
  const std::string stored = [&] {
    auto value = query_scalar(book.books().connection, "SELECT data_json FROM employees WHERE id=?",
                              {book.saved_id()});
    if (!value || !std::holds_alternative<std::string>(*value)) std::abort();
    return std::get<std::string>(*value);
  }();
  core::Json record = core::parse_json(stored);
  int saves = 0;
  for (auto _ : state) {
    record["workPhone"] = saves++ % 2 == 0 ? "+254700000001" : "+254700000002";
    benchmark::DoNotOptimize(bench_call(book.books(), "saveEmployee", {record, core::Json("")}));
  }
}
BENCHMARK(BM_SaveEmployee)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tavoro::db
