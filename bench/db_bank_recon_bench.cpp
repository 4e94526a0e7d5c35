// Costs of reconciling a year of a busy bank account through dispatch on a book
// file opened as the books host opens it. The account holds 10,000 statement
// lines and 10,000 journal lines, half of each paired in 5,000 confirmed match
// groups, and two earlier signed reconciliations (end of March and of June,
// signed before the matching, so their frozen marks are read but hide nothing):
// getReconciliation of the year-end draft, clearReconItems of the 10,000 items
// no group clears, and signReconciliation freezing all 20,000 items. A second
// book times verifyReconChain over 100,000 events of which 50 are sign-offs,
// one a week.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bench_books.hpp"
#include "core/journal.hpp"
#include "db/base/device_events.hpp"
#include "db/base/store.hpp"
#include "db/entry/entry.hpp"

namespace tavoro::db {
namespace {

using core::Json;

constexpr std::int64_t kBookLines = 10'000;  // one entry each, its first line on the bank
constexpr std::int64_t kChainEvents = 100'000;
constexpr std::int64_t kSignedWeeks = 50;

constexpr std::string_view kSetup = R"({
  "name": "Duka", "packId": "ke", "packVersion": "1", "currency": "KES",
  "fiscalYearStart": "01-01", "startDate": "2024-01-01",
  "accounts": [
    {"code": "1020", "name": "KCB Current", "type": "asset", "role": "bank"},
    {"code": "4000", "name": "Sales", "type": "income"},
    {"code": "5000", "name": "Purchases", "type": "expense"},
    {"code": "6900", "name": "Bank charges", "type": "expense", "role": "transactionFees"}
  ],
  "rules": []
})";

Json call_or_abort(BooksContext& books, std::string_view method, std::vector<Json> args) {
  auto reply = dispatch(books, method, args);
  if (!reply) {
    std::fprintf(stderr, "%s: %s\n", std::string(method).c_str(), reply.error().message.c_str());
    std::abort();
  }
  return std::move(*reply);
}

std::string bank_account(BooksContext& books) {
  const auto id = query_scalar(books.connection, "SELECT id FROM accounts WHERE code='1020'");
  if (!id || !std::holds_alternative<std::string>(*id)) std::abort();
  return std::get<std::string>(*id);
}

std::string account_id(BooksContext& books, std::string_view code) {
  const auto id =
      query_scalar(books.connection, "SELECT id FROM accounts WHERE code=?", {std::string(code)});
  if (!id || !std::holds_alternative<std::string>(*id)) std::abort();
  return std::get<std::string>(*id);
}

// Day `n` of 2024 (0 to 363) as text.
std::string recon_day(std::int64_t n) {
  static constexpr std::array<int, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int month = 0;
  std::int64_t day = n % 364;
  while (day >= kDays[static_cast<std::size_t>(month)])
    day -= kDays[static_cast<std::size_t>(month++)];
  char text[32];
  std::snprintf(text, sizeof text, "2024-%02d-%02d", month + 1, static_cast<int>(day + 1));
  return text;
}

// Amounts from KES 100 to about KES 50,000, money in twice as often as out.
std::int64_t recon_amount(std::int64_t n) {
  const std::uint64_t mixed = static_cast<std::uint64_t>(n + 1) * 2'654'435'761ULL;
  return (10'000 + static_cast<std::int64_t>(mixed % 4'990'000)) * (n % 3 == 0 ? -1 : 1);
}

// Journal entry n, dated through the year: the bank line first, then sales or
// purchases.
core::JournalDraft bank_entry(std::int64_t n, std::int64_t of, const std::string& bank,
                              const std::string& sales, const std::string& purchases) {
  core::JournalDraft draft;
  draft.date = recon_day(n * 364 / of);
  draft.memo = "Booked " + std::to_string(n);
  const std::int64_t amount = recon_amount(n);
  draft.lines.push_back(core::JournalLine{bank, amount, std::nullopt, std::nullopt, {}});
  draft.lines.push_back(
      core::JournalLine{amount > 0 ? sales : purchases, -amount, std::nullopt, std::nullopt, {}});
  return draft;
}

void fill_journal(BooksContext& books, std::int64_t entries) {
  const std::string bank = bank_account(books);
  const std::string sales = account_id(books, "4000");
  const std::string purchases = account_id(books, "5000");
  std::int64_t made = 0;
  append_sealed_entries(books, [&]() -> std::optional<core::JournalDraft> {
    if (made == entries) return std::nullopt;
    return bank_entry(made++, entries, bank, sales, purchases);
  });
}

// One statement of the year holding `lines` lines: line n records entry n
// where `matched(n)` (same date, amount and wording), else a card payment of
// its own. Answers the statement's sum.
template <class Matched>
std::int64_t fill_statement(BooksContext& books, std::int64_t lines, Matched matched) {
  const std::string bank = bank_account(books);
  exec_or_abort(books,
                "BEGIN; INSERT INTO statements(id,money_account_id,source_file_name,source_hash,"
                "period_start,period_end,currency,imported_at) VALUES('st-1','" +
                    bank +
                    "','kcb-2024.csv','h-1','2024-01-01','2024-12-30','KES',"
                    "'2025-01-02T00:00:00Z')");
  std::int64_t total = 0;
  for (std::int64_t n = 0; n < lines; ++n) {
    const bool booked = matched(n);
    const std::int64_t amount = booked ? recon_amount(n) : recon_amount(n + 50'000);
    const std::string id = "sl-" + std::to_string(n);
    const auto added = sql_execute(
        books.connection,
        "INSERT INTO statement_lines(id,statement_id,fingerprint,importer,money_account_id,date,"
        "description,amount,imported_at) VALUES(?,'st-1',?,'csv',?,?,?,?,'2025-01-02T00:00:00Z')",
        {id, "fp-" + id, bank, recon_day(n * 364 / lines),
         booked ? "Booked " + std::to_string(n) : std::string("Card payment POS"), amount});
    if (!added) std::abort();
    total += amount;
  }
  exec_or_abort(books, "COMMIT");
  return total;
}

// A confirmed group for every statement line worded as a booked entry, as
// createMatchGroup would leave it, the line posted.
void match_booked_lines(BooksContext& books) {
  exec_or_abort(
      books,
      "BEGIN;"
      "INSERT INTO match_groups(id,kind,status,method,created_by,created_at) SELECT 'g-'||id,"
      "'entry','confirmed','manual','bench','2025-01-03T00:00:00Z' FROM statement_lines WHERE "
      "description LIKE 'Booked %';"
      "INSERT INTO match_items(id,group_id,statement_line_id,amount) SELECT 'mi-s-'||id,'g-'||id,"
      "id,amount FROM statement_lines WHERE description LIKE 'Booked %';"
      "INSERT INTO match_items(id,group_id,entry_id,line_no,amount) SELECT 'mi-e-'||l.id,"
      "'g-'||l.id,e.id,1,l.amount FROM statement_lines l JOIN entries e ON e.memo=l.description "
      "WHERE l.description LIKE 'Booked %';"
      "UPDATE statement_lines SET status='posted' WHERE description LIKE 'Booked %';"
      "COMMIT");
}

std::string save_reconciliation(BooksContext& books, std::string_view as_at, std::int64_t balance) {
  const Json saved = call_or_abort(books, "saveReconciliation",
                                   {Json{{"moneyAccountId", bank_account(books)},
                                         {"asAt", as_at},
                                         {"statementBalance", balance}}});
  return saved["id"];
}

Json sign(BooksContext& books, const std::string& id, std::string_view status,
          std::optional<std::string> note = std::nullopt) {
  Json input = {{"reconciliationId", id}, {"status", status}, {"name", "Amina"}};
  if (note) input["note"] = *note;
  return call_or_abort(books, "signReconciliation", {input});
}

struct ReconBook {
  TempBook file;
  std::unique_ptr<BooksContext> books;
  std::string year_end;  // the draft at 2024-12-30
  Json unmatched = Json::array();
  std::size_t flips = 0;  // items whose tick the sign-off rounds have flipped

  ReconBook() {
    {
      BooksContext filling = open_or_abort(file.path());
      call_or_abort(filling, "setupCompany", {core::parse_json(kSetup)});
      fill_journal(filling, kBookLines);
      const std::int64_t total =
          fill_statement(filling, kBookLines, [](std::int64_t n) { return n % 2 == 0; });
      sign(filling, save_reconciliation(filling, "2024-03-31", 0), "prepared");
      sign(filling, save_reconciliation(filling, "2024-06-30", 0), "prepared");
      match_booked_lines(filling);
      year_end = save_reconciliation(filling, "2024-12-30", total);
      exec_or_abort(filling, "ANALYZE");
    }
    books = std::make_unique<BooksContext>(open_or_abort(file.path()));
    const Json view = call_or_abort(*books, "getReconciliation", {year_end});
    for (const Json& item : view["items"]) {
      if (!item["cleared"].get<bool>()) {
        unmatched.push_back({{"side", item["side"]}, {"itemId", item["id"]}});
      }
    }
    if (view["items"].size() != 2 * kBookLines || unmatched.size() != kBookLines) std::abort();
  }
};

ReconBook& recon_book() {
  static ReconBook book;
  return book;
}

void BM_GetReconciliation(benchmark::State& state) {
  ReconBook& book = recon_book();
  std::size_t items = 0;
  for (auto _ : state) {
    auto reply = dispatch(*book.books, "getReconciliation", std::vector<Json>{book.year_end});
    if (!reply) std::abort();
    items = (*reply)["items"].size();
    benchmark::DoNotOptimize(reply);
  }
  state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_GetReconciliation)->Unit(benchmark::kMillisecond);

// Each round ticks every unmatched item, cleared and uncleared in turn, so each
// one writes all 10,000 ticks.
void BM_ClearReconItems(benchmark::State& state) {
  ReconBook& book = recon_book();
  bool cleared = true;
  for (auto _ : state) {
    state.PauseTiming();
    Json items = book.unmatched;
    for (Json& item : items) item["cleared"] = cleared;
    const std::vector<Json> args{{{"reconciliationId", book.year_end}, {"items", items}}};
    state.ResumeTiming();
    auto reply = dispatch(*book.books, "clearReconItems", args);
    if (!reply) std::abort();
    benchmark::DoNotOptimize(reply);
    cleared = !cleared;
  }
  state.counters["ticks"] = static_cast<double>(book.unmatched.size());
}
BENCHMARK(BM_ClearReconItems)->Unit(benchmark::kMillisecond);

std::int64_t frozen_rows(BooksContext& books) {
  const auto count =
      query_scalar(books.connection, "SELECT COUNT(*) FROM reconciliation_snapshot_items");
  if (!count || !std::holds_alternative<std::int64_t>(*count)) std::abort();
  return std::get<std::int64_t>(*count);
}

// Each round reopens the year end and flips the tick of one more item untimed,
// so no two sign-offs see the same items: every one freezes 20,000 new rows.
void BM_SignReconciliation(benchmark::State& state) {
  ReconBook& book = recon_book();
  std::int64_t frozen = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const Json view = call_or_abort(*book.books, "getReconciliation", {book.year_end});
    if (view["status"] != "draft") {
      call_or_abort(*book.books, "unreconcile", {book.year_end, nullptr});
    }
    Json flip = book.unmatched[book.flips++ % book.unmatched.size()];
    for (const Json& item : view["items"]) {
      if (item["id"] == flip["itemId"]) flip["cleared"] = !item["cleared"].get<bool>();
    }
    flip["reconciliationId"] = book.year_end;
    call_or_abort(*book.books, "clearReconItem", {flip});
    const std::int64_t before = frozen_rows(*book.books);
    state.ResumeTiming();
    auto reply = dispatch(
        *book.books, "signReconciliation",
        std::vector<Json>{
            {{"reconciliationId", book.year_end}, {"status", "prepared"}, {"name", "Amina"}}});
    if (!reply) std::abort();
    benchmark::DoNotOptimize(reply);
    state.PauseTiming();
    frozen = frozen_rows(*book.books) - before;
    if (frozen != 2 * kBookLines) std::abort();
    state.ResumeTiming();
  }
  state.counters["frozen"] = static_cast<double>(frozen);
}
BENCHMARK(BM_SignReconciliation)->Unit(benchmark::kMillisecond);

// ---- the event chain ---------------------------------------------------------------

// Ticks as the bank match screen records them, written by the chain's own
// writer in plain transactions.
void append_ticks(BooksContext& books, std::int64_t count, std::int64_t from) {
  exec_or_abort(books, "BEGIN");
  for (std::int64_t i = 0; i < count; ++i) {
    const Json detail = {{"reconciliationId", "recon-draft"},
                         {"side", "statement"},
                         {"itemId", "sl-" + std::to_string(from + i)}};
    if (!append_recon_event(books, "clear", detail)) std::abort();
  }
  exec_or_abort(books, "COMMIT");
}

std::int64_t event_count(BooksContext& books) {
  const auto count = query_scalar(books.connection, "SELECT COUNT(*) FROM recon_events");
  if (!count || !std::holds_alternative<std::int64_t>(*count)) std::abort();
  return std::get<std::int64_t>(*count);
}

BooksContext& chain_book() {
  static TempBook file;
  static std::unique_ptr<BooksContext> books = [] {
    {
      BooksContext filling = open_or_abort(file.path());
      call_or_abort(filling, "setupCompany", {core::parse_json(kSetup)});
      // Twenty lines a week on each side, locked week by week.
      constexpr std::int64_t kLines = 20 * 52;
      fill_journal(filling, kLines);
      fill_statement(filling, kLines, [](std::int64_t n) { return n % 2 == 0; });
      match_booked_lines(filling);
      // Each week's save and locked sign-off with its difference log three events.
      const std::int64_t filler =
          (kChainEvents - event_count(filling) - 3 * kSignedWeeks) / kSignedWeeks;
      for (std::int64_t week = 0; week < kSignedWeeks; ++week) {
        append_ticks(filling, filler, week * filler);
        const std::string id = save_reconciliation(filling, recon_day(week * 7 + 6), 0);
        sign(filling, id, "locked", "Weekly close");
      }
      const std::int64_t short_of = kChainEvents - event_count(filling);
      if (short_of > 0) append_ticks(filling, short_of, kSignedWeeks * filler);
      exec_or_abort(filling, "ANALYZE");
    }
    return std::make_unique<BooksContext>(open_or_abort(file.path()));
  }();
  return *books;
}

void BM_VerifyReconChain(benchmark::State& state) {
  BooksContext& books = chain_book();
  for (auto _ : state) {
    auto reply = dispatch(books, "verifyReconChain", {});
    if (!reply || (*reply)["ok"] != true) std::abort();
    benchmark::DoNotOptimize(reply);
  }
  state.counters["events"] = static_cast<double>(event_count(books));
}
BENCHMARK(BM_VerifyReconChain)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavoro::db
