// Costs of the review screen's two suggestion reads on a book file opened as the
// books host opens it: suggestTransfers and suggestEntryMatches through dispatch
// over 5,000 waiting statement lines on three money accounts and a journal of
// 50,000 lines, a year of a small business's bank, M-Pesa and till. A third of
// the lines have their entry already booked a day or two away, a tenth are
// halves of transfers between the accounts with a fee, the rest are new.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "bench_books.hpp"
#include "core/journal.hpp"
#include "db/base/books_file.hpp"
#include "db/base/store.hpp"
#include "db/entry/entry.hpp"

namespace tavoro::db {
namespace {

using core::Json;

constexpr std::int64_t kJournalEntries = 25'000;  // two lines each
constexpr std::int64_t kStatementLines = 5'000;

constexpr std::string_view kChart =
    "INSERT INTO accounts(id,code,name,type,role) VALUES"
    "('acc-cash','1000','Cash on hand','asset','cash'),"
    "('acc-mpesa','1010','M-PESA Till','asset','mobileMoney'),"
    "('acc-bank','1020','KCB Current','asset','bank'),"
    "('acc-sales','4000','Sales','income',NULL),"
    "('acc-stock','5000','Purchases','expense',NULL),"
    "('acc-fees','6900','Bank charges','expense','transactionFees');";

constexpr std::array<std::string_view, 3> kMoneyAccounts = {"acc-bank", "acc-mpesa", "acc-cash"};

// Day `n` of 2024 (0 to 363) as text.
std::string day_of_2024(std::int64_t n) {
  static constexpr std::array<int, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int month = 0;
  std::int64_t day = n % 364;
  while (day >= kDays[static_cast<std::size_t>(month)])
    day -= kDays[static_cast<std::size_t>(month++)];
  char text[32];
  std::snprintf(text, sizeof text, "2024-%02d-%02d", month + 1, static_cast<int>(day + 1));
  return text;
}

// Amounts from KES 100 to about KES 50,000, spread by a multiplicative hash.
std::int64_t spread_amount(std::int64_t n) {
  const std::uint64_t mixed = static_cast<std::uint64_t>(n + 1) * 2'654'435'761ULL;
  return 10'000 + static_cast<std::int64_t>(mixed % 4'990'000);
}

// Entry n: money in or out of one money account against sales or purchases.
core::JournalDraft journal_draft(std::int64_t n) {
  core::JournalDraft draft;
  draft.date = day_of_2024(n * 364 / kJournalEntries);
  draft.memo = "Booked " + std::to_string(n);
  const std::int64_t amount = spread_amount(n) * (n % 3 == 0 ? -1 : 1);
  const std::string money(kMoneyAccounts[static_cast<std::size_t>(n % 3)]);
  draft.lines.push_back(core::JournalLine{money, amount, std::nullopt, std::nullopt, {}});
  draft.lines.push_back(core::JournalLine{
      amount > 0 ? "acc-sales" : "acc-stock", -amount, std::nullopt, std::nullopt, {}});
  return draft;
}

void insert_line(BooksContext& books, std::int64_t n, std::string_view account,
                 const std::string& date, std::int64_t amount, std::string_view description) {
  const std::string id = "sl-" + std::to_string(n);
  const auto added = sql_execute(
      books.connection,
      "INSERT INTO statement_lines(id,statement_id,fingerprint,importer,money_account_id,date,"
      "description,amount,imported_at) VALUES(?,'st-1',?,'csv',?,?,?,?,'2025-01-02T00:00:00Z')",
      {id, "fp-" + id, std::string(account), date, std::string(description), amount});
  if (!added) std::abort();
}

// The waiting lines: every third records a booked entry two days later, every
// tenth pair is a bank-to-M-Pesa transfer with a fee, the rest match nothing.
void fill_statement_lines(BooksContext& books) {
  exec_or_abort(books, "BEGIN");
  exec_or_abort(books,
                "INSERT INTO statements(id,money_account_id,source_file_name,source_hash,"
                "period_start,period_end,currency,imported_at) VALUES('st-1','acc-bank',"
                "'statement.csv','st-1','2024-01-01','2024-12-31','KES','2025-01-02T00:00:00Z')");
  std::int64_t n = 0;
  while (n < kStatementLines) {
    if (n % 10 == 0 && n + 1 < kStatementLines) {
      const std::string date = day_of_2024(n * 364 / kStatementLines);
      const std::int64_t sent = 100'000 + spread_amount(n + 90'000) % 1'000'000;
      insert_line(books, n, "acc-bank", date, -sent, "Transfer to mpesa");
      insert_line(books, n + 1, "acc-mpesa", date, sent - 3'300, "Funds received from bank");
      n += 2;
      continue;
    }
    const std::string_view account = kMoneyAccounts[static_cast<std::size_t>(n % 3)];
    if (n % 3 == 1) {
      // The booked entry of this account with this amount, from the journal.
      const std::int64_t entry = (n * 7) % kJournalEntries;
      const core::JournalDraft booked = journal_draft(entry);
      insert_line(books, n, booked.lines[0].account_id, booked.date, booked.lines[0].amount,
                  "Booked elsewhere");
    } else {
      insert_line(books, n, account, day_of_2024(n * 364 / kStatementLines),
                  spread_amount(n + 50'000) * (n % 2 == 0 ? -1 : 1), "Card payment POS");
    }
    ++n;
  }
  exec_or_abort(books, "COMMIT");
}

// One book for both benchmarks, filled once.
BooksContext& shared_book() {
  static TempBook book;
  static std::unique_ptr<BooksContext> books = [] {
    {
      BooksContext filling = open_or_abort(book.path());
      exec_or_abort(filling, kChart);
      std::int64_t made = 0;
      append_sealed_entries(filling, [&]() -> std::optional<core::JournalDraft> {
        if (made == kJournalEntries) return std::nullopt;
        return journal_draft(made++);
      });
      fill_statement_lines(filling);
      exec_or_abort(filling, "ANALYZE");
    }
    return std::make_unique<BooksContext>(open_or_abort(book.path()));
  }();
  return *books;
}

void suggestion_loop(benchmark::State& state, std::string_view method) {
  BooksContext& books = shared_book();
  std::size_t offered = 0;
  for (auto _ : state) {
    auto reply = dispatch(books, method, {});
    if (!reply) std::abort();
    offered = reply->size();
    benchmark::DoNotOptimize(reply);
  }
  state.counters["suggestions"] = static_cast<double>(offered);
}

void BM_SuggestTransfers(benchmark::State& state) {
  suggestion_loop(state, "suggestTransfers");
}
BENCHMARK(BM_SuggestTransfers)->Unit(benchmark::kMillisecond);

void BM_SuggestEntryMatches(benchmark::State& state) {
  suggestion_loop(state, "suggestEntryMatches");
}
BENCHMARK(BM_SuggestEntryMatches)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavoro::db
