// Costs of the sales reads and writes that grow with a book: the statement
// review's invoice suggestions over 5,000 waiting M-Pesa lines and 2,000 open
// invoices, the customer balances over 20,000 issued invoices of 2,000
// customers, and one invoice of 1,000 lines made through dispatch. A year of a
// busy wholesaler: nine invoices in ten are paid, a third of the waiting lines
// carry an open invoice's number and amount, the rest match nothing exactly.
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

constexpr std::int64_t kCustomers = 2'000;
constexpr std::int64_t kInvoices = 20'000;
constexpr std::int64_t kOpenEvery = 10;  // one invoice in ten is still open
constexpr std::int64_t kWaitingLines = 5'000;
constexpr std::int64_t kLinesPerInvoice = 1'000;
// The price the template invoice is made with, replaced in its stored lines.
constexpr std::string_view kTemplatePrice = "7654321";

constexpr std::string_view kSetup = R"([{
  "name": "Duka", "packId": "ke", "packVersion": "1", "currency": "KES",
  "fiscalYearStart": "01-01", "startDate": "2024-01-01",
  "accounts": [
    {"code": "1010", "name": "M-PESA", "type": "asset", "role": "mobileMoney"},
    {"code": "1020", "name": "KCB Current", "type": "asset", "role": "bank"},
    {"code": "1100", "name": "Receivables", "type": "asset", "role": "receivables"},
    {"code": "2100", "name": "VAT output", "type": "liability", "role": "vatOutput"},
    {"code": "4000", "name": "Sales", "type": "income", "role": "sales"},
    {"code": "6900", "name": "Bank charges", "type": "expense", "role": "transactionFees"}
  ],
  "rules": []
}])";

std::string sales_day_of_2024(std::int64_t n) {
  static constexpr std::array<int, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int month = 0;
  std::int64_t day = n % 364;
  while (day >= kDays[static_cast<std::size_t>(month)])
    day -= kDays[static_cast<std::size_t>(month++)];
  char text[32];
  std::snprintf(text, sizeof text, "2024-%02d-%02d", month + 1, static_cast<int>(day + 1));
  return text;
}

// Totals from KES 500 to about KES 80,000, spread by a multiplicative hash.
std::int64_t invoice_total(std::int64_t n) {
  const std::uint64_t mixed = static_cast<std::uint64_t>(n + 1) * 2'654'435'761ULL;
  return 50'000 + static_cast<std::int64_t>(mixed % 7'950'000);
}

std::string invoice_number(std::int64_t n) {
  char text[32];
  std::snprintf(text, sizeof text, "INV-%05d", static_cast<int>(n + 1));
  return text;
}

// 2,000 distinct names of three words from twenty given names, twenty family
// names and five trades, so a word of one name is shared by a few others.
std::string customer_name(std::int64_t c) {
  static constexpr std::array<std::string_view, 20> kGiven = {
      "Wanjiru",  "Kamau",   "Achieng",     "Otieno",  "Njeri",  "Mutua",  "Akinyi",
      "Kiprop",   "Wambui",  "Omondi",      "Chebet",  "Mwangi", "Atieno", "Kibet",
      "Nyambura", "Ochieng", "Jepchirchir", "Kariuki", "Auma",   "Rotich"};
  static constexpr std::array<std::string_view, 20> kFamily = {
      "Njoroge", "Odhiambo", "Kiptoo", "Muthoni", "Wafula",   "Koech",   "Nduta",
      "Onyango", "Gitau",    "Langat", "Wekesa",  "Macharia", "Cherono", "Owino",
      "Kimani",  "Barasa",   "Korir",  "Wairimu", "Mbugua",   "Okoth"};
  static constexpr std::array<std::string_view, 5> kTrade = {"Stores", "Hardware", "Agrovet",
                                                             "Wholesalers", "Supermarket"};
  const auto at = [](const auto& list, std::int64_t i) {
    return std::string(list[static_cast<std::size_t>(i) % list.size()]);
  };
  return at(kGiven, c) + " " + at(kFamily, c / 20) + " " + at(kTrade, c / 400);
}

// Invoice n spans days n*300/kInvoices to 30 days later, so every one is due in 2024.
std::int64_t issue_day(std::int64_t n) {
  return n * 300 / kInvoices;
}

std::string query_text(BooksContext& books, std::string_view sql) {
  auto value = query_scalar(books.connection, sql);
  if (!value || !std::holds_alternative<std::string>(*value)) std::abort();
  return std::get<std::string>(*value);
}

Json dispatch_or_abort(BooksContext& books, std::string_view method, std::vector<Json> args) {
  auto reply = dispatch(books, method, args);
  if (!reply) {
    std::fprintf(stderr, "%s: %s\n", std::string(method).c_str(), reply.error().message.c_str());
    std::abort();
  }
  return std::move(*reply);
}

// The stored lines of a real one-line VAT-free invoice, with its price as a
// marker, so the bulk rows hold what createInvoice would have written.
std::string template_lines(BooksContext& books) {
  const Json line = {{"description", "Maize flour 90kg"},
                     {"quantity", 1},
                     {"unitPrice", std::stoll(std::string(kTemplatePrice))},
                     {"taxRateBps", 0}};
  const Json made = dispatch_or_abort(books, "createInvoice",
                                      {{{"customerName", "Template"},
                                        {"issueDate", "2024-01-01"},
                                        {"dueDate", "2024-01-01"},
                                        {"draft", true},
                                        {"lines", Json::array({line})}}});
  const std::string id = made["id"];
  auto lines = query_scalar(books.connection, "SELECT lines_json FROM invoices WHERE id=?", {id});
  if (!lines || !std::holds_alternative<std::string>(*lines)) std::abort();
  exec_or_abort(books, "DELETE FROM invoices WHERE id='" + id + "'");
  return std::get<std::string>(*lines);
}

std::string with_price(std::string text, std::int64_t price) {
  const std::string value = std::to_string(price);
  for (std::size_t at = text.find(kTemplatePrice); at != std::string::npos;
       at = text.find(kTemplatePrice, at + value.size())) {
    text.replace(at, kTemplatePrice.size(), value);
  }
  return text;
}

void fill_sales(BooksContext& books) {
  dispatch_or_abort(books, "setupCompany", {core::parse_json(kSetup)[0]});
  const std::string receivables = query_text(books, "SELECT id FROM accounts WHERE code='1100'");
  const std::string sales = query_text(books, "SELECT id FROM accounts WHERE code='4000'");
  const std::string bank = query_text(books, "SELECT id FROM accounts WHERE code='1020'");
  const std::string mpesa = query_text(books, "SELECT id FROM accounts WHERE code='1010'");
  const std::string lines_template = template_lines(books);

  exec_or_abort(books, "BEGIN");
  for (std::int64_t c = 0; c < kCustomers; ++c) {
    char phone[16];
    std::snprintf(phone, sizeof phone, "07%08d", static_cast<int>(c));
    if (!sql_execute(books.connection, "INSERT INTO contacts(id,kind,name,phone) VALUES(?,?,?,?)",
                     {"c-" + std::to_string(c), std::string("customer"), customer_name(c),
                      std::string(phone)})) {
      std::abort();
    }
  }
  exec_or_abort(books, "COMMIT");

  // The invoices' entries, then the paid ones' payments: entry ids follow the chain.
  const auto head = last_entry_seq_hash(books);
  if (!head) std::abort();
  const std::int64_t first_seq = head->seq + 1;
  std::int64_t made = 0;
  append_sealed_entries(books, [&]() -> std::optional<core::JournalDraft> {
    if (made == kInvoices) return std::nullopt;
    const std::int64_t n = made++;
    core::JournalDraft draft;
    draft.date = sales_day_of_2024(issue_day(n));
    draft.memo = invoice_number(n);
    draft.source = core::EntrySource::Invoice;
    draft.lines.push_back(
        {receivables, invoice_total(n), std::nullopt, "c-" + std::to_string(n % kCustomers), {}});
    draft.lines.push_back({sales, -invoice_total(n), std::nullopt, std::nullopt, {}});
    return draft;
  });
  // The paid invoices' payments into the bank, ten days after issue.
  made = 0;
  append_sealed_entries(books, [&]() -> std::optional<core::JournalDraft> {
    while (made < kInvoices && made % kOpenEvery == 0) ++made;
    if (made == kInvoices) return std::nullopt;
    const std::int64_t n = made++;
    const std::string contact = "c-" + std::to_string(n % kCustomers);
    core::JournalDraft draft;
    draft.date = sales_day_of_2024(issue_day(n) + 10);
    draft.memo = invoice_number(n);
    draft.source = core::EntrySource::Payment;
    draft.lines.push_back({bank, invoice_total(n), std::nullopt, std::nullopt, {}});
    draft.lines.push_back({receivables, -invoice_total(n), std::nullopt, contact, {}});
    return draft;
  });

  exec_or_abort(books, "BEGIN");
  for (std::int64_t n = 0; n < kInvoices; ++n) {
    const std::int64_t c = n % kCustomers;
    const std::int64_t total = invoice_total(n);
    const bool open = n % kOpenEvery == 0;
    if (!sql_execute(books.connection,
                     "INSERT INTO invoices(id,number,contact_id,customer_name,issue_date,due_date,"
                     "status,lines_json,subtotal,tax,total,amount_paid,entry_id,issued_at) "
                     "VALUES(?,?,?,?,?,?,?,?,?,0,?,?,?,'2024-07-01T09:30:00.000Z')",
                     {"inv-" + std::to_string(n), invoice_number(n), "c-" + std::to_string(c),
                      customer_name(c), sales_day_of_2024(issue_day(n)),
                      sales_day_of_2024(issue_day(n) + 30), std::string(open ? "issued" : "paid"),
                      with_price(lines_template, total), total, total, open ? 0 : total,
                      "e-" + std::to_string(first_seq + n)})) {
      std::abort();
    }
  }
  if (!sql_execute(books.connection,
                   "INSERT INTO statements(id,money_account_id,source_file_name,source_hash,"
                   "period_start,period_end,currency,imported_at) VALUES('st-1',?,'mpesa.csv',"
                   "'h-1','2024-01-01','2024-12-30','KES','2025-01-02T00:00:00Z')",
                   {mpesa})) {
    std::abort();
  }
  // A third of the lines pay an open invoice in full with its number and name,
  // the rest are money in from people the book does not know.
  for (std::int64_t n = 0; n < kWaitingLines; ++n) {
    const std::string id = "sl-" + std::to_string(n);
    std::string description = "MPESA from 2547" + std::to_string(10'000'000 + n);
    std::int64_t amount = invoice_total(n + 70'000);
    std::string date = sales_day_of_2024(n * 364 / kWaitingLines);
    if (n % 3 == 0) {
      const std::int64_t invoice = (n * 7 % (kInvoices / kOpenEvery)) * kOpenEvery;
      description = "MPESA " + invoice_number(invoice) + " " + customer_name(invoice % kCustomers);
      amount = invoice_total(invoice);
      date = sales_day_of_2024(issue_day(invoice) + 5);
    }
    if (!sql_execute(books.connection,
                     "INSERT INTO statement_lines(id,statement_id,fingerprint,importer,"
                     "money_account_id,date,description,amount,imported_at) "
                     "VALUES(?,'st-1',?,'mpesa',?,?,?,?,'2025-01-02T00:00:00Z')",
                     {id, "fp-" + id, mpesa, date, description, amount})) {
      std::abort();
    }
  }
  exec_or_abort(books, "COMMIT");
  exec_or_abort(books, "ANALYZE");
}

BooksContext& sales_book() {
  static TempBook book;
  static std::unique_ptr<BooksContext> books = [] {
    {
      BooksContext filling = open_or_abort(book.path());
      fill_sales(filling);
    }
    return std::make_unique<BooksContext>(open_or_abort(book.path()));
  }();
  return *books;
}

void BM_SuggestInvoiceMatches(benchmark::State& state) {
  BooksContext& books = sales_book();
  std::size_t offered = 0;
  for (auto _ : state) {
    Json reply = dispatch_or_abort(books, "suggestInvoiceMatches", {});
    offered = reply.size();
    benchmark::DoNotOptimize(reply);
  }
  state.counters["suggestions"] = static_cast<double>(offered);
}
BENCHMARK(BM_SuggestInvoiceMatches)->Unit(benchmark::kMillisecond);

void BM_ContactBalances(benchmark::State& state) {
  BooksContext& books = sales_book();
  std::size_t customers = 0;
  for (auto _ : state) {
    Json reply = dispatch_or_abort(books, "contactBalances", {nullptr});
    customers = reply.size();
    benchmark::DoNotOptimize(reply);
  }
  state.counters["customers"] = static_cast<double>(customers);
}
BENCHMARK(BM_ContactBalances)->Unit(benchmark::kMillisecond);

// Each run adds one more issued invoice of 1,000 lines to the same book.
void BM_CreateInvoiceOf1000Lines(benchmark::State& state) {
  BooksContext& books = sales_book();
  Json lines = Json::array();
  for (std::int64_t i = 0; i < kLinesPerInvoice; ++i) {
    lines.push_back({{"description", "Item " + std::to_string(i)},
                     {"quantity", 1 + i % 5},
                     {"unitPrice", 10'000 + i},
                     {"taxRateBps", i % 4 == 0 ? 0 : 1'600}});
  }
  const Json input = {{"contactId", "c-1"},
                      {"issueDate", "2024-12-01"},
                      {"dueDate", "2024-12-31"},
                      {"lines", lines}};
  for (auto _ : state) {
    Json made = dispatch_or_abort(books, "createInvoice", {input});
    benchmark::DoNotOptimize(made);
  }
}
BENCHMARK(BM_CreateInvoiceOf1000Lines)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavoro::db
