// Costs of the journal on a book file opened as the books host opens it (WAL,
// the host's clock and ids): posting a four-line manual entry through the
// postEntry method (checks, seal, audit, sync claim), and walking the hash
// chain of a large journal with verifyChain, whose peak memory must not grow
// with the journal.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "bench_books.hpp"
#include "core/journal.hpp"
#include "db/books/journal/journal_post.hpp"
#include "db/books_file.hpp"
#include "db/entry.hpp"
#include "db/store.hpp"
#include "host_services.hpp"

namespace tavoro::db {
namespace {

using core::Json;

void exec_or_abort(BooksContext& books, std::string_view sql) {
  if (!sql_execute_batch(books.connection, sql)) std::abort();
}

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

void BM_PostEntryThroughDispatch(benchmark::State& state) {
  TempBook book;
  BooksContext books = open_or_abort(book.path());
  exec_or_abort(books, kChart);
  std::int64_t n = 0;
  for (auto _ : state) {
    const std::array<Json, 1> args{draft_json(four_line_draft(++n))};
    auto reply = dispatch(books, "postEntry", args);
    if (!reply) std::abort();
    benchmark::DoNotOptimize(reply);
  }
  state.SetItemsProcessed(state.iterations());
}
// Wall time: the WAL's checkpoints are part of posting.
BENCHMARK(BM_PostEntryThroughDispatch)->UseRealTime();

// A journal of `count` sealed four-line entries, stored in transactions of
// 10,000 with the chain's own seal and insert (the checks and the audit trail
// of a posting are measured above, not here). Plain transactions rather than
// the engine's savepoints, whose undo records would make the filling crawl.
void fill_journal(BooksContext& books, std::int64_t count) {
  // Room for the whole journal's pages, so the filling writes do not spill.
  exec_or_abort(books, "PRAGMA cache_size=-2000000; PRAGMA temp_store=MEMORY");
  exec_or_abort(books, kChart);
  JournalChainHead head;
  constexpr std::int64_t kPerTransaction = 10'000;
  for (std::int64_t done = 0; done < count;) {
    exec_or_abort(books, "BEGIN");
    for (std::int64_t i = 0; i < kPerTransaction && done < count; ++i, ++done) {
      core::SealMetadata meta;
      meta.id = "e-" + std::to_string(done + 1);
      meta.seq = head.seq + 1;
      meta.prev_hash = head.hash;
      meta.claim_id = "claim-bench";
      meta.created_at = "2024-07-01T09:30:00.000Z";
      auto sealed = core::check_journal_seal(four_line_draft(done), std::move(meta));
      if (!sealed || !insert_entry_rows(books, *sealed)) std::abort();
      head = JournalChainHead{sealed->meta.seq, sealed->hash};
    }
    exec_or_abort(books, "COMMIT");
  }
}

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
