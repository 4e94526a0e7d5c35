// Applying one assistant change of 50 money operations (each one recorded
// spending) on a book file whose journal holds a million lines, as
// aiChangeApply applies it: the change planned again and hashed against its
// preview, its steps run and checked against the preview, the saved records
// read back and the receipt with the touched accounts' balances written. Each
// round proposes a fresh change first, outside the timing.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "ai_bench_book.hpp"

namespace tavoro::db {
namespace {

using core::Json;

void BM_ApplyFiftyOperationsOnAMillionLines(benchmark::State& state) {
  TempBook book;
  const AiBenchChart chart = fill_million_line_book(book);
  BooksContext books = open_or_abort(book.path());
  const Json operations = fifty_spendings_json(chart);
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const Json proposed = bench_call(books, "aiChangeSave",
                                     {Json{{"callId", "call-" + std::to_string(++round)},
                                           {"title", "Count differences"},
                                           {"operations", operations}}});
    state.ResumeTiming();
    const Json outcome =
        bench_call(books, "aiChangeApply", {proposed["id"], proposed["previewHash"], "tap"});
    if (!outcome["code"].is_null()) {
      state.SkipWithError(outcome["message"].get<std::string>().c_str());
      break;
    }
  }
}
BENCHMARK(BM_ApplyFiftyOperationsOnAMillionLines)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavoro::db
