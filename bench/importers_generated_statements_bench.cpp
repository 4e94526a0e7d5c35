// Thousands of statements and cash books generated from the grammar of how they
// are written, each read as CSV and as a workbook the way the import pages read a
// file; the counters give how many read right, asked and read wrong (a line
// dropped, moved or turned without a question), which must stay none. The CI test
// engine/importers/generated_statements_test.cpp reads a sample of the same.
// With TAVORO_GENERATED_OUT set to a folder, the files are also written there with
// their true lines (truth.json), for the browser build's reading of them
// (apps/web/src/bank/import/generated-statements.module.test.ts), and
// TAVORO_GENERATED_SEEDS reads (and writes) that many seeds instead: the sample kept
// in tests/fixtures/generated-statements is its first 40.
//   JOBS=3 scripts/build.sh bench importers_generated_statements_bench
//   build/bench/bench/importers_generated_statements_bench
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "importers/testing/generated_reading.hpp"

namespace tavoro::importers {
namespace {

constexpr std::uint64_t kSeeds = 3'000;

void write_out(const char* folder, const testing::GeneratedFile& file, core::Json& truth) {
  const std::string stem =
      std::string(file.cash_book ? "book-" : "statement-") + std::to_string(truth.size());
  std::ofstream(std::string(folder) + "/" + stem + ".csv", std::ios::binary)
      << testing::csv_text(file.rows);
  std::ofstream(std::string(folder) + "/" + stem + ".xlsx", std::ios::binary)
      << testing::xlsx_bytes(file.rows);
  core::Json lines = core::Json::array();
  for (const testing::TrueLine& line : file.lines) lines.push_back({line.date, line.amount});
  truth.push_back({{"stem", stem},
                   {"name", file.name},
                   {"cashBook", file.cash_book},
                   {"lines", lines},
                   {"closing", file.closing ? core::Json(*file.closing) : core::Json()}});
}

void BM_GeneratedFilesRead(benchmark::State& state) {
  const char* folder = std::getenv("TAVORO_GENERATED_OUT");
  const char* count = std::getenv("TAVORO_GENERATED_SEEDS");
  const std::uint64_t seeds = count ? std::strtoull(count, nullptr, 10) : kSeeds;
  std::size_t right = 0;
  std::size_t asked = 0;
  std::size_t wrong = 0;
  // Asked, with a reading offered first that is not the file's truth.
  std::size_t offered_turned = 0;
  for (auto _ : state) {
    right = asked = wrong = offered_turned = 0;
    core::Json truth = core::Json::array();
    for (std::uint64_t seed = 1; seed <= seeds; ++seed) {
      for (const testing::GeneratedFile& file :
           {testing::generated_statement(seed), testing::generated_cash_book(seed)}) {
        if (folder) write_out(folder, file, truth);
        for (const bool workbook : {false, true}) {
          const testing::Judged judged = testing::judge_generated(file, workbook);
          if (judged.verdict == testing::Verdict::Right) ++right;
          if (judged.verdict == testing::Verdict::Asked) ++asked;
          if (judged.why.ends_with("offered turned")) ++offered_turned;
          if (judged.verdict == testing::Verdict::Wrong) {
            ++wrong;
            std::fprintf(stderr, "%s (%s): %s\n", file.name.c_str(), workbook ? "workbook" : "CSV",
                         judged.why.c_str());
          }
        }
      }
    }
    if (folder) std::ofstream(std::string(folder) + "/truth.json") << truth.dump(1);
  }
  state.counters["right"] = static_cast<double>(right);
  state.counters["asked"] = static_cast<double>(asked);
  state.counters["wrong"] = static_cast<double>(wrong);
  state.counters["offered_turned"] = static_cast<double>(offered_turned);
}
BENCHMARK(BM_GeneratedFilesRead)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tavoro::importers
