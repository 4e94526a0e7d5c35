// Statements and cash books generated from the grammar of how they are written (and
// cash books read by the columns a person chose), each read as CSV and as a workbook
// the way the import pages read a file: every one reads right or asks, none is read
// wrong, none loses a line and no mapping is overruled. A sample runs here, its
// workbooks of the test's own writing, and the kept sample of
// tests/fixtures/generated-statements with the workbooks LibreOffice saved;
// bench/importers_generated_statements_bench.cpp reads thousands.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "importers/testing/generated_reading.hpp"
#include "importers/testing/generated_sample.hpp"

namespace tavoro::importers {
namespace {

using testing::GeneratedFile;
using testing::Judged;
using testing::Verdict;

// Seeds that once read wrong, kept whatever the sample draws.
constexpr std::array<std::uint64_t, 8> kOnceWrong = {1017, 2812, 1108, 1139,
                                                     1306, 1361, 1594, 2146};

constexpr std::uint64_t kSample = 150;

struct Counts {
  std::size_t right = 0;
  std::size_t asked = 0;
  std::size_t wrong = 0;
  std::size_t offered_turned = 0;  // asked, the reading offered first not the truth
};

void count(const GeneratedFile& file, const std::string& as, const Judged& judged, Counts& counts) {
  switch (judged.verdict) {
    case Verdict::Right:
      ++counts.right;
      break;
    case Verdict::Asked:
      ++counts.asked;
      if (judged.why.ends_with("offered turned")) ++counts.offered_turned;
      break;
    case Verdict::Wrong:
      ++counts.wrong;
      ADD_FAILURE() << file.name << " (" << as << "): " << judged.why << "\n"
                    << testing::csv_text(file.rows);
  }
}

void expect_read(const GeneratedFile& file, Counts& counts) {
  for (const bool workbook : {false, true}) {
    count(file, workbook ? "workbook" : "CSV", testing::judge_generated(file, workbook), counts);
  }
}

void print_counts(const char* set, const Counts& counts) {
  std::printf("%s: %zu right, %zu asked (%zu offering another reading first), %zu wrong\n", set,
              counts.right, counts.asked, counts.offered_turned, counts.wrong);
}

TEST(GeneratedStatements, EveryFileReadsRightOrAsksAndNoneLosesALine) {
  Counts counts;
  for (const std::uint64_t seed : kOnceWrong) {
    expect_read(testing::generated_statement(seed), counts);
    expect_read(testing::generated_cash_book(seed), counts);
    expect_read(testing::generated_mapped_cash_book(seed), counts);
  }
  for (std::uint64_t seed = 1; seed <= kSample; ++seed) {
    expect_read(testing::generated_statement(seed), counts);
    expect_read(testing::generated_cash_book(seed), counts);
    expect_read(testing::generated_mapped_cash_book(seed), counts);
  }
  EXPECT_EQ(counts.wrong, 0U);
  // Most files say all a reader needs: the grammar asks only where a file cannot tell.
  EXPECT_GT(counts.right, counts.asked);
  print_counts("generated files", counts);
}

// Each kept file is the generator's own (its truth made again from its seed), read
// from the bytes kept: the CSV, and the .xlsx and .xls LibreOffice saved of a
// spreadsheet of typed cells.
TEST(GeneratedStatements, TheKeptSampleSavedByLibreOfficeReadsRightOrAsks) {
  const std::string folder = "tests/fixtures/generated-statements/";
  const core::Json truths = core::parse_json(repository_file(folder + "truth.json"));
  ASSERT_TRUE(truths.is_array());
  Counts counts;
  std::size_t mapped = 0;
  for (const core::Json& truth : truths) {
    const testing::SampleFile sample{truth["stem"].get<std::string>(),
                                     truth["kind"].get<std::string>(),
                                     truth["seed"].get<std::uint64_t>(),
                                     testing::generated_of(truth["kind"].get<std::string>(),
                                                           truth["seed"].get<std::uint64_t>())};
    EXPECT_EQ(testing::truth_of(sample), truth) << sample.stem;
    if (sample.file.hand) ++mapped;
    for (const char* extension : {"csv", "xlsx", "xls"}) {
      const std::string name = sample.stem + "." + extension;
      const std::string bytes = repository_file(folder + name);
      ASSERT_FALSE(bytes.empty()) << name;
      count(sample.file, name, testing::judge_rows(sample.file, testing::saved_rows(name, bytes)),
            counts);
    }
  }
  EXPECT_EQ(counts.wrong, 0U);
  EXPECT_GT(mapped, 0U);
  EXPECT_GT(counts.right, counts.asked);
  print_counts("kept sample", counts);
}

}  // namespace
}  // namespace tavoro::importers
