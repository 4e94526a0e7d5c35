// Cost of the signing side's scan of the eTIMS outbox: etimsDocs with `open`
// over 100,000 fiscal documents. A year of a busy till: nearly every document
// KRA signed long ago, a few rejected, and the last hundred still waiting in
// the queue's three open states.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench_books.hpp"
#include "db/base/store.hpp"
#include "db/entry/entry.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// These counts split the outbox into 99,700 COMPLETED, 200 FAILED and 100 open documents;
// BM_OpenEtimsDocs checks its reply against kOpenDocs.
constexpr std::int64_t kDocs = 100'000;
constexpr std::int64_t kOpenDocs = 100;
constexpr std::int64_t kFailedEvery = 500;

constexpr std::string_view kSetup = R"([{
  "name": "Duka", "packId": "ke", "packVersion": "1", "currency": "KES",
  "fiscalYearStart": "01-01", "startDate": "2024-01-01",
  "accounts": [
    {"code": "1100", "name": "Receivables", "type": "asset", "role": "receivables"},
    {"code": "2100", "name": "VAT output", "type": "liability", "role": "vatOutput"},
    {"code": "4000", "name": "Sales", "type": "income", "role": "sales"}
  ],
  "rules": []
}])";

// A till sale's fiscal payload of three lines, as the books write it.
constexpr std::string_view kPayload =
    R"({"paymentType":"MOBILE_MONEY","customer":{"name":"Walk-in"},"lines":[)"
    R"({"name":"Maize flour 2kg","itemCode":"KE2NTBA0000012","quantity":2,"taxType":"B",)"
    R"("lineTotal":46400,"lineTax":6400,"discount":0},)"
    R"({"name":"Cooking oil 1l","itemCode":"KE2NTBA0000031","quantity":1,"taxType":"B",)"
    R"("lineTotal":34800,"lineTax":4800,"discount":0},)"
    R"({"name":"Bread","itemCode":"KE2NTBA0000007","quantity":1,"taxType":"C",)"
    R"("lineTotal":6500,"lineTax":0,"discount":0}]})";

constexpr std::string_view kSigned =
    R"({"invoiceNumber":"KRACU0100000001/1","etimsUrl":"https://etims.example/verify/1",)"
    R"("receiptNumber":"1","receiptSignature":"SIG","signedAt":"2024-06-01T10:00:00Z"})";

// The open range is tested first, so a multiple of 500 inside it cannot come out FAILED. For
// example, n = 99,900 gives pending_etims, 99,901 PENDING and 99,902 SUBMITTED, while 500 gives
// FAILED and 501 COMPLETED. The views point at string literals, so they outlive the call.
std::string_view state_of(std::int64_t n) {
  if (n >= kDocs - kOpenDocs) {
    static constexpr std::string_view kOpen[] = {"pending_etims", "PENDING", "SUBMITTED"};
    return kOpen[n % 3];
  }
  return n % kFailedEvery == 0 ? "FAILED" : "COMPLETED";
}

void run_or_abort(BooksContext& books, std::string_view sql, SqlParams params) {
  if (!sql_execute(books.connection, sql, params)) std::abort();
}

void fill_outbox(BooksContext& books) {
  bench_call(books, "setupCompany", {core::parse_json(kSetup)[0]});
  exec_or_abort(books,
                "INSERT INTO modules(id,enabled,changed_at) VALUES('etims',1,"
                "'2024-01-01T00:00:00Z')");
  // One transaction holds all 200,001 inserts; without it SQLite would commit each statement on
  // its own and the fill would take far longer.
  exec_or_abort(books, "BEGIN");
  run_or_abort(books, "INSERT INTO contacts(id,kind,name) VALUES('c-1','customer','Walk-in')", {});
  for (std::int64_t n = 0; n < kDocs; ++n) {
    const std::string invoice = "inv-" + std::to_string(n);
    // Each invoice goes in before the outbox row that names it. Its amounts agree with kPayload:
    // 40,000 + 30,000 + 6,500 = 76,500 before tax, 6,400 + 4,800 = 11,200 tax, 87,700 in all.
    run_or_abort(books,
                 "INSERT INTO invoices(id,number,contact_id,customer_name,issue_date,due_date,"
                 "status,lines_json,subtotal,tax,total,amount_paid) VALUES(?,?,'c-1','Walk-in',"
                 "'2024-06-01','2024-06-01','paid','[]',76500,11200,87700,87700)",
                 {invoice, "INV-" + std::to_string(n)});
    const std::string_view state = state_of(n);
    // Only COMPLETED rows carry kSigned; FAILED and open ones bind a default SqlValue in its
    // place.
    const bool signed_doc = state == "COMPLETED";
    run_or_abort(
        books,
        "INSERT INTO etims_outbox(id,ref,kind,invoice_id,seq,state,payload_json,"
        "subtotal,tax,attempts,signed_json,created_at,updated_at) VALUES(?,?,'sale',?,?,"
        "?,?,76500,11200,1,?,'2024-06-01T10:00:00Z','2024-06-01T10:00:00Z')",
        {"doc-" + std::to_string(n), "S-" + std::to_string(n), invoice, n + 1, std::string(state),
         std::string(kPayload), signed_doc ? SqlValue(std::string(kSigned)) : SqlValue()});
  }
  exec_or_abort(books, "COMMIT");
  // Run after the rows are in, so the planner's statistics describe the full tables and not empty
  // ones.
  exec_or_abort(books, "ANALYZE");
}

// Filled once, on the first call, however often the benchmark function is run again. The filling
// connection closes at the end of its block, and the measured one opens the finished file afresh.
// The TempBook is declared first so that it is destroyed last, after the connection to its file.
BooksContext& outbox_book() {
  static TempBook book;
  static std::unique_ptr<BooksContext> books = [] {
    {
      BooksContext filling = open_or_abort(book.path());
      fill_outbox(filling);
    }
    return std::make_unique<BooksContext>(open_or_abort(book.path()));
  }();
  return *books;
}

void BM_OpenEtimsDocs(benchmark::State& state) {
  BooksContext& books = outbox_book();
  std::size_t listed = 0;
  for (auto _ : state) {
    const Json reply = bench_call(books, "etimsDocs", {Json{{"open", true}}});
    listed = reply.size();
    benchmark::DoNotOptimize(listed);
  }
  // A reply of any other length means the fill or the open filter has changed, so the timing would
  // describe different work. The check sits outside the timed loop.
  if (listed != kOpenDocs) std::abort();
  state.counters["docs"] = static_cast<double>(listed);
}
BENCHMARK(BM_OpenEtimsDocs)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavoro::db
