// tavoro-call --book FILE [--actor JSON] METHOD [ARGS]
// Opens (or creates) the book, calls METHOD through the engine entry with ARGS
// (a JSON array of positional arguments, default []) and prints the reply as
// JSON with exit status 0, or {"code","message"} with exit status 1.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/actor.hpp"
#include "core/result.hpp"
#include "core/strict_json.hpp"
#include "db/books_file.hpp"
#include "db/dispatch_head.hpp"
#include "db/entry.hpp"
#include "host_services.hpp"

namespace {

using tavoro::core::Json;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr std::string_view kUsage =
    "usage: tavoro-call --book FILE [--actor JSON] METHOD [ARGS]\n"
    "  ARGS is a JSON array of positional arguments (default [])\n";

struct Invocation {
  std::string book;
  std::optional<std::string> actor;
  std::string method;
  std::string args = "[]";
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
    } else if (word.starts_with("--")) {
      return std::nullopt;
    } else {
      positional.push_back(word);
    }
  }
  if (invocation.book.empty() || positional.empty() || positional.size() > 2) return std::nullopt;
  invocation.method = positional[0];
  if (positional.size() == 2) invocation.args = positional[1];
  return invocation;
}

void print_json(const Json& value) {
  const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

tavoro::core::Result<std::vector<Json>> read_arguments(std::string_view text) {
  const Json parsed = TAVORO_TRY(tavoro::core::parse_json_refusing_duplicates(text));
  if (!parsed.is_array()) {
    return std::unexpected(tavoro::core::invalid_input(tavoro::db::kInvalidRequest));
  }
  return std::vector<Json>(parsed.begin(), parsed.end());
}

tavoro::core::Result<std::optional<tavoro::core::Actor>> read_actor(
    const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const Json parsed = TAVORO_TRY(tavoro::core::parse_json_refusing_duplicates(*text));
  return tavoro::core::actor_from_json(parsed);
}

tavoro::core::Result<Json> run(const Invocation& invocation) {
  const std::vector<Json> args = TAVORO_TRY(read_arguments(invocation.args));
  std::optional<tavoro::core::Actor> actor = TAVORO_TRY(read_actor(invocation.actor));
  tavoro::db::BooksContext books = TAVORO_TRY(tavoro::db::open_books_file(
      invocation.book, tavoro::tools::utc_now_rfc3339, tavoro::tools::random_uuid_v4));
  books.session_actor = std::move(actor);
  return tavoro::db::dispatch(books, invocation.method, args);
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Invocation> invocation = read_command_line(argc, argv);
  if (!invocation) {
    std::fwrite(kUsage.data(), 1, kUsage.size(), stderr);
    return kExitUsage;
  }
  const tavoro::core::Result<Json> reply = run(*invocation);
  if (!reply) {
    print_json(Json{{"code", reply.error().code}, {"message", reply.error().message}});
    return kExitFailure;
  }
  print_json(*reply);
  return 0;
}
