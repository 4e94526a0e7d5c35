// Statements and cash books written by a generator kept outside the readers (from
// what such files hold, not from the readers' code or the project's own grammar:
// title blocks, side-naming headers, Dr/Cr markers, owed and overdrawn balances,
// newest first, real money narrated like a summary beside real summaries), each
// with its true lines in expect.json: `{file: {kind: stmt|book, lines: [[date,
// minor units]], shape}}`. Each file and its workbook twins (.xlsx and .xls, where
// LibreOffice saved them; the pages refuse .ods) is read as the import pages read
// it and reads right or asks: none loses a line, adds one, moves one or turns one
// without a question. The kept files of tests/fixtures/outside-statements once read
// wrong; with TAVORO_OUTSIDE_DIR naming folders (':' between them) it reads those
// instead (bench/outside_statements.sh writes thousands).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "importers/testing/generated_reading.hpp"

namespace tavoro::importers {
namespace {

namespace fs = std::filesystem;
using testing::Judged;
using testing::TrueLine;
using testing::Verdict;

std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct Tally {
  std::map<std::string, std::array<std::size_t, 3>> by_shape;
  std::array<std::size_t, 3> all{};
  // Asked, with a reading offered first that is not the file's truth.
  std::size_t offered_turned = 0;
  std::vector<std::string> wrong;
  std::vector<std::string> turned;
};

std::string shape_key(const core::Json& entry) {
  if (entry["kind"] == "book") return "book " + entry["shape"]["layout"].get<std::string>();
  const core::Json& shape = entry["shape"];
  return std::string(shape["card"].get<bool>() ? "card " : "bank ") +
         shape["amount"].get<std::string>() + "/" + shape["balance"].get<std::string>();
}

void read_folder(const fs::path& folder, Tally& tally) {
  const core::Json expect = core::parse_json(file_bytes(folder / "expect.json"));
  ASSERT_TRUE(expect.is_object()) << folder;
  for (const auto& [name, entry] : expect.items()) {
    std::vector<TrueLine> truth;
    for (const core::Json& line : entry["lines"]) {
      truth.push_back({line[0].get<std::string>(), line[1].get<std::int64_t>()});
    }
    truth = testing::in_date_order(std::move(truth));
    const bool book = entry["kind"] == "book";
    const std::string stem = name.substr(0, name.size() - 4);
    for (const char* extension : {".csv", ".xlsx", ".xls"}) {
      const fs::path path = folder / (stem + extension);
      if (!fs::exists(path)) continue;
      const std::string bytes = file_bytes(path);
      const Result<Rows> rows = testing::saved_rows(path.filename().string(), bytes);
      Judged judged{Verdict::Wrong, rows ? "" : "unreadable: " + rows.error().message};
      if (rows) {
        judged = book ? testing::judge_cash_book(*rows, truth, true)
                      : testing::judge_statement(*rows, truth, std::nullopt, true);
      }
      const auto at = static_cast<std::size_t>(judged.verdict);
      ++tally.all[at];
      ++tally.by_shape[shape_key(entry) + " " + extension][at];
      if (judged.why.ends_with("offered turned")) {
        ++tally.offered_turned;
        tally.turned.push_back((folder / (stem + extension)).string() + ": " + judged.why);
      }
      if (judged.verdict == Verdict::Wrong) {
        tally.wrong.push_back((folder / (stem + extension)).string() + ": " + judged.why);
      }
    }
  }
}

std::vector<fs::path> folders() {
  std::vector<fs::path> out;
  if (const char* given = std::getenv("TAVORO_OUTSIDE_DIR")) {
    std::string list = given;
    for (std::size_t at = 0; at <= list.size();) {
      const std::size_t end = std::min(list.find(':', at), list.size());
      if (end > at) out.emplace_back(list.substr(at, end - at));
      at = end + 1;
    }
    return out;
  }
  out.emplace_back(std::string(test_paths::source_dir()) + "/tests/fixtures/outside-statements");
  return out;
}

TEST(OutsideStatements, EveryFileReadsRightOrAsksAndNoneLosesALine) {
  Tally tally;
  for (const fs::path& folder : folders()) read_folder(folder, tally);
  for (const std::string& wrong : tally.wrong) ADD_FAILURE() << wrong;
  if (std::getenv("TAVORO_OUTSIDE_SHAPES")) {
    for (const auto& [shape, counts] : tally.by_shape) {
      std::printf("%-40s %5zu right %5zu asked %5zu wrong\n", shape.c_str(), counts[0], counts[1],
                  counts[2]);
    }
  }
  if (std::getenv("TAVORO_OUTSIDE_SHAPES")) {
    for (const std::string& turned : tally.turned)
      std::printf("offered turned: %s\n", turned.c_str());
  }
  std::printf(
      "outside files: %zu right, %zu asked (%zu offering another reading first), %zu wrong\n",
      tally.all[0], tally.all[1], tally.offered_turned, tally.all[2]);
  EXPECT_GT(tally.all[0], tally.all[1]);
}

}  // namespace
}  // namespace tavoro::importers
