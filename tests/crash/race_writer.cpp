// The two-writer test's writer: opens a book file as the books host does and
// makes COUNT calls through the engine entry, one kind per run:
//   post     posts a journal dated 2024-05-15 (a refusal for the lock is expected)
//   lock     locks the books to 2024-05-31, then reopens them, COUNT times
//   reverse  reverses every entry whose memo is "Target", in seq order (a refusal
//            because another writer reversed it first is expected)
//   stock    buys one unit of the stock item named "Raced" at 10, paid from the
//            account of code 1000
//   shelf    moves the stock item named "Raced" between the stock accounts of
//            codes 1391 and 1392 in turn
//   import   once BOOK.go exists, imports statement file N (two lines, its own
//            source hash) into the account of code 1000, for N from 0 to COUNT-1
//   catchup  catches depreciation up from 2024-01 to the Nth month after it, for
//            N from 0 to COUNT-1
//   items    once BOOK.go exists, imports item list N (two items, ten of each at
//            15 opening stock, named after N), for N from 0 to COUNT-1
//   cost     once BOOK.go exists, changes the cost of the item named "Raced" to
//            100 and to 180 in turn
//   cost-up  the same, to 200 and to 180 in turn
//            (in both, a change an approval policy holds is expected)
//   code-a   once BOOK.go exists, keeps KRA's code of the eTIMS item named
//   code-b   "Raced N" as the eTIMS runner does at a locked till, a code of its
//            own letter, for N from 0 to COUNT-1
//   kra-sent once BOOK.go exists, records KRA's answer to each of the first COUNT
//   kra-failed stock movements as the runner does at a locked till: sent, or
//            refused with a reason
//            (in these four, the till refusing a record the other writer has
//            answered already is expected; the answered calls are printed as
//            "answered N")
// A STORAGE_ERROR is counted and the run goes on; the count is printed last, as
// "storage N". Any other failure is printed as CODE: message and ends the run
// with status 1.
//   tavoro_race_writer BOOK MODE COUNT
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/result.hpp"
#include "db/base/books_file.hpp"
#include "db/base/store.hpp"
#include "db/entry/entry.hpp"
#include "host_services.hpp"
#include "shared/checkpoint_thread.hpp"

namespace {

using tavoro::core::Json;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

std::optional<std::uint64_t> read_count(std::string_view text) {
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

// STORAGE_ERROR replies seen so far.
std::uint64_t storage_errors = 0;
// Calls the runner modes made that the engine answered.
std::uint64_t answered = 0;

// True when the failure may be counted and the run go on.
bool counted(const tavoro::core::EngineError& error) {
  if (error.code != "STORAGE_ERROR") return false;
  ++storage_errors;
  return true;
}

int fail(const tavoro::core::EngineError& error) {
  std::fprintf(stderr, "%s: %s\n", error.code.c_str(), error.message.c_str());
  return kExitFailure;
}

std::optional<std::string> first_text(tavoro::db::BooksContext& books, std::string_view sql) {
  const auto value = tavoro::db::query_scalar(books.connection, sql);
  if (!value) return std::nullopt;
  const auto* text = std::get_if<std::string>(&*value);
  if (text == nullptr) return std::nullopt;
  return *text;
}

int post(tavoro::db::BooksContext& books, std::uint64_t count) {
  const std::optional<std::string> rent =
      first_text(books, "SELECT id FROM accounts WHERE code='6000'");
  const std::optional<std::string> cash =
      first_text(books, "SELECT id FROM accounts WHERE code='1000'");
  if (!rent || !cash) return kExitFailure;
  const Json draft{
      {"date", "2024-05-15"},
      {"memo", "Rent"},
      {"source", "manual"},
      {"lines",
       {{{"accountId", *rent}, {"amount", 100}}, {{"accountId", *cash}, {"amount", -100}}}}};
  // A locker descheduled while the books stand locked can refuse every one of
  // the planned postings, however many there are; the race is only judged on
  // postings that went in, so keep trying until one has. The locker ends with the
  // books reopened, so the bound is one of time (the test's budget), not of tries.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::uint64_t committed = 0;
  for (std::uint64_t i = 0;
       i < count || (committed == 0 && std::chrono::steady_clock::now() < give_up); ++i) {
    const auto reply = tavoro::db::dispatch(books, "postEntry", std::vector<Json>{draft});
    if (reply) {
      ++committed;
    } else if (reply.error().code != "PERIOD_LOCKED" && !counted(reply.error())) {
      return fail(reply.error());
    }
  }
  return 0;
}

int lock(tavoro::db::BooksContext& books, std::uint64_t count) {
  for (std::uint64_t i = 0; i < count; ++i) {
    const auto locked =
        tavoro::db::dispatch(books, "setLockDate", std::vector<Json>{"2024-05-31", nullptr});
    if (!locked && !counted(locked.error())) return fail(locked.error());
    const auto reopened =
        tavoro::db::dispatch(books, "setLockDate", std::vector<Json>{nullptr, "Checking"});
    if (!reopened && !counted(reopened.error())) return fail(reopened.error());
  }
  return 0;
}

int reverse(tavoro::db::BooksContext& books, std::uint64_t count) {
  std::vector<std::string> targets;
  const auto read = tavoro::db::query_each_row(
      books.connection, "SELECT id FROM entries WHERE memo='Target' ORDER BY seq", {},
      [&targets](tavoro::db::RowMap&& row) -> tavoro::core::Result<tavoro::db::RowFlow> {
        const std::string_view id = TAVORO_TRY(tavoro::db::row_str(row, "id"));
        targets.emplace_back(id);
        return tavoro::db::RowFlow::Continue;
      });
  if (!read) return fail(read.error());
  if (targets.size() > count) targets.resize(count);
  for (const std::string& id : targets) {
    const auto reply = tavoro::db::dispatch(books, "reverseEntry", std::vector<Json>{id});
    if (!reply && reply.error().message != "This entry has already been reversed" &&
        !counted(reply.error())) {
      return fail(reply.error());
    }
  }
  return 0;
}

int stock(tavoro::db::BooksContext& books, std::uint64_t count) {
  const std::optional<std::string> item =
      first_text(books, "SELECT id FROM stock_items WHERE name='Raced'");
  const std::optional<std::string> cash =
      first_text(books, "SELECT id FROM accounts WHERE code='1000'");
  if (!item || !cash) return kExitFailure;
  const Json move{{"itemId", *item}, {"date", "2024-06-10"}, {"kind", "purchase"},
                  {"quantity", 1},   {"unitCost", 10},       {"paidFromAccountId", *cash}};
  for (std::uint64_t i = 0; i < count; ++i) {
    const auto reply = tavoro::db::dispatch(books, "recordStockMove", std::vector<Json>{move});
    if (!reply && !counted(reply.error())) return fail(reply.error());
  }
  return 0;
}

int move_shelf(tavoro::db::BooksContext& books, std::uint64_t count) {
  const std::optional<std::string> item =
      first_text(books, "SELECT id FROM stock_items WHERE name='Raced'");
  const std::optional<std::string> first =
      first_text(books, "SELECT id FROM accounts WHERE code='1391'");
  const std::optional<std::string> second =
      first_text(books, "SELECT id FROM accounts WHERE code='1392'");
  if (!item || !first || !second) return kExitFailure;
  for (std::uint64_t i = 0; i < count; ++i) {
    const Json change{{"id", *item},
                      {"name", "Raced"},
                      {"date", "2024-06-10"},
                      {"stockAccountId", i % 2 == 0 ? *second : *first}};
    const auto reply = tavoro::db::dispatch(books, "saveStockItem", std::vector<Json>{change});
    if (!reply && !counted(reply.error())) return fail(reply.error());
  }
  return 0;
}

// Writers that race on one record start together, so that each reads it while
// the other may be writing it: the test makes BOOK.go once both are running.
void wait_for_start(const std::string& book) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!std::filesystem::exists(book + ".go") && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

int import_statements(tavoro::db::BooksContext& books, const std::string& book,
                      std::uint64_t count) {
  const std::optional<std::string> cash =
      first_text(books, "SELECT id FROM accounts WHERE code='1000'");
  if (!cash) return kExitFailure;
  wait_for_start(book);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::string file = "race-" + std::to_string(i);
    Json lines = Json::array();
    for (const std::string_view side : {"in", "out"}) {
      lines.push_back(Json{{"date", "2024-06-10"},
                           {"description", file + " " + std::string(side)},
                           {"amount", side == "in" ? 500 : -200},
                           {"source", "generic.table"}});
    }
    const Json statement{
        {"moneyAccountId", *cash}, {"sourceHash", file}, {"lines", std::move(lines)}};
    const auto reply = tavoro::db::dispatch(books, "importStatement", std::vector<Json>{statement});
    if (!reply && !counted(reply.error())) return fail(reply.error());
  }
  return 0;
}

int import_items(tavoro::db::BooksContext& books, const std::string& book, std::uint64_t count) {
  wait_for_start(book);
  for (std::uint64_t i = 0; i < count; ++i) {
    Json items = Json::array();
    for (const std::string_view kind : {"Soap", "Salt"}) {
      items.push_back(Json{{"name", std::string(kind) + " " + std::to_string(i)},
                           {"cost", 15},
                           {"openingQuantity", 10}});
    }
    const Json list{{"date", "2024-06-10"}, {"items", std::move(items)}};
    const auto reply = tavoro::db::dispatch(books, "importStockItems", std::vector<Json>{list});
    if (!reply && !counted(reply.error())) return fail(reply.error());
  }
  return 0;
}

int catch_up(tavoro::db::BooksContext& books, std::uint64_t count) {
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t month = i % 12 + 1;
    const std::string last =
        std::to_string(2024 + i / 12) + (month < 10 ? "-0" : "-") + std::to_string(month);
    const auto reply =
        tavoro::db::dispatch(books, "catchUpDepreciation", std::vector<Json>{"2024-01", last});
    if (!reply && !counted(reply.error())) return fail(reply.error());
  }
  return 0;
}

int change_cost(tavoro::db::BooksContext& books, const std::string& book, std::uint64_t count,
                bool up) {
  const std::optional<std::string> item =
      first_text(books, "SELECT id FROM stock_items WHERE name='Raced'");
  if (!item) return kExitFailure;
  wait_for_start(book);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::int64_t cost = i % 2 == 1 ? 180 : (up ? 200 : 100);
    const Json move{{"itemId", *item},
                    {"date", "2024-06-10"},
                    {"kind", "revalue"},
                    {"quantity", 0},
                    {"unitCost", cost}};
    const auto reply = tavoro::db::dispatch(books, "recordStockMove", std::vector<Json>{move});
    if (!reply && reply.error().code != "APPROVAL_REQUIRED" && !counted(reply.error())) {
      return fail(reply.error());
    }
  }
  return 0;
}

// One call of the runner: answered, or refused by the till once the other
// writer has answered the record.
int runner_call(tavoro::db::BooksContext& books, std::string_view method, std::vector<Json> args) {
  const auto reply = tavoro::db::dispatch(books, method, args);
  if (reply) {
    ++answered;
  } else if (reply.error().code != "TILL_LOCKED" && !counted(reply.error())) {
    return fail(reply.error());
  }
  return 0;
}

int keep_item_codes(tavoro::db::BooksContext& books, const std::string& book, std::uint64_t count,
                    char letter) {
  wait_for_start(book);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::string code = std::string("KE1NT") + letter + std::to_string(1'000'000 + i);
    const int status = runner_call(books, "etimsSetItemCode", {"Raced " + std::to_string(i), code});
    if (status != 0) return status;
  }
  return 0;
}

int answer_stock_moves(tavoro::db::BooksContext& books, const std::string& book,
                       std::uint64_t count, bool sent) {
  std::vector<std::string> moves;
  const auto read = tavoro::db::query_each_row(
      books.connection, "SELECT id FROM stock_moves ORDER BY seq LIMIT ?",
      {static_cast<std::int64_t>(count)},
      [&moves](tavoro::db::RowMap&& row) -> tavoro::core::Result<tavoro::db::RowFlow> {
        const std::string_view id = TAVORO_TRY(tavoro::db::row_str(row, "id"));
        moves.emplace_back(id);
        return tavoro::db::RowFlow::Continue;
      });
  if (!read) return fail(read.error());
  const Json answer =
      sent ? Json{{"state", "sent"}} : Json{{"state", "failed"}, {"error", "Refused by KRA"}};
  wait_for_start(book);
  for (const std::string& id : moves) {
    const int status = runner_call(books, "stockSetEtims", {id, answer});
    if (status != 0) return status;
  }
  return 0;
}

// A refusal counted as STORAGE_ERROR keeps no SQLite code, so the library's own
// log of it is printed: a failed race then says whether a writer waited out the
// busy timeout, met a stale snapshot or failed on the disk.
void print_storage_log(void* /*unused*/, int code, const char* message) {
  switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_CORRUPT:
    case SQLITE_FULL:
    case SQLITE_PROTOCOL:
    case SQLITE_NOMEM:
      std::fprintf(stderr, "sqlite %d: %s\n", code, message);
      break;
    default:
      break;
  }
}

}  // namespace

int main(int argc, char** argv) {
  sqlite3_config(SQLITE_CONFIG_LOG, print_storage_log, nullptr);
  const std::optional<std::uint64_t> count = argc == 4 ? read_count(argv[3]) : std::nullopt;
  const std::string_view mode = argc == 4 ? argv[2] : "";
  constexpr std::string_view kModes[] = {"post",   "lock",   "reverse",  "stock",     "shelf",
                                         "import", "items",  "catchup",  "cost",      "cost-up",
                                         "code-a", "code-b", "kra-sent", "kra-failed"};
  if (!count || std::ranges::find(kModes, mode) == std::end(kModes)) {
    std::fputs(
        "usage: tavoro_race_writer BOOK "
        "post|lock|reverse|stock|shelf|import|items|catchup|cost|cost-up|code-a|code-b|"
        "kra-sent|kra-failed COUNT\n",
        stderr);
    return kExitUsage;
  }
  auto books = tavoro::db::open_books_file(argv[1], tavoro::tools::utc_now_rfc3339,
                                           tavoro::tools::random_uuid_v4);
  if (!books) return fail(books.error());
  // Checkpoints run beside the writes as the hosts run them, so a kill can land
  // in one.
  auto checkpoints = tavoro::hosts::CheckpointThread::start(*books);
  if (!checkpoints) return fail(checkpoints.error());
  int status = 0;
  if (mode == "post") {
    status = post(*books, *count);
  } else if (mode == "lock") {
    status = lock(*books, *count);
  } else if (mode == "reverse") {
    status = reverse(*books, *count);
  } else if (mode == "stock") {
    status = stock(*books, *count);
  } else if (mode == "shelf") {
    status = move_shelf(*books, *count);
  } else if (mode == "import") {
    status = import_statements(*books, argv[1], *count);
  } else if (mode == "items") {
    status = import_items(*books, argv[1], *count);
  } else if (mode == "catchup") {
    status = catch_up(*books, *count);
  } else if (mode == "code-a" || mode == "code-b") {
    status = keep_item_codes(*books, argv[1], *count, mode == "code-a" ? 'A' : 'B');
  } else if (mode == "kra-sent" || mode == "kra-failed") {
    status = answer_stock_moves(*books, argv[1], *count, mode == "kra-sent");
  } else {
    status = change_cost(*books, argv[1], *count, mode == "cost-up");
  }
  std::printf("answered %llu\n", static_cast<unsigned long long>(answered));
  std::printf("storage %llu\n", static_cast<unsigned long long>(storage_errors));
  return status;
}
