// Three engines sharing one business converge: whatever the network loses,
// repeats or holds back, and however long a device is cut off, once everyone
// is back every book holds the same synced rows, every chain verifies, every
// lost claim is undone once, and no set is applied twice. Each run is seeded;
// TAVORO_SYNC_SEED=<n> runs seed n alone, TAVORO_SYNC_SEEDS=<first>:<count> a
// range.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "db/sync/testing/convergence_checks.hpp"
#include "db/sync/testing/convergence_run.hpp"

namespace tavoro::db::test_support {
namespace {

// The seeds the suite runs, in blocks so that the test shards share them out.
constexpr std::uint64_t kSeedBlocks = 8;
constexpr std::uint64_t kSeedsPerBlock = 25;

// The environment's seeds, when it names any: [first, first + count).
std::optional<std::pair<std::uint64_t, std::uint64_t>> seeds_asked_for() {
  if (const char* one = getenv("TAVORO_SYNC_SEED"); one != nullptr && *one != '\0') {
    return std::pair{std::stoull(one), std::uint64_t{1}};
  }
  if (const char* range = getenv("TAVORO_SYNC_SEEDS"); range != nullptr && *range != '\0') {
    const std::string text(range);
    const std::size_t colon = text.find(':');
    if (colon != std::string::npos) {
      return std::pair{std::stoull(text.substr(0, colon)), std::stoull(text.substr(colon + 1))};
    }
  }
  return std::nullopt;
}

class SyncConvergence : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(SyncConvergence, ThreeDevicesHoldTheSameBooksWhateverTheNetworkDid) {
  const auto asked = seeds_asked_for();
  if (asked && GetParam() != 0) GTEST_SKIP() << "the seeds asked for run in the first block";
  const auto [first, count] =
      asked.value_or(std::pair{1 + GetParam() * kSeedsPerBlock, kSeedsPerBlock});
  int failures = 0;
  for (std::uint64_t seed = first; seed < first + count && failures < 3; ++seed) {
    ConvergenceRun run(seed);
    std::string failure = run.run();
    if (failure.empty()) failure = check_converged(run);
    if (getenv("TAVORO_SYNC_VERBOSE") != nullptr) {
      std::string line = "seed " + std::to_string(seed) + ": " + std::to_string(run.written) +
                         " writes, feed " + std::to_string(run.relay().head());
      for (auto& device : run.devices()) {
        line += ", " + device->node() + " pushed " + std::to_string(device->pushed) + " refused " +
                std::to_string(device->refused) + " lost " +
                rows_or_empty(device->books().connection, "SELECT count(*) AS n FROM claim_losses");
      }
      std::printf("%s\n", line.c_str());
    }
    if (!failure.empty()) {
      ++failures;
      ADD_FAILURE() << "seed " << seed << " (TAVORO_SYNC_SEED=" << seed << "): " << failure;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, SyncConvergence, ::testing::Range<std::uint64_t>(0, kSeedBlocks));

}  // namespace
}  // namespace tavoro::db::test_support
