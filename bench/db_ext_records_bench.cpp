// Cost of creating one extension record through the entry (goal: under 3 ms):
// a numbered order with a unique reference, an indexed field and two lines,
// on a book where the block is installed and 1,000 orders already stand.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "bench_books.hpp"
#include "db/ext/testing/record_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

constexpr int kStanding = 1'000;

Json order(int n) {
  Json made = test_support::shop_order("o" + std::to_string(n), "REF-" + std::to_string(n));
  made["fields"]["items"] = {{{"name", "Flour"}, {"qty", "2"}}, {{"name", "Salt"}, {"qty", "1.5"}}};
  return made;
}

void BM_CreateRecord(benchmark::State& state) {
  TempBook book;
  BooksContext books = open_or_abort(book.path());
  set_up_stock_company(books);
  if (!test_support::install_shop_block(books)) std::abort();
  int next = 0;
  while (next < kStanding) bench_call(books, "xrCreate", {order(next++)});
  for (auto _ : state) {
    const Json created = bench_call(books, "xrCreate", {order(next++)});
    if (!created["number"].is_string()) std::abort();
    benchmark::DoNotOptimize(created);
  }
  state.counters["standing"] = kStanding;
}
BENCHMARK(BM_CreateRecord)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace tavoro::db
