// What change capture costs a posting: the same two-line entries posted through
// the engine entry (postEntry) on a book file with sharing off and on, where
// every row the posting writes is also stamped into the outbox by the capture
// triggers. The goal is on within 10 % of off.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "bench_books.hpp"
#include "db/entry/entry.hpp"

namespace tavoro::db {
namespace {

using core::Json;

void post_entries(benchmark::State& state, bool sharing) {
  TempBook file;
  BooksContext books = open_or_abort(file.path());
  exec_or_abort(books,
                "INSERT INTO accounts(id,code,name,type,archived) VALUES('cash','1000','Cash',"
                "'asset',0);INSERT INTO accounts(id,code,name,type,archived) VALUES('sales',"
                "'4000','Sales','income',0)");
  if (sharing) {
    const Json sync_state = {
        {"v", 1u},       {"spaceId", "space-1"}, {"businessId", "duka2024"}, {"node", "ab12cd34"},
        {"series", "A"}, {"cursor", 0u}};
    bench_call(books, "syncTurnOn",
               {Json{{"state", sync_state}, {"key", "c2VjcmV0"}, {"seed", false}}});
  }
  std::int64_t amount = 100;
  for (auto _ : state) {
    ++amount;
    bench_call(books, "postEntry",
               {Json{{"date", "2024-02-10"},
                     {"memo", "Till takings"},
                     {"source", "manual"},
                     {"lines",
                      {{{"accountId", "cash"}, {"amount", amount}},
                       {{"accountId", "sales"}, {"amount", -amount}}}}}});
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(post_entries, SharingOff, false)->Unit(benchmark::kMicrosecond)->MinTime(3);
BENCHMARK_CAPTURE(post_entries, SharingOn, true)->Unit(benchmark::kMicrosecond)->MinTime(3);

}  // namespace
}  // namespace tavoro::db
