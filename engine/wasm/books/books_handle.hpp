// The book handle of the browser engine module: one open book at a time, served
// exactly as the desktop's books holder serves it (serve_books_request), each
// call answering one reply text. Plain C++: the wasm exports (books_exports.cpp)
// are a thin layer over it, and the native tests drive it over a real file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/seal/seal_bytes.hpp"
#include "db/base/books_context.hpp"
#include "db/base/books_file.hpp"
#include "db/host/host.hpp"

namespace tavoro::wasm {

inline constexpr std::string_view kBookFileName = "book.sqlite";
inline constexpr std::string_view kNoBookOpen = "No book is open";
inline constexpr std::string_view kUnknownJournal = "Choose journal 0 (WAL) or 1 (rollback)";
inline constexpr std::string_view kDeviceKeyLength = "The device key must be 32 bytes";
// What sync says in a browser that could not keep a device key for the origin.
inline constexpr std::string_view kBrowserKeyUnavailable =
    "This browser can't keep your protected settings. Use Chrome, not a private tab, and try "
    "again.";

// The journal argument of open. The worker passes WAL: where syncs write
// through, its commits need none and post about three times as fast as the
// rollback journal's four.
inline constexpr std::int32_t kJournalWalExclusive = 0;
inline constexpr std::int32_t kJournalTruncate = 1;

// The page's clock (WASI's clock, RFC 3339 UTC with milliseconds) and random
// version-4 UUIDs (WASI's random source): what the module runs with.
db::HostClock system_clock_rfc3339();
db::HostIdSource random_uuids();

class BooksHandle {
 public:
  // Byte answers go into `output`; the reply then says {"bytes": N}. Book paths
  // are "<books_parent><books_layout(id).folder>/book.sqlite" (the module's
  // parent is empty: the host's file names start at the books root).
  BooksHandle(db::HostClock clock, db::HostIdSource ids, core::seal::Bytes& output,
              std::string books_parent = {});

  // Every call answers {"value": ...}, {"error": {"message", "code"}} or
  // {"bytes": N}.
  //
  // `device_key` is the worker's key for this book, kept outside it; the book's
  // device-only secrets (the sync space key) are sealed under it with nonces of
  // the module's random source. Without one (a browser that keeps no key) they
  // cannot be stored at all, rather than stored in the clear.
  std::string open(std::string_view business_id, std::int32_t journal,
                   std::string_view device_key = {});
  std::string request(std::string_view method, std::string_view args_text);
  std::string attach(std::string_view mime, std::optional<std::string_view> entry_id,
                     std::string_view bytes);
  std::string export_database();
  std::string import_database(std::string_view bytes);
  bool integrity_pending() const;
  std::string verify();
  void close();

 private:
  std::string answer(const core::Result<db::BooksReply>& reply);

  db::HostClock clock_;
  db::HostIdSource ids_;
  core::seal::Bytes& output_;
  std::string books_parent_;
  std::string business_id_;
  std::optional<db::BooksContext> book_;
};

// The SQLite the module carries, as {"value": "3.40.1"}.
std::string sqlite_version_reply();

}  // namespace tavoro::wasm
