// Costs of the purchases writes and reads a busy shop meets: issuing bills of
// three lines one after another on a WAL book (the goal is 1,000 bills a
// second), a purchase-lines file of 10,000 rows brought in as 1,000 draft
// bills (goal: under 2 s), and the list of 2,000 purchase orders of five lines
// each, a quarter of them partly received (goal: under 300 ms). The books are
// filled through the engine's own writers: drafts through createBill, orders
// through importPurchaseLines, receipts through receivePurchaseOrder.
#include <benchmark/benchmark.h>

#include <cstddef>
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

constexpr std::int64_t kSuppliers = 100;
constexpr std::int64_t kImportRows = 10'000;
constexpr std::int64_t kImportDocuments = 1'000;
constexpr std::int64_t kOrders = 2'000;
constexpr std::int64_t kOrderLines = 5;
constexpr std::size_t kReceivedEvery = 4;  // one order in four is partly received
// Drafts made at a time for the issue benchmark, outside its clock.
constexpr std::int64_t kDraftsPerBatch = 1'000;

constexpr std::string_view kPurchasesSetup = R"([{
  "name": "Duka", "packId": "ke", "packVersion": "1", "currency": "KES",
  "fiscalYearStart": "01-01", "startDate": "2024-01-01",
  "accounts": [
    {"code": "1000", "name": "Cash on hand", "type": "asset", "role": "cash"},
    {"code": "1020", "name": "KCB Current", "type": "asset", "role": "bank"},
    {"code": "1100", "name": "Receivables", "type": "asset", "role": "receivables"},
    {"code": "1300", "name": "VAT input", "type": "asset", "role": "vatInput"},
    {"code": "2000", "name": "Payables", "type": "liability", "role": "payables"},
    {"code": "2100", "name": "VAT output", "type": "liability", "role": "vatOutput"},
    {"code": "3000", "name": "Capital", "type": "equity", "role": "ownerCapital"},
    {"code": "4000", "name": "Sales", "type": "income", "role": "sales"},
    {"code": "6100", "name": "Rent", "type": "expense"},
    {"code": "6200", "name": "Office supplies", "type": "expense"},
    {"code": "6300", "name": "Transport", "type": "expense"}
  ],
  "rules": []
}])";

std::string supplier_name(std::int64_t s) {
  return "Supplier " + std::to_string(1'000 + s) + " Ltd";
}

// A set-up Kenyan book with purchases and orders switched on and the suppliers
// made through upsertContact; their ids in order.
std::vector<std::string> set_up_purchases(BooksContext& books) {
  bench_call(books, "setupCompany", {core::parse_json(kPurchasesSetup)[0]});
  for (std::string_view module : {"purchases", "purchase_orders"}) {
    if (!sql_execute(books.connection,
                     "INSERT OR REPLACE INTO modules(id,enabled,changed_at) "
                     "VALUES(?,1,'2024-01-01T00:00:00Z')",
                     {std::string(module)})) {
      std::abort();
    }
  }
  std::vector<std::string> suppliers;
  for (std::int64_t s = 0; s < kSuppliers; ++s) {
    const Json made =
        bench_call(books, "upsertContact",
                   {{{"kind", "supplier"}, {"name", supplier_name(s)}, {"paymentTermsDays", 30}}});
    suppliers.push_back(made["id"].get<std::string>());
  }
  return suppliers;
}

// A book of its own, set up once, kept open for the benchmark's runs.
struct PurchasesBook {
  TempBook file;
  std::unique_ptr<BooksContext> books;
  std::vector<std::string> suppliers;

  PurchasesBook() : books(std::make_unique<BooksContext>(open_or_abort(file.path()))) {
    suppliers = set_up_purchases(*books);
  }
};

// The purchase-lines file of `documents` documents with `rows` rows between
// them, each document a supplier's, lines on three expense accounts with VAT
// standard, zero-rated and exempt in turn.
std::string purchase_lines_file(std::int64_t rows, std::int64_t documents) {
  static constexpr std::string_view kCodes[] = {"6100", "6200", "6300"};
  static constexpr std::string_view kClasses[] = {"standard", "zero_rated", "exempt"};
  static constexpr std::string_view kRates[] = {"1600", "0", "0"};
  std::string text =
      "Document,Supplier,SupplierNumber,Date,DueDate,AccountCode,ItemKey,Description,Quantity,"
      "UnitPriceMinor,DiscountMinor,TaxClass,TaxRateBps,PriceIncludesVat,VatOverrideMinor,"
      "OverrideNote,Branch,Department,Project,Notes,AttachmentId\r\n";
  const std::int64_t per_document = rows / documents;
  for (std::int64_t r = 0; r < rows; ++r) {
    const std::int64_t d = r / per_document;
    const std::size_t kind = static_cast<std::size_t>(r % 3);
    char date[16];
    std::snprintf(date, sizeof date, "2024-%02d-%02d", static_cast<int>(d % 12 + 1),
                  static_cast<int>(d % 28 + 1));
    text += "D" + std::to_string(10'000 + d) + "," + supplier_name(d % kSuppliers) + ",INV-" +
            std::to_string(d) + "," + date + ",," + std::string(kCodes[kind]) + ",,Goods line " +
            std::to_string(r % per_document) + "," + std::to_string(1 + r % 4) + "," +
            std::to_string(10'000 + (r * 37) % 90'000) + ",0," + std::string(kClasses[kind]) + "," +
            std::string(kRates[kind]) + ",false,,,,,,,\r\n";
  }
  return text;
}

// Each run issues one draft of three lines; drafts are made a thousand at a
// time through createBill with the clock stopped.
void BM_IssueBill(benchmark::State& state) {
  static PurchasesBook book;
  BooksContext& books = *book.books;
  const std::string rent = bench_account(books, "6100");
  const std::string supplies = bench_account(books, "6200");
  const std::string transport = bench_account(books, "6300");
  std::vector<std::string> drafts;
  std::int64_t made = 0;
  const auto make_drafts = [&] {
    for (std::int64_t i = 0; i < kDraftsPerBatch; ++i, ++made) {
      const Json lines = Json::array({{{"accountId", rent},
                                       {"description", "Shop rent"},
                                       {"quantity", 1},
                                       {"unitPrice", 3'000'000 + made % 1'000},
                                       {"taxClass", "standard"},
                                       {"taxRateBps", 1'600}},
                                      {{"accountId", supplies},
                                       {"description", "Printer paper"},
                                       {"quantity", 1 + made % 7},
                                       {"unitPrice", 65'000},
                                       {"discount", 1'000},
                                       {"taxClass", "standard"},
                                       {"taxRateBps", 1'600}},
                                      {{"accountId", transport},
                                       {"description", "Matatu fares"},
                                       {"quantity", 2.5},
                                       {"unitPrice", 10'000},
                                       {"taxClass", "exempt"},
                                       {"taxRateBps", 0}}});
      const Json input = {
          {"contactId", book.suppliers[static_cast<std::size_t>(made % kSuppliers)]},
          {"issueDate", "2024-03-15"},
          {"supplierNumber", "INV-" + std::to_string(made)},
          {"lines", lines}};
      drafts.push_back(bench_call(books, "createBill", {input})["id"].get<std::string>());
    }
  };
  std::size_t next = 0;
  for (auto _ : state) {
    if (next == drafts.size()) {
      state.PauseTiming();
      drafts.clear();
      next = 0;
      make_drafts();
      state.ResumeTiming();
    }
    Json issued = bench_call(books, "issueBill", {Json(drafts[next++]), nullptr});
    benchmark::DoNotOptimize(issued);
  }
  state.counters["bills/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IssueBill)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Each run brings the same file into the same book: 1,000 more drafts a run.
void BM_ImportPurchaseLines(benchmark::State& state) {
  static PurchasesBook book;
  BooksContext& books = *book.books;
  const Json file = purchase_lines_file(kImportRows, kImportDocuments);
  std::size_t created = 0;
  for (auto _ : state) {
    Json reply = bench_call(books, "importPurchaseLines", {file, Json(false)});
    created = reply["billIds"].size();
    benchmark::DoNotOptimize(reply);
  }
  state.counters["bills"] = static_cast<double>(created);
}
BENCHMARK(BM_ImportPurchaseLines)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// 2,000 orders of five lines brought in as drafts; every fourth approved, sent
// and received in part (its first two lines), every fourth after it approved
// and sent.
void fill_orders(BooksContext& books) {
  // A file holds at most 1,000 documents: the orders come in two.
  std::vector<Json> ids;
  for (int half = 0; half < 2; ++half) {
    const Json reply =
        bench_call(books, "importPurchaseLines",
                   {purchase_lines_file(kOrders * kOrderLines / 2, kOrders / 2), Json(true)});
    for (const Json& id : reply["purchaseOrderIds"]) ids.push_back(id);
  }
  if (ids.size() != static_cast<std::size_t>(kOrders)) std::abort();
  for (std::size_t n = 0; n < ids.size(); ++n) {
    if (n % kReceivedEvery > 1) continue;
    bench_call(books, "approvePurchaseOrder", {ids[n]});
    const Json order = bench_call(books, "sendPurchaseOrder", {ids[n]});
    if (n % kReceivedEvery == 1) continue;
    Json lines = Json::array();
    for (std::size_t l = 0; l < 2; ++l) {
      lines.push_back({{"poLineId", order["lines"][l]["id"]}, {"quantity", 1}});
    }
    bench_call(books, "receivePurchaseOrder",
               {{{"poId", ids[n]}, {"date", "2024-12-31"}, {"lines", lines}}});
  }
}

BooksContext& orders_book() {
  static PurchasesBook book;
  static const bool filled = (fill_orders(*book.books), true);
  (void)filled;
  return *book.books;
}

void BM_ListPurchaseOrders(benchmark::State& state) {
  BooksContext& books = orders_book();
  std::size_t listed = 0;
  for (auto _ : state) {
    Json reply = bench_call(books, "listPurchaseOrders", {});
    listed = reply.size();
    benchmark::DoNotOptimize(reply);
  }
  state.counters["orders"] = static_cast<double>(listed);
}
BENCHMARK(BM_ListPurchaseOrders)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tavoro::db
