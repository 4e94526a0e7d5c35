// The cost of bringing a large business across in one importSwitch call: 5,000
// customers and suppliers, 20,000 open invoices and bills and ten years of
// monthly history journals, on a fresh book each time (goal: under 20 s). The
// call checks the input, then in one write matches or creates every contact,
// posts and stores every open document, posts the history and the opening
// entry, and records each under its identity hash.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "bench_books.hpp"
#include "db/entry/entry.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Builds a full set of old books in memory and times the one call that takes them in. Each turn
// opens a new book and sets up the company before large_switch runs, because the input carries the
// account ids of that very book. Open documents, history and trial balance come from the same
// constants, so they agree to the last unit. A reply whose counts differ from those constants
// aborts the run.
constexpr int kContacts = 5'000;    // half customers, half suppliers
// Half of this should stay a multiple of half of kContacts, so that the contacts get equal shares:
// 10,000 over 2,500 gives four each.
constexpr int kDocuments = 20'000;  // half invoices, half bills
constexpr int kMonths = 120;

// startDate equals the switchDate sent by large_switch, which also looks up six of these codes;
// keep the two in step.
constexpr std::string_view kSwitchCompany = R"({
  "name": "Duka Kubwa", "packId": "ke", "packVersion": "1", "currency": "KES",
  "fiscalYearStart": "01-01", "startDate": "2016-01-01",
  "accounts": [
    {"code": "1000", "name": "Cash on hand", "type": "asset", "role": "cash"},
    {"code": "1020", "name": "KCB Current", "type": "asset", "role": "bank"},
    {"code": "1100", "name": "Receivables", "type": "asset", "role": "receivables"},
    {"code": "2000", "name": "Payables", "type": "liability", "role": "payables"},
    {"code": "3000", "name": "Capital", "type": "equity", "role": "ownerCapital"},
    {"code": "3900", "name": "Opening balances", "type": "equity", "role": "openingBalances"},
    {"code": "4000", "name": "Sales", "type": "income", "role": "sales"},
    {"code": "6100", "name": "Rent", "type": "expense"}
  ],
  "rules": []
})";

// Counts months from 0 at January 2016: 0 gives 2016-01-28 and 119 gives 2025-12-28. Day 28 exists
// in each month, so no month length is needed.
std::string month_day(int month) {
  const int year = 2016 + month / 12;
  const int in_year = month % 12 + 1;
  return std::to_string(year) + (in_year < 10 ? "-0" : "-") + std::to_string(in_year) + "-28";
}

// The old books: customers c0..c2499 and suppliers s0..s2499, each with four
// open documents, a month of sales and rent for ten years, and a trial
// balance that agrees with all of it.
Json large_switch(BooksContext& books) {
  const std::string cash = bench_account(books, "1000");
  const std::string sales = bench_account(books, "4000");
  const std::string rent = bench_account(books, "6100");
  Json contacts = Json::array();
  for (int i = 0; i < kContacts / 2; ++i) {
    contacts.push_back({{"side", "customer"},
                        {"name", "Customer " + std::to_string(i)},
                        {"taxId", "P" + std::to_string(100'000'000 + i) + "C"},
                        {"email", nullptr},
                        {"phone", nullptr}});
    contacts.push_back({{"side", "supplier"},
                        {"name", "Supplier " + std::to_string(i)},
                        {"taxId", nullptr},
                        {"email", "s" + std::to_string(i) + "@example.com"},
                        {"phone", "0700" + std::to_string(i)}});
  }
  std::int64_t receivables = 0;
  std::int64_t payables = 0;
  Json invoices = Json::array();
  Json bills = Json::array();
  for (int i = 0; i < kDocuments / 2; ++i) {
    const std::int64_t amount = 1'000 + i;
    // Spreads the documents over the last 24 months, from 2025-12-28 back to 2024-01-28, so none
    // is dated after balancesDate.
    const std::string date = month_day(kMonths - 1 - i % 24);
    // The total is 500 above the outstanding amount, so each invoice is partly paid; only the
    // outstanding part goes into receivables.
    invoices.push_back({{"number", "INV-" + std::to_string(i)},
                        {"contact", "Customer " + std::to_string(i % (kContacts / 2))},
                        {"date", date},
                        {"dueDate", nullptr},
                        {"total", amount + 500},
                        {"outstanding", amount},
                        {"credit", false}});
    bills.push_back({{"number", "B" + std::to_string(i)},
                     {"contact", "Supplier " + std::to_string(i % (kContacts / 2))},
                     {"date", date},
                     {"dueDate", nullptr},
                     {"total", amount},
                     {"outstanding", amount},
                     {"credit", false}});
    receivables += amount;
    payables += amount;
  }
  Json history = Json::array();
  for (int m = 0; m < kMonths; ++m) {
    // Each journal balances by itself: 500,000 + 100,000 - 600,000 = 0, debits being positive.
    history.push_back({{"date", month_day(m)},
                       {"memo", "Month " + std::to_string(m + 1)},
                       {"lines",
                        {{{"accountId", cash}, {"amount", 500'000}},
                         {{"accountId", sales}, {"amount", -600'000}},
                         {{"accountId", rent}, {"amount", 100'000}}}}});
  }
  const auto row = [&](std::string_view code, std::int64_t amount) {
    return Json{{"sourceKey", code},
                {"sourceCode", code},
                {"sourceName", "Old " + std::string(code)},
                {"accountId", bench_account(books, code)},
                {"amount", amount}};
  };
  // Holds 1,000,000 more than the 120 months bring in, so the history alone does not explain the
  // balance.
  const std::int64_t cash_balance = 1'000'000 + kMonths * 500'000LL;
  const std::int64_t sales_balance = -kMonths * 600'000LL;
  const std::int64_t rent_balance = kMonths * 100'000LL;
  // Row 3000 takes whatever brings the sum to zero: 61,000,000 + 59,995,000 - 59,995,000 -
  // 72,000,000 + 12,000,000 is 1,000,000, so capital is -1,000,000.
  Json balances = {
      row("1000", cash_balance),
      row("1100", receivables),
      row("2000", -payables),
      row("4000", sales_balance),
      row("6100", rent_balance),
      row("3000", -(cash_balance + receivables - payables + sales_balance + rent_balance))};
  return {{"system", "quickbooksDesktop"},
          {"switchDate", "2016-01-01"},
          {"balancesDate", month_day(kMonths - 1)},
          {"replaceOpening", false},
          {"sourceCompany", "Duka Kubwa Ltd"},
          {"balances", std::move(balances)},
          {"contacts", std::move(contacts)},
          {"invoices", std::move(invoices)},
          {"bills", std::move(bills)},
          {"history", std::move(history)}};
}

void BM_ImportSwitch(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    // Declared before books, so it is destroyed after it and outlives the context opened on its
    // path.
    TempBook book;
    BooksContext books = open_or_abort(book.path());
    bench_call(books, "setupCompany", {core::parse_json(kSwitchCompany)});
    const Json input = large_switch(books);
    state.ResumeTiming();
    const Json result = bench_call(books, "importSwitch", {input});
    state.PauseTiming();
    // Contacts that were matched or documents that were skipped would mean less work, and the
    // figure would no longer be for the full load.
    if (result["invoices"]["added"] != kDocuments / 2 ||
        result["bills"]["added"] != kDocuments / 2 || result["contacts"]["added"] != kContacts ||
        result["journals"]["added"] != kMonths || result["opening"] != "posted") {
      std::abort();
    }
    // The next turn begins with PauseTiming, which needs a running timer.
    state.ResumeTiming();
  }
  state.counters["contacts"] = kContacts;
  state.counters["documents"] = kDocuments;
  state.counters["journals"] = kMonths;
}
// Real time includes the waits on the disk that CPU time would leave out.
BENCHMARK(BM_ImportSwitch)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace tavoro::db
