// The customer statement activity of a whole book: 20,000 issued invoices of
// 2,000 customers over five branches and 30,000 payments (every other invoice
// paid in two halves, the rest in one), read for everybody and split into a
// column per branch. The rows are inserted directly, as the writers would have
// stored them, so the filling takes seconds.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "bench_books.hpp"
#include "core/journal.hpp"
#include "db/base/books_file.hpp"
#include "db/base/store.hpp"
#include "db/entry/entry.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// The customer is n % kCustomers and the branch n % kBranches, so while kBranches divides
// kCustomers each customer stays in one branch: invoices 7, 2007 and 4007 are all c-7 in br-2.
// Every customer gets ten invoices.
constexpr std::int64_t kCustomers = 2'000;
constexpr std::int64_t kInvoices = 20'000;
constexpr std::int64_t kBranches = 5;

constexpr std::string_view kSetup = R"([{
  "name": "Duka", "packId": "ke", "packVersion": "1", "currency": "KES",
  "fiscalYearStart": "01-01", "startDate": "2024-01-01",
  "accounts": [
    {"code": "1020", "name": "KCB Current", "type": "asset", "role": "bank"},
    {"code": "1100", "name": "Receivables", "type": "asset", "role": "receivables"},
    {"code": "2100", "name": "VAT output", "type": "liability", "role": "vatOutput"},
    {"code": "4000", "name": "Sales", "type": "income", "role": "sales"}
  ],
  "rules": []
}])";

// Turns a zero-based day offset into a date by subtracting whole months. 2024 is a leap year, so
// February has 29 days: 59 leaves 28 after January and gives 2024-02-29, 60 gives 2024-03-01. The
// offset must not be negative. It wraps at 364, which keeps the month index inside the table; the
// last date reached is 2024-12-29.
std::string statement_day_of_2024(std::int64_t n) {
  static constexpr std::array<int, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int month = 0;
  std::int64_t day = n % 364;
  while (day >= kDays[static_cast<std::size_t>(month)])
    day -= kDays[static_cast<std::size_t>(month++)];
  char text[32];
  std::snprintf(text, sizeof text, "2024-%02d-%02d", month + 1, static_cast<int>(day + 1));
  return text;
}

// A repeatable spread of totals from 50,000 to 15,949,998, so every run fills the same book.
// Doubling the remainder keeps each total even, which lets a two-part payment split it without
// losing a unit: n = 0 gives 14,221,522, paid as twice 7,110,761.
std::int64_t statement_invoice_total(std::int64_t n) {
  const std::uint64_t mixed = static_cast<std::uint64_t>(n + 1) * 2'654'435'761ULL;
  return 50'000 + static_cast<std::int64_t>(mixed % 7'950'000) * 2;
}

std::string statement_invoice_number(std::int64_t n) {
  char text[32];
  std::snprintf(text, sizeof text, "INV-%05d", static_cast<int>(n + 1));
  return text;
}

// Spreads the invoices in order over days 0 to 299, about 67 a day. The latest offset built on it
// is the due date, 299 + 30 = 329, which stays below the wrap at 364, so no payment or due date
// falls before its invoice.
std::int64_t statement_issue_day(std::int64_t n) {
  return n * 300 / kInvoices;
}

std::string branch_of(std::int64_t n) {
  return "br-" + std::to_string(n % kBranches);
}

// Two halves for every other invoice, one whole payment for the rest.
std::int64_t payments_of(std::int64_t n) {
  return n % 2 == 0 ? 2 : 1;
}

// Expects a text value; a failed query, no value or another type ends the run.
std::string statement_query_text(BooksContext& books, std::string_view sql) {
  auto value = query_scalar(books.connection, sql);
  if (!value || !std::holds_alternative<std::string>(*value)) std::abort();
  return std::get<std::string>(*value);
}

void insert_or_abort(BooksContext& books, std::string_view sql, SqlParams params) {
  if (!sql_execute(books.connection, sql, params)) std::abort();
}

// The order matters: the company's setup creates the accounts looked up next, and the journal
// entries are appended before the invoices and payments, whose rows name them by id.
void fill_statement_book(BooksContext& books) {
  bench_call(books, "setupCompany", {core::parse_json(kSetup)[0]});
  const std::string receivables =
      statement_query_text(books, "SELECT id FROM accounts WHERE code='1100'");
  const std::string sales =
      statement_query_text(books, "SELECT id FROM accounts WHERE code='4000'");
  const std::string bank = statement_query_text(books, "SELECT id FROM accounts WHERE code='1020'");

  // One transaction for all these inserts avoids a commit for each row.
  exec_or_abort(books, "BEGIN");
  for (std::int64_t b = 0; b < kBranches; ++b) {
    insert_or_abort(books, "INSERT INTO dimensions(id,kind,code,name) VALUES(?,'branch',?,?)",
                    {branch_of(b), "B" + std::to_string(b), "Branch " + std::to_string(b)});
  }
  for (std::int64_t c = 0; c < kCustomers; ++c) {
    insert_or_abort(books, "INSERT INTO contacts(id,kind,name) VALUES(?,'customer',?)",
                    {"c-" + std::to_string(c), "Customer " + std::to_string(c)});
  }
  exec_or_abort(books, "COMMIT");

  const auto head = last_entry_seq_hash(books);
  if (!head) std::abort();
  // The rows inserted later name their entries as "e-" plus the sequence number, so the numbering
  // is worked out from the journal's head before anything is appended. Setup may already have
  // written entries, hence no fixed start.
  const std::int64_t first_seq = head->seq + 1;
  std::int64_t made = 0;
  // Each call hands over the next invoice's draft, and nullopt ends the series. Invoice n thus
  // belongs to entry first_seq + n.
  append_sealed_entries(books, [&]() -> std::optional<core::JournalDraft> {
    if (made == kInvoices) return std::nullopt;
    const std::int64_t n = made++;
    const core::Dims dims{branch_of(n), std::nullopt, std::nullopt};
    core::JournalDraft draft;
    draft.date = statement_day_of_2024(statement_issue_day(n));
    draft.memo = statement_invoice_number(n);
    draft.source = core::EntrySource::Invoice;
    // The two lines cancel out, so the entry balances. The customer stands only on the receivables
    // line, while both lines carry the branch.
    draft.lines.push_back({receivables, statement_invoice_total(n), std::nullopt,
                           "c-" + std::to_string(n % kCustomers), dims});
    draft.lines.push_back({sales, -statement_invoice_total(n), std::nullopt, std::nullopt, dims});
    return draft;
  });
  // Payment entries follow straight after the invoice entries, so nothing else may be appended in
  // between.
  const std::int64_t first_payment_seq = first_seq + kInvoices;
  std::int64_t invoice = 0;
  std::int64_t part = 0;
  // Walks invoice by invoice and part by part, with the position held in invoice and part between
  // calls. Invoice 0 takes the first two payment entries, invoice 1 the third, invoice 2 the
  // fourth and fifth. The insert loop below must keep this same order.
  append_sealed_entries(books, [&]() -> std::optional<core::JournalDraft> {
    if (invoice == kInvoices) return std::nullopt;
    const std::int64_t n = invoice;
    const std::int64_t parts = payments_of(n);
    const std::int64_t amount = statement_invoice_total(n) / parts;
    const core::Dims dims{branch_of(n), std::nullopt, std::nullopt};
    core::JournalDraft draft;
    // The first part is dated ten days after issue and the second a day later; the payment row
    // below repeats the same sum.
    draft.date = statement_day_of_2024(statement_issue_day(n) + 10 + part);
    draft.memo = statement_invoice_number(n);
    draft.source = core::EntrySource::Payment;
    draft.lines.push_back({bank, amount, std::nullopt, std::nullopt, dims});
    draft.lines.push_back(
        {receivables, -amount, std::nullopt, "c-" + std::to_string(n % kCustomers), dims});
    if (++part == parts) {
      part = 0;
      ++invoice;
    }
    return draft;
  });

  exec_or_abort(books, "BEGIN");
  // Runs on across all invoices and is never reset, so each payment row meets the entry drafted
  // for the same invoice and part.
  std::int64_t payment_seq = first_payment_seq;
  for (std::int64_t n = 0; n < kInvoices; ++n) {
    const std::int64_t total = statement_invoice_total(n);
    // Tax is zero, so subtotal equals total, and amount_paid equals total because the parts
    // inserted below add up to it exactly.
    insert_or_abort(
        books,
        "INSERT INTO invoices(id,number,contact_id,customer_name,issue_date,due_date,status,"
        "lines_json,subtotal,tax,total,amount_paid,entry_id,issued_at,branch_id) "
        "VALUES(?,?,?,?,?,?,'paid','[]',?,0,?,?,?,'2024-07-01T09:30:00.000Z',?)",
        {"inv-" + std::to_string(n), statement_invoice_number(n),
         "c-" + std::to_string(n % kCustomers), "Customer " + std::to_string(n % kCustomers),
         statement_day_of_2024(statement_issue_day(n)),
         statement_day_of_2024(statement_issue_day(n) + 30), total, total, total,
         "e-" + std::to_string(first_seq + n), branch_of(n)});
    const std::int64_t parts = payments_of(n);
    for (std::int64_t p = 0; p < parts; ++p, ++payment_seq) {
      insert_or_abort(books,
                      "INSERT INTO invoice_payments(id,invoice_id,entry_id,amount,date,"
                      "money_account_id,reference) VALUES(?,?,?,?,?,?,?)",
                      {"pay-" + std::to_string(payment_seq), "inv-" + std::to_string(n),
                       "e-" + std::to_string(payment_seq), total / parts,
                       statement_day_of_2024(statement_issue_day(n) + 10 + p), bank,
                       "EFT " + std::to_string(payment_seq)});
    }
  }
  exec_or_abort(books, "COMMIT");
  // Gathers statistics for SQLite's query planner once the rows are in; run earlier, it would
  // describe nearly empty tables.
  exec_or_abort(books, "ANALYZE");
}

// Filled once per process, since the benchmark function can be called several times while the
// iteration count is settled. The filling connection closes at the end of its block before the
// book is opened again for reading. The book is declared before the connection, so the connection
// is destroyed first.
BooksContext& statement_book() {
  static TempBook book;
  static std::unique_ptr<BooksContext> books = [] {
    {
      BooksContext filling = open_or_abort(book.path());
      fill_statement_book(filling);
    }
    return std::make_unique<BooksContext>(open_or_abort(book.path()));
  }();
  return *books;
}

void BM_StatementActivityByBranch(benchmark::State& state) {
  BooksContext& books = statement_book();
  std::size_t invoices = 0;
  std::size_t payments = 0;
  std::size_t columns = 0;
  for (auto _ : state) {
    // The null in first place names no single customer, so the reply covers everybody.
    Json reply = bench_call(books, "statementActivity", {nullptr, {{"byDimension", "branch"}}});
    invoices = reply["invoices"].size();
    payments = reply["payments"].size();
    columns = reply["columns"].size();
    benchmark::DoNotOptimize(reply);
  }
  // Sizes of the last reply, reported so that a run over an incomplete book shows up beside its
  // time.
  state.counters["invoices"] = static_cast<double>(invoices);
  state.counters["payments"] = static_cast<double>(payments);
  state.counters["columns"] = static_cast<double>(columns);
}
BENCHMARK(BM_StatementActivityByBranch)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavoro::db
