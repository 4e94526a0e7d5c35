// Cost of bringing in every supplier's payment details at once: a CSV of
// 10,000 suppliers (the most one import takes), each row checked against its
// contact and saved with its own audit event inside one write (goal: under
// 1 s). The suppliers are made once through upsertContact; each run imports
// the same file again, replacing every record.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "bench_books.hpp"
#include "db/base/books_file.hpp"
#include "db/base/store.hpp"
#include "db/entry/entry.hpp"

namespace tavoro::db {
namespace {

using core::Json;

constexpr std::int64_t kDetailsSuppliers = 10'000;

constexpr std::string_view kDetailsSetup = R"({
  "name": "Duka", "packId": "ke", "packVersion": "1", "currency": "KES",
  "fiscalYearStart": "01-01", "startDate": "2024-01-01",
  "accounts": [
    {"code": "1020", "name": "KCB Current", "type": "asset", "role": "bank"},
    {"code": "2000", "name": "Payables", "type": "liability", "role": "payables"},
    {"code": "3000", "name": "Capital", "type": "equity", "role": "ownerCapital"}
  ],
  "rules": []
})";

// One row per supplier, the methods in turn, with the texts each needs.
std::string details_file(const std::vector<std::string>& suppliers) {
  std::string text =
      "contactId,method,bank,branch,account,accountName,paybill,till,accountReference\r\n";
  for (std::size_t i = 0; i < suppliers.size(); ++i) {
    const std::string n = std::to_string(i);
    switch (i % 4) {
      case 0:
        text += suppliers[i] + ",bank_transfer,KCB,Moi Avenue," +
                std::to_string(1'000'000'000 + i) + ",Supplier " + n + " Ltd,,,\r\n";
        break;
      case 1:
        text += suppliers[i] + ",mpesa_paybill,,,,Supplier " + n + ",247247,,ACC-" + n + "\r\n";
        break;
      case 2:
        text += suppliers[i] + ",mpesa_till,,,,,," + std::to_string(500'000 + i) + ",\r\n";
        break;
      default:
        text += suppliers[i] + ",\"cheque\",,,,\"Supplier, " + n + "\",,,\r\n";
        break;
    }
  }
  return text;
}

void BM_ImportSupplierPaymentDetailsCsv(benchmark::State& state) {
  TempBook file;
  BooksContext books = open_or_abort(file.path());
  bench_call(books, "setupCompany", {core::parse_json(kDetailsSetup)});
  if (!sql_execute(books.connection,
                   "INSERT OR REPLACE INTO modules(id,enabled,changed_at) "
                   "VALUES('payment_runs',1,'2024-01-01T00:00:00Z')")) {
    std::abort();
  }
  std::vector<std::string> suppliers;
  suppliers.reserve(kDetailsSuppliers);
  for (std::int64_t s = 0; s < kDetailsSuppliers; ++s) {
    const Json made =
        bench_call(books, "upsertContact",
                   {{{"kind", "supplier"}, {"name", "Supplier " + std::to_string(s) + " Ltd"}}});
    suppliers.push_back(made["id"].get<std::string>());
  }
  const Json text = details_file(suppliers);
  if (text.get<std::string>().size() > 1'048'576) std::abort();
  for (auto _ : state) {
    Json imported = bench_call(books, "importSupplierPaymentDetailsCsv", {text});
    if (imported != kDetailsSuppliers) std::abort();
    benchmark::DoNotOptimize(imported);
  }
  state.counters["rows/s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * kDetailsSuppliers), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ImportSupplierPaymentDetailsCsv)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tavoro::db
