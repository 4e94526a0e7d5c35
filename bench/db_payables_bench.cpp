// Costs of the payables reads over a busy purchases ledger: 10,000 issued
// bills and 10,000 supplier payments of 1,000 suppliers, seven payments in ten
// settling most of a bill and the rest left as supplier credit, plus an
// opening balance per supplier posted by hand. Goals: agedPayables over the
// whole ledger and one supplier's statement over the year each under 1 s.
// The journal is filled on the sealed fast road and the bills' and payments'
// rows written beside it as their writers leave them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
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

// The recursive insert of contacts in fill_payables spells this out as i<999, so a change here
// needs the same change there.
constexpr std::int64_t kPayablesSuppliers = 1'000;
constexpr std::int64_t kPayablesBills = 10'000;
constexpr std::int64_t kPayablesPayments = 10'000;

constexpr std::string_view kPayablesSetup = R"({
  "name": "Duka", "packId": "ke", "packVersion": "1", "currency": "KES",
  "fiscalYearStart": "01-01", "startDate": "2024-01-01",
  "accounts": [
    {"code": "1020", "name": "KCB Current", "type": "asset", "role": "bank"},
    {"code": "1100", "name": "Receivables", "type": "asset", "role": "receivables"},
    {"code": "2000", "name": "Payables", "type": "liability", "role": "payables"},
    {"code": "3000", "name": "Capital", "type": "equity", "role": "ownerCapital"},
    {"code": "4000", "name": "Sales", "type": "income", "role": "sales"},
    {"code": "6100", "name": "Rent", "type": "expense"}
  ],
  "rules": []
})";

// The number wraps at the supplier count, so bill 1,007 belongs to c-0007. The zero-padded form
// must match the printf that makes the contact ids in fill_payables.
std::string supplier_id(std::int64_t n) {
  char id[16];
  std::snprintf(id, sizeof id, "c-%04d", static_cast<int>(n % kPayablesSuppliers));
  return id;
}

// Bill n's date in 2024 (months 1 to 11, days 1 to 28), and its payment's a
// month later.
std::string ledger_date(std::int64_t n, int months_later) {
  // With at most 11 + 1 months and 28 days the date is valid and stays in 2024. For n = 10 the
  // bill is dated 2024-11-11 and its payment 2024-12-11.
  char date[16];
  std::snprintf(date, sizeof date, "2024-%02d-%02d", static_cast<int>(n % 11 + 1) + months_later,
                static_cast<int>(n % 28 + 1));
  return date;
}

// Ranges from 10,000 to 99,999; bill 3,000 comes to 10,000 + 111,000 % 90,000 = 31,000.
core::Amount bill_total(std::int64_t n) {
  return 10'000 + (n * 37) % 90'000;
}

// The insert into bill_payments repeats this test in SQL as %10<7. If the two differed, payments
// of the flat amount would be set against bills, or part payments left over as credit. Suppliers
// wrap at 1,000, so all ten payments of one supplier fall on the same side.
bool settles_a_bill(std::int64_t n) {
  return n % 10 < 7;
}

// Sixty per cent of the bill of the same number, so a settled bill stays partly open: bill 100
// totals 13,700 and its payment is 8,220. Payments that settle nothing are a flat 5,000.
core::Amount payment_amount(std::int64_t n) {
  return settles_a_bill(n) ? bill_total(n) * 6 / 10 : 5'000;
}

// The order matters: the setup creates the accounts whose ids are looked up, the contacts come
// before the entries that name them, and the bill and payment rows are then derived from the
// posted entries.
void fill_payables(BooksContext& books) {
  bench_call(books, "setupCompany", {core::parse_json(kPayablesSetup)});
  exec_or_abort(books,
                "INSERT OR REPLACE INTO modules(id,enabled,changed_at) "
                "VALUES('purchases',1,'2024-01-01T00:00:00Z')");
  exec_or_abort(books,
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<999) "
                "INSERT INTO contacts(id,kind,name,payment_terms_days) SELECT "
                "printf('c-%04d',i),'supplier',printf('Supplier %04d Ltd',i),30 FROM n");
  const std::string bank = bench_account(books, "1020");
  const std::string payables = bench_account(books, "2000");
  const std::string capital = bench_account(books, "3000");
  const std::string rent = bench_account(books, "6100");
  std::int64_t next = 0;
  const std::int64_t openings = kPayablesSuppliers;
  // Called again and again until it returns nothing, one draft a call. The counter walks through
  // 1,000 openings, then 10,000 bills, then 10,000 payments; n = 11,007 is payment 7, for example.
  append_sealed_entries(books, [&]() -> std::optional<core::JournalDraft> {
    const std::int64_t n = next++;
    core::JournalDraft draft;
    if (n < openings) {
      draft.date = "2024-01-01";
      draft.memo = "Opening balance";
      // Credits are negative, so an even supplier is owed 2,500 at the start, while an odd one
      // begins 700 in our favour.
      const core::Amount owed = n % 2 == 0 ? 2'500 : -700;
      draft.lines = {core::JournalLine{payables, -owed, std::nullopt, supplier_id(n), {}},
                     core::JournalLine{capital, owed, std::nullopt, std::nullopt, {}}};
      return draft;
    }
    if (n < openings + kPayablesBills) {
      const std::int64_t b = n - openings;
      draft.date = ledger_date(b, 0);
      draft.memo = "Bill " + std::to_string(b);
      draft.source = core::EntrySource::Bill;
      // The contact sits on the payables line alone. The SQL below joins on lines that have one,
      // so a contact on the rent line too would yield two rows with the same bill id.
      draft.lines = {core::JournalLine{rent, bill_total(b), std::nullopt, std::nullopt, {}},
                     core::JournalLine{payables, -bill_total(b), std::nullopt, supplier_id(b), {}}};
      return draft;
    }
    if (n < openings + kPayablesBills + kPayablesPayments) {
      const std::int64_t p = n - openings - kPayablesBills;
      draft.date = ledger_date(p, 1);
      draft.memo = "Supplier payment " + std::to_string(p);
      draft.source = core::EntrySource::Payment;
      // Payment p and bill p both go through supplier_id, so a payment is only ever set against a
      // bill of its own supplier.
      draft.lines = {
          core::JournalLine{payables, payment_amount(p), std::nullopt, supplier_id(p), {}},
          core::JournalLine{bank, -payment_amount(p), std::nullopt, std::nullopt, {}}};
      return draft;
    }
    return std::nullopt;
  });
  // The memos carry the numbers: substr from 6 drops "Bill " and from 18 drops "Supplier payment
  // ", so rewording a memo breaks the ids. Entry "Bill 7" becomes b-7 with line bl-7, and payment
  // p-7 would pair with b-7. Bill totals negate the payables credit; payment amounts are debits
  // already. Each insert reads rows made by an earlier one, so the order must stay.
  exec_or_abort(
      books,
      "BEGIN;"
      "INSERT INTO bills(requester_id,id,number,contact_id,issue_date,due_date,status,"
      "total,input_json,entry_id) SELECT 'device-owner','b-'||substr(e.memo,6),"
      "printf('BILL-%05d',CAST(substr(e.memo,6) AS INTEGER)),l.contact_id,e.date,"
      "e.date,'open',-l.amount,'{}',e.id FROM entries e JOIN entry_lines l ON "
      "l.entry_id=e.id AND l.contact_id IS NOT NULL WHERE e.memo LIKE 'Bill %';"
      "INSERT INTO bill_lines(id,bill_id,line_no,account_id,quantity,unit_price,"
      "tax_class,net,vat) SELECT 'bl-'||substr(b.id,3),b.id,1,(SELECT id FROM accounts "
      "WHERE code='6100'),1,b.total,'exempt',b.total,0 FROM bills b;"
      "INSERT INTO supplier_payments(id,contact_id,date,money_account_id,amount,"
      "entry_id,input_json) SELECT 'p-'||substr(e.memo,18),l.contact_id,e.date,"
      "(SELECT id FROM accounts WHERE code='1020'),l.amount,e.id,'{}' FROM entries e "
      "JOIN entry_lines l ON l.entry_id=e.id AND l.contact_id IS NOT NULL WHERE e.memo "
      "LIKE 'Supplier payment %';"
      "INSERT INTO bill_payments(id,payment_id,bill_id,amount) SELECT 'a-'||substr(p.id,3),"
      "p.id,'b-'||substr(p.id,3),p.amount FROM supplier_payments p WHERE "
      "CAST(substr(p.id,3) AS INTEGER)%10<7;"
      "COMMIT");
}

BooksContext& payables_book() {
  static TempBook file;
  static BooksContext books = open_or_abort(file.path());
  // A static initialiser runs once, so the comma expression fills the book on the first call only,
  // after the file and the books above it exist. Both benchmarks then share it.
  static const bool filled = (fill_payables(books), true);
  (void)filled;
  return books;
}

void BM_AgedPayables(benchmark::State& state) {
  BooksContext& books = payables_book();
  std::size_t suppliers = 0;
  for (auto _ : state) {
    Json reply = bench_call(books, "agedPayables", {{{"asAt", "2024-12-31"}}});
    suppliers = reply["suppliers"].size();
    benchmark::DoNotOptimize(reply);
  }
  // Every supplier must appear: the part payments and flat credits are smaller than the bills they
  // stand beside, and the latest payment falls before the 31 December asked for.
  if (suppliers != static_cast<std::size_t>(kPayablesSuppliers)) std::abort();
  state.counters["suppliers"] = static_cast<double>(suppliers);
}
BENCHMARK(BM_AgedPayables)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SupplierStatement(benchmark::State& state) {
  BooksContext& books = payables_book();
  std::size_t lines = 0;
  for (auto _ : state) {
    // Supplier 7 has an opening of 700 in its favour for us, ten bills (7, 1,007 and so on to
    // 9,007) and ten payments of 5,000 set against no bill, since 7 % 10 is not below 7.
    Json reply =
        bench_call(books, "supplierStatement",
                   {{{"contactId", supplier_id(7)}, {"from", "2024-01-01"}, {"to", "2024-12-31"}}});
    lines = reply["lines"].size();
    benchmark::DoNotOptimize(reply);
  }
  if (lines == 0) std::abort();
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_SupplierStatement)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tavoro::db
