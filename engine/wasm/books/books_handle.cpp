// The book handle: open, serve, prove and close one book.
#include "wasm/books/books_handle.hpp"

#include <sqlite3.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <utility>
#include <variant>

#include "core/book_today.hpp"
#include "core/books_layout.hpp"
#include "core/identifier.hpp"
#include "core/result.hpp"
#include "core/strict_json.hpp"
#include "db/base/book_open.hpp"
#include "db/base/sync/key_sealer.hpp"
#include "db/base/write_transaction.hpp"
#include "db/host/host.hpp"
#include "wasm/module_request.hpp"
#include "wasm/secure_random.hpp"

namespace tavoro::wasm {
namespace {

// Wraps the error in a Result so that failures go through the same module_reply as successes and
// keep the one reply format.
std::string error_reply(core::EngineError error) {
  return module_reply(core::Result<core::Json>(std::unexpected(std::move(error))));
}

// Built once; callers return it as a std::string by value, so each gets a copy.
const std::string& null_reply() {
  static const std::string reply = module_reply(core::Json(nullptr));
  return reply;
}

// A number other than 0 or 1 is refused instead of falling back to a default, so a caller's
// mistake cannot pick a journal mode unnoticed.
core::Result<db::BookJournal> journal_of(std::int32_t journal) {
  if (journal == kJournalWalExclusive) return db::BookJournal::WalExclusive;
  if (journal == kJournalTruncate) return db::BookJournal::Truncate;
  return std::unexpected(core::invalid_input(kUnknownJournal));
}

// An empty key is allowed and gives a sealer that refuses with kBrowserKeyUnavailable, so the book
// still opens and just its sealed secrets are out of reach. A key of any other wrong length, say 5
// bytes, is an error and stops the open.
core::Result<db::MetaSealer> sealer_of(std::string_view device_key, std::string business_id) {
  if (device_key.empty()) {
    return db::refusing_meta_sealer(core::keychain_unavailable(kBrowserKeyUnavailable));
  }
  if (device_key.size() != db::kMetaSealingKeyBytes) {
    return std::unexpected(core::invalid_input(kDeviceKeyLength));
  }
  // device_key is a view into the caller's memory, so the sealer is given a copy of its own.
  core::seal::SecretBytes key(core::seal::Bytes(device_key.begin(), device_key.end()));
  return db::key_meta_sealer(std::move(key), std::move(business_id), secure_random_fill());
}

}  // namespace

db::HostClock system_clock_rfc3339() {
  return [] {
    using namespace std::chrono;
    return core::format_utc_millis(
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
  };
}

db::HostIdSource random_uuids() {
  return [fill = secure_random_fill()] {
    core::UuidBytes bytes{};
    fill(bytes);
    // Has to follow the fill, which would overwrite the version and variant bits set here.
    core::mark_uuid_v4(bytes);
    return core::uuid_text(bytes);
  };
}

// Keeps a reference to output, which must outlive the handle; the other arguments are moved in and
// owned.
BooksHandle::BooksHandle(db::HostClock clock, db::HostIdSource ids, core::seal::Bytes& output,
                         std::string books_parent)
    : clock_(std::move(clock)),
      ids_(std::move(ids)),
      output_(output),
      books_parent_(std::move(books_parent)) {}

// The arguments are checked before the file is touched, and the book is stored once opening it has
// succeeded. A failed call therefore leaves no book open, not even the one before it, and later
// requests answer a storage error until an open succeeds.
std::string BooksHandle::open(std::string_view business_id, std::int32_t journal,
                              std::string_view device_key) {
  // Never two connections on one file: without shared memory they would not see
  // each other's writes.
  close();
  const core::Result<core::BooksLayout> layout = core::books_layout(business_id);
  if (!layout) return error_reply(layout.error());
  const core::Result<db::BookJournal> chosen = journal_of(journal);
  if (!chosen) return error_reply(chosen.error());
  core::Result<db::MetaSealer> sealer = sealer_of(device_key, layout->business_id);
  if (!sealer) return error_reply(std::move(sealer).error());
  const std::string path = books_parent_ + layout->folder + "/" + std::string(kBookFileName);
  // The worker runs the integrity check itself shortly after the open (verify).
  auto opened = db::open_books_file(
      path, clock_, ids_, {.journal = *chosen, .integrity = db::IntegrityCheck::Deferred});
  if (!opened) return error_reply(std::move(opened).error());
  book_.emplace(std::move(*opened));
  // Set before open returns, so no request reaches the book without its sealer.
  db::set_meta_sealer(*book_, std::move(*sealer));
  business_id_ = layout->business_id;
  return null_reply();
}

std::string BooksHandle::answer(const core::Result<db::BooksReply>& reply) {
  if (!reply) return error_reply(reply.error());
  if (reply->kind == db::BooksReply::Kind::Bytes) {
    // Replaces whatever the shared buffer held, so a caller has to take the bytes before asking
    // for the next byte answer.
    output_.assign(reply->body.begin(), reply->body.end());
    return module_bytes_reply(output_.size());
  }
  // The body is JSON text already and is spliced in unparsed: a body of null becomes
  // {"value":null}.
  return "{\"value\":" + reply->body + "}";
}

std::string BooksHandle::request(std::string_view method, std::string_view args_text) {
  if (!book_) return error_reply(core::storage_error());
  // Broken text or a repeated key is refused here, before an envelope exists; a wrong shape, such
  // as an object in place of the list, is left to the steps after it.
  core::Result<core::Json> args = core::parse_json_refusing_duplicates(args_text);
  if (!args) return error_reply(std::move(args).error());
  // The desktop's envelope, so every check of its intake applies here too.
  const core::Json envelope = {
      {"businessId", business_id_}, {"method", std::string(method)}, {"args", std::move(*args)}};
  const core::Result<db::BooksIntake> intake = db::read_envelope(envelope);
  if (!intake) return error_reply(intake.error());
  return answer(db::serve_books_request(*book_, business_id_, intake->request));
}

std::string BooksHandle::attach(std::string_view mime, std::optional<std::string_view> entry_id,
                                std::string_view bytes) {
  if (!book_) return error_reply(core::storage_error());
  core::Result<db::BooksRequest> read = db::read_raw_body(db::kAddAttachmentMethod, bytes, mime);
  if (!read) return error_reply(std::move(read).error());
  if (entry_id) {
    // The raw body has no place for an entry id, so it is added afterwards. Just its form is
    // checked here; an id that names no entry is refused further on.
    if (auto checked = core::check_identifier(*entry_id); !checked) {
      return error_reply(checked.error());
    }
    // std::get throws on any other alternative, so this relies on read_raw_body giving an
    // AttachmentRequest for kAddAttachmentMethod.
    std::get<db::AttachmentRequest>(*read).entry_id = std::string(*entry_id);
  }
  return answer(db::serve_books_request(*book_, business_id_, *read));
}

std::string BooksHandle::export_database() {
  // Goes through request, so an export passes the same intake and dispatch as a call by name.
  return request("exportDatabase", "[]");
}

std::string BooksHandle::import_database(std::string_view bytes) {
  if (!book_) return error_reply(core::storage_error());
  core::Result<db::BooksRequest> read =
      db::read_raw_body(db::kImportDatabaseMethod, bytes, std::nullopt);
  if (!read) return error_reply(std::move(read).error());
  return answer(db::serve_books_request(*book_, business_id_, *read));
}

bool BooksHandle::integrity_pending() const {
  return book_ && book_->integrity_check_pending;
}

std::string BooksHandle::verify() {
  if (!book_) return error_reply(core::storage_error());
  // While the check is still owed, passing it also lets the book be written.
  const core::Status checked = book_->integrity_check_pending
                                   ? db::allow_writes(*book_)
                                   : db::check_database_integrity(book_->connection);
  // Cleared before the result is looked at, so a damaged book no longer counts as owing its check.
  // A later verify then takes the check_database_integrity branch.
  book_->integrity_check_pending = false;
  if (!checked) return error_reply(checked.error());
  return null_reply();
}

// The id is cleared with the book so the two stay in step. The output buffer is not touched, so
// bytes of an earlier answer can still be read.
void BooksHandle::close() {
  book_.reset();
  business_id_.clear();
}

std::string sqlite_version_reply() {
  return module_reply(core::Json(sqlite3_libversion()));
}

}  // namespace tavoro::wasm
