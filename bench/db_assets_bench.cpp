// Costs of the fixed-asset register on a register of 5,000 assets bought in
// January 2024 across two classes (straight line and reducing balance), each
// registered through createAsset with its own acquisition entry: one month's
// depreciation run over all of them (goal: under 2 s; it reads the register
// at the month's end, checks the month order and later movements, posts one
// entry and writes 5,000 events), and the register as at a date once a year of
// runs has given every asset twelve more events (goal: under 200 ms).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "bench_books.hpp"
#include "db/base/write_transaction.hpp"
#include "db/entry/entry.hpp"

namespace tavoro::db {
namespace {

using core::Json;

constexpr std::int64_t kAssets = 5'000;

constexpr std::string_view kAssetCompany = R"({
  "name": "Duka", "packId": "ke", "packVersion": "1", "currency": "KES",
  "fiscalYearStart": "01-01", "startDate": "2024-01-01",
  "accounts": [
    {"code": "1020", "name": "KCB Current", "type": "asset", "role": "bank"},
    {"code": "1500", "name": "Equipment", "type": "asset"},
    {"code": "1510", "name": "Equipment depreciation", "type": "asset"},
    {"code": "2000", "name": "Payables", "type": "liability", "role": "payables"},
    {"code": "3900", "name": "Opening balances", "type": "equity", "role": "openingBalances"},
    {"code": "4900", "name": "Disposal results", "type": "income"},
    {"code": "6500", "name": "Depreciation", "type": "expense"}
  ],
  "rules": []
})";

// The 5,000 assets, every second one in each class, bought on the days of
// January for costs that differ, all in one write.
void fill_register(BooksContext& books) {
  bench_call(books, "setupCompany", {core::parse_json(kAssetCompany)});
  exec_or_abort(books,
                "INSERT OR REPLACE INTO modules(id,enabled,changed_at) "
                "VALUES('assets',1,'2024-01-01T00:00:00Z')");
  const Json accounts = {{"costAccount", bench_account(books, "1500")},
                         {"accumulatedAccount", bench_account(books, "1510")},
                         {"expenseAccount", bench_account(books, "6500")},
                         {"gainLossAccount", bench_account(books, "4900")}};
  Json straight = {{"name", "Computers"},
                   {"method", "straight_line"},
                   {"lifeMonths", 36},
                   {"annualRateBps", 0},
                   {"residualBps", 500}};
  Json reducing = {{"name", "Plant"},
                   {"method", "reducing_balance"},
                   {"lifeMonths", 0},
                   {"annualRateBps", 2'500},
                   {"residualBps", 0}};
  straight.update(accounts);
  reducing.update(accounts);
  const std::string classes[] = {bench_call(books, "saveAssetClass", {straight})["id"],
                                 bench_call(books, "saveAssetClass", {reducing})["id"]};
  const std::string bank = bench_account(books, "1020");
  const auto made = write_transaction(books, [&](BooksContext& inner) -> core::Status {
    for (std::int64_t i = 0; i < kAssets; ++i) {
      const Json input = {{"name", "Asset " + std::to_string(i)},
                          {"classId", classes[i % 2]},
                          {"acquisitionDate", "2024-01-" + std::string(i % 31 < 9 ? "0" : "") +
                                                  std::to_string(i % 31 + 1)},
                          {"cost", 100'000 + i * 37},
                          {"fundingAccount", bank}};
      bench_call(inner, "createAsset", {input});
    }
    return {};
  });
  if (!made) std::abort();
}

std::string month_of(std::int64_t index) {
  const std::int64_t year = 2024 + index / 12;
  const std::int64_t month = index % 12 + 1;
  return std::to_string(year) + (month < 10 ? "-0" : "-") + std::to_string(month);
}

void BM_DepreciationRun(benchmark::State& state) {
  TempBook book;
  BooksContext books = open_or_abort(book.path());
  fill_register(books);
  std::int64_t next = 0;
  for (auto _ : state) {
    const Json run = bench_call(books, "runDepreciation", {Json{{"period", month_of(next++)}}});
    if (static_cast<std::int64_t>(run["preview"]["items"].size()) != kAssets) std::abort();
    benchmark::DoNotOptimize(run);
  }
  state.counters["assets"] = static_cast<double>(kAssets);
}
BENCHMARK(BM_DepreciationRun)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_RegisterAsAt(benchmark::State& state) {
  TempBook book;
  BooksContext books = open_or_abort(book.path());
  fill_register(books);
  bench_call(books, "catchUpDepreciation", {Json("2024-01"), Json("2024-12")});
  for (auto _ : state) {
    const Json rows = bench_call(books, "assetRegister", {Json{{"asAt", "2024-12-31"}}});
    if (static_cast<std::int64_t>(rows.size()) != kAssets) std::abort();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["assets"] = static_cast<double>(kAssets);
  state.counters["events"] = static_cast<double>(kAssets * 13);
}
BENCHMARK(BM_RegisterAsAt)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace
}  // namespace tavoro::db
