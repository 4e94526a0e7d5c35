// tavoro-call --book FILE [--actor JSON] METHOD [ARGS]
// Opens (or creates) the book, calls METHOD through the engine entry with ARGS
// (a JSON array of positional arguments, default []) and prints the reply as
// JSON with exit status 0, or {"code","message"} with exit status 1.
//
// tavoro-call --book FILE --lines
// Keeps the book open and serves one request per line of standard input,
// {"method", "args"?, "actor"?, "station"?, "loginEmail"?}, with one reply line each:
// {"ok":true,"result"} or {"ok":false,"code","message"}. The first line it writes, once the book is
// open, is {"ready":true,"sqliteVersion"}. "loginEmail", beside an actor, is the
// address the member signed in with: it takes up an employee invitation sent
// to it, as the hosts of cloud books pass it. Test harnesses drive the engine so,
// as the desktop's books holder does, without a process per call.
//
// The books holder's own paths (the raw paths) go through the same engine host
// code as the desktop's db_request: {"host": {businessId, method, args}} is a
// JSON call (status, exportDatabase and getAttachment are the host's own), and
// {"raw": {businessId, method, mime?, entryId?, size}} followed by size bytes is
// a raw body (importDatabase, addAttachment). A reply that is bytes (a book, an
// attachment's frame) is the line {"ok":true,"bytes":N} followed by N bytes.
//
// TAVORO_CALL_CLOCK and TAVORO_CALL_PACKAGE_TRUST name files of a test run: the
// instant taken as now, and the package keys trusted (host_services.hpp,
// apply_test_package_trust).
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "book_sealer.hpp"
#include "call_input.hpp"
#include "core/actor.hpp"
#include "core/compact_json.hpp"
#include "core/identifier.hpp"
#include "core/result.hpp"
#include "db/base/books_file.hpp"
#include "db/base/sync/sync_key.hpp"
#include "db/base/sync/sync_state.hpp"
#include "db/entry/dispatch_head.hpp"
#include "db/entry/entry.hpp"
#include "db/ext/ext.hpp"
#include "db/host/host.hpp"
#include "db/hr_links/employee_claim.hpp"
#include "host_services.hpp"
#include "shared/checkpoint_thread.hpp"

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
  const std::string text = tavoro::core::compact_json(value);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

Json failure_json(const tavoro::core::EngineError& error) {
  return Json{{"code", error.code}, {"message", error.message}};
}

Json failure_line(const tavoro::core::EngineError& error) {
  return Json{{"ok", false}, {"code", error.code}, {"message", error.message}};
}

// A test run's package trust: the keys the file named by
// TAVORO_CALL_PACKAGE_TRUST holds ({makerKeys, factoryKeys, factoryOrg}), so a
// test can install packages it signed with a key it made. Without it the book
// trusts no key, as a new desktop does. A named file that cannot be read ends
// the program, as an unreadable test clock does.
void apply_test_package_trust(tavoro::db::BooksContext& books) {
  const char* const path = std::getenv("TAVORO_CALL_PACKAGE_TRUST");
  if (path == nullptr || *path == '\0') return;
  std::ifstream file(path);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const Json value = tavoro::core::parse_json(text);
  auto trust = tavoro::db::read_package_trust(value);
  if (!trust) {
    std::fprintf(stderr, "TAVORO_CALL_PACKAGE_TRUST names %s, which holds no package trust.\n",
                 path);
    std::exit(kExitUsage);
  }
  tavoro::db::set_package_trust(books, std::move(*trust));
}

tavoro::core::Result<tavoro::db::BooksContext> open_book(const Invocation& invocation) {
  tavoro::core::Result<tavoro::db::BooksContext> books = tavoro::db::open_books_file(
      invocation.book, tavoro::tools::utc_now_rfc3339, tavoro::tools::random_uuid_v4);
  if (books) {
    tavoro::db::set_meta_sealer(*books, tavoro::tools::book_file_sealer(invocation.book));
    apply_test_package_trust(*books);
  }
  return books;
}

tavoro::core::Result<Json> run(const Invocation& invocation) {
  const std::vector<Json> args = TAVORO_TRY(tavoro::tools::read_arguments(invocation.args));
  std::optional<tavoro::core::Actor> actor =
      TAVORO_TRY(tavoro::tools::read_actor(invocation.actor));
  tavoro::db::BooksContext books = TAVORO_TRY(open_book(invocation));
  books.session_actor = std::move(actor);
  return tavoro::db::dispatch(books, invocation.method, args);
}

void write_text(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

// A reply line: the engine's JSON as the result, or a byte reply's length with
// its bytes after the line.
void print_reply(const tavoro::core::Result<tavoro::db::BooksReply>& reply) {
  if (!reply) {
    print_json(failure_line(reply.error()));
  } else if (reply->kind == tavoro::db::BooksReply::Kind::Bytes) {
    print_json(Json{{"ok", true}, {"bytes", reply->body.size()}});
    write_text(reply->body);
  } else {
    write_text(R"({"ok":true,"result":)");
    write_text(reply->body);
    write_text("}\n");
  }
  std::fflush(stdout);
}

tavoro::core::Result<tavoro::db::BooksReply> host_reply(tavoro::db::BooksContext& books,
                                                        const Json& envelope) {
  const tavoro::db::BooksIntake intake = TAVORO_TRY(tavoro::db::read_envelope(envelope));
  return tavoro::db::serve_books_request(books, intake.business_id, intake.request);
}

// The checks of the desktop's raw intake in its order (business, method, size,
// type, entry, method name) over the head; the body is read only once its size
// passed, and passed by otherwise.
tavoro::core::Result<tavoro::db::BooksReply> raw_reply(tavoro::db::BooksContext& books,
                                                       const tavoro::tools::RawHead& head,
                                                       std::istream& in) {
  bool body_read = false;
  const auto pass_body = [&] {
    if (!body_read) tavoro::tools::skip_body(in, head.size);
    body_read = true;
  };
  const auto refused = [&](tavoro::core::EngineError error) {
    pass_body();
    return tavoro::core::Result<tavoro::db::BooksReply>(std::unexpected(std::move(error)));
  };
  if (auto business = tavoro::db::check_business_id(head.business_id); !business) {
    return refused(business.error());
  }
  if (auto size = tavoro::db::check_raw_body_size(head.method, head.size); !size) {
    return refused(size.error());
  }
  std::optional<std::string> body = tavoro::tools::read_body(in, head.size);
  body_read = true;
  if (!body) return refused(tavoro::core::invalid_request());
  const std::optional<std::string_view> mime =
      head.mime ? std::optional<std::string_view>(*head.mime) : std::nullopt;
  tavoro::db::BooksRequest request =
      TAVORO_TRY(tavoro::db::read_raw_body(head.method, *body, mime));
  if (auto* attachment = std::get_if<tavoro::db::AttachmentRequest>(&request)) {
    if (head.entry_id) {
      TAVORO_TRY(tavoro::core::check_identifier(*head.entry_id));
      attachment->entry_id = *head.entry_id;
    }
  }
  if (!tavoro::db::is_method_name(head.method)) return refused(tavoro::core::invalid_request());
  return tavoro::db::serve_books_request(books, head.business_id, request);
}

void serve_line(tavoro::db::BooksContext& books, std::string_view text, std::istream& in) {
  tavoro::tools::LineRead line = tavoro::tools::read_line_request(text);
  if (!line.request) {
    tavoro::tools::skip_body(in, line.body_size);
    print_reply(std::unexpected(line.request.error()));
    return;
  }
  books.session_actor = std::move(line.request->actor);
  // The session is the line's own: a line without one leaves none behind.
  tavoro::db::set_local_etims_station(books, std::move(line.request->station));
  tavoro::db::set_session_login_email(books, std::move(line.request->login_email));
  if (line.request->envelope) {
    print_reply(host_reply(books, *line.request->envelope));
  } else if (line.request->raw) {
    print_reply(raw_reply(books, *line.request->raw, in));
  } else {
    const tavoro::core::Result<Json> reply =
        tavoro::db::dispatch(books, line.request->method, line.request->args);
    print_json(reply ? Json{{"ok", true}, {"result", *reply}} : failure_line(reply.error()));
    std::fflush(stdout);
  }
}

int serve_lines(const Invocation& invocation) {
  tavoro::core::Result<tavoro::db::BooksContext> books = open_book(invocation);
  if (!books) {
    print_json(failure_line(books.error()));
    return kExitFailure;
  }
  // The log is checkpointed beside the calls, never inside one; the thread stops
  // before the book closes.
  auto checkpoints = tavoro::hosts::CheckpointThread::start(*books);
  if (!checkpoints) {
    print_json(failure_line(checkpoints.error()));
    return kExitFailure;
  }
  print_json(Json{{"ready", true}, {"sqliteVersion", sqlite3_libversion()}});
  std::fflush(stdout);
  while (const auto line = tavoro::tools::next_request_line(std::cin)) {
    if (*line) {
      serve_line(*books, **line, std::cin);
    } else {
      print_reply(std::unexpected(line->error()));
    }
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
