// The browser engine module (tavoro_db_wasm_bg.wasm): the whole engine with
// SQLite compiled in, a wasm32-wasi reactor (the page runs _initialize once).
// Its exports and imports are fixed between this side and the page's engine
// worker:
//
// Memory handshake (module_memory.hpp, module_output.hpp): tavoro_alloc(size)
// -> ptr, tavoro_free(ptr), tavoro_reply_ptr() -> ptr (the reply text of the
// last call; every entry below answers the reply's byte length), and for byte
// answers tavoro_output_ptr() -> ptr, tavoro_output_size() -> u32,
// tavoro_output_release().
//
// Reply text (UTF-8 JSON) of every entry: {"value": <result>} on success,
// {"error": {"message", "code"}} on failure, or {"bytes": N} when the answer is
// N bytes waiting in the output buffer (read them, then release them).
//
// Entries (at most one book open per instance; a worker holds one instance):
//   open(id_ptr, id_len, journal: i32, key_ptr, key_len) -> u32
//       opens "tavoro-books/<businessId>/book.sqlite" through open_books_file;
//       journal 0 = WAL under locking_mode EXCLUSIVE, 1 = rollback journal
//       (TRUNCATE). The key is the worker's 32-byte device key for this book
//       (key_len 0: none, and the sync key cannot be stored). Value null. The
//       integrity check is not run here: integrity_pending() is 1 after a
//       successful open.
//   sqlite_version() -> u32                 value "3.40.1"
//   request(name_ptr, name_len, args_ptr, args_len) -> u32
//       one engine request through serve_books_request; args is the JSON list
//       of arguments (bytes as lists of numbers, as the native host gets them).
//       Byte answers (exportDatabase, getAttachment's frame) come as {"bytes"}.
//   attach(mime_ptr, mime_len, entry_ptr, entry_len, bytes_ptr, bytes_len) -> u32
//       addAttachment with its raw bytes (entry_len 0: no entry)
//   export_database() -> u32                {"bytes": N}, the whole book
//   import_database(bytes_ptr, bytes_len) -> u32
//       replaces the book after the engine's own proof; past 52,428,800 bytes
//       or failing the proof the book is untouched. Value: the status object.
//   integrity_pending() -> i32              1 while the first check has not run
//   verify() -> u32                         runs the integrity check; value null,
//                                           or INVALID_DATABASE when damaged.
//                                           Clears integrity_pending either way.
//   free()                                  closes the book
//
// Imports: wasi_snapshot_preview1 (clock_time_get, random_get, fd_write,
// proc_exit, empty args and environ); tavoro_host tz_known and tz_offset
// (core/wasm/time_zone_wasm.cpp); tavoro_files, the storage under SQLite
// (books_vfs.cpp lists them).
#include <cstdint>
#include <optional>
#include <string_view>

#include "wasm/books/books_handle.hpp"
#include "wasm/module_memory.hpp"
#include "wasm/module_output.hpp"

namespace {

tavoro::wasm::BooksHandle& handle() {
  static tavoro::wasm::BooksHandle books(tavoro::wasm::system_clock_rfc3339(),
                                         tavoro::wasm::random_uuids(),
                                         tavoro::wasm::module_output());
  return books;
}

std::string_view text(const char* data, std::uint32_t length) {
  return {data, length};
}

}  // namespace

extern "C" {

__attribute__((export_name("open"))) std::uint32_t tavoro_books_open(const char* id,
                                                                     std::uint32_t id_length,
                                                                     std::int32_t journal,
                                                                     const char* key,
                                                                     std::uint32_t key_length) {
  return tavoro::wasm::keep_reply(
      handle().open(text(id, id_length), journal, text(key, key_length)));
}

__attribute__((export_name("sqlite_version"))) std::uint32_t tavoro_books_sqlite_version() {
  return tavoro::wasm::keep_reply(tavoro::wasm::sqlite_version_reply());
}

__attribute__((export_name("request"))) std::uint32_t tavoro_books_request(
    const char* name, std::uint32_t name_length, const char* args, std::uint32_t args_length) {
  return tavoro::wasm::keep_reply(
      handle().request(text(name, name_length), text(args, args_length)));
}

__attribute__((export_name("attach"))) std::uint32_t tavoro_books_attach(
    const char* mime, std::uint32_t mime_length, const char* entry, std::uint32_t entry_length,
    const char* bytes, std::uint32_t bytes_length) {
  const std::optional<std::string_view> entry_id =
      entry_length == 0 ? std::nullopt : std::optional(text(entry, entry_length));
  return tavoro::wasm::keep_reply(
      handle().attach(text(mime, mime_length), entry_id, text(bytes, bytes_length)));
}

__attribute__((export_name("export_database"))) std::uint32_t tavoro_books_export_database() {
  return tavoro::wasm::keep_reply(handle().export_database());
}

__attribute__((export_name("import_database"))) std::uint32_t tavoro_books_import_database(
    const char* bytes, std::uint32_t bytes_length) {
  return tavoro::wasm::keep_reply(handle().import_database(text(bytes, bytes_length)));
}

__attribute__((export_name("integrity_pending"))) std::int32_t tavoro_books_integrity_pending() {
  return handle().integrity_pending() ? 1 : 0;
}

__attribute__((export_name("verify"))) std::uint32_t tavoro_books_verify() {
  return tavoro::wasm::keep_reply(handle().verify());
}

__attribute__((export_name("free"))) void tavoro_books_free() {
  handle().close();
}

}  // extern "C"
