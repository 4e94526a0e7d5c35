// tavoro-call --book FILE [--actor JSON] METHOD [ARGS]
// Opens (or creates) the book, calls METHOD through the engine entry with ARGS
// (a JSON array of positional arguments, default []) and prints the reply as
// JSON with exit status 0, or {"code","message"} with exit status 1.
//
// tavoro-call --book FILE --lines
// Keeps the book open and serves one request per line of standard input,
// {"method", "args"?, "actor"?}, with one reply line each: {"ok":true,"result"}
// or {"ok":false,"code","message"}. The first line it writes, once the book is
// open, is {"ready":true,"sqliteVersion"}. Test harnesses drive the engine so,
// as the desktop's books holder does, without a process per call.
#include <sqlite3.h>

#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "call_input.hpp"
#include "core/actor.hpp"
#include "core/result.hpp"
#include "db/base/books_file.hpp"
#include "db/entry/dispatch_head.hpp"
#include "db/entry/entry.hpp"
#include "host_services.hpp"

namespace {

using tavoro::core::Json;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr std::string_view kUsage =
    "usage: tavoro-call --book FILE [--actor JSON] METHOD [ARGS]\n"
    "       tavoro-call --book FILE --lines\n"
    "  ARGS is a JSON array of positional arguments (default [])\n";

struct Invocation {
  std::string book;
  std::optional<std::string> actor;
  std::string method;
  std::string args = "[]";
  bool lines = false;
};

std::optional<Invocation> read_command_line(int argc, char** argv) {
  Invocation invocation;
  std::vector<std::string_view> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--book" && i + 1 < argc) {
      invocation.book = argv[++i];
    } else if (word == "--actor" && i + 1 < argc) {
      invocation.actor = argv[++i];
    } else if (word == "--lines") {
      invocation.lines = true;
    } else if (word.starts_with("--")) {
      return std::nullopt;
    } else {
      positional.push_back(word);
    }
  }
  if (invocation.book.empty()) return std::nullopt;
  if (invocation.lines) {
    if (!positional.empty() || invocation.actor) return std::nullopt;
    return invocation;
  }
  if (positional.empty() || positional.size() > 2) return std::nullopt;
  invocation.method = positional[0];
  if (positional.size() == 2) invocation.args = positional[1];
  return invocation;
}

void print_json(const Json& value) {
  const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

Json failure_json(const tavoro::core::EngineError& error) {
  return Json{{"code", error.code}, {"message", error.message}};
}

Json failure_line(const tavoro::core::EngineError& error) {
  return Json{{"ok", false}, {"code", error.code}, {"message", error.message}};
}

tavoro::core::Result<tavoro::db::BooksContext> open_book(const Invocation& invocation) {
  return tavoro::db::open_books_file(invocation.book, tavoro::tools::utc_now_rfc3339,
                                     tavoro::tools::random_uuid_v4);
}

tavoro::core::Result<Json> run(const Invocation& invocation) {
  const std::vector<Json> args = TAVORO_TRY(tavoro::tools::read_arguments(invocation.args));
  std::optional<tavoro::core::Actor> actor =
      TAVORO_TRY(tavoro::tools::read_actor(invocation.actor));
  tavoro::db::BooksContext books = TAVORO_TRY(open_book(invocation));
  books.session_actor = std::move(actor);
  return tavoro::db::dispatch(books, invocation.method, args);
}

tavoro::core::Result<Json> serve_line(tavoro::db::BooksContext& books, std::string_view line) {
  tavoro::tools::LineRequest request = TAVORO_TRY(tavoro::tools::read_line_request(line));
  books.session_actor = std::move(request.actor);
  return tavoro::db::dispatch(books, request.method, request.args);
}

int serve_lines(const Invocation& invocation) {
  tavoro::core::Result<tavoro::db::BooksContext> books = open_book(invocation);
  if (!books) {
    print_json(failure_line(books.error()));
    return kExitFailure;
  }
  print_json(Json{{"ready", true}, {"sqliteVersion", sqlite3_libversion()}});
  std::fflush(stdout);
  while (const auto line = tavoro::tools::next_request_line(std::cin)) {
    const tavoro::core::Result<Json> reply =
        *line ? serve_line(*books, **line)
              : tavoro::core::Result<Json>(std::unexpected(line->error()));
    print_json(reply ? Json{{"ok", true}, {"result", *reply}} : failure_line(reply.error()));
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Invocation> invocation = read_command_line(argc, argv);
  if (!invocation) {
    std::fwrite(kUsage.data(), 1, kUsage.size(), stderr);
    return kExitUsage;
  }
  if (invocation->lines) return serve_lines(*invocation);
  const tavoro::core::Result<Json> reply = run(*invocation);
  if (!reply) {
    print_json(failure_json(reply.error()));
    return kExitFailure;
  }
  print_json(*reply);
  return 0;
}
