// The automatic tasks' runs list on a book of 40,000 runs, newest first, for
// the device owner and for members whose grants let them read all of them, one
// list's runs, the oldest hundred only, or none (goal: at most 100 ms for any
// caller).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "ext_bench_book.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kFixManifest = R"({
  "manifest": 1, "id": "x.fix", "version": "1.0.0", "catalogue": 44,
  "name": "Fixes", "summary": "Jobs to fix.", "place": "Stock",
  "permissions": [{"id": "x.fix.view", "label": "See jobs"},
                  {"id": "x.fix.secret", "label": "See secret jobs"}],
  "records": [
    {"type": "x.fix.job", "label": {"one": "Job", "many": "Jobs"},
     "permissions": {"view": "x.fix.view", "edit": "x.fix.view"},
     "fields": [{"key": "title", "type": "text"}], "display": "title"},
    {"type": "x.fix.secret", "label": {"one": "Secret job", "many": "Secret jobs"},
     "permissions": {"view": "x.fix.secret", "edit": "x.fix.secret"},
     "fields": [{"key": "title", "type": "text"}], "display": "title"}],
  "workflows": [
    {"id": "tell", "label": "Tell of jobs", "trigger": {"record": "x.fix.job", "created": true},
     "steps": [{"id": "note", "notify": {"to": [{"role": "Owner"}], "text": "A job"}}]}]
})";

// One job and one secret job; 40,000 runs a second apart, done, about the job
// but for the oldest hundred, which are about the secret job.
constexpr std::string_view kRunsSql = R"(
INSERT INTO xr_records(id,ext_id,type,number,input_json,created_by_id,created_by_name,created_at)
VALUES ('job-1','x.fix','x.fix.job',NULL,'{"title":"Roof"}','device-owner','Owner',
        '2024-01-01T00:00:00Z'),
       ('secret-1','x.fix','x.fix.secret',NULL,'{"title":"Safe"}','device-owner','Owner',
        '2024-01-01T00:00:00Z');
INSERT INTO xr_derived(record_id,state,data_json,updated_at)
  SELECT id, '', '{}', created_at FROM xr_records;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000)
INSERT INTO ext_runs(id,root_id,ext_id,workflow_id,number,depth,trigger_key,record_id,day,
                     started_at,created_hlc)
SELECT printf('run-%05d', i), printf('root-%05d', i), 'x.fix', 'tell', i, 1, 'created:x.fix.job',
       CASE WHEN i <= 100 THEN 'secret-1' ELSE 'job-1' END, '2024-01-01',
       strftime('%Y-%m-%dT%H:%M:%SZ', '2024-01-01', '+' || i || ' seconds'), printf('h%05d', i)
FROM n;
INSERT INTO ext_run_events(id,run_id,status,day,created_at,hlc)
  SELECT 'event-' || id, id, 'done', day, started_at, created_hlc FROM ext_runs;
)";

ExtBenchBook& runs_book() {
  static ExtBenchBook book(kFixManifest, kRunsSql);
  return book;
}

// The runs list read by a member holding `grants` (none: the device owner),
// who must be shown `shown` runs.
void runs_loop(benchmark::State& state, std::optional<std::vector<std::string>> grants,
               std::size_t shown, core::Json after = nullptr) {
  ExtBenchBook& book = runs_book();
  book.books.session_actor.reset();
  if (grants) {
    book.books.session_actor = core::Actor{.id = "m-1",
                                           .name = "Akinyi",
                                           .via = core::ActorVia::direct(),
                                           .role = "Custom",
                                           .permissions = std::move(*grants),
                                           .branch_ids = std::nullopt};
  }
  for (auto _ : state) {
    core::Json page = bench_call(book.books, "wfRuns", {"x.fix", after});
    if (page.size() != shown) std::abort();
    benchmark::DoNotOptimize(page);
  }
  book.books.session_actor.reset();
}

void BM_WfRunsForTheOwner(benchmark::State& state) {
  runs_loop(state, std::nullopt, 200);
}
BENCHMARK(BM_WfRunsForTheOwner)->Unit(benchmark::kMillisecond);

void BM_WfRunsForAMemberWhoReadsAll(benchmark::State& state) {
  runs_loop(state, std::vector<std::string>{"ext.use", "x.fix.view", "x.fix.secret"}, 200);
}
BENCHMARK(BM_WfRunsForAMemberWhoReadsAll)->Unit(benchmark::kMillisecond);

void BM_WfRunsForAMemberWhoReadsTheJobs(benchmark::State& state) {
  runs_loop(state, std::vector<std::string>{"ext.use", "x.fix.view"}, 200);
}
BENCHMARK(BM_WfRunsForAMemberWhoReadsTheJobs)->Unit(benchmark::kMillisecond);

// The hundred runs they may read are the oldest of the 40,000.
void BM_WfRunsForAMemberWhoReadsTheOldestHundred(benchmark::State& state) {
  runs_loop(state, std::vector<std::string>{"ext.use", "x.fix.secret"}, 100);
}
BENCHMARK(BM_WfRunsForAMemberWhoReadsTheOldestHundred)->Unit(benchmark::kMillisecond);

// The last page, after the 201st oldest run: as fast as the first.
void BM_WfRunsTheOldestPageForTheOwner(benchmark::State& state) {
  runs_loop(state, std::nullopt, 200, "run-00201");
}
BENCHMARK(BM_WfRunsTheOldestPageForTheOwner)->Unit(benchmark::kMillisecond);

// The page after the first 200 jobs' runs for a member who reads the jobs only.
void BM_WfRunsTheSecondPageForAMemberWhoReadsTheJobs(benchmark::State& state) {
  runs_loop(state, std::vector<std::string>{"ext.use", "x.fix.view"}, 200, "run-39801");
}
BENCHMARK(BM_WfRunsTheSecondPageForAMemberWhoReadsTheJobs)->Unit(benchmark::kMillisecond);

void BM_WfRunsForAMemberWhoReadsNone(benchmark::State& state) {
  runs_loop(state, std::vector<std::string>{"ext.use", "sales.view"}, 0);
}
BENCHMARK(BM_WfRunsForAMemberWhoReadsNone)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavoro::db
