// Test host for the engine: a clock that answers a settable instant and an id
// source that counts, so tests fix time and ids; and a fresh in-memory book
// opened the way the desktop host opens one, its pages copied from a book made
// from the schema once per process.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "db/base/book_image.hpp"
#include "db/base/book_open.hpp"
#include "db/base/books_context.hpp"
#include "db/base/connection.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db::test_support {

inline constexpr const char* kFixedNow = "2024-03-01T09:30:00.000Z";

// Shared with the callbacks, so a test can move time on or break the clock.
struct FixedHost {
  std::string now = kFixedNow;
  std::string next_id_override;  // answered once instead of a counted id
  int issued_ids = 0;
};

inline HostClock fixed_clock(std::shared_ptr<FixedHost> host) {
  return [host = std::move(host)] { return host->now; };
}

// "id-0001", "id-0002", ...
inline HostIdSource counting_ids(std::shared_ptr<FixedHost> host) {
  return [host = std::move(host)] {
    if (!host->next_id_override.empty()) return std::exchange(host->next_id_override, {});
    char text[16];
    std::snprintf(text, sizeof text, "id-%04d", ++host->issued_ids);
    return std::string(text);
  };
}

inline BooksContext context_over(Connection connection, const std::shared_ptr<FixedHost>& host) {
  return BooksContext(std::move(connection), fixed_clock(host), counting_ids(host));
}

// Opens, configures and proves a connection, then builds its context and sync
// context; nothing is deferred, as on the desktop.
inline Result<BooksContext> open_test_books(Connection connection,
                                            const std::shared_ptr<FixedHost>& host) {
  auto configured = configure_books_connection(std::move(connection));
  if (!configured) return std::unexpected(configured.error());
  if (auto prepared = prepare_books_database(*configured); !prepared) {
    return std::unexpected(prepared.error());
  }
  BooksContext ctx = context_over(std::move(*configured), host);
  const auto now_ms = clock_now_ms(ctx);
  if (!now_ms) return std::unexpected(now_ms.error());
  if (auto synced = init_sync_context(ctx.connection, *now_ms); !synced) {
    return std::unexpected(synced.error());
  }
  return ctx;
}

// The image of a book made from the schema once per process, which every
// in-memory test book starts from: creating the schema was about a third of
// setting up a test's book under the sanitizers. Each copy is then opened as
// any book is, so it is still proven (identity and integrity) and given its
// sync context.
inline const Result<std::string>& empty_book_image() {
  static const Result<std::string> image = []() -> Result<std::string> {
    auto opened = Connection::open_memory();
    if (!opened) return std::unexpected(opened.error());
    auto configured = configure_books_connection(std::move(*opened));
    if (!configured) return std::unexpected(configured.error());
    if (auto prepared = prepare_books_database(*configured); !prepared) {
      return std::unexpected(prepared.error());
    }
    return serialize_main_database(*configured);
  }();
  return image;
}

// Every page of `source`'s main database over `target`'s, as SQLite's online
// backup copies them; the target then reads its schema from the copy.
inline Status copy_main_pages(Connection& target, Connection& source) {
  sqlite3_backup* backup = sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
  if (backup == nullptr) {
    return std::unexpected(core::sqlite_error(sqlite3_errcode(target.handle())));
  }
  const int stepped = sqlite3_backup_step(backup, -1);
  const int finished = sqlite3_backup_finish(backup);
  if (stepped != SQLITE_DONE) return std::unexpected(core::sqlite_error(stepped));
  if (finished != SQLITE_OK) return std::unexpected(core::sqlite_error(finished));
  return {};
}

// The image is loaded into a connection of its own and backed up into the
// book's, so the book is an ordinary in-memory database as before, not one
// living in the image.
inline Result<BooksContext> open_memory_test_books(const std::shared_ptr<FixedHost>& host) {
  const Result<std::string>& image = empty_book_image();
  if (!image) return std::unexpected(image.error());
  auto source = Connection::open_memory();
  if (!source) return std::unexpected(source.error());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(image->data());
  if (auto loaded = load_book_image(*source, {bytes, image->size()}); !loaded) {
    return std::unexpected(loaded.error());
  }
  auto connection = Connection::open_memory();
  if (!connection) return std::unexpected(connection.error());
  if (auto copied = copy_main_pages(*connection, *source); !copied) {
    return std::unexpected(copied.error());
  }
  return open_test_books(std::move(*connection), host);
}

// The integer a one-column query answers, or -1 when it answers anything else.
inline std::int64_t query_int(Connection& connection, std::string_view sql) {
  const auto value = query_scalar(connection, sql);
  if (!value || !std::holds_alternative<std::int64_t>(*value)) return -1;
  return std::get<std::int64_t>(*value);
}

}  // namespace tavoro::db::test_support
