// The convergence run of the sync tests over many seeds: three devices sharing
// one business, writing while the network loses, repeats and holds back their
// sets, then healed; every seed must converge (the same checks as the tests).
// TAVORO_SYNC_SEEDS=<first>:<count> chooses the seeds (1:10000 by default);
// bench/sync_converge_seeds.sh shares 10,000 seeds out over several processes.
// Each failing seed is printed; the run goes on and counts them (`failed`).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "db/sync/testing/convergence_checks.hpp"
#include "db/sync/testing/convergence_run.hpp"

namespace tavoro::db::test_support {
namespace {

std::pair<std::uint64_t, std::uint64_t> seeds() {
  const char* range = getenv("TAVORO_SYNC_SEEDS");
  const std::string text = range == nullptr ? "1:10000" : range;
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) std::abort();
  return {std::stoull(text.substr(0, colon)), std::stoull(text.substr(colon + 1))};
}

void BM_SyncConvergenceSeeds(benchmark::State& state) {
  const auto [first, count] = seeds();
  std::int64_t failed = 0;
  for (auto _ : state) {
    for (std::uint64_t seed = first; seed < first + count; ++seed) {
      ConvergenceRun run(seed);
      std::string failure = run.run();
      if (failure.empty()) failure = check_converged(run);
      if (!failure.empty()) {
        std::fprintf(stderr, "seed %llu (TAVORO_SYNC_SEED=%llu): %s\n",
                     static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed),
                     failure.c_str());
        ++failed;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
  state.counters["failed"] = static_cast<double>(failed);
}
BENCHMARK(BM_SyncConvergenceSeeds)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace tavoro::db::test_support
