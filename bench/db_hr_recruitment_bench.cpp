// The pipeline board of one opening with 2,000 candidates, half of them scored
// by two interviewers and one in ten holding an offer, in a book with a second
// opening of as many candidates. Goal: the board under 200 ms. The book is
// made once, before anything is timed, straight through SQL: the saves are not
// what is measured.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "payroll_bench_books.hpp"

namespace tavoro::db {
namespace {

// Fills a book with 4,000 candidates shared evenly by two openings and times the command that
// lists the candidates of the first one. The rows are generated inside SQLite by recursive queries
// in one transaction, and the scorecards and offers are selected from the candidates already
// inserted, so the statements have to keep their order. recruitment_book() builds the book once,
// before the timed loop starts.
constexpr int kCandidatesEach = 2'000;

class RecruitmentBook {
 public:
  RecruitmentBook() : books_(open_or_abort(file_.path())) {
    bench_call(books_, "setupCompany", {core::parse_json(kBenchCompany)});
    for (const char* module : {"hr", "recruitment"}) {
      bench_call(books_, "setModuleEnabled", {core::Json(module), core::Json(true)});
    }
    const std::string last = std::to_string(2 * kCandidatesEach - 1);
    exec_or_abort(books_, "BEGIN");
    exec_or_abort(books_,
                  "INSERT INTO job_openings(id,title,description,headcount,employment_type,"
                  "salary_budget,status,created_by,created_at) VALUES"
                  "('o-0','Shop assistant','',5,'permanent',90000,'open','m','t'),"
                  "('o-1','Rider','',5,'casual',40000,'open','m','t')");
    // n counts from 0 to last, 3999, which gives 4,000 rows. i%2 picks the opening and i%5 the
    // stage; as 2 and 5 share no factor, each opening has 400 candidates in every stage. Candidate
    // 7 is c-00007 in o-1 at 'interview'. The time of creation repeats after 3,600 rows, so
    // c-00399 and c-03999 both have 08:06:39.
    exec_or_abort(books_,
                  "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<" + last +
                      ") INSERT INTO candidates(id,opening_id,name,email,notes,stage,stage_on,"
                      "created_by,created_at) SELECT printf('c-%05d',i),'o-'||(i%2),'Person '||i,"
                      "'p'||i||'@duka.ke','',CASE i%5 WHEN 0 THEN 'applied' WHEN 1 THEN "
                      "'shortlisted' WHEN 2 THEN 'interview' WHEN 3 THEN 'offer' ELSE 'rejected' "
                      "END,'2024-02-01','m',printf('2024-02-01T08:%02d:%02d.000Z',i/60%60,i%60) "
                      "FROM n");
    // The join with k, which holds 0 and 1, writes two cards for each candidate selected, with ids
    // ending in :0 and :1.
    exec_or_abort(
        books_,
        "WITH RECURSIVE k(j) AS (SELECT 0 UNION ALL SELECT j+1 FROM k WHERE j<1) "
        "INSERT INTO interview_scorecards(id,candidate_id,interviewer,interview_on,"
        "scores_json,recommendation,notes,actor_id,created_at) SELECT c.id||':'||j,"
        "c.id,'Interviewer '||j,'2024-02-10',"
        "'[{\"criterion\":\"Skill\",\"score\":4},{\"criterion\":\"Manner\",\"score\":3}]',"
        "'yes','','m','t' FROM candidates c, k WHERE c.rowid%2=0");
    exec_or_abort(
        books_,
        "INSERT INTO job_offers(candidate_id,start_date,contract_kind,salary,terms,status,"
        "created_at,updated_at) SELECT id,'2024-04-01','permanent',90000,'','sent','t',"
        "'t' FROM candidates WHERE rowid%10=0");
    exec_or_abort(books_, "COMMIT");
  }

  BooksContext& books() { return books_; }

 private:
  TempBook file_;
  BooksContext books_;
};

RecruitmentBook& recruitment_book() {
  static RecruitmentBook out;
  return out;
}

void BM_PipelineBoardOfAnOpeningWith2000Candidates(benchmark::State& state) {
  BooksContext& books = recruitment_book().books();
  core::Json board;
  for (auto _ : state) {
    board = bench_call(books, "candidates", {core::Json{{"openingId", "o-0"}}});
    benchmark::DoNotOptimize(board);
  }
  // Checked once on the last reply, outside the timed loop. The 400 rejected candidates of the
  // opening count towards the 2,000, and a reply that ignored openingId would hold 4,000.
  if (board.size() != kCandidatesEach) std::abort();
  state.counters["candidates"] = static_cast<double>(board.size());
}
BENCHMARK(BM_PipelineBoardOfAnOpeningWith2000Candidates)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace tavoro::db
