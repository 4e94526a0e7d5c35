// A host's requests: the envelope, the raw bodies and the routing of a request
// to the host's own methods or to the engine's dispatch.
#include "db/host/host.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/registry.hpp"
#include "core/result.hpp"
#include "db/base/books_file.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/sync_state.hpp"
#include "db/entry/dispatch_head.hpp"
#include "db/entry/entry.hpp"
#include "db/host/book_transfer.hpp"
#include "db/host/host_methods.hpp"

namespace tavoro::db {
namespace {

using HostArgs = std::span<const core::Json>;

// Only the number of these names is used. read_envelope compares it with the object's size and
// then looks up each name itself, so a new member has to be added in both places.
constexpr std::string_view kEnvelopeMembers[] = {"businessId", "method", "args"};

const core::Json* envelope_member(const core::Json& object, std::string_view name) {
  const auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

core::Result<BooksReply> json_reply(const core::Json& value) {
  std::string text = TAVORO_TRY(compact_json_text(value));
  return BooksReply{BooksReply::Kind::Json, std::move(text)};
}

core::Result<BooksReply> bytes_reply(std::string bytes) {
  return BooksReply{BooksReply::Kind::Bytes, std::move(bytes)};
}

core::Result<BooksReply> serve_status(BooksContext& books, std::string_view business_id, HostArgs) {
  const core::Json status = TAVORO_TRY(status_object(books, business_id));
  return json_reply(status);
}

core::Result<BooksReply> serve_export(BooksContext& books, std::string_view, HostArgs) {
  std::string database = TAVORO_TRY(export_database(books));
  return bytes_reply(std::move(database));
}

core::Result<BooksReply> serve_attachment(BooksContext& books, std::string_view, HostArgs args) {
  std::optional<std::string> frame = TAVORO_TRY(attachment_reply(books, args));
  // An unknown file is a successful answer, not an error: the caller gets JSON null, and tells it
  // from a file by the reply's kind.
  if (!frame) return json_reply(core::Json(nullptr));
  return bytes_reply(std::move(*frame));
}

using HostMethod = core::Result<BooksReply> (*)(BooksContext&, std::string_view, HostArgs);

struct HostServedMethod {
  std::string_view method;
  HostMethod serve;
};

// The JSON-body methods the host answers itself (the registry rows marked
// HostServed; importDatabase and addAttachment come as raw bodies instead).
constexpr HostServedMethod kHostServed[] = {
    {"status", serve_status},
    {"exportDatabase", serve_export},
    {"getAttachment", serve_attachment},
};

// The loop takes each row by reference, so the pointer returned is into the constant table itself
// and stays valid. A copy in the loop would leave it dangling.
const HostServedMethod* host_served(std::string_view method) {
  for (const HostServedMethod& served : kHostServed) {
    if (served.method == method) return &served;
  }
  return nullptr;
}

bool is_people_upload(std::string_view method) {
  return std::ranges::find(kPeopleUploadMethods, method) != std::end(kPeopleUploadMethods);
}

core::Result<BooksReply> serve_call(BooksContext& books, std::string_view business_id,
                                    const CallRequest& call) {
  // A method is served here only when the registry marks it and the table has a row for it. A
  // marked method without a row, such as importDatabase sent in an envelope, goes on to
  // dispatch_text.
  if (core::method_has(call.method, core::MethodFact::HostServed)) {
    if (const HostServedMethod* served = host_served(call.method)) {
      // These methods bypass dispatch_text, so the dispatcher head's checks are run by hand. A
      // refusal returns before the method has touched the book.
      TAVORO_TRY(check_dispatch_call(books, call.method, call.args));
      return served->serve(books, business_id, call.args);
    }
  }
  // The text comes back already serialized, so it is wrapped as it is instead of going through
  // json_reply.
  std::string text = TAVORO_TRY(dispatch_text(books, call.method, call.args));
  return BooksReply{BooksReply::Kind::Json, std::move(text)};
}

core::Result<BooksReply> serve_import(BooksContext& books, std::string_view business_id,
                                      const ImportRequest& import) {
  // The check comes before import_database, so a refused caller changes nothing. The arguments are
  // empty because the book arrives as raw bytes.
  TAVORO_TRY(check_dispatch_call(books, kImportDatabaseMethod, {}));
  TAVORO_TRY(import_database(books, import.bytes));
  // Status is read after the import, so the company it reports is read from the book as the import
  // left it.
  return serve_status(books, business_id, {});
}

core::Result<BooksReply> serve_add_attachment(BooksContext& books,
                                              const AttachmentRequest& attachment) {
  // As with the import, the check must pass before anything is stored; the file itself is not
  // among the checked arguments.
  TAVORO_TRY(check_dispatch_call(books, kAddAttachmentMethod, {}));
  const core::Json added = TAVORO_TRY(add_attachment(books, attachment));
  return json_reply(added);
}

}  // namespace

bool is_method_name(std::string_view name) {
  // The empty name needs its own test, since all_of is true for an empty range. The letter ranges
  // are spelled out so that the locale plays no part.
  return !name.empty() && name.size() <= kMaxMethodNameChars &&
         std::ranges::all_of(name, [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
         });
}

core::Result<BooksIntake> read_envelope(const core::Json& body) {
  // Together with the three lookups below, the size test rules out extra members: an object with
  // all three names and a fourth key has size 4 and is refused.
  if (!body.is_object() || body.size() != std::size(kEnvelopeMembers)) {
    return std::unexpected(core::invalid_request());
  }
  const core::Json* business = envelope_member(body, "businessId");
  const core::Json* method = envelope_member(body, "method");
  const core::Json* args = envelope_member(body, "args");
  // The types must be settled before the get_ref calls below, which throw on a value of another
  // type. Five arguments are refused here, four pass.
  if (business == nullptr || !business->is_string() || method == nullptr || !method->is_string() ||
      args == nullptr || !args->is_array() || args->size() > kMaxMethodArguments) {
    return std::unexpected(core::invalid_request());
  }
  const auto& business_id = business->get_ref<const std::string&>();
  // Because this runs before the method name is looked at, a request with both wrong is answered
  // with the business id's error.
  TAVORO_TRY(check_business_id(business_id));
  // The method name is checked last, after the business id.
  const auto& method_name = method->get_ref<const std::string&>();
  if (!is_method_name(method_name)) return std::unexpected(core::invalid_request());
  const auto& values = args->get_ref<const core::Json::array_t&>();
  // The id and the method name are copied, but the arguments are a view into the array inside
  // `body`. The caller must keep `body` alive and unchanged until the request has been served.
  return BooksIntake{business_id, CallRequest{method_name, HostArgs(values.data(), values.size())}};
}

// It needs only a name and a size, so a host can call it with an announced length before reading.
// The limits are inclusive: a book of exactly kMaxBookFileBytes passes, one byte more does not.
core::Status check_raw_body_size(std::string_view method, std::size_t size) {
  if (method == kImportDatabaseMethod) {
    if (size > kMaxBookFileBytes) return std::unexpected(core::invalid_database());
    return {};
  }
  if (method == kAddAttachmentMethod || is_people_upload(method)) {
    if (size > kMaxAttachmentBytes) {
      return std::unexpected(core::invalid_input(kRawAttachmentTooLarge));
    }
    return {};
  }
  // Methods that take no raw body are refused whatever the size, so exportDatabase with 0 bytes
  // fails too.
  return std::unexpected(core::invalid_request());
}

core::Result<BooksRequest> read_raw_body(std::string_view method, std::string_view bytes,
                                         std::optional<std::string_view> mime) {
  // The size is checked again on the bytes actually received, so the limit holds even if the
  // caller skipped the earlier check.
  TAVORO_TRY(check_raw_body_size(method, bytes.size()));
  // An import returns before the type is looked at, so it needs none.
  if (method == kImportDatabaseMethod) return ImportRequest{bytes};
  if (!mime || mime->size() > kMaxMimeBytes) return std::unexpected(core::invalid_request());
  // The entry is left empty for the caller to fill in. The type and method are copied, while
  // `bytes` still points at the caller's body.
  return AttachmentRequest{std::string(*mime), std::nullopt, bytes, std::string(method)};
}

core::Result<BooksReply> serve_books_request(BooksContext& books, std::string_view business_id,
                                             const BooksRequest& request) {
  if (const auto* call = std::get_if<CallRequest>(&request)) {
    return serve_call(books, business_id, *call);
  }
  if (const auto* import = std::get_if<ImportRequest>(&request)) {
    return serve_import(books, business_id, *import);
  }
  const auto& attachment = std::get<AttachmentRequest>(request);
  if (is_people_upload(attachment.method)) {
    // The {mime, bytes} argument built below has no place for an entry, so one that was given is
    // refused rather than silently dropped.
    if (attachment.entry_id) return std::unexpected(core::invalid_request());
    const core::Json upload{{"mime", attachment.mime}, {"bytes", std::string(attachment.bytes)}};
    // The call's arguments are a span of one over the local `upload`, which must live until
    // serve_call returns. The upload methods have no row in the host's table, so they go through
    // dispatch_text.
    return serve_call(books, business_id, CallRequest{attachment.method, {&upload, 1}});
  }
  return serve_add_attachment(books, attachment);
}

// People uploads are not counted although they arrive as raw bodies, because dispatch answers
// them.
bool host_serves(std::string_view method) {
  return host_served(method) != nullptr || method == kImportDatabaseMethod ||
         method == kAddAttachmentMethod;
}

}  // namespace tavoro::db
