// libFuzzer target over the whole call path of the engine entry. An input is
//   [ACTOR JSON "\n"] METHOD ["\n" ARGUMENT JSON]
// (an actor line is recognised by its leading "{"): the texts are parsed as the
// hosts parse them, and the call is dispatched on an in-memory book kept between
// runs and opened afresh every few runs, so writes build on earlier writes.
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "core/actor.hpp"
#include "core/strict_json.hpp"
#include "db/base/testing/fixed_host.hpp"
#include "db/entry/entry.hpp"

namespace tavoro::fuzz {
namespace {

using core::Json;

// Enough for writes to meet the rows of earlier writes; small enough that a crash
// found after a run of calls is short to replay. TAVORO_FUZZ_RUNS_PER_BOOK=1
// gives every input a fresh book.
constexpr std::size_t kDefaultRunsPerBook = 64;

std::size_t runs_per_book() {
  const char* text = std::getenv("TAVORO_FUZZ_RUNS_PER_BOOK");
  const long runs = text == nullptr ? 0 : std::strtol(text, nullptr, 10);
  return runs > 0 ? static_cast<std::size_t>(runs) : kDefaultRunsPerBook;
}

struct FuzzBook {
  std::shared_ptr<db::test_support::FixedHost> host;
  std::optional<db::BooksContext> books;
  std::size_t runs = 0;
};

// A book that cannot even be opened is a fault of the engine, not of the input.
db::BooksContext& book_for_this_run() {
  static FuzzBook book;
  static const std::size_t runs_between_opens = runs_per_book();
  if (!book.books || book.runs++ == runs_between_opens) {
    book.books.reset();
    book.host = std::make_shared<db::test_support::FixedHost>();
    auto opened = db::test_support::open_memory_test_books(book.host);
    if (!opened) std::abort();
    book.books.emplace(std::move(*opened));
    book.runs = 1;
  }
  return *book.books;
}

struct Call {
  std::optional<std::string_view> actor;
  std::string_view method;
  std::string_view args = "[]";
};

Call split_input(std::string_view input) {
  Call call;
  if (input.starts_with('{')) {
    const std::size_t end = input.find('\n');
    call.actor = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  }
  const std::size_t end = input.find('\n');
  call.method = input.substr(0, end);
  if (end != std::string_view::npos) call.args = input.substr(end + 1);
  return call;
}

// A list is the positional arguments; any other value is the one argument.
std::vector<Json> argument_list(Json parsed) {
  if (!parsed.is_array()) return {std::move(parsed)};
  return std::vector<Json>(std::make_move_iterator(parsed.begin()),
                           std::make_move_iterator(parsed.end()));
}

// What every call must leave behind, whatever it answered: no write level or
// transaction open, the entry's nesting mark cleared.
void check_call_left_no_trace(db::BooksContext& books) {
  const bool clean = books.write_depth == 0 && !books.in_dispatch && !books.pending_claim &&
                     sqlite3_get_autocommit(books.connection.handle()) != 0;
  if (!clean) std::abort();
}

void run_one(std::string_view input) {
  const Call call = split_input(input);
  std::optional<core::Actor> actor;
  if (call.actor) {
    const auto parsed = core::parse_json_refusing_duplicates(*call.actor);
    if (!parsed) return;
    auto read = core::actor_from_json(*parsed);
    if (!read) return;
    actor = std::move(*read);
  }
  auto parsed = core::parse_json_refusing_duplicates(call.args);
  if (!parsed) return;
  const std::vector<Json> args = argument_list(std::move(*parsed));

  db::BooksContext& books = book_for_this_run();
  books.session_actor = std::move(actor);
  const core::Result<Json> reply = db::dispatch(books, call.method, args);
  books.session_actor.reset();
  check_call_left_no_trace(books);
  // The hosts send every reply on as JSON text.
  if (reply) (void)reply->dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace
}  // namespace tavoro::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavoro::fuzz::run_one(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
