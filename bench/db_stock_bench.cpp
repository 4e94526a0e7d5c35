// Costs of the stock ledger on a large book: 10,000 items and 1,000,000
// movements already recorded, then movements bought by hand one after another
// through recordStockMove (the goal is 1,500 a second: each one reads the item
// and its location inside its write, re-averages the cost, posts its entry and
// takes the next number), and the item list with every item's quantity and
// latest movement date (goal: under 100 ms), the same list with its reply
// text written as a host answers it, and the replay that rebuilds one
// busy item's figures from its 100,000 movements (goal: under 500 ms). The
// large ledger is filled on the fast road, straight into the tables in a few
// statements, since a million movements through the recorder would take the
// benchmark's whole budget.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bench_books.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/entry/entry.hpp"
#include "db/stock/stock.hpp"

namespace tavoro::db {
namespace {

using core::Json;

constexpr std::int64_t kItems = 10'000;
constexpr std::int64_t kMovements = 1'000'000;
constexpr std::int64_t kBusyMovements = 100'000;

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

// The ledger filled on a connection of its own, then the book opened again as
// the host opens it, with the host's page cache: the fill's cache of gigabytes
// holds every page it wrote, and SQLite walks that cache at the end of each
// transaction, which made the fill's connection pay most of a movement's time
// at its commit.
BooksContext open_filled_ledger(const TempBook& book) {
  {
    BooksContext filler = open_or_abort(book.path());
    fill_stock_ledger(filler);
  }
  return open_or_abort(book.path());
}

void BM_RecordStockMove(benchmark::State& state) {
  TempBook book;
  BooksContext books = open_filled_ledger(book);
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
  BooksContext books = open_filled_ledger(book);
  for (auto _ : state) {
    const Json items = bench_call(books, "stockItems", {Json{{"archived", true}}});
    if (static_cast<std::int64_t>(items.size()) != kItems) std::abort();
    benchmark::DoNotOptimize(items);
  }
  state.counters["items"] = static_cast<double>(kItems);
}
BENCHMARK(BM_StockItems)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The stock page's first read as the host answers it: the same list as its
// reply text (about 5 MB), through the entry's text route every host sends.
void BM_StockItemsReply(benchmark::State& state) {
  TempBook book;
  BooksContext books = open_filled_ledger(book);
  const std::vector<Json> args{Json{{"archived", true}}};
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto text = dispatch_text(books, "stockItems", args);
    if (!text || !text->starts_with("[{")) std::abort();
    bytes = text->size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["items"] = static_cast<double>(kItems);
  state.counters["replyBytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_StockItemsReply)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The item "busy" beside the others, with 100,000 movements of its own as the
// recorder leaves them: in tens, six purchases of 5 units at a cost that moves
// and four sales of 7, each with its entry (sealed into the journal, so the
// replay's look-up of reversals finds a row) and its write's claim, recorded a
// second apart over the year. It ends with 20,000 on hand.
void fill_busy_item(BooksContext& books) {
  const std::string inventory = bench_account(books, "1300");
  const std::string bank = bench_account(books, "1020");
  const std::string cost_of_sales = bench_account(books, "5000");
  const auto first = query_scalar(books.connection, "SELECT COALESCE(MAX(seq),0) FROM entries");
  const auto* before = first ? std::get_if<std::int64_t>(&*first) : nullptr;
  if (before == nullptr) std::abort();
  const std::int64_t first_entry = *before + 1;
  std::int64_t next = 0;
  append_sealed_entries(books, [&]() -> std::optional<core::JournalDraft> {
    if (next == kBusyMovements) return std::nullopt;
    const std::int64_t i = next++;
    const bool bought = i % 10 < 6;
    const core::Amount value = bought ? 5 * (50 + i % 37) : 7 * 60;
    core::JournalDraft draft;
    draft.date = "2024-06-01";
    draft.memo = "Stock movement " + std::to_string(i);
    draft.source = core::EntrySource::Stock;
    draft.lines = {
        core::JournalLine{inventory, bought ? value : -value, std::nullopt, std::nullopt, {}},
        core::JournalLine{bought ? bank : cost_of_sales,
                          bought ? -value : value,
                          std::nullopt,
                          std::nullopt,
                          {}}};
    return draft;
  });
  exec_or_abort(
      books,
      "BEGIN;"
      "INSERT INTO stock_items(id,key,name,unit,quantity,cost,cost_known,track_quantity,"
      "created_at,updated_at) VALUES('busy','busy','Busy','U',0,0,0,1,"
      "'2024-01-01T00:00:00Z','2024-01-01T00:00:00Z');"
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<" +
          std::to_string(kBusyMovements - 1) +
          ") INSERT INTO stock_moves(location_id,branch_id,claim_id,id,seq,item_id,date,kind,"
          "quantity,unit_cost,balance,entry_id,created_at) SELECT 'main','main','claim-bench',"
          "'busy-'||i,1000001+i,'busy',date('2024-01-01','+'||(i/300)||' days'),"
          "CASE WHEN i%10<6 THEN 'purchase' ELSE 'sale' END,CASE WHEN i%10<6 THEN 5 ELSE 7 END,"
          "CASE WHEN i%10<6 THEN 50+i%37 ELSE 60 END,(i/10)*2+CASE WHEN i%10<6 THEN "
          "(i%10+1)*5 ELSE 30-(i%10-5)*7 END,'e-'||(" +
          std::to_string(first_entry) +
          "+i),strftime('%Y-%m-%dT%H:%M:%SZ','2024-01-01','+'||i||' seconds') FROM n;"
          "COMMIT;"
          "PRAGMA wal_checkpoint(TRUNCATE)");
}

void BM_RecomputeItemCost(benchmark::State& state) {
  TempBook book;
  BooksContext books = open_or_abort(book.path());
  fill_stock_ledger(books);
  fill_busy_item(books);
  for (auto _ : state) {
    if (!write_transaction(
            books, [](BooksContext& inner) { return recompute_item_cost(inner, "busy"); })) {
      std::abort();
    }
  }
  const auto on_hand =
      query_scalar(books.connection, "SELECT quantity FROM stock_items WHERE id='busy'");
  const auto* quantity = on_hand ? std::get_if<double>(&*on_hand) : nullptr;
  if (quantity == nullptr || *quantity != 20'000) std::abort();
  state.counters["movements"] = static_cast<double>(kBusyMovements);
}
BENCHMARK(BM_RecomputeItemCost)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
}  // namespace tavoro::db
