// The cost of a run of repeating invoices at its limit: runRecurring making 200
// invoices of five lines, issued at once (each posted to the journal), from
// four weekly templates 50 weeks behind, as a shop whose books were not opened
// for a year would find them. Each run starts from a fresh book of its own.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "bench_books.hpp"
#include "db/entry/entry.hpp"

namespace tavoro::db {
namespace {

using core::Json;

constexpr int kTemplates = 4;
constexpr int kLinesPerInvoice = 5;
constexpr std::string_view kRecurringRunDate = "2025-12-15";
// 50 Mondays from here up to the run date.
constexpr std::string_view kRecurringStart = "2024-12-30";

constexpr std::string_view kRecurringSetup = R"({
  "name": "Duka", "packId": "ke", "packVersion": "1", "currency": "KES",
  "fiscalYearStart": "01-01", "startDate": "2024-01-01",
  "accounts": [
    {"code": "1020", "name": "KCB Current", "type": "asset", "role": "bank"},
    {"code": "1100", "name": "Receivables", "type": "asset", "role": "receivables"},
    {"code": "2100", "name": "VAT output", "type": "liability", "role": "vatOutput"},
    {"code": "4000", "name": "Sales", "type": "income", "role": "sales"}
  ],
  "rules": []
})";

void save_weekly_templates(BooksContext& books) {
  for (int t = 0; t < kTemplates; ++t) {
    Json lines = Json::array();
    for (int i = 0; i < kLinesPerInvoice; ++i) {
      lines.push_back({{"description", "Service " + std::to_string(i)},
                       {"quantity", 1 + i},
                       {"unitPrice", 25'000 + 1'000 * i},
                       {"taxRateBps", i % 2 == 0 ? 1'600 : 0}});
    }
    bench_call(books, "saveRecurring",
               {{{"name", "Weekly service " + std::to_string(t)},
                 {"customerName", "Customer " + std::to_string(t)},
                 {"lines", lines},
                 {"frequency", "weekly"},
                 {"startDate", kRecurringStart},
                 {"dueDays", 14},
                 {"autoIssue", true}}});
  }
}

void BM_RunRecurring200InvoicesOf5Lines(benchmark::State& state) {
  std::size_t made = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      auto book = std::make_unique<TempBook>();
      BooksContext books = open_or_abort(book->path());
      bench_call(books, "setupCompany", {core::parse_json(kRecurringSetup)});
      save_weekly_templates(books);
      state.ResumeTiming();
      Json result = bench_call(books, "runRecurring", {kRecurringRunDate});
      state.PauseTiming();
      made = result["created"].size();
      if (made != 200 || !result["failed"].empty()) std::abort();
    }
    state.ResumeTiming();
  }
  state.counters["invoices"] = static_cast<double>(made);
}
BENCHMARK(BM_RunRecurring200InvoicesOf5Lines)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavoro::db
