// status, getAttachment and the raw addAttachment.
#include "db/host/host_methods.hpp"

#include <sqlite3.h>

#include <cstdint>
#include <nlohmann/json.hpp>

#include "core/identifier.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/books/attachments/attachment_store.hpp"
#include "db/books/company/company.hpp"
#include "db/entry/command_group.hpp"
#include "db/entry/dispatch_head.hpp"

namespace tavoro::db {
namespace {

// Shifting writes the lowest byte first whatever the machine's own byte order: 300 is 0x012C and
// goes out as 2C 01 00 00.
void append_frame_length(std::string& out, std::uint32_t value) {
  for (int byte = 0; byte < 4; ++byte) {
    out.push_back(static_cast<char>(value & 0xffU));
    value >>= 8;
  }
}

}  // namespace

// The company is the one thing read from the book. `error` can be a constant null because a failed
// read returns as an error instead of a status object.
core::Result<core::Json> status_object(BooksContext& books, std::string_view business_id) {
  const std::optional<Company> company = TAVORO_TRY(get_company(books));
  core::Json status = core::Json::object();
  status["businessId"] = business_id;
  status["ready"] = true;
  status["lockedByOtherTab"] = false;
  status["storage"] = kNativeStorage;
  status["sqliteVersion"] = sqlite3_libversion();
  status["company"] = company ? serialize_company(*company) : core::Json(nullptr);
  status["error"] = nullptr;
  return status;
}

core::Result<std::optional<std::string>> attachment_reply(BooksContext& books,
                                                          std::span<const core::Json> args) {
  const core::Json& id = argument_at(args, 0);
  // The string test must come first, since get_ref throws on any other type.
  if (!id.is_string() || !core::check_identifier(id.get_ref<const std::string&>())) {
    return std::unexpected(core::invalid_request());
  }
  const std::optional<StoredAttachment> file =
      TAVORO_TRY(load_attachment(books, id.get_ref<const std::string&>()));
  if (!file) return std::nullopt;
  const std::string meta = TAVORO_TRY(compact_json_text(serialize_served_attachment_meta(*file)));
  // Metadata over the limit fails the whole reply rather than being cut short. It also keeps the
  // length well within the 32 bits it is cast to below.
  if (meta.size() > kMaxAttachmentHeaderBytes) return std::unexpected(core::storage_error());
  std::string reply;
  reply.reserve(4 + meta.size() + file->bytes.size());
  // Only the metadata's length is written; the file is whatever follows. With 200 bytes of
  // metadata and a 1000-byte file the reply is 1204 bytes and starts C8 00 00 00.
  append_frame_length(reply, static_cast<std::uint32_t>(meta.size()));
  reply += meta;
  reply.append(file->bytes.begin(), file->bytes.end());
  return reply;
}

core::Result<core::Json> add_attachment(BooksContext& books, const AttachmentRequest& attachment) {
  // The file is passed on as a view of the request's body, viewed as unsigned bytes, so that body
  // must outlive this call.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(attachment.bytes.data());
  const std::string id = TAVORO_TRY(
      check_entry_attachment(books, NewAttachment{std::span(bytes, attachment.bytes.size()),
                                                  attachment.mime, attachment.entry_id}));
  return core::Json{{"id", id}};
}

}  // namespace tavoro::db
