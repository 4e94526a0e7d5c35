// Cost of judging a package of 1 MiB: a manifest just under the 512 KiB that
// validation reads (six record types of sixty choice fields, each with many
// options, so every stage has the most to walk) with golden tests making up
// the rest of the package. Goal: at most 500 ms for one validation.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "ext/catalogue/builtin_catalogue.hpp"
#include "ext/validate/validate.hpp"
#include "ext_bench_manifest.hpp"

namespace tavoro::ext {
namespace {

using core::Json;

constexpr std::size_t kPackageBytes = 1'048'576;
using bench::ext_bench_manifest;

// The largest manifest of this shape that validation still reads.
std::string largest_manifest_text() {
  int options = 1;
  std::string text = ext_bench_manifest(options).dump();
  while (true) {
    std::string more = ext_bench_manifest(options + 1).dump();
    if (more.size() > kMaxManifestTextBytes) return text;
    text = std::move(more);
    ++options;
  }
}

std::vector<GoldenTest> bench_tests(std::size_t bytes) {
  std::vector<GoldenTest> tests;
  const Json action = {{"create", "x.fleet.kind_0"}, {"fields", {{"choice_0", "value_1"}}}};
  const std::size_t test_bytes = 64 + action.dump().size();
  for (std::size_t i = 0; i * test_bytes < bytes; ++i) {
    GoldenTest test;
    test.id = "test_" + std::to_string(i);
    test.book = "empty";
    test.seed = i;
    test.as_of = "2025-01-31";
    test.actions.push_back(action);
    test.expect.ledger_unchanged = true;
    tests.push_back(std::move(test));
  }
  return tests;
}

void BM_ValidateLargestPackage(benchmark::State& state) {
  const Capabilities catalogue = load_catalogue({}).value();
  const std::string text = largest_manifest_text();
  const ValidationInput input{.text = text, .tests = bench_tests(kPackageBytes - text.size())};
  const ValidateOptions options{};
  for (auto _ : state) {
    ValidationResult result = validate_manifest(input, catalogue, options);
    benchmark::DoNotOptimize(result);
  }
  state.counters["manifest_bytes"] = static_cast<double>(text.size());
  state.counters["tests"] = static_cast<double>(input.tests->size());
}
BENCHMARK(BM_ValidateLargestPackage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavoro::ext
