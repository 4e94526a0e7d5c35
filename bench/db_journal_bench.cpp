// Costs of the journal on a book file opened as the books host opens it (WAL,
// the host's clock and ids): posting a four-line manual entry through the
// postEntry method (checks, seal, audit, sync claim), and walking the hash
// chain of a large journal with verifyChain (and with it the check of the daily
// balances and entry states against the lines), whose peak memory must not grow
// with the journal.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "bench_books.hpp"
#include "core/journal.hpp"
#include "db/base/books_file.hpp"
#include "db/base/store.hpp"
#include "db/books/journal/journal_post.hpp"
#include "db/entry/entry.hpp"
#include "host_services.hpp"
#include "shared/checkpoint_thread.hpp"

namespace tavoro::db {
namespace {

using core::Json;

constexpr std::string_view kChart =
    "INSERT INTO accounts(id,code,name,type) VALUES"
    "('acc-cash','1000','Cash on hand','asset'),('acc-bank','1020','Bank account','asset'),"
    "('acc-sales','4000','Sales','income'),('acc-vat','2100','VAT output','liability');";

// Cash and bank against sales and VAT, as a till's day might post.
core::JournalDraft four_line_draft(std::int64_t n) {
  const std::int64_t cash = 10'000 + n % 997;
  const std::int64_t bank = 5'000 + n % 89;
  const std::int64_t vat = (cash + bank) * 16 / 116;
  core::JournalDraft draft;
  draft.date = "2024-07-01";
  draft.memo = "Takings " + std::to_string(n);
  const std::array<std::pair<const char*, std::int64_t>, 4> lines{{{"acc-cash", cash},
                                                                   {"acc-bank", bank},
                                                                   {"acc-sales", vat - cash - bank},
                                                                   {"acc-vat", -vat}}};
  for (const auto& [account, amount] : lines) {
    core::JournalLine& line = draft.lines.emplace_back();
    line.account_id = account;
    line.amount = amount;
  }
  return draft;
}

Json draft_json(const core::JournalDraft& draft) {
  Json lines = Json::array();
  for (const core::JournalLine& line : draft.lines) {
    lines.push_back(Json{{"accountId", line.account_id}, {"amount", line.amount}});
  }
  return Json{{"date", draft.date}, {"memo", draft.memo}, {"source", "manual"}, {"lines", lines}};
}

// The log checkpointed beside the postings, as the hosts do it.
std::unique_ptr<hosts::CheckpointThread> checkpoints_or_abort(const BooksContext& books) {
  auto checkpoints = hosts::CheckpointThread::start(books);
  if (!checkpoints) std::abort();
  return std::move(*checkpoints);
}

// Times postEntry of four-line entries numbered on from `first`, each dated by
// `date_of` (the draft's own date when it answers nothing).
template <class DateOf>
void time_postings(benchmark::State& state, BooksContext& books, std::int64_t first,
                   DateOf date_of) {
  std::int64_t n = first;
  for (auto _ : state) {
    core::JournalDraft draft = four_line_draft(++n);
    if (std::optional<std::string> date = date_of()) draft.date = std::move(*date);
    const std::array<Json, 1> args{draft_json(draft)};
    auto reply = dispatch(books, "postEntry", args);
    if (!reply) std::abort();
    benchmark::DoNotOptimize(reply);
  }
  state.SetItemsProcessed(state.iterations());
}

std::optional<std::string> own_date() {
  return std::nullopt;
}

void BM_PostEntryThroughDispatch(benchmark::State& state) {
  TempBook book;
  BooksContext books = open_or_abort(book.path());
  const auto checkpoints = checkpoints_or_abort(books);
  exec_or_abort(books, kChart);
  time_postings(state, books, 0, own_date);
}
// Wall time: what the checkpoint thread costs the posting (the syncs it waits
// out, the pages it shares) is part of it.
BENCHMARK(BM_PostEntryThroughDispatch)->UseRealTime();

// One of the 1,008 days of 2022 to 2024 that have a 1st to a 28th.
std::string spread_date(std::int64_t n) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(2022 + (n / 336) % 3),
                static_cast<int>(1 + (n / 28) % 12), static_cast<int>(1 + n % 28));
  return text;
}

// A journal of `count` sealed four-line entries on the fast road, spread over
// three years so the daily tables hold a row per account and day.
void fill_journal(BooksContext& books, std::int64_t count) {
  exec_or_abort(books, kChart);
  std::int64_t made = 0;
  append_sealed_entries(books, [&]() -> std::optional<core::JournalDraft> {
    if (made == count) return std::nullopt;
    core::JournalDraft draft = four_line_draft(made);
    draft.date = spread_date(made++);
    return draft;
  });
}

// Times postings into a book file whose journal already holds `filled` entries,
// reopened so its cache starts cold, as a host opens it.
template <class DateOf>
void time_postings_into_journal(benchmark::State& state, std::int64_t filled, DateOf date_of) {
  TempBook book;
  {
    BooksContext filling = open_or_abort(book.path());
    fill_journal(filling, filled);
  }
  BooksContext books = open_or_abort(book.path());
  const auto checkpoints = checkpoints_or_abort(books);
  time_postings(state, books, filled, date_of);
}

// Posting into a journal of a million lines (250,000 four-line entries): the
// indexes a posting updates are deep, and pages missing from the cache are read.
void BM_PostEntryIntoLargeBook(benchmark::State& state) {
  time_postings_into_journal(state, 250'000, own_date);
}
BENCHMARK(BM_PostEntryIntoLargeBook)->UseRealTime()->MinTime(3.0);

// A batch of `range(0)` postEntry steps in one write, as an import or the
// interface's grouped changes send them; items are entries.
void BM_BatchOfPostEntry(benchmark::State& state) {
  TempBook book;
  BooksContext books = open_or_abort(book.path());
  const auto checkpoints = checkpoints_or_abort(books);
  exec_or_abort(books, kChart);
  std::int64_t n = 0;
  for (auto _ : state) {
    Json steps = Json::array();
    for (std::int64_t i = 0; i < state.range(0); ++i) {
      steps.push_back(
          Json{{"method", "postEntry"}, {"args", Json::array({draft_json(four_line_draft(++n))})}});
    }
    const std::array<Json, 1> args{std::move(steps)};
    auto reply = dispatch(books, "batch", args);
    if (!reply) std::abort();
    benchmark::DoNotOptimize(reply);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BatchOfPostEntry)->Arg(10)->Arg(2'000)->UseRealTime();

// Posting into a book whose accounts already hold three years of months: dated
// in its last month (arg 0), or in its first (arg 1), which the month-end
// running balances carry forward through every later month of each account.
void BM_PostEntryIntoThreeYears(benchmark::State& state) {
  const std::string date = state.range(0) == 0 ? "2024-12-20" : "2022-01-20";
  time_postings_into_journal(state, 20'000, [&] { return std::optional<std::string>(date); });
}
BENCHMARK(BM_PostEntryIntoThreeYears)->Arg(0)->Arg(1)->UseRealTime();

// Peak resident memory of the process since the last reset, in KiB.
std::int64_t peak_rss_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtoll(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

void reset_peak_rss() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

void BM_VerifyChain(benchmark::State& state) {
  TempBook book;
  {
    BooksContext filling = open_or_abort(book.path());
    fill_journal(filling, state.range(0));
  }
  // Opened afresh, as a user opening a book and asking for the check would.
  BooksContext books = open_or_abort(book.path());
  reset_peak_rss();
  const std::int64_t before = peak_rss_kib();
  for (auto _ : state) {
    auto reply = dispatch(books, "verifyChain", {});
    if (!reply || (*reply)["ok"] != true) std::abort();
    benchmark::DoNotOptimize(reply);
  }
  state.counters["peak_rss_growth_kib"] = static_cast<double>(peak_rss_kib() - before);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VerifyChain)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavoro::db
