// The cost of the iTax withholding worksheet over a book of 50,000 supplier
// certificates, all in the exported period: the goal is under 500 ms. One
// bill is paid through the engine with tax withheld; its certificate is then
// copied across the year under 200 suppliers (every tenth without a PIN, so
// the warnings are built too).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "bench_books.hpp"
#include "db/base/books_file.hpp"
#include "db/base/store.hpp"
#include "db/entry/entry.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Builds one books file through the engine's own calls, multiplies the single certificate that a
// payment produces by SQL, and times the export call over the result. The constructor of the
// fixture does all the setup and aborts if the row total is not this constant, so a measured run
// starts from a full table. The recursive query's upper bound, 49,999, is this number less the
// original certificate, and the two must change together.
constexpr std::int64_t kCertificates = 50'000;

// Accounts 1020 and 6100 are looked up by code further down, as the account paid from and the
// expense on the bill, so those codes have to stay in step with the calls that use them.
constexpr std::string_view kWithholdingSetup = R"({
  "name": "Duka", "packId": "ke", "packVersion": "1", "currency": "KES",
  "fiscalYearStart": "01-01", "startDate": "2024-01-01",
  "accounts": [
    {"code": "1020", "name": "KCB Current", "type": "asset", "role": "bank"},
    {"code": "1300", "name": "VAT input", "type": "asset", "role": "vatInput"},
    {"code": "2000", "name": "Payables", "type": "liability", "role": "payables"},
    {"code": "2100", "name": "VAT output", "type": "liability", "role": "vatOutput"},
    {"code": "2200", "name": "Withholding tax payable", "type": "liability", "role": "whtPayable"},
    {"code": "6100", "name": "Consultancy", "type": "expense"}
  ],
  "rules": []
})";

struct WithholdingBook {
  // Declared before the context because members are built in order and destroyed in reverse: the
  // path exists when the books are opened, and the books close before the temporary file goes.
  TempBook file;
  std::unique_ptr<BooksContext> books;

  WithholdingBook() : books(std::make_unique<BooksContext>(open_or_abort(file.path()))) {
    bench_call(*books, "setupCompany", {core::parse_json(kWithholdingSetup)});
    for (std::string_view module : {"purchases", "withholding"}) {
      if (!sql_execute(books->connection,
                       "INSERT OR REPLACE INTO modules(id,enabled,changed_at) "
                       "VALUES(?,1,'2024-01-01T00:00:00Z')",
                       {std::string(module)})) {
        std::abort();
      }
    }
    bench_call(*books, "saveWithholdingSettings",
               {{{"vatAgent", false}, {"incomeCodes", {"professional_resident"}}}});
    const std::string supplier =
        bench_call(*books, "upsertContact",
                   {{{"kind", "supplier"}, {"name", "Acme Ltd"}, {"taxId", "P051234567X"}}})["id"]
            .get<std::string>();
    // One unit at 1,000,000 with a zero rate adds no VAT, so the bill comes to exactly 1,000,000,
    // the amount the payment later allocates to it.
    const Json line = {{"accountId", bench_account(*books, "6100")},
                       {"description", "Audit fees"},
                       {"quantity", 1},
                       {"unitPrice", 1'000'000},
                       {"taxClass", "exempt"},
                       {"taxRateBps", 0}};
    // The lines are wrapped with Json::array because a braced list holding a single Json value may
    // be read as a copy of that object instead of an array of one.
    const std::string bill = bench_call(*books, "createBill",
                                        {{{"contactId", supplier},
                                          {"issueDate", "2024-01-02"},
                                          {"lines", Json::array({line})}}})["id"]
                                 .get<std::string>();
    // The election is stored on the bill before it is issued and paid, and names the same code
    // that the settings call listed. The extra pair of braces makes the elections an array holding
    // one object.
    bench_call(*books, "setBillWithholding",
               {{{"billId", bill}, {"elections", {{{"code", "professional_resident"}}}}}});
    bench_call(*books, "issueBill", {Json(bill), nullptr});
    // The allocation clears the full 1,000,000 while only 950,000 leaves the bank account; the
    // 50,000 between them is the 5% withheld. The certificate this leaves behind is the row that
    // the SQL below joins to its number series.
    bench_call(*books, "recordBillPayment",
               {{{"contactId", supplier},
                 {"date", "2024-01-02"},
                 {"moneyAccountId", bench_account(*books, "1020")},
                 {"amount", 950'000},
                 {"allocations", {{{"billId", bill}, {"amount", 1'000'000}}}}}});
    // Copies of that certificate over the year, each its own supplier's.
    exec_or_abort(*books,
                  "BEGIN;"
                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<49999) "
                  "INSERT INTO withholding_certificates(id,contact_id,supplier_pin,supplier_name,"
                  "date,code,kind,taxable,amount,rate_bps,entry_id,bill_id,note) "
                  "SELECT 'bench-'||printf('%06d',i),c.contact_id,"
                  "CASE WHEN i%10=0 THEN '' ELSE 'P05'||printf('%07d',i%200)||'X' END,"
                  "'Supplier '||(i%200),date('2024-01-01','+'||(i%366)||' days'),c.code,c.kind,"
                  "100000+i,5000+i/20,c.rate_bps,c.entry_id,c.bill_id,NULL "
                  "FROM n, withholding_certificates c;"
                  "COMMIT;");
    // The copy is a cross join, so this total also proves that the payment made exactly one
    // certificate: one gives 1 + 49,999 rows, none gives 0, and two would give 100,000. Within the
    // copies, i = 40 has taxable 100,040 and tax 5,002, still 5%. Day offsets run from 0 to 365,
    // which stays inside the leap year 2024.
    const auto count =
        query_scalar(books->connection, "SELECT COUNT(*) FROM withholding_certificates");
    if (!count || std::get<std::int64_t>(*count) != kCertificates) std::abort();
  }
};

void BM_WithholdingItaxCsv(benchmark::State& state) {
  // Static, so the costly setup runs once, on the first entry and outside the timed loop, even if
  // the library calls this function again.
  static WithholdingBook book;
  const Json query = {{"from", "2024-01-01"}, {"to", "2024-12-31"}, {"kind", "income"}};
  std::int64_t lines = 0;
  for (auto _ : state) {
    Json file = bench_call(*book.books, "withholdingItaxCsv", {query});
    lines = file["count"].get<std::int64_t>();
    benchmark::DoNotOptimize(file);
  }
  // Reports the count returned by the last export, so a figure measured over fewer certificates
  // than expected shows up beside the time.
  state.counters["certificates"] = static_cast<double>(lines);
}
BENCHMARK(BM_WithholdingItaxCsv)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
}  // namespace tavoro::db
