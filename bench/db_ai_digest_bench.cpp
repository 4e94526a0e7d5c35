// The assistant's daily digest on a book file whose journal holds a million
// lines (the shop's days of the assistant benchmarks), as aiDailyDigest reads it: today's local day
// in the book's zone, the person's changes decided during it (20 applied changes of 5 recorded
// spendings each) found among 2,000 older ones, each read back as its record
// with its receipt, and counted.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "ai_bench_book.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

using core::Json;

constexpr int kChangesToday = 20;
constexpr int kSpendingsPerChange = 5;
constexpr int kOlderChanges = 2'000;

// Today's changes applied through the entry, then older ones copied from them
// with their decisions moved back a year, so the day is found among many.
void apply_todays_changes(BooksContext& books, const AiBenchChart& chart) {
  Json operations = fifty_spendings_json(chart);
  operations.erase(operations.begin() + kSpendingsPerChange, operations.end());
  for (int i = 0; i < kChangesToday; ++i) {
    const Json proposed = bench_call(books, "aiChangeSave",
                                     {Json{{"callId", "call-" + std::to_string(i)},
                                           {"title", "Count differences"},
                                           {"operations", operations}}});
    const Json outcome =
        bench_call(books, "aiChangeApply", {proposed["id"], proposed["previewHash"], "tap"});
    if (!outcome["code"].is_null()) std::abort();
  }
  for (int copy = 0; copy < kOlderChanges / kChangesToday; ++copy) {
    const auto older = sql_execute(
        books.connection,
        "INSERT INTO ai_changesets(id,user_id,thread_id,turn_id,call_id,status,class,kinds,"
        "tainted,auto,reviewed,dedup_keys,preview_hash,record,receipt,created_at,decided_at,"
        "decided_by) SELECT id||'-old-'||?1,user_id,thread_id,turn_id,call_id||'-old-'||?1,"
        "status,class,kinds,tainted,auto,reviewed,dedup_keys,preview_hash,record,receipt,"
        "'2023-01-01T00:00:00.000Z','2023-01-01T00:00:00.000Z',decided_by FROM ai_changesets "
        "WHERE id NOT LIKE '%-old-%'",
        {std::int64_t{copy}});
    if (!older) std::abort();
  }
}

// The changes are applied before the million lines are appended: the fast
// filling leaves out what a posting records beside its entry (its sync claim
// among them), which the planning of a change reads.
void BM_DailyDigestOnAMillionLines(benchmark::State& state) {
  TempBook book;
  BooksContext books = open_or_abort(book.path());
  set_up_stock_company(books);
  const AiBenchChart chart{bench_account(books, "1020"), bench_account(books, "1300"),
                           bench_account(books, "2000"), bench_account(books, "5000"),
                           bench_account(books, "5100")};
  apply_todays_changes(books, chart);
  std::int64_t made = 0;
  append_sealed_entries(books, [&]() -> std::optional<core::JournalDraft> {
    if (made == 250'000) return std::nullopt;
    return ai_bench_day(chart, made++);
  });
  for (auto _ : state) {
    const Json digest = bench_call(books, "aiDailyDigest", {});
    if (digest["applied"] != kChangesToday) {
      state.SkipWithError("the digest missed today's changes");
      break;
    }
    benchmark::DoNotOptimize(digest);
  }
}
BENCHMARK(BM_DailyDigestOnAMillionLines)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavoro::db
