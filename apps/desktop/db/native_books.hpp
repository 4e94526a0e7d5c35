// NativeBooks: the books holder of the shell. It keeps the open book of the
// business asked for last behind one lock, which each books job holds from
// before the open to its answer, so one job at a time uses the engine. A
// request for another business opens that book first and closes the earlier one
// only once the open has succeeded. While a book is open a thread of the holder
// checkpoints its log (shared/checkpoint_thread.hpp). The books live in
// <roaming data>/tavoro-books/<businessId>/books.sqlite3.
//
// A book's integrity check (quick_check and the foreign keys) takes some 250 ms
// for 100,000 journal lines and grows with the book, so the open does not wait
// for it: the book opens query-only and the check runs at once on a connection
// of its own beside the first reads; the first request after it has passed lets
// the book write, and a write that comes sooner runs the check itself first. A
// book that fails it is closed, and for the rest of the run every request for it
// answers as the open of a damaged book did (the check at open refuses it).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/sync/sync_key.hpp"
#include "db/ext/ext.hpp"
#include "db/host/host.hpp"
#include "desktop/db/books_request.hpp"
#include "desktop/db/host_callbacks.hpp"
#include "shared/checkpoint_thread.hpp"

namespace tavoro::desktop {

inline constexpr std::string_view kBooksFolderName = "tavoro-books";
inline constexpr std::string_view kBookFileName = "books.sqlite3";

// The answer of a books job: JSON text, or a byte body (an exported book, an
// attachment).
using db::BooksReply;

// The host's sealer of a business's device-only secrets, handed to each book it
// opens; none leaves the book without one.
using BookSealers = std::function<db::MetaSealer(std::string_view business_id)>;

class NativeBooks {
 public:
  // `package_trust`: the keys block packages are trusted under in every book
  // it opens; a new desktop has none, so every package there is unsigned.
  explicit NativeBooks(db::HostClock clock = host_clock_now, db::HostIdSource ids = host_new_id,
                       BookSealers sealers = {}, db::PackageTrust package_trust = {});

  // The blocking job of db_request. `books_folder` is the tavoro-books folder;
  // the business id has passed the intake. A job that fails abnormally while it
  // holds the lock leaves the holder broken: from then on every request answers
  // STORAGE_ERROR until the program restarts.
  core::Result<BooksReply> books_worker(const std::filesystem::path& books_folder,
                                        std::string_view business_id, const BooksRequest& request);

  // Deletes a business's book folder under the lock, closing its book first when
  // it is the open one. A folder that is already gone is no failure.
  core::Status delete_book(const std::filesystem::path& books_folder, std::string_view business_id);

  // The business whose book is open, if any.
  std::optional<std::string> open_business() const;

  // Waits for the open book's integrity check to end; the next request takes
  // its answer in. For tests, which cannot otherwise know when it has run.
  void await_integrity_check();

 private:
  struct OpenBook {
    std::string business_id;
    db::BooksContext books;
    // Declared after the books, so it stops before they close.
    std::unique_ptr<hosts::CheckpointThread> checkpoints;
    // The check on its own connection; declared last, so a book closed while it
    // runs waits for it.
    std::shared_future<core::Status> integrity;
  };

  core::Result<db::BooksContext*> book_of(const std::filesystem::path& books_folder,
                                          std::string_view business_id);
  // Takes in the open book's check once it has ended: the book may write, or it
  // is closed and its failure answered.
  core::Status settle_integrity_check();

  db::HostClock clock_;
  db::HostIdSource ids_;
  BookSealers sealers_;
  db::PackageTrust package_trust_;
  mutable std::mutex mutex_;
  std::optional<OpenBook> open_;
  // Businesses whose book failed its check in this run: opened with the check.
  std::set<std::string, std::less<>> failed_checks_;
  bool broken_ = false;
};

// {code, message}, code first: the failure answer of db_request.
std::string serialize_db_error(const core::EngineError& error);

}  // namespace tavoro::desktop
