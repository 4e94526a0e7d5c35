// The books holder: the open book, the books job and the routing of a request.
#include "desktop/db/native_books.hpp"

#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "core/registry.hpp"
#include "core/result.hpp"
#include "db/base/books_file.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/sync_state.hpp"
#include "db/entry/dispatch_head.hpp"
#include "db/entry/entry.hpp"
#include "desktop/db/book_transfer.hpp"
#include "desktop/db/books_methods.hpp"

namespace tavoro::desktop {
namespace {

using Args = std::span<const core::Json>;

core::Result<BooksReply> json_reply(const core::Json& value) {
  std::string text = TAVORO_TRY(db::compact_json_text(value));
  return BooksReply{BooksReply::Kind::Json, std::move(text)};
}

core::Result<BooksReply> bytes_reply(std::string bytes) {
  return BooksReply{BooksReply::Kind::Bytes, std::move(bytes)};
}

core::Result<BooksReply> serve_status(db::BooksContext& books, std::string_view business_id, Args) {
  const core::Json status = TAVORO_TRY(status_object(books, business_id));
  return json_reply(status);
}

core::Result<BooksReply> serve_export(db::BooksContext& books, std::string_view, Args) {
  std::string database = TAVORO_TRY(export_database(books));
  return bytes_reply(std::move(database));
}

core::Result<BooksReply> serve_attachment(db::BooksContext& books, std::string_view, Args args) {
  std::optional<std::string> frame = TAVORO_TRY(attachment_reply(books, args));
  if (!frame) return json_reply(core::Json(nullptr));
  return bytes_reply(std::move(*frame));
}

using HostMethod = core::Result<BooksReply> (*)(db::BooksContext&, std::string_view, Args);

struct HostServed {
  std::string_view method;
  HostMethod serve;
};

// The JSON-body methods the host answers itself (the registry rows marked
// HostServed; importDatabase and addAttachment come as raw bodies instead).
constexpr HostServed kHostServed[] = {
    {"status", serve_status},
    {"exportDatabase", serve_export},
    {"getAttachment", serve_attachment},
};

const HostServed* host_served(std::string_view method) {
  for (const HostServed& served : kHostServed) {
    if (served.method == method) return &served;
  }
  return nullptr;
}

core::Result<BooksReply> serve_call(db::BooksContext& books, std::string_view business_id,
                                    const CallRequest& call) {
  if (core::method_has(call.method, core::MethodFact::HostServed)) {
    if (const HostServed* served = host_served(call.method)) {
      TAVORO_TRY(db::check_dispatch_call(books, call.method, call.args));
      return served->serve(books, business_id, call.args);
    }
  }
  const core::Json reply = TAVORO_TRY(db::dispatch(books, call.method, call.args));
  return json_reply(reply);
}

core::Result<BooksReply> serve_import(db::BooksContext& books, std::string_view business_id,
                                      const ImportRequest& import) {
  TAVORO_TRY(db::check_dispatch_call(books, kImportDatabaseMethod, {}));
  TAVORO_TRY(import_database(books, import.bytes));
  return serve_status(books, business_id, {});
}

core::Result<BooksReply> serve_add_attachment(db::BooksContext& books,
                                              const AttachmentRequest& attachment) {
  TAVORO_TRY(db::check_dispatch_call(books, kAddAttachmentMethod, {}));
  const core::Json added = TAVORO_TRY(add_attachment(books, attachment));
  return json_reply(added);
}

core::Result<BooksReply> route(db::BooksContext& books, std::string_view business_id,
                               const BooksRequest& request) {
  if (const auto* call = std::get_if<CallRequest>(&request)) {
    return serve_call(books, business_id, *call);
  }
  if (const auto* import = std::get_if<ImportRequest>(&request)) {
    return serve_import(books, business_id, *import);
  }
  return serve_add_attachment(books, std::get<AttachmentRequest>(request));
}

}  // namespace

bool host_serves(std::string_view method) {
  return host_served(method) != nullptr || method == kImportDatabaseMethod ||
         method == kAddAttachmentMethod;
}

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
    return route(*books, business_id, request);
  } catch (...) {
    broken_ = true;
    return std::unexpected(core::storage_error());
  }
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
  // Only now does the earlier book close.
  open_.reset();
  open_.emplace(OpenBook{std::string(business_id), std::move(*opened)});
  return &open_->books;
}

std::string serialize_db_error(const core::EngineError& error) {
  const nlohmann::ordered_json payload = {{"code", error.code}, {"message", error.message}};
  return payload.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace tavoro::desktop
