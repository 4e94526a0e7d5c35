// The cost of ringing up one till sale: posCheckout of a five-line basket of
// stock items paid by cash and M-PESA, each sale issuing its invoice (journal
// entry, stock movements and cost of sales), paying it from both tenders,
// writing its till row and queueing its fiscal document in the eTIMS outbox.
// The goal is 300 sales a second. The till's session is open and the items
// are bought in once, well above what the run sells, so no sale oversells;
// every sale sells the same five items, so each line's stock check reads an
// item whose movements grow by one a sale.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "bench_books.hpp"
#include "db/base/store.hpp"
#include "db/entry/entry.hpp"

namespace tavoro::db {
namespace {

using core::Json;

constexpr std::string_view kTillCompany = R"({
  "name": "Duka", "packId": "ke", "packVersion": "1", "currency": "KES",
  "fiscalYearStart": "01-01", "startDate": "2024-01-01",
  "accounts": [
    {"code": "1000", "name": "Till cash", "type": "asset", "role": "cash"},
    {"code": "1010", "name": "M-PESA", "type": "asset", "role": "mobileMoney"},
    {"code": "1020", "name": "KCB Current", "type": "asset", "role": "bank"},
    {"code": "1100", "name": "Receivables", "type": "asset", "role": "receivables"},
    {"code": "1300", "name": "Inventory", "type": "asset", "role": "inventory"},
    {"code": "2000", "name": "Payables", "type": "liability", "role": "payables"},
    {"code": "2100", "name": "VAT output", "type": "liability", "role": "vatOutput"},
    {"code": "3900", "name": "Opening balances", "type": "equity", "role": "openingBalances"},
    {"code": "4000", "name": "Sales", "type": "income", "role": "sales"},
    {"code": "5000", "name": "Cost of sales", "type": "expense", "role": "costOfSales"},
    {"code": "5100", "name": "Stock adjustments", "type": "expense", "role": "stockAdjustments"}
  ],
  "rules": []
})";

constexpr int kBasketLines = 5;

void BM_PosCheckout(benchmark::State& state) {
  TempBook book;
  BooksContext books = open_or_abort(book.path());
  bench_call(books, "setupCompany", {core::parse_json(kTillCompany)});
  exec_or_abort(books,
                "INSERT OR REPLACE INTO modules(id,enabled,changed_at) VALUES"
                "('etims',1,'2024-01-01T00:00:00Z')");
  const std::string bank = bench_account(books, "1020");
  const std::string till_cash = bench_account(books, "1000");
  const std::string mpesa = bench_account(books, "1010");
  Json lines = Json::array();
  for (int k = 0; k < kBasketLines; ++k) {
    const std::string name = "Item " + std::to_string(k);
    const Json item = bench_call(books, "saveStockItem", {Json{{"name", name}}});
    bench_call(books, "recordStockMove",
               {Json{{"itemId", item["id"]},
                     {"date", "2024-02-01"},
                     {"kind", "purchase"},
                     {"quantity", 1'000'000},
                     {"unitCost", 50},
                     {"paidFromAccountId", bank}}});
    lines.push_back({{"itemId", item["id"]},
                     {"description", name},
                     {"quantity", 2},
                     {"unitPrice", 116},
                     {"taxRateBps", 1'600},
                     {"taxClass", "standard"}});
  }
  const Json session = bench_call(books, "posOpenSession",
                                  {Json{{"till", "Front"},
                                        {"moneyAccountId", till_cash},
                                        {"openingFloat", 0},
                                        {"date", "2024-03-01"}}});
  // The basket is 5 x 232 = 1,160: 700 by M-PESA and 500 in cash, 40 change.
  const Json tenders =
      Json::array({{{"kind", "cash"}, {"moneyAccountId", till_cash}, {"amount", 500}},
                   {{"kind", "mpesa"},
                    {"moneyAccountId", mpesa},
                    {"amount", 700},
                    {"reference", "QAB12CD34E"}}});
  std::int64_t next = 0;
  for (auto _ : state) {
    const Json sale = bench_call(books, "posCheckout",
                                 {Json{{"id", "sale-" + std::to_string(next++)},
                                       {"sessionId", session["id"]},
                                       {"date", "2024-03-01"},
                                       {"lines", lines},
                                       {"tenders", tenders},
                                       {"etims", Json::object()}}});
    if (sale["changeDue"] != 40 || sale["etimsState"] != "pending_etims") std::abort();
    benchmark::DoNotOptimize(sale);
  }
  state.counters["sales/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PosCheckout)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace tavoro::db
