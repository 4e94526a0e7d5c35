// The resolver's worst path: a search text that matches no name, so every
// record the filter admits is scored, down to the edit distance. 20,000
// contact-like names of 10 to 40 characters against a misspelt name of 12.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/assistant_resolve.hpp"

namespace tavoro::core {
namespace {

constexpr std::size_t kNameCount = 20'000;

// A fixed linear congruential sequence keeps every run on the same data.
struct ResolveSequence {
  std::uint64_t state = 0x2545F4914F6CDD1DULL;
  std::uint32_t next(std::uint32_t bound) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>((state >> 33) % bound);
  }
};

const std::vector<std::string> kWords = {"Acme",   "Baraka",  "Wanjiru", "Traders",  "Ltd",
                                         "Mama",   "Mboga",   "Nairobi", "Hardware", "Supplies",
                                         "Kéllen", "Njoroge", "Duka",    "Services", "Group"};

std::vector<std::string> make_names() {
  ResolveSequence seq;
  std::vector<std::string> names;
  names.reserve(kNameCount);
  for (std::size_t i = 0; i < kNameCount; ++i) {
    std::string name;
    const std::uint32_t words = 2 + seq.next(3);
    for (std::uint32_t w = 0; w < words; ++w) {
      if (!name.empty()) name += ' ';
      name += kWords[seq.next(static_cast<std::uint32_t>(kWords.size()))];
    }
    names.push_back(std::move(name));
  }
  return names;
}

void BM_ScoreEveryNameAndRank(benchmark::State& state) {
  const std::vector<std::string> names = make_names();
  for (auto _ : state) {
    std::vector<ResolveCandidate> candidates;
    for (std::size_t i = 0; i < names.size(); ++i) {
      const auto match = match_resolve_name("Wanjru Tradrs", names[i]);
      if (!match) continue;
      ResolveCandidate candidate;
      candidate.id = "c-" + std::to_string(i);
      candidate.kind = "contact";
      candidate.score = match->score;
      candidate.why = match->why;
      candidates.push_back(std::move(candidate));
    }
    benchmark::DoNotOptimize(rank_resolve_candidates(std::move(candidates), 6));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(names.size()));
}
BENCHMARK(BM_ScoreEveryNameAndRank)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavoro::core
