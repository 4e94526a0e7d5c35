// The cost of paying a supplier's 400 open bills in one payment (the most one
// payment may settle), each bill of three lines with VAT withheld at 2% of
// its net: the goal is under a second. Each run pays 400 bills of its own,
// drafted and issued through the engine with the clock stopped.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bench_books.hpp"
#include "db/base/books_file.hpp"
#include "db/base/store.hpp"
#include "db/entry/entry.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Sets both the number of bills opened for a run and the tax taken off the payment's amount, so
// the two stay in step.
constexpr std::int64_t kBillsPerPayment = 400;

// The bank account 1020 and the expense accounts 6100, 6200 and 6300 are looked up by code in the
// constructor, so those codes must stay in this chart.
constexpr std::string_view kPaymentsSetup = R"([{
  "name": "Duka", "packId": "ke", "packVersion": "1", "currency": "KES",
  "fiscalYearStart": "01-01", "startDate": "2024-01-01",
  "accounts": [
    {"code": "1000", "name": "Cash on hand", "type": "asset", "role": "cash"},
    {"code": "1020", "name": "KCB Current", "type": "asset", "role": "bank"},
    {"code": "1100", "name": "Receivables", "type": "asset", "role": "receivables"},
    {"code": "1300", "name": "VAT input", "type": "asset", "role": "vatInput"},
    {"code": "2000", "name": "Payables", "type": "liability", "role": "payables"},
    {"code": "2100", "name": "VAT output", "type": "liability", "role": "vatOutput"},
    {"code": "2200", "name": "Withholding tax payable", "type": "liability", "role": "whtPayable"},
    {"code": "2210", "name": "VAT withheld", "type": "liability", "role": "vatWithholdingPayable"},
    {"code": "3000", "name": "Capital", "type": "equity", "role": "ownerCapital"},
    {"code": "4000", "name": "Sales", "type": "income", "role": "sales"},
    {"code": "6100", "name": "Rent", "type": "expense"},
    {"code": "6200", "name": "Office supplies", "type": "expense"},
    {"code": "6300", "name": "Transport", "type": "expense"}
  ],
  "rules": []
}])";

// The book and everything a run reuses: supplier, bank account, bill lines and the running bill
// number. The file is declared before the connection because the connection is opened from its
// path, and members are destroyed in reverse, so the connection goes first.
struct PaymentsBook {
  TempBook file;
  std::unique_ptr<BooksContext> books;
  std::string supplier;
  std::string bank;
  Json lines;
  std::int64_t made = 0;

  PaymentsBook() : books(std::make_unique<BooksContext>(open_or_abort(file.path()))) {
    bench_call(*books, "setupCompany", {core::parse_json(kPaymentsSetup)[0]});
    // Both modules are switched on directly in the table, before the settings, contact and bills
    // that follow. INSERT OR REPLACE works whether or not setup has already left a row for the
    // module.
    for (std::string_view module : {"purchases", "withholding"}) {
      if (!sql_execute(books->connection,
                       "INSERT OR REPLACE INTO modules(id,enabled,changed_at) "
                       "VALUES(?,1,'2024-01-01T00:00:00Z')",
                       {std::string(module)})) {
        std::abort();
      }
    }
    // The company withholds VAT and has no income tax codes, so VAT is the only tax elected on the
    // bills.
    bench_call(*books, "saveWithholdingSettings",
               {{{"vatAgent", true}, {"incomeCodes", Json::array()}}});
    supplier = bench_call(*books, "upsertContact",
                          {{{"kind", "supplier"}, {"name", "Nairobi Wholesalers"}}})["id"]
                   .get<std::string>();
    bank = bench_account(*books, "1020");
    // The standard-rated lines come to 300,000 + 3 × 65,000 = 495,000 net, with 79,200 VAT at
    // 1,600 basis points. The exempt line adds 20,000, making 594,200 a bill. Only the 495,000
    // counts for withholding, so changing a price, quantity or tax class here also changes the
    // 9,900 used in the benchmark.
    lines = Json::array({{{"accountId", bench_account(*books, "6100")},
                          {"description", "Shop rent"},
                          {"quantity", 1},
                          {"unitPrice", 300'000},
                          {"taxClass", "standard"},
                          {"taxRateBps", 1'600}},
                         {{"accountId", bench_account(*books, "6200")},
                          {"description", "Printer paper"},
                          {"quantity", 3},
                          {"unitPrice", 65'000},
                          {"taxClass", "standard"},
                          {"taxRateBps", 1'600}},
                         {{"accountId", bench_account(*books, "6300")},
                          {"description", "Matatu fares"},
                          {"quantity", 2},
                          {"unitPrice", 10'000},
                          {"taxClass", "exempt"},
                          {"taxRateBps", 0}}});
  }

  // 400 bills drafted, given a VAT election and issued; their ids and totals.
  Json open_bills() {
    Json allocations = Json::array();
    // The counter made outlives the call while i restarts, so supplier numbers never repeat: the
    // first run uses INV-0 to INV-399, the next INV-400 to INV-799.
    for (std::int64_t i = 0; i < kBillsPerPayment; ++i, ++made) {
      const Json input = {{"contactId", supplier},
                          {"issueDate", "2024-03-15"},
                          {"supplierNumber", "INV-" + std::to_string(made)},
                          {"lines", lines}};
      const std::string id = bench_call(*books, "createBill", {input})["id"].get<std::string>();
      // The election is set while the bill is still a draft, before it is issued.
      bench_call(*books, "setBillWithholding",
                 {{{"billId", id}, {"elections", Json::array({{{"code", "vat"}}})}}});
      const Json bill = bench_call(*books, "issueBill", {Json(id), nullptr});
      // The amount comes from the issued bill's own total, so each allocation settles the whole
      // bill.
      allocations.push_back({{"billId", id}, {"amount", bill["total"]}});
    }
    return allocations;
  }
};

// The book is kept between runs, so each payment is recorded beside the bills and payments of the
// runs before it.
void BM_RecordBillPayment(benchmark::State& state) {
  static PaymentsBook book;
  std::size_t allocated = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const Json allocations = book.open_bills();
    // Allocations carry the full totals, while the money leaving the bank is smaller by the tax
    // withheld: 400 × 594,200 = 237,680,000 gross, less 400 × 9,900 = 3,960,000, leaves
    // 233,720,000 to pay.
    std::int64_t gross = 0;
    for (const Json& allocation : allocations) gross += allocation["amount"].get<std::int64_t>();
    // The whole of every bill less 2% of its standard-rated net of 495,000.
    const Json input = {{"contactId", book.supplier},
                        {"date", "2024-03-31"},
                        {"moneyAccountId", book.bank},
                        {"amount", gross - kBillsPerPayment * 9'900},
                        {"allocations", allocations}};
    // The clock starts only once the whole input is built, so just the payment call and the
    // handling of its reply are timed.
    state.ResumeTiming();
    Json paid = bench_call(*book.books, "recordBillPayment", {input});
    allocated = paid["allocations"].size();
    benchmark::DoNotOptimize(paid);
  }
  state.counters["bills"] = static_cast<double>(allocated);
}
// The count is fixed because every iteration drafts and issues 400 bills off the clock; five runs
// mean 2,000 bills, where a count chosen from the timed part alone could need far more. Wall time
// is reported, so waiting on the disk is included.
BENCHMARK(BM_RecordBillPayment)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
}  // namespace tavoro::db
