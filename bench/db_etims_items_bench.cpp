// Cost of saving the whole eTIMS item catalogue at once: 10,000 mappings (the
// most one save takes), each checked and written with its upsert inside one
// write (goal: under 1 s). The first run inserts them; later runs save them
// again with every other item's tax type changed, so half of the KRA codes are
// kept and half dropped.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "bench_books.hpp"
#include "db/entry/entry.hpp"

namespace tavoro::db {
namespace {

using core::Json;

constexpr std::int64_t kCatalogueItems = 10'000;

constexpr std::string_view kItemsSetup = R"({
  "name": "Duka", "packId": "ke", "packVersion": "1", "currency": "KES",
  "fiscalYearStart": "01-01", "startDate": "2024-01-01",
  "accounts": [
    {"code": "1020", "name": "KCB Current", "type": "asset", "role": "bank"},
    {"code": "3000", "name": "Capital", "type": "equity", "role": "ownerCapital"}
  ],
  "rules": []
})";

Json catalogue(std::int64_t run) {
  Json items = Json::array();
  for (std::int64_t i = 0; i < kCatalogueItems; ++i) {
    const bool changed = run > 0 && i % 2 == 1 && run % 2 == 1;
    items.push_back({{"key", ""},
                     {"name", " Item " + std::to_string(i) + " KG "},
                     {"categoryId", "cat-" + std::to_string(i % 20)},
                     {"itemClassCode", std::to_string(5'010'000 + i % 100)},
                     {"itemClassName", "Class " + std::to_string(i % 100)},
                     {"kind", i % 3 == 0 ? "service" : "goods"},
                     {"packagingUnit", "BG"},
                     {"quantityUnit", "KG"},
                     {"taxType", changed ? "A" : "B"},
                     {"itemCode", i % 4 == 0 ? Json("KE2NTKG" + std::to_string(1'000'000 + i))
                                             : Json(nullptr)}});
  }
  return items;
}

void BM_SaveEtimsItems(benchmark::State& state) {
  TempBook file;
  BooksContext books = open_or_abort(file.path());
  bench_call(books, "setupCompany", {core::parse_json(kItemsSetup)});
  exec_or_abort(books,
                "INSERT OR REPLACE INTO modules(id,enabled,changed_at) "
                "VALUES('etims',1,'2024-01-01T00:00:00Z')");
  const Json runs[] = {catalogue(0), catalogue(1)};
  std::int64_t run = 0;
  for (auto _ : state) {
    Json saved = bench_call(books, "etimsSaveItems", {runs[run++ % 2]});
    benchmark::DoNotOptimize(saved);
  }
  const SqlValue rows = [&] {
    auto value = query_scalar(books.connection, "SELECT COUNT(*) FROM etims_items");
    if (!value) std::abort();
    return *value;
  }();
  if (rows != SqlValue(kCatalogueItems)) std::abort();
  state.counters["rows/s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * kCatalogueItems), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SaveEtimsItems)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tavoro::db
