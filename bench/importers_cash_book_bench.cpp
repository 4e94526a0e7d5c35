// The cash book import's readings at the readers' limits, through the statement
// readers module's functions with the requests the page sends (JSON text in, JSON
// text out, rows in pieces): the file read into tabs, the main tab's mapping
// guessed and tried as a monthly summary, and its rows read as a cash book held in
// the module, which answers the page its counts and categories. The
// same readings run in the WebAssembly module under Node in
// bench/wasm_cash_book_bench.mjs.
//   JOBS=4 scripts/build.sh bench importers_cash_book_bench
//   build/bench/bench/importers_cash_book_bench --benchmark_repetitions=3
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/base64.hpp"
#include "core/testing/source_dir.hpp"
#include "importers/importers.hpp"
#include "wasm/importer_calls.hpp"
#include "wasm/module_request.hpp"

namespace tavoro::wasm {
namespace {

using core::Json;

constexpr std::size_t kPieceBytes = 1'000'000;

// A text as the page sends it: pieces of at most 1,000,000 characters.
Json pieces(const std::string& text) {
  Json out = Json::array();
  for (std::size_t at = 0; at < text.size(); at += kPieceBytes) {
    out.push_back(text.substr(at, kPieceBytes));
  }
  return out;
}

Json request(std::string_view name, const Json& args) {
  const Json reply = core::parse_json(run_module_request(importer_functions(), name, args.dump()));
  if (!reply.is_object()) std::abort();
  return reply;
}

Json value_of(const Json& reply) {
  if (!reply.contains("value")) std::abort();
  return reply["value"];
}

// Rows as the page sends them: a line feed ends each row, tabs part its cells.
Json rows_arg(const Json& rows) {
  std::string text;
  for (const Json& row : rows) {
    bool first = true;
    for (const Json& cell : row) {
      if (!first) text += '\t';
      first = false;
      for (const char c : cell.get_ref<const std::string&>()) {
        if (c == '\\' || c == '\t' || c == '\n' || c == '\r') {
          text += '\\';
          text += c == '\t' ? 't' : c == '\n' ? 'n' : c == '\r' ? 'r' : '\\';
        } else {
          text += c;
        }
      }
    }
    text += '\n';
  }
  return Json{{"text", pieces(text)}};
}

const Json kCurrency = {{"code", "KES"}, {"exponent", 2}, {"symbol", "KSh"}};

// The main tab's mapping guessed, the tab tried as a monthly summary, and the tab
// read as a cash book held in the module, which answers what the steps show of it:
// how many rows it read.
std::size_t read_tab_as_the_page(const Json& tab) {
  // Written once a table, as the page does, however many calls send it.
  const Json rows = rows_arg(tab["rows"]);
  Json mapping = value_of(request("importersGuessSheetMapping", Json::array({rows})));
  // The user maps the columns where the guess names none.
  if (!mapping.is_object())
    mapping = Json{{"headerRow", 0}, {"date", 0}, {"description", 1}, {"amount", 2}};
  (void)request("importersReadMonthlySummary", Json::array({rows, kCurrency}));
  Json tab_arg{{"name", tab["name"]}, {"rows", rows}, {"firstRow", 1}};
  if (tab.contains("rowNumbers")) tab_arg["rowNumbers"] = tab["rowNumbers"];
  const Json book = value_of(request(
      "importersHoldCashBook", Json::array({Json::array({tab_arg}), mapping, kCurrency, Json()})));
  (void)request("importersDropCashBook", Json::array({book["held"]}));
  return book["count"].get<std::size_t>();
}

std::vector<std::uint8_t> fixture(const std::string& name) {
  std::ifstream in(std::string(test_paths::source_dir()) + "/tests/fixtures/statements/" + name,
                   std::ios::binary);
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  if (bytes.empty()) std::abort();
  return bytes;
}

// A workbook of two tabs whose statement tab's one line is the sheet's last row,
// 1,048,576 (a 2.6 KB file).
void BM_CashBookOfASheetWhoseOneLineIsItsLastRow(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = fixture("hostile-sparse.xlsx");
  const Json args = Json::array({pieces(core::base64_encode(bytes)), Json{{"rowNumbers", true}}});
  for (auto _ : state) {
    const Json tabs = value_of(request("importersReadSpreadsheet", args));
    if (read_tab_as_the_page(tabs.at(1)) != 1) std::abort();
  }
}
BENCHMARK(BM_CashBookOfASheetWhoseOneLineIsItsLastRow)->Unit(benchmark::kMillisecond);

// A CSV cash book of exactly 20,971,520 bytes, the largest file the readers take:
// 635,000 rows of five cells, near the cell budget.
std::string largest_csv() {
  std::string text = "Date,Details,Category,Receipts,Payments\n";
  for (std::size_t n = 0;; ++n) {
    const std::string day = std::to_string(1 + n % 28) + "/" + std::to_string(1 + n % 12) + "/2025";
    const std::string money = std::to_string(100 + n % 9000);
    const std::string line =
        day + ",Takings " + std::to_string(n % 100) + "," +
        (n % 3 == 0 ? "Rent," + std::string(",") + money : "Sales," + money + ",") + "\n";
    if (text.size() + line.size() > importers::kMaxFileBytes) break;
    text += line;
  }
  text.append(importers::kMaxFileBytes - text.size(), ' ');
  return text;
}

// A CSV cash book split into rows and read as the page reads its one tab.
void read_csv_as_the_page(benchmark::State& state, const std::string& text) {
  const Json args = Json::array({pieces(text)});
  std::size_t rows = 0;
  for (auto _ : state) {
    const Json tab{{"name", "cash"}, {"rows", value_of(request("importersParseCsv", args))}};
    rows = read_tab_as_the_page(tab);
  }
  state.counters["rows"] = static_cast<double>(rows);
}

void BM_CashBookOfACsvOfTheLargestSize(benchmark::State& state) {
  read_csv_as_the_page(state, largest_csv());
}
BENCHMARK(BM_CashBookOfACsvOfTheLargestSize)->Unit(benchmark::kMillisecond);

// The file of the most rows the cell budget takes: 1,333,331 rows of three cells
// below a header (18.9 MB), the rows of the readers' worst file.
std::string most_rows_csv() {
  constexpr std::array<const char*, 5> kDetails = {"Tea", "Gas", "Pay", "Oil", "Fee"};
  std::string text = "Date,Details,Amount\n";
  for (std::size_t n = 0; n < 1'333'331; ++n) {
    text += std::to_string(1 + n % 28) + "/" + std::to_string(1 + n % 9) + "/25," +
            kDetails[n % 5] + "," + (n % 2 != 0 ? "" : "-") + std::to_string(1 + n % 9) + "\n";
  }
  return text;
}

void BM_CashBookOfACsvOfTheMostRows(benchmark::State& state) {
  read_csv_as_the_page(state, most_rows_csv());
}
BENCHMARK(BM_CashBookOfACsvOfTheMostRows)->Unit(benchmark::kMillisecond);

// The same file through the statement import's table steps: split into rows, its
// mapping guessed and its rows read as a statement's lines. The lines' reply is
// parsed untimed, as the cash book's is.
void BM_StatementOfACsvOfTheMostRows(benchmark::State& state) {
  const Json args = Json::array({pieces(most_rows_csv())});
  std::size_t lines = 0;
  for (auto _ : state) {
    const Json rows = rows_arg(value_of(request("importersParseCsv", args)));
    const Json mapping = value_of(request("importersGuessMapping", Json::array({rows})));
    if (!mapping.is_object()) std::abort();
    const std::string reply = run_module_request(
        importer_functions(), "importersRowsToStatement",
        Json::array({rows, mapping, kCurrency, Json{{"source", "generic.table"}}}).dump());
    state.PauseTiming();
    lines = value_of(core::parse_json(reply))["lines"].size();
    state.ResumeTiming();
  }
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_StatementOfACsvOfTheMostRows)->Unit(benchmark::kMillisecond);

// A 10 MiB line of empty cells is refused by the cell budget.
void BM_RefuseACsvLineOfEmptyCells(benchmark::State& state) {
  const Json args = Json::array({pieces(std::string(10 * 1024 * 1024, ','))});
  for (auto _ : state) {
    const Json reply = request("importersParseCsv", args);
    if (reply["error"]["message"] != importers::kTooLargeToRead) std::abort();
  }
}
BENCHMARK(BM_RefuseACsvLineOfEmptyCells)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavoro::wasm
