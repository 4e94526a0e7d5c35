// The forged run rows of the workflow tests over many seeds: two devices
// paying claims through an automatic task while a peer forges its run events,
// new runs, notices and claim losses; no seed may pay a claim twice, close one
// unpaid, name other money than the record's or pass the daily limit (the same
// checks as the tests). TAVORO_FORGED_RUNS_SEEDS=<first>:<count> chooses the
// seeds (1:200 by default, 60 steps each). Each failing seed is printed with
// the variable that runs it alone in the tests; the run goes on and counts them.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "db/workflows/testing/forged_runs.hpp"

namespace tavoro::db::test_support {
namespace {

std::pair<std::uint64_t, std::uint64_t> seeds() {
  const char* range = getenv("TAVORO_FORGED_RUNS_SEEDS");
  const std::string text = range == nullptr ? "1:200" : range;
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) std::abort();
  return {std::stoull(text.substr(0, colon)), std::stoull(text.substr(colon + 1))};
}

void BM_ForgedRunSeeds(benchmark::State& state) {
  const auto [first, count] = seeds();
  std::int64_t failed = 0;
  std::int64_t forged = 0;
  for (auto _ : state) {
    for (std::uint64_t seed = first; seed < first + count; ++seed) {
      ForgedRunsRun run(seed);
      const std::string failure = run.run(60);
      forged += run.forged;
      if (!failure.empty()) {
        std::fprintf(stderr, "seed %llu (TAVORO_FORGED_RUNS_SEED=%llu): %s\n",
                     static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed),
                     failure.c_str());
        ++failed;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
  state.counters["failed"] = static_cast<double>(failed);
  state.counters["forged_sets"] = static_cast<double>(forged);
}
BENCHMARK(BM_ForgedRunSeeds)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace tavoro::db::test_support
