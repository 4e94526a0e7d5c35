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

namespace tavoro::ext {
namespace {

using core::Json;

constexpr std::size_t kPackageBytes = 1'048'576;
constexpr int kRecordTypes = 6;
constexpr int kFieldsPerType = 60;

Json bench_field(int index, int options) {
  Json field = {{"key", "choice_" + std::to_string(index)},
                {"type", "choice"},
                {"label", "Choice number " + std::to_string(index)},
                {"class", "general"}};
  Json listed = Json::array();
  for (int k = 0; k < options; ++k) {
    listed.push_back(
        {{"value", "value_" + std::to_string(k)}, {"label", "Option " + std::to_string(k)}});
  }
  field["options"] = std::move(listed);
  return field;
}

Json bench_manifest(int options) {
  Json records = Json::array();
  for (int r = 0; r < kRecordTypes; ++r) {
    Json fields = Json::array();
    for (int f = 0; f < kFieldsPerType; ++f) fields.push_back(bench_field(f, options));
    records.push_back(
        {{"type", "x.fleet.kind_" + std::to_string(r)},
         {"label", {{"one", "Kind"}, {"many", "Kinds"}}},
         {"permissions", {{"view", "x.fleet.view"}, {"edit", "x.fleet.view"}}},
         {"fields", std::move(fields)},
         {"dims", {{"branch", "header"}, {"department", "none"}, {"project", "none"}}},
         {"retention", "P2Y"},
         {"display", "choice_0"}});
  }
  return {{"manifest", 1},
          {"id", "x.fleet"},
          {"version", "1.0.0"},
          {"catalogue", 44},
          {"name", "Fleet"},
          {"summary", "Keep track of vehicles."},
          {"place", "Home"},
          {"permissions", Json::array({{{"id", "x.fleet.view"}, {"label", "See vehicles"}}})},
          {"roleDefaults", {{"Owner", Json::array({"*"})}}},
          {"records", std::move(records)}};
}

// The largest manifest of this shape that validation still reads.
std::string largest_manifest_text() {
  int options = 1;
  std::string text = bench_manifest(options).dump();
  while (true) {
    std::string more = bench_manifest(options + 1).dump();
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
