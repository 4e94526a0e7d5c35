// Costs of the stock ledger on a large book: 10,000 items and 1,000,000
// movements already recorded, then movements bought by hand one after another
// through recordStockMove (the goal is 1,500 a second: each one reads the item
// and its location inside its write, re-averages the cost, posts its entry and
// takes the next number), and the item list with every item's quantity and
// latest movement date (goal: under 100 ms). The large ledger is filled on the
// fast road, straight into the tables in a few statements, since a million
// movements through the recorder would take the benchmark's whole budget.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

#include "bench_books.hpp"
#include "db/base/store.hpp"
#include "db/entry/entry.hpp"

namespace tavoro::db {
namespace {

using core::Json;

constexpr std::int64_t kItems = 10'000;
constexpr std::int64_t kMovements = 1'000'000;

// The items "item-0" to "item-9999", each bought 100 times a unit at 50 over
// 100 days at the branch "main", movement numbers 1 to 1,000,000.
void fill_stock_ledger(BooksContext& books) {
  set_up_stock_company(books);
  exec_or_abort(books, "PRAGMA cache_size=-2000000; PRAGMA temp_store=MEMORY");
  exec_or_abort(books,
                "INSERT INTO dimensions(id,kind,code,name,archived,is_default) VALUES "
                "('main','branch','MAIN','Main',0,1)");
  exec_or_abort(
      books,
      "BEGIN;"
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<9999) "
      "INSERT INTO stock_items(id,key,name,unit,quantity,cost,cost_known,track_quantity,"
      "created_at,updated_at) SELECT 'item-'||i,'item '||i,'Item '||i,'U',100,50,1,1,"
      "'2024-01-01T00:00:00Z','2024-01-01T00:00:00Z' FROM n;"
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<999999) "
      "INSERT INTO stock_moves(location_id,branch_id,id,seq,item_id,date,kind,quantity,"
      "unit_cost,balance,created_at) SELECT 'main','main','move-'||i,i+1,'item-'||(i%10000),"
      "date('2024-01-01','+'||(i/10000)||' days'),'purchase',1,50,i/10000+1,"
      "'2024-01-01T00:00:00Z' FROM n;"
      "UPDATE stock_move_counter SET value=1000000;"
      "COMMIT;"
      "PRAGMA wal_checkpoint(TRUNCATE)");
  const auto count = query_scalar(books.connection, "SELECT COUNT(*) FROM stock_moves");
  const auto* rows = count ? std::get_if<std::int64_t>(&*count) : nullptr;
  if (rows == nullptr || *rows != kMovements) std::abort();
}

void BM_RecordStockMove(benchmark::State& state) {
  TempBook book;
  BooksContext books = open_or_abort(book.path());
  fill_stock_ledger(books);
  const std::string bank = bench_account(books, "1020");
  std::int64_t next = 0;
  for (auto _ : state) {
    const Json move{{"itemId", "item-" + std::to_string(next % kItems)},
                    {"date", "2024-06-01"},
                    {"kind", "purchase"},
                    {"quantity", 1},
                    {"unitCost", 60},
                    {"paidFromAccountId", bank}};
    benchmark::DoNotOptimize(bench_call(books, "recordStockMove", {move}));
    ++next;
  }
  state.counters["moves/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RecordStockMove)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_StockItems(benchmark::State& state) {
  TempBook book;
  BooksContext books = open_or_abort(book.path());
  fill_stock_ledger(books);
  for (auto _ : state) {
    const Json items = bench_call(books, "stockItems", {Json{{"archived", true}}});
    if (static_cast<std::int64_t>(items.size()) != kItems) std::abort();
    benchmark::DoNotOptimize(items);
  }
  state.counters["items"] = static_cast<double>(kItems);
}
BENCHMARK(BM_StockItems)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
}  // namespace tavoro::db
