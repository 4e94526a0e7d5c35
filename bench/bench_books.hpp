// What the book benchmarks share: a folder of its own for each benchmark's book,
// removed with it (under TMPDIR when that is set, so a run can compare file
// systems), a book file opened as the books host opens it, and the fast road
// that fills a large journal.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <variant>
#include <vector>

#include "core/journal.hpp"
#include "core/json.hpp"
#include "db/base/books_file.hpp"
#include "db/base/store.hpp"
#include "db/books/journal/journal_post.hpp"
#include "db/entry/entry.hpp"
#include "host_services.hpp"

namespace tavoro::db {

// A call through the engine entry that must succeed: a refusal ends the run
// with its message, since every figure after it would be wrong.
inline core::Json bench_call(BooksContext& books, std::string_view method,
                             std::vector<core::Json> args) {
  auto reply = dispatch(books, method, args);
  if (!reply) {
    std::fprintf(stderr, "%s: %s\n", std::string(method).c_str(), reply.error().message.c_str());
    std::abort();
  }
  return std::move(*reply);
}

// A company with every account role the stock ledger posts to.
inline constexpr std::string_view kStockCompany = R"({
  "name": "Duka", "packId": "ke", "packVersion": "1", "currency": "KES",
  "fiscalYearStart": "01-01", "startDate": "2024-01-01",
  "accounts": [
    {"code": "1020", "name": "KCB Current", "type": "asset", "role": "bank"},
    {"code": "1300", "name": "Inventory", "type": "asset", "role": "inventory"},
    {"code": "2000", "name": "Payables", "type": "liability", "role": "payables"},
    {"code": "3900", "name": "Opening balances", "type": "equity", "role": "openingBalances"},
    {"code": "5000", "name": "Cost of sales", "type": "expense", "role": "costOfSales"},
    {"code": "5100", "name": "Stock adjustments", "type": "expense", "role": "stockAdjustments"}
  ],
  "rules": []
})";

inline void set_up_stock_company(BooksContext& books) {
  bench_call(books, "setupCompany", {core::parse_json(kStockCompany)});
}

// The id of the account of that code, which the benchmark's own set-up made.
inline std::string bench_account(BooksContext& books, std::string_view code) {
  auto value =
      query_scalar(books.connection, "SELECT id FROM accounts WHERE code=?", {std::string(code)});
  if (!value || !std::holds_alternative<std::string>(*value)) std::abort();
  return std::get<std::string>(*value);
}

class TempBook {
 public:
  TempBook() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavoro-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
  }
  TempBook(const TempBook&) = delete;
  TempBook& operator=(const TempBook&) = delete;
  ~TempBook() { std::filesystem::remove_all(dir_); }

  std::string path() const { return (dir_ / "books.sqlite3").string(); }

 private:
  std::filesystem::path dir_;
};

inline BooksContext open_or_abort(const std::string& path) {
  auto books = open_books_file(path, tools::utc_now_rfc3339, tools::random_uuid_v4);
  if (!books) std::abort();
  return std::move(*books);
}

inline void exec_or_abort(BooksContext& books, std::string_view sql) {
  if (!sql_execute_batch(books.connection, sql)) std::abort();
}

// Sync switched on as device ab12cd34 of a space, with no seed of the rows
// already in the book.
inline void turn_sync_on(BooksContext& books) {
  const core::Json state = core::Json{
      {"v", 1u},       {"spaceId", "space-1"}, {"businessId", "duka2024"}, {"node", "ab12cd34"},
      {"series", "A"}, {"cursor", 0u}};
  bench_call(books, "syncTurnOn",
             {core::Json{{"state", state}, {"key", "c2VjcmV0"}, {"seed", false}}});
}

// Appends the drafts `next_draft` answers (until it answers none) to the hash
// chain with the chain's own seal and insert, in transactions of 10,000: the
// checks, audit trail and sync claim of a posting are left out, so a journal of
// millions of lines fills in a minute, the log emptied after each. Plain
// transactions rather than the
// engine's savepoints, whose undo records would make the filling crawl.
template <class NextDraft>
void append_sealed_entries(BooksContext& books, NextDraft&& next_draft) {
  // Room for the whole journal's pages, so the filling writes do not spill.
  exec_or_abort(books, "PRAGMA cache_size=-2000000; PRAGMA temp_store=MEMORY");
  auto last = last_entry_seq_hash(books);
  if (!last) std::abort();
  JournalChainHead head = std::move(*last);
  constexpr std::int64_t kPerTransaction = 10'000;
  for (bool more = true; more;) {
    exec_or_abort(books, "BEGIN");
    for (std::int64_t i = 0; i < kPerTransaction; ++i) {
      std::optional<core::JournalDraft> draft = next_draft();
      if (!draft) {
        more = false;
        break;
      }
      core::SealMetadata meta;
      meta.id = "e-" + std::to_string(head.seq + 1);
      meta.seq = head.seq + 1;
      meta.prev_hash = head.hash;
      meta.claim_id = "claim-bench";
      meta.created_at = "2024-07-01T09:30:00.000Z";
      auto sealed = core::check_journal_seal(std::move(*draft), std::move(meta));
      if (!sealed || !insert_entry_rows(books, *sealed)) std::abort();
      head = JournalChainHead{sealed->meta.seq, sealed->hash};
    }
    exec_or_abort(books, "COMMIT");
    // Books never checkpoint from their own connection; a filling has no
    // host beside it to do so, and its log would hold the whole journal.
    exec_or_abort(books, "PRAGMA wal_checkpoint(TRUNCATE)");
  }
}

}  // namespace tavoro::db
