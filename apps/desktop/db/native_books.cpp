// The books holder: the open book and the books job; a request is served by the
// engine host's code.
#include "desktop/db/native_books.hpp"

#include <chrono>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "core/result.hpp"
#include "db/base/book_open.hpp"
#include "db/base/books_file.hpp"
#include "db/base/connection.hpp"
#include "db/base/sync/sync_state.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::desktop {
namespace {

// Opens the file a second time instead of borrowing the book's connection, so it can run on
// another thread while the book serves reads. The connection closes on return, whatever the
// answer.
core::Status check_book_file(const std::string& path) {
  db::Connection opened = TAVORO_TRY(db::Connection::open_file(path));
  db::Connection connection = TAVORO_TRY(db::configure_books_connection(std::move(opened)));
  return db::check_database_integrity(connection);
}

}  // namespace

NativeBooks::NativeBooks(db::HostClock clock, db::HostIdSource ids, BookSealers sealers,
                         db::PackageTrust package_trust)
    : clock_(std::move(clock)),
      ids_(std::move(ids)),
      sealers_(std::move(sealers)),
      package_trust_(std::move(package_trust)) {}

std::optional<std::string> NativeBooks::open_business() const {
  std::lock_guard lock(mutex_);
  if (!open_) return std::nullopt;
  // Returned as a copy, since the open book can be replaced as soon as the lock is released.
  return open_->business_id;
}

core::Result<BooksReply> NativeBooks::books_worker(const std::filesystem::path& books_folder,
                                                   std::string_view business_id,
                                                   const BooksRequest& request) {
  // Checked here too: the id becomes a folder name.
  TAVORO_TRY(db::check_business_id(business_id));
  std::lock_guard lock(mutex_);
  if (broken_) return std::unexpected(core::storage_error());
  try {
    // settle_integrity_check may close the book that `books` points to, but it then returns a
    // failure and this function leaves before the pointer is used.
    db::BooksContext* books = TAVORO_TRY(book_of(books_folder, business_id));
    TAVORO_TRY(settle_integrity_check());
    return db::serve_books_request(*books, business_id, request);
  } catch (...) {
    // Only an exception marks the holder broken. Ordinary refusals come back as results, pass
    // through TAVORO_TRY and leave the next request unaffected.
    broken_ = true;
    return std::unexpected(core::storage_error());
  }
}

core::Status NativeBooks::delete_book(const std::filesystem::path& books_folder,
                                      std::string_view business_id) {
  TAVORO_TRY(db::check_business_id(business_id));
  std::lock_guard lock(mutex_);
  if (broken_) return std::unexpected(core::storage_error());
  // The file cannot go while SQLite still holds it open.
  if (open_ && open_->business_id == business_id) open_.reset();
  std::error_code error;
  // remove_all reports no error for a path that does not exist, so deleting twice succeeds.
  std::filesystem::remove_all(books_folder / business_id, error);
  if (error) return std::unexpected(core::storage_error());
  return {};
}

void NativeBooks::await_integrity_check() {
  std::shared_future<core::Status> integrity;
  {
    std::lock_guard lock(mutex_);
    if (!open_ || !open_->integrity.valid()) return;
    // The future is copied under the lock and waited on outside it, so other requests can go on
    // during the wait.
    integrity = open_->integrity;
  }
  integrity.wait();
}

core::Status NativeBooks::settle_integrity_check() {
  if (!open_ || !open_->integrity.valid()) return {};
  // A wait of zero only asks whether the check has ended. While it is still running the request
  // goes ahead on the query-only book.
  if (open_->integrity.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return {};
  const core::Status checked = open_->integrity.get();
  // Clearing the future makes the answer count once; later requests return at the first line.
  // `checked` is a copy, so it outlives the future.
  open_->integrity = {};
  if (!checked) {
    // The id is recorded before the reset because it is stored in the open book.
    failed_checks_.insert(open_->business_id);
    open_.reset();
    return checked;
  }
  // A write that came first has run the check itself; then this changes nothing.
  return db::accept_integrity_check(open_->books);
}

core::Result<db::BooksContext*> NativeBooks::book_of(const std::filesystem::path& books_folder,
                                                     std::string_view business_id) {
  // The same business again: no folder is touched and no file is opened.
  if (open_ && open_->business_id == business_id) return &open_->books;
  const std::filesystem::path folder = books_folder / business_id;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return std::unexpected(core::storage_error());
  const std::string path = (folder / kBookFileName).string();
  // After a failed check the file is not opened on trust again: the check runs within the open,
  // and a failure there is returned below while `open_` is still untouched.
  const bool check_now = failed_checks_.contains(business_id);
  auto opened = db::open_books_file(
      path, clock_, ids_,
      {.integrity = check_now ? db::IntegrityCheck::AtOpen : db::IntegrityCheck::Deferred});
  if (!opened) return std::unexpected(std::move(opened).error());
  if (sealers_) db::set_meta_sealer(*opened, sealers_(business_id));
  db::set_package_trust(*opened, package_trust_);
  auto checkpoints = hosts::CheckpointThread::start(*opened);
  if (!checkpoints) return std::unexpected(std::move(checkpoints).error());
  std::shared_future<core::Status> integrity;
  if (opened->integrity_check_pending) {
    try {
      // `path` is captured by value because the check outlasts this call. The async policy demands
      // a thread of its own and throws system_error when none can be started; share() lets
      // await_integrity_check hold a second handle.
      integrity = std::async(std::launch::async, [path] { return check_book_file(path); }).share();
    } catch (const std::system_error&) {
      // No thread to check beside the reads: the check runs now, as it would at open.
      TAVORO_TRY(db::allow_writes(*opened));
    }
  }
  // Only now does the earlier book close.
  open_.reset();
  // Reached by a marked business only after its check at open has passed, so its next open may
  // defer the check again.
  failed_checks_.erase(std::string(business_id));
  open_.emplace(OpenBook{std::string(business_id), std::move(*opened), std::move(*checkpoints),
                         std::move(integrity)});
  return &open_->books;
}

std::string serialize_db_error(const core::EngineError& error) {
  const nlohmann::ordered_json payload = {{"code", error.code}, {"message", error.message}};
  // By default dump throws on text that is not UTF-8. With `replace` such bytes become U+FFFD, so
  // an error can still be reported.
  return payload.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace tavoro::desktop
