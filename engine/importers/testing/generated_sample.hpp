// The generated files of a seed as a written sample names them, and what a sample's
// truth.json keeps of each: its seed and kind (to make it again), its true lines and
// closing balance, and a hand-mapped book's mapping, the lines it reads and whether
// its balance runs against it.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "importers/cash_book.hpp"
#include "importers/testing/statement_grammar.hpp"

namespace tavoro::importers::testing {

struct SampleFile {
  std::string stem;
  std::string kind;  // "statement", "book" or "mapped"
  std::uint64_t seed = 0;
  GeneratedFile file;
};

inline GeneratedFile generated_of(const std::string& kind, std::uint64_t seed) {
  if (kind == "statement") return generated_statement(seed);
  if (kind == "book") return generated_cash_book(seed);
  return generated_mapped_cash_book(seed);
}

// A statement and a cash book numbered in turn from 0, as the first samples were;
// a hand-mapped book by its seed.
inline std::vector<SampleFile> seed_files(std::uint64_t seed) {
  const std::uint64_t pair = 2 * (seed - 1);
  std::vector<SampleFile> files;
  for (const auto& [stem, kind] :
       {std::pair{"statement-" + std::to_string(pair), std::string("statement")},
        std::pair{"book-" + std::to_string(pair + 1), std::string("book")},
        std::pair{"mapped-book-" + std::to_string(seed), std::string("mapped")}}) {
    files.push_back({stem, kind, seed, generated_of(kind, seed)});
  }
  return files;
}

inline core::Json lines_json(const std::vector<TrueLine>& lines) {
  core::Json out = core::Json::array();
  for (const TrueLine& line : lines) out.push_back({line.date, line.amount});
  return out;
}

inline core::Json truth_of(const SampleFile& sample) {
  const GeneratedFile& file = sample.file;
  core::Json truth = {{"stem", sample.stem},
                      {"kind", sample.kind},
                      {"seed", sample.seed},
                      {"name", file.name},
                      {"cashBook", file.cash_book},
                      {"lines", lines_json(file.lines)},
                      {"closing", file.closing ? core::Json(*file.closing) : core::Json()}};
  if (file.hand) {
    truth["mapping"] = to_json(file.hand->mapping);
    truth["mappedLines"] = lines_json(file.hand->lines);
    truth["balanceAgainst"] = file.hand->balance_against;
  }
  return truth;
}

}  // namespace tavoro::importers::testing
