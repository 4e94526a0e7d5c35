// The assistant's 32 book checks, one after another over all time, on a book
// file whose journal holds a million lines, with 20,000 invoices and 20,000
// issued bills beside it, every bill paid and 6,000 of one supplier: the query checks
// walk the journal and the documents, the business checks ask the domains for their figures. The
// module switches are passed over, so every check runs however the book is set up.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "bench_books.hpp"
#include "core/journal.hpp"
#include "db/ai/checks.hpp"
#include "db/entry/assistant_check_bindings.hpp"

namespace tavoro::db {
namespace {

// A purchase on credit and its sale into the bank, some of them on weekends.
core::JournalDraft checked_day_draft(const std::array<std::string, 4>& accounts, std::int64_t n) {
  const std::int64_t bought = 10'000 + n % 997;
  const std::int64_t sold = 5'000 + n % 89;
  core::JournalDraft draft;
  draft.date = "2024-0" + std::to_string(1 + n % 6) + "-1" + std::to_string(n % 9);
  draft.memo = "Day " + std::to_string(n);
  const std::array<std::int64_t, 4> amounts{bought, -bought, sold, -sold};
  for (std::size_t i = 0; i < accounts.size(); ++i) {
    core::JournalLine& line = draft.lines.emplace_back();
    line.account_id = accounts[i];
    line.amount = amounts[i];
  }
  return draft;
}

// 20,000 invoices of 200 customers, posted on the journal's first entries, and
// 20,000 bills issued on the next ones: each with two lines, one of them
// standard-rated and one a class the supplier has not used before now and
// then; 6,000 of one supplier, the rest of 199; past due on the period's end,
// and every one paid in full by a payment of its own on its due day, so the
// one supplier's 6,000 payments fall on 54 days, over a hundred a day, for the
// duplicate-payment check to weigh. Supplier numbers repeat now and then, as
// the duplicate-bill check must pair them. Written as rows: the checks read the
// tables, and a book built bill by bill through the engine would take minutes.
// With `bills` other than 20,000 the bills and their payments scale with it,
// the one supplier's three in ten among them, and the invoices stay.
constexpr std::string_view kDocuments = R"(
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<199)
INSERT INTO contacts(id,kind,name) SELECT 'sup-'||i,'supplier','Supplier '||i FROM n
UNION ALL SELECT 'cus-'||i,'customer','Customer '||i FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<19999)
INSERT INTO invoices(id,number,contact_id,customer_name,issue_date,due_date,status,lines_json,
                     subtotal,tax,total,entry_id)
SELECT 'inv-'||i,'INV-'||i,'cus-'||(i%200),'Customer '||(i%200),
       '2024-0'||(1+i%6)||'-1'||(i%9),'2024-0'||(1+i%6)||'-2'||(i%9),'issued','[]',10000,
       CASE WHEN i%3=0 THEN 0 ELSE 1600 END,CASE WHEN i%3=0 THEN 10000 ELSE 11600 END,
       (SELECT id FROM entries WHERE seq=1+i) FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<{bills}-1)
INSERT INTO bills(requester_id,id,number,contact_id,supplier_number,issue_date,due_date,status,
                  total,input_json,entry_id)
SELECT 'device-owner','bill-'||i,'BILL-'||i,
       CASE WHEN i%10<3 THEN 'sup-0' ELSE 'sup-'||(1+i%199) END,'S-'||(i%({bills}*19/20)),
       '2024-0'||(1+i%6)||'-1'||(i%9),'2024-0'||(1+i%6)||'-2'||(i%9),'paid',1000+i,'{}',
       (SELECT id FROM entries WHERE seq=20001+i) FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<{bills}-1)
INSERT INTO bill_lines(id,bill_id,line_no,account_id,quantity,unit_price,tax_class,net,vat)
SELECT 'bl-'||i||'-1','bill-'||i,1,'{expense}',1,800,'standard',800,128 FROM n
UNION ALL
SELECT 'bl-'||i||'-2','bill-'||i,2,'{expense}',1,72+i,
       CASE i%7 WHEN 0 THEN 'exempt' WHEN 1 THEN 'zero_rated' ELSE 'standard' END,72+i,0 FROM n;
INSERT INTO supplier_payments(id,contact_id,date,money_account_id,amount,entry_id,input_json)
SELECT 'pay-'||substr(b.id,6),b.contact_id,b.due_date,'{bank}',b.total,
       (SELECT id FROM entries WHERE seq=20001+{bills}+CAST(substr(b.id,6) AS INTEGER)),'{}'
FROM bills b;
INSERT INTO bill_payments(id,payment_id,bill_id,amount)
SELECT 'bp-'||substr(id,5),id,'bill-'||substr(id,5),amount FROM supplier_payments;
)";

void add_documents(BooksContext& books, const std::string& expense, const std::string& bank,
                   std::int64_t bills) {
  std::string sql(kDocuments);
  for (const auto& [token, value] :
       {std::pair<std::string_view, std::string>{"{bills}", std::to_string(bills)},
        {"{expense}", expense},
        {"{bank}", bank}}) {
    for (std::size_t at = sql.find(token); at != std::string::npos; at = sql.find(token, at)) {
      sql.replace(at, token.size(), value);
    }
  }
  exec_or_abort(books, sql);
}

// `count` payments of one supplier alike in everything but their ids, as a
// payment file sent again and again would leave: the duplicate-payment check
// pairs each with every other.
void add_identical_payments(BooksContext& books, const std::string& bank, std::int64_t count) {
  exec_or_abort(books, "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<" +
                           std::to_string(count - 1) +
                           ") INSERT INTO supplier_payments(id,contact_id,date,money_account_id,"
                           "amount,entry_id,reference,input_json) SELECT 'same-'||i,'sup-1',"
                           "'2024-03-15','" +
                           bank +
                           "',50000,(SELECT id FROM entries WHERE seq=1),'TT-1','{}' FROM n");
}

// Every check run over all time, each timed as a counter of its own.
void run_all_checks(benchmark::State& state, std::int64_t bills, std::int64_t identical) {
  TempBook book;
  {
    BooksContext filling = open_or_abort(book.path());
    set_up_stock_company(filling);
    const std::array<std::string, 4> accounts{
        bench_account(filling, "1300"), bench_account(filling, "2000"),
        bench_account(filling, "1020"), bench_account(filling, "5000")};
    std::int64_t made = 0;
    append_sealed_entries(filling, [&]() -> std::optional<core::JournalDraft> {
      if (made == 250'000) return std::nullopt;
      return checked_day_draft(accounts, made++);
    });
    add_documents(filling, accounts[3], accounts[2], bills);
    if (identical > 0) add_identical_payments(filling, accounts[2], identical);
  }
  BooksContext books = open_or_abort(book.path());
  AiCheckServices services = assistant_check_services();
  services.feature_enabled = [](BooksContext&, std::string_view) { return core::Status(); };
  for (auto _ : state) {
    std::size_t findings = 0;
    for (const AiCheckRow& check : ai_checks()) {
      const AiReadRow& row = check.read;
      const auto start = std::chrono::steady_clock::now();
      auto result = run_ai_check(books, services, row.method, std::nullopt);
      if (!result) {
        state.SkipWithError((std::string(row.key) + ": " + result.error().message).c_str());
        return;
      }
      // Each check's own time, so the one that grows faster than the book shows.
      benchmark::Counter& spent = state.counters[std::string(row.key) + "_ms"];
      spent.flags = benchmark::Counter::kAvgIterations;
      spent.value +=
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count();
      findings += result->findings.size();
    }
    benchmark::DoNotOptimize(findings);
    state.counters["findings"] = static_cast<double>(findings);
  }
}
void BM_AllChecksOnAMillionLines(benchmark::State& state) {
  run_all_checks(state, state.range(0), 0);
}
// 20,000 bills, 6,000 of them the one supplier's; then twice as many, which
// every check must meet in no more than twice the time.
BENCHMARK(BM_AllChecksOnAMillionLines)
    ->Arg(20'000)
    ->Arg(40'000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The 20,000 bills with 1,000 and then 2,000 identical payments beside them,
// whose pairs grow with the square of their number; the checks give the
// first findings and count the rest.
void BM_AllChecksWithIdenticalPayments(benchmark::State& state) {
  run_all_checks(state, 20'000, state.range(0));
}
BENCHMARK(BM_AllChecksWithIdenticalPayments)
    ->Arg(1'000)
    ->Arg(2'000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavoro::db
