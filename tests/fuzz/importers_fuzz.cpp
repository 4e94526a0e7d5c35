// libFuzzer target over the statement readers: the first byte picks a reader and
// the rest is the file as the page would hand it over (bytes for a workbook, text
// for the others). Every input must end in lines, issues or an error value:
// never a crash, a hang, or memory without bound.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "core/json.hpp"
#include "importers/cash_book.hpp"
#include "importers/importers.hpp"
#include "importers/switch/switch_file.hpp"

namespace tavoro::fuzz {
namespace {

using importers::ReaderInput;

// A profile with both kinds of layout, so table and PDF-text matching both run.
const core::Json& fuzz_profile() {
  static const core::Json profile = core::parse_json(R"({
    "id": "ke.equity", "label": "Equity Bank", "words": ["equity"],
    "pdf": {"name": {"source": "equity bank|\\bequity\\b", "flags": "i"},
            "header": {"source": "\\b(particulars|narrative)\\b.*\\b(money out|debit)\\b.*\\bbalance\\b", "flags": "i"}},
    "tables": [{"name": "t", "header": [
      {"role": "date", "pattern": {"source": "date", "flags": "i"}},
      {"role": "description", "pattern": {"source": "particulars|details", "flags": "i"}},
      {"role": "moneyOut", "pattern": {"source": "money out|debit", "flags": "i"}},
      {"role": "moneyIn", "pattern": {"source": "money in|credit", "flags": "i"}},
      {"role": "fee", "pattern": {"source": "fees?", "flags": "i"}},
      {"role": "balance", "pattern": {"source": "balance", "flags": "i"}}],
      "skip": {"source": "^total", "flags": "i"}}]
  })");
  return profile;
}

void read_as(std::uint8_t mode, std::string_view text, std::span<const std::uint8_t> bytes) {
  const importers::Currency kes;
  ReaderInput as_text;
  as_text.is_text = true;
  as_text.text = std::string(text);
  ReaderInput as_rows;
  as_rows.rows = importers::parse_csv(text).value_or(importers::Rows{});
  switch (mode % 8) {
    case 0:
      (void)importers::read_spreadsheet(bytes);
      break;
    case 1:
      (void)importers::generic_parse(as_rows, kes, false);
      (void)importers::guess_mapping(as_rows.rows);
      // A cash book read with its guessed mapping, and the same rows as a summary.
      if (const auto mapping = importers::guess_sheet_mapping(as_rows.rows)) {
        (void)importers::read_cash_book({{"Sheet1", as_rows.rows, 1}, {"Sheet2", as_rows.rows, 1}},
                                        *mapping, kes);
      }
      (void)importers::read_monthly_summary(as_rows.rows, kes);
      break;
    case 2:
      (void)importers::generic_parse(as_text, kes, true);
      break;
    case 3:
      (void)importers::ke_parse("ke.mpesa-statement", as_text, kes);
      (void)importers::ke_parse("ke.mpesa-business", as_text, kes);
      break;
    case 4:
      (void)importers::ke_parse("ke.airtel-money", as_text, kes);
      (void)importers::ke_parse("ke.airtel-money", as_rows, kes);
      (void)importers::ke_parse("ke.mpesa-business", as_rows, kes);
      break;
    case 5:
      for (const std::string_view id : {"za.fnb", "za.standardbank", "za.nedbank"}) {
        (void)importers::custom_parse(as_rows, id, kes);
      }
      break;
    case 6:
      (void)importers::parse_bank(as_text, fuzz_profile(), kes, {});
      break;
    default:
      (void)importers::parse_bank(as_rows, fuzz_profile(), kes, {});
      break;
  }
}

}  // namespace
}  // namespace tavoro::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
  tavoro::fuzz::read_as(data[0], text, rest);
  return 0;
}
