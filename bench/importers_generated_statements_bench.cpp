// Thousands of statements and cash books generated from the grammar of how they
// are written (and cash books read by the columns a person chose), each read as CSV
// and as the workbooks LibreOffice saves of it (.xlsx and .xls, from a spreadsheet of
// typed cells: dates as dates, figures as numbers), the way the import pages read a
// file; without LibreOffice, as the .xlsx of the test's own writing. The counters
// give how many read right, asked and read wrong (a line dropped, moved or turned
// without a question, or a mapping overruled), which must stay none, and how many
// workbooks LibreOffice saved. The CI tests in
// engine/importers/generated_statements_test.cpp read a sample of the same.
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
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "importers/testing/generated_reading.hpp"
#include "importers/testing/generated_sample.hpp"
#include "office_saved.hpp"

namespace tavoro::importers {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kSeeds = 3'000;

struct Tally {
  std::size_t right = 0;
  std::size_t asked = 0;
  std::size_t wrong = 0;
  // Asked, with a reading offered first that is not the file's truth.
  std::size_t offered_turned = 0;

  void add(const testing::SampleFile& sample, const std::string& as,
           const testing::Judged& judged) {
    if (judged.verdict == testing::Verdict::Right) ++right;
    if (judged.verdict == testing::Verdict::Asked) ++asked;
    if (judged.why.ends_with("offered turned")) ++offered_turned;
    if (judged.verdict == testing::Verdict::Wrong) {
      ++wrong;
      std::fprintf(stderr, "%s (%s): %s\n", sample.file.name.c_str(), as.c_str(),
                   judged.why.c_str());
    }
  }
};

void BM_GeneratedFilesRead(benchmark::State& state) {
  const char* folder = std::getenv("TAVORO_GENERATED_OUT");
  const char* count = std::getenv("TAVORO_GENERATED_SEEDS");
  const std::uint64_t seeds = count ? std::strtoull(count, nullptr, 10) : kSeeds;
  const bool office = testing::office_present();
  Tally tally;
  std::size_t office_saved = 0;
  for (auto _ : state) {
    tally = {};
    office_saved = 0;
    std::vector<testing::SampleFile> samples;
    for (std::uint64_t seed = 1; seed <= seeds; ++seed) {
      for (testing::SampleFile& sample : testing::seed_files(seed)) {
        samples.push_back(std::move(sample));
      }
    }
    const fs::path out =
        folder ? fs::path(folder)
               : fs::temp_directory_path() / ("tavoro-generated-" + std::to_string(getpid()));
    fs::create_directories(out);
    bool saved = false;
    if (office) {
      std::vector<std::pair<std::string, std::string>> sheets;
      for (const auto& sample : samples) {
        sheets.emplace_back(sample.stem, testing::fods_text(sample.file.rows));
      }
      saved = testing::office_saved(out, sheets);
      if (!saved) std::fprintf(stderr, "LibreOffice did not save every workbook\n");
    }
    core::Json truth = core::Json::array();
    for (const testing::SampleFile& sample : samples) {
      const std::string csv = testing::csv_text(sample.file.rows);
      tally.add(sample, "CSV", testing::judge_rows(sample.file, testing::saved_rows(".csv", csv)));
      if (saved) {
        for (const testing::SavedFormat& format : testing::kSavedFormats) {
          const std::string name = sample.stem + "." + format.extension;
          const std::string bytes = testing::file_bytes(out / name);
          ++office_saved;
          tally.add(sample, format.extension,
                    testing::judge_rows(sample.file, testing::saved_rows(name, bytes)));
        }
      } else {
        tally.add(sample, "own xlsx", testing::judge_generated(sample.file, true));
      }
      if (folder) {
        std::ofstream(out / (sample.stem + ".csv"), std::ios::binary) << csv;
        if (!saved) {
          std::ofstream(out / (sample.stem + ".xlsx"), std::ios::binary)
              << testing::xlsx_bytes(sample.file.rows);
        }
        truth.push_back(testing::truth_of(sample));
      }
    }
    if (folder) {
      std::ofstream(out / "truth.json") << truth.dump(1) << "\n";
    } else {
      fs::remove_all(out);
    }
  }
  state.counters["right"] = static_cast<double>(tally.right);
  state.counters["asked"] = static_cast<double>(tally.asked);
  state.counters["wrong"] = static_cast<double>(tally.wrong);
  state.counters["offered_turned"] = static_cast<double>(tally.offered_turned);
  state.counters["libreoffice_saved"] = static_cast<double>(office_saved);
  std::printf("generated files: %zu right, %zu asked, %zu wrong; %zu workbooks LibreOffice-saved\n",
              tally.right, tally.asked, tally.wrong, office_saved);
}
BENCHMARK(BM_GeneratedFilesRead)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tavoro::importers
