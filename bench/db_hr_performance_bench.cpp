// The cost of the cycle list when one cycle holds 1,000 reviews, each with two
// weighted goals, both reviews written and two check-ins: the cycles with
// their progress counts, and the reviews of the cycle as HR's list shows them.
// Goal: under 150 ms each. The book is made once, before anything is timed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "payroll_bench_books.hpp"

namespace tavoro::db {
namespace {

// Builds one book holding a single cycle and times two reads of it, the list of cycles and the
// list of that cycle's reviews. ReviewBook makes the company, the employees and the cycle through
// commands, then write_reviews fills in the reviews by SQL under the id the cycle command
// returned. Both benchmarks take the same book from review_book(), which builds it on its first
// call. They check each reply, so a book that was filled wrongly stops the run instead of giving a
// time.
constexpr int kReviews = 1000;
constexpr std::string_view kGoals = R"([{"id":"g1","title":"Sales","detail":"","weight":60},)"
                                    R"({"id":"g2","title":"Stock","detail":"Counts","weight":40}])";
// The goal ids tie these ratings to the weights in kGoals and fix the score the second benchmark
// expects: (60 * 4 + 40 * 3) / 100 = 3.6, or 3600 in thousandths. A change to a weight or rating
// here has to be carried into that check.
constexpr std::string_view kRatings =
    R"({"goals":[{"goalId":"g1","rating":4,"comment":""},)"
    R"({"goalId":"g2","rating":3,"comment":"Good"}],"comment":"Steady"})";

void write_or_abort(BooksContext& books, std::string_view sql, SqlParams params) {
  if (!sql_execute(books.connection, sql, std::move(params))) std::abort();
}

// Reviews and check-ins written straight into the book: the commands that
// write them are not what is measured.
void write_reviews(BooksContext& books, const std::string& cycle) {
  const std::string at = "2026-02-01T00:00:00Z";
  // One transaction holds all 3,000 inserts; without it SQLite would commit each of them
  // separately.
  exec_or_abort(books, "BEGIN");
  for (int i = 0; i < kReviews; ++i) {
    const std::string employee = "e-" + std::to_string(i);
    const std::string review = cycle + ":" + employee;
    write_or_abort(books,
                   "INSERT INTO perf_reviews(id,cycle_id,employee_id,goals_json,self_json,"
                   "self_submitted_at,manager_json,manager_rating,manager_by,manager_name,"
                   "manager_submitted_at,created_at,updated_at) "
                   "VALUES(?,?,?,?,?,?,?,4,'owner','Owner',?,?,?)",
                   {SqlValue(review), SqlValue(cycle), SqlValue(employee),
                    SqlValue(std::string(kGoals)), SqlValue(std::string(kRatings)), SqlValue(at),
                    SqlValue(std::string(kRatings)), SqlValue(at), SqlValue(at), SqlValue(at)});
    // n is both the end of the id and the by_employee flag, so each review gets one check-in with
    // the flag 0 and one with 1.
    for (int n = 0; n < 2; ++n) {
      write_or_abort(books,
                     "INSERT INTO perf_checkins(id,review_id,on_date,note,progress,by_employee,"
                     "actor_id,actor_name,created_at) VALUES(?,?,'2026-03-01','On track',50,?,"
                     "'owner','Owner',?)",
                     {SqlValue(review + ":" + std::to_string(n)), SqlValue(review),
                      SqlValue(static_cast<std::int64_t>(n)), SqlValue(at)});
    }
  }
  exec_or_abort(books, "COMMIT");
}

class ReviewBook {
 public:
  ReviewBook() : books_(open_or_abort(file_.path())) {
    bench_call(books_, "setupCompany", {core::parse_json(kBenchCompany)});
    for (const char* module : {"hr", "performance"}) {
      bench_call(books_, "setModuleEnabled", {core::Json(module), core::Json(true)});
    }
    insert_bench_employees(books_, kReviews);
    const core::Json cycle = bench_call(
        books_, "savePerfCycle",
        {core::Json{
            {"name", "2026 H1"}, {"periodStart", "2026-01-01"}, {"periodEnd", "2026-06-30"}}});
    cycle_id_ = cycle["id"].get<std::string>();
    bench_call(books_, "openPerfCycle", {core::Json(cycle_id_)});
    // Comes last because the rows carry the cycle's id and employee ids from e-0 to e-999.
    write_reviews(books_, cycle_id_);
  }

  BooksContext& books() { return books_; }
  const std::string& cycle_id() const { return cycle_id_; }

 private:
  // Declared before books_, which is opened from its path; members are destroyed in reverse order,
  // so the book goes before its file.
  TempBook file_;
  BooksContext books_;
  std::string cycle_id_;
};

ReviewBook& review_book() {
  static ReviewBook out;
  return out;
}

void BM_PerfCyclesOfAThousandReviews(benchmark::State& state) {
  BooksContext& books = review_book().books();
  for (auto _ : state) {
    const core::Json cycles = bench_call(books, "perfCycles", {});
    // The count must be exact: reviews in the cycle beyond those write_reviews adds would abort
    // the run too.
    if (cycles.size() != 1 || cycles[0]["progress"]["reviews"] != kReviews) std::abort();
    benchmark::DoNotOptimize(cycles);
  }
}
BENCHMARK(BM_PerfCyclesOfAThousandReviews)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PerfReviewsOfACycleOfAThousand(benchmark::State& state) {
  ReviewBook& book = review_book();
  for (auto _ : state) {
    const core::Json reviews =
        bench_call(book.books(), "perfReviews", {core::Json{{"cycleId", book.cycle_id()}}});
    if (reviews.size() != kReviews || reviews[0]["weightedScoreMilli"] != 3600) std::abort();
    benchmark::DoNotOptimize(reviews);
  }
}
BENCHMARK(BM_PerfReviewsOfACycleOfAThousand)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tavoro::db
