// Cost of storing a full page of KRA supplier invoices: 10,000 rows (the most
// one save takes), each with KRA's record of three lines, upserted inside one
// write (goal: under 1 s). The first run inserts them; every later run saves
// the same page again, refreshing KRA's columns as a repeated fetch does.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "bench_books.hpp"
#include "db/base/books_file.hpp"
#include "db/entry/entry.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Sets both the rows built for the page and the count expected in the table afterwards.
constexpr std::int64_t kPurchasesPerPage = 10'000;

constexpr std::string_view kPurchasesSetup = R"({
  "name": "Duka", "packId": "ke", "packVersion": "1", "currency": "KES",
  "fiscalYearStart": "01-01", "startDate": "2024-01-01",
  "accounts": [
    {"code": "1020", "name": "KCB Current", "type": "asset", "role": "bank"},
    {"code": "1300", "name": "VAT input", "type": "asset", "role": "vatInput"},
    {"code": "2000", "name": "Payables", "type": "liability", "role": "payables"},
    {"code": "3000", "name": "Capital", "type": "equity", "role": "ownerCapital"}
  ],
  "rules": []
})";

// The unit price is the total divided by the quantity of 2.5, written as *2/5 to stay in whole
// numbers: 11,600 gives 4,640, and 2.5 times that is 11,600 again. The item code ends in the
// name's first letter, so the three lines of an invoice get different codes.
Json kra_line(std::string_view name, std::int64_t total, std::string_view tax_type) {
  return {{"name", name},    {"itemCode", "KE2NTU000000" + std::string(name.substr(0, 1))},
          {"quantity", 2.5}, {"unitPrice", total * 2 / 5},
          {"total", total},  {"taxType", tax_type}};
}

Json purchases_page() {
  Json rows = Json::array();
  for (std::int64_t i = 0; i < kPurchasesPerPage; ++i) {
    // 500 suppliers share the page, 20 invoices each. Row 501 has PIN P051000001X and number
    // INV-501, hence the id P051000001X-00-INV-501. The number follows i, so no id occurs twice in
    // the page.
    const std::string pin = "P05" + std::to_string(1'000'000 + i % 500) + "X";
    const std::string number = "INV-" + std::to_string(i);
    const std::string id = pin + "-00-" + number;
    // The three lines add up to the 22,900 given as the invoice total, both in the row and in its
    // raw record; change them together. The array is made anew for each row because it is moved
    // into the record below.
    Json lines = Json::array({kra_line("Printer paper", 11'600, "B"),
                              kra_line("Bread", 10'800, "E"), kra_line("Delivery", 500, "A")});
    rows.push_back({{"id", id},
                    {"supplierName", " Supplier " + std::to_string(i % 500) + " Ltd "},
                    {"supplierPin", pin},
                    {"invoiceNumber", number},
                    {"date", "2024-06-" + std::to_string(10 + i % 20)},
                    {"total", 22'900},
                    {"tax", 2'400},
                    {"raw",
                     {{"id", id},
                      {"supplierPin", pin},
                      {"invoiceNumber", number},
                      {"total", 22'900},
                      {"tax", 2'400},
                      {"paymentType", "CASH"},
                      {"lines", std::move(lines)}}},
                    {"fetchedAt", "2024-07-01T09:30:00Z"}});
  }
  return rows;
}

// The book is local, so each time the library calls this function with a new iteration count, the
// first save meets an empty table again. The page is built once, ahead of the loop, and sent
// unchanged every time.
void BM_SaveKraPurchasesPage(benchmark::State& state) {
  TempBook file;
  BooksContext books = open_or_abort(file.path());
  bench_call(books, "setupCompany", {core::parse_json(kPurchasesSetup)});
  const Json page = purchases_page();
  for (auto _ : state) {
    Json saved = bench_call(books, "etimsSavePurchases", {page});
    benchmark::DoNotOptimize(saved);
  }
  // However many times the page was saved, the table must hold exactly one row per invoice. A
  // repeat that added rows instead of refreshing them would abort here.
  auto stored = query_scalar(books.connection, "SELECT count(*) FROM etims_purchases");
  if (!stored || *stored != SqlValue(kPurchasesPerPage)) std::abort();
  // The library divides this by the elapsed time: ten saves in five seconds show as 20,000 rows/s.
  state.counters["rows/s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * kPurchasesPerPage), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SaveKraPurchasesPage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tavoro::db
