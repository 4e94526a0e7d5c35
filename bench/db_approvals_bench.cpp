// Costs of the approvals on a book with 10,000 journals waiting for the first of
// two steps: the inbox of an approver who may decide every one of them (goal:
// under 150 ms, the default 50 rows or the whole list), holding one more journal for approval
// (goal: under 2 ms) and deciding one step (goal: under 2 ms). The waiting
// journals are copied on the fast road from one held through the entry, so
// each carries that journal's draft, policy and fingerprint.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "bench_books.hpp"
#include "db/base/store.hpp"
#include "db/entry/entry.hpp"

namespace tavoro::db {
namespace {

using core::Json;

constexpr std::int64_t kPending = 10'000;

Json journal_draft(BooksContext& books) {
  return {{"date", "2024-02-05"},
          {"memo", "Rent accrual"},
          {"source", "manual"},
          {"lines",
           {{{"accountId", bench_account(books, "5100")}, {"amount", 40'000}},
            {{"accountId", bench_account(books, "2000")}, {"amount", -40'000}}}}};
}

core::Actor finance() {
  core::Actor actor = core::device_owner_actor();
  actor.id = "m-fin";
  actor.name = "Wanjiru";
  actor.role = "Finance";
  actor.permissions = {"approvals.approve", "money.view", "money.edit"};
  return actor;
}

// The book with its approvals on, a two-step journal policy and 10,000 journals
// waiting, submitted a second apart.
void fill_pending_journals(BooksContext& books) {
  set_up_stock_company(books);
  exec_or_abort(books,
                "INSERT INTO modules(id,enabled,changed_at) VALUES('approvals',1,"
                "'2024-01-01T00:00:00Z')");
  bench_call(
      books, "saveApprovalPolicy",
      {Json{{"docKind", "journal"},
            {"minAmount", 0},
            {"steps",
             {{{"kind", "role"}, {"id", "Finance"}}, {{"kind", "role"}, {"id", "Director"}}}}}});
  const Json held = bench_call(books, "postEntry", {journal_draft(books)});
  const std::string id = held["id"];
  exec_or_abort(
      books,
      "BEGIN;"
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<" +
          std::to_string(kPending - 2) +
          ") INSERT INTO approval_journals(id,requester_id,draft_json) SELECT 'j-'||i,"
          "requester_id,draft_json FROM approval_journals, n WHERE id='" +
          id +
          "';"
          "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<" +
          std::to_string(kPending - 2) +
          ") INSERT INTO approval_submissions(id,doc_kind,doc_id,submission_id,policy_json,"
          "fingerprint,requester_id,withdrawn,submitted_at,requester_name) SELECT "
          "'approval|journal|j-'||i,'journal','j-'||i,'s-'||i,policy_json,fingerprint,"
          "requester_id,0,strftime('%Y-%m-%dT%H:%M:%fZ','2024-01-01','+'||i||' seconds'),"
          "requester_name FROM approval_submissions, n WHERE doc_id='" +
          id +
          "';"
          "COMMIT;"
          "PRAGMA wal_checkpoint(TRUNCATE)");
  const auto count =
      query_scalar(books.connection, "SELECT COUNT(*) FROM approval_submissions WHERE withdrawn=0");
  const auto* rows = count ? std::get_if<std::int64_t>(&*count) : nullptr;
  if (rows == nullptr || *rows != kPending) std::abort();
}

// The inbox as the approver reads it: the screens' first rows, or the whole
// list of every waiting document the approver may decide.
void BM_ApprovalInbox(benchmark::State& state, std::string_view method, std::vector<Json> args,
                      std::size_t listed) {
  TempBook book;
  BooksContext books = open_or_abort(book.path());
  fill_pending_journals(books);
  books.session_actor = finance();
  for (auto _ : state) {
    const Json rows = bench_call(books, method, args);
    if (rows.size() != listed) std::abort();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["pending"] = static_cast<double>(kPending);
}
BENCHMARK_CAPTURE(BM_ApprovalInbox, rows, "approvalInboxRows", {nullptr}, 50)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ApprovalInbox, whole, "approvalInbox", {}, kPending)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->UseRealTime();

void BM_HoldJournal(benchmark::State& state) {
  TempBook book;
  BooksContext books = open_or_abort(book.path());
  fill_pending_journals(books);
  const Json draft = journal_draft(books);
  for (auto _ : state) {
    const Json held = bench_call(books, "postEntry", {draft});
    if (held["status"] != "pending_approval") std::abort();
  }
}
BENCHMARK(BM_HoldJournal)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_DecideStep(benchmark::State& state) {
  TempBook book;
  BooksContext books = open_or_abort(book.path());
  fill_pending_journals(books);
  books.session_actor = finance();
  std::int64_t next = 0;
  for (auto _ : state) {
    if (next == kPending - 1) std::abort();
    const Json decided =
        bench_call(books, "decideApproval",
                   {Json("journal"), Json("j-" + std::to_string(next++)), Json(true), nullptr});
    if (decided["step"] != 1) std::abort();
  }
}
BENCHMARK(BM_DecideStep)->Unit(benchmark::kMicrosecond)->Iterations(2'000)->UseRealTime();

}  // namespace
}  // namespace tavoro::db
