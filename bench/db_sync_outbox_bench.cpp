// Reading an outbox of 100,000 changes as the interface drains it: syncRead
// pages under the default byte budget until it answers none, each page
// acknowledged with syncAck. The outbox is 100,000 new contacts captured in
// writes of 1,000. The time is the reads' alone (the acknowledgements are the
// `ack_ms` counter); the goal is at most 1 s.
#include <benchmark/benchmark.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "bench_books.hpp"
#include "db/base/write_transaction.hpp"
#include "db/entry/entry.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using Clock = std::chrono::steady_clock;

constexpr int kChanges = 100'000;
constexpr int kPerWrite = 1'000;

void fill_outbox(BooksContext& books, int round) {
  for (int first = 0; first < kChanges; first += kPerWrite) {
    const std::string sql = "WITH RECURSIVE n(i) AS (SELECT " + std::to_string(first) +
                            " UNION ALL SELECT i+1 FROM n "
                            "WHERE i<" +
                            std::to_string(first + kPerWrite - 1) +
                            ") INSERT INTO contacts(id,kind,name,phone) SELECT 'c-" +
                            std::to_string(round) +
                            "-' || i,'customer','Customer ' || i,'0722' || (100000+i) FROM n";
    const auto done = write_transaction(
        books, [&](BooksContext& ctx) { return sql_execute_batch(ctx.connection, sql); });
    if (!done) std::abort();
  }
}

void BM_SyncReadHundredThousandChanges(benchmark::State& state) {
  TempBook file;
  BooksContext books = open_or_abort(file.path());
  const Json sync_state = {
      {"v", 1u},       {"spaceId", "space-1"}, {"businessId", "duka2024"}, {"node", "ab12cd34"},
      {"series", "A"}, {"cursor", 0u}};
  bench_call(books, "syncTurnOn",
             {Json{{"state", sync_state}, {"key", "c2VjcmV0"}, {"seed", false}}});
  int round = 0;
  double ack_seconds = 0;
  std::int64_t pages = 0;
  for (auto _ : state) {
    fill_outbox(books, round++);
    double read_seconds = 0;
    std::int64_t changes = 0;
    while (true) {
      const auto start = Clock::now();
      const Json batch = bench_call(books, "syncRead", {});
      read_seconds += std::chrono::duration<double>(Clock::now() - start).count();
      if (batch.is_null()) break;
      changes += static_cast<std::int64_t>(batch["ops"].size());
      ++pages;
      const auto acked = Clock::now();
      bench_call(books, "syncAck", {batch["through"]});
      ack_seconds += std::chrono::duration<double>(Clock::now() - acked).count();
    }
    if (changes != kChanges) std::abort();
    state.SetIterationTime(read_seconds);
  }
  state.counters["pages"] =
      benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kAvgIterations);
  state.counters["ack_ms"] =
      benchmark::Counter(ack_seconds * 1'000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SyncReadHundredThousandChanges)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace tavoro::db
