// The cost of importing a file of 20,000 stock items into a new book, half of
// them with opening stock, so one entry of 20,000 lines and 10,000 opening
// movements (goal: under 5 s). Each run takes a fresh book, set up outside
// the clock, since a second import of the same rows would skip them all.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "bench_books.hpp"
#include "db/entry/entry.hpp"

namespace tavoro::db {
namespace {

using core::Json;

constexpr std::int64_t kImportRows = 20'000;

// The rows of a shop's item list: every other item with opening stock.
Json import_rows() {
  Json rows = Json::array();
  for (std::int64_t r = 0; r < kImportRows; ++r) {
    Json row = {{"name", "Item " + std::to_string(100'000 + r)},
                {"sku", "SKU-" + std::to_string(r)},
                {"cost", 50 + r % 400},
                {"price", 80 + r % 600}};
    if (r % 2 == 0) row["openingQuantity"] = 1 + r % 25;
    rows.push_back(std::move(row));
  }
  return {{"date", "2024-03-01"}, {"items", std::move(rows)}};
}

void BM_ImportStockItems(benchmark::State& state) {
  const Json input = import_rows();
  std::int64_t created = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto file = std::make_unique<TempBook>();
    auto books = std::make_unique<BooksContext>(open_or_abort(file->path()));
    set_up_stock_company(*books);
    state.ResumeTiming();
    Json reply = bench_call(*books, "importStockItems", {input});
    created = reply["created"].get<std::int64_t>();
    benchmark::DoNotOptimize(reply);
    state.PauseTiming();
    books.reset();
    file.reset();
    state.ResumeTiming();
  }
  state.counters["items"] = static_cast<double>(created);
}
BENCHMARK(BM_ImportStockItems)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace tavoro::db
