// Statements and cash books generated from the grammar of how they are written,
// each read as CSV and as a workbook the way the import pages read a file: every
// one reads right or asks, none is read wrong and none loses a line. A sample runs
// here; bench/importers_generated_statements_bench.cpp reads thousands.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "importers/testing/generated_reading.hpp"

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

void expect_read(const GeneratedFile& file, Counts& counts) {
  for (const bool workbook : {false, true}) {
    const Judged judged = testing::judge_generated(file, workbook);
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
        ADD_FAILURE() << file.name << (workbook ? " (workbook)" : " (CSV)") << ": " << judged.why
                      << "\n"
                      << testing::csv_text(file.rows);
    }
  }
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
  std::printf(
      "generated files: %zu right, %zu asked (%zu offering another reading first), %zu wrong\n",
      counts.right, counts.asked, counts.offered_turned, counts.wrong);
}

}  // namespace
}  // namespace tavoro::importers
