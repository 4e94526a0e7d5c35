// The books holder: the open book and the books job; a request is served by the
// engine host's code.
#include "desktop/db/native_books.hpp"

#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "core/result.hpp"
#include "db/base/books_file.hpp"
#include "db/base/sync/sync_state.hpp"

namespace tavoro::desktop {

NativeBooks::NativeBooks(db::HostClock clock, db::HostIdSource ids)
    : clock_(std::move(clock)), ids_(std::move(ids)) {}

std::optional<std::string> NativeBooks::open_business() const {
  std::lock_guard lock(mutex_);
  if (!open_) return std::nullopt;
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
    db::BooksContext* books = TAVORO_TRY(book_of(books_folder, business_id));
    return db::serve_books_request(*books, business_id, request);
  } catch (...) {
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
  std::filesystem::remove_all(books_folder / business_id, error);
  if (error) return std::unexpected(core::storage_error());
  return {};
}

core::Result<db::BooksContext*> NativeBooks::book_of(const std::filesystem::path& books_folder,
                                                     std::string_view business_id) {
  if (open_ && open_->business_id == business_id) return &open_->books;
  const std::filesystem::path folder = books_folder / business_id;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return std::unexpected(core::storage_error());
  auto opened = db::open_books_file((folder / kBookFileName).string(), clock_, ids_);
  if (!opened) return std::unexpected(std::move(opened).error());
  auto checkpoints = hosts::CheckpointThread::start(*opened);
  if (!checkpoints) return std::unexpected(std::move(checkpoints).error());
  // Only now does the earlier book close.
  open_.reset();
  open_.emplace(OpenBook{std::string(business_id), std::move(*opened), std::move(*checkpoints)});
  return &open_->books;
}

std::string serialize_db_error(const core::EngineError& error) {
  const nlohmann::ordered_json payload = {{"code", error.code}, {"message", error.message}};
  return payload.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace tavoro::desktop
