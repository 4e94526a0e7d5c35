// The attachment methods over the attachment store.
#include "db/books/attachments/attachment_commands.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/method_binding.hpp"
#include "db/books/attachments/attachment_store.hpp"

namespace tavoro::db {
namespace {

// Adapts JSON calls to the attachment store: each command reads its positional arguments, calls
// into the store and turns the result into a JSON reply. Access checks and transactions are left
// to the store, so a command only shapes input and output. A failure at any step leaves through
// TAVORO_TRY as the command's own error. File bytes go out as an array of numbers, whereas uploads
// may also arrive as text. attachment_bindings ties the public method names to these functions.
core::Json bytes_json(std::span<const std::uint8_t> bytes) {
  core::Json list = core::Json::array();
  list.get_ref<core::Json::array_t&>().reserve(bytes.size());
  for (const std::uint8_t byte : bytes) list.push_back(byte);
  return list;
}

}  // namespace

core::Result<std::vector<std::uint8_t>> as_file_bytes(const core::Json& value) {
  // A string is taken byte for byte, with no decoding: "é" becomes the two bytes 195 and 169. An
  // empty string gives an empty list, which the store later refuses.
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    return std::vector<std::uint8_t>(text.begin(), text.end());
  }
  return core::as_list<core::as_int<std::uint8_t>>(value);
}

static core::Result<core::Json> add_attachment_command(BooksContext& books, std::string_view,
                                                       std::span<const core::Json> args) {
  const AttachmentInput input =
      TAVORO_TRY(core::read_checked_record<AttachmentInput>(argument_at(args, 0)));
  // The store call writes the file with the money scope, so this method cannot create a people
  // file.
  const std::string id = TAVORO_TRY(
      check_entry_attachment(books, NewAttachment{input.bytes, input.mime, input.entry_id}));
  return core::Json{{"id", id}};
}

static core::Result<core::Json> get_attachment_command(BooksContext& books, std::string_view,
                                                       std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::optional<StoredAttachment> file = TAVORO_TRY(load_attachment(books, id));
  // An unknown id is a null reply, not an error; a refused access has already left as an error
  // above.
  if (!file) return core::Json(nullptr);
  core::Json reply = serialize_served_attachment_meta(*file);
  reply["bytes"] = bytes_json(file->bytes);
  return reply;
}

static core::Result<core::Json> list_attachments_command(BooksContext& books, std::string_view,
                                                         std::span<const core::Json> args) {
  const std::string entry_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::vector<AttachmentMeta> files = TAVORO_TRY(list_attachments(books, entry_id));
  core::Json reply = core::Json::array();
  for (const AttachmentMeta& meta : files) {
    reply.push_back(serialize_attachment_meta(meta));
  }
  return reply;
}

static core::Result<core::Json> link_attachment_command(BooksContext& books, std::string_view,
                                                        std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::string entry_id = TAVORO_TRY(parse_id_arg(argument_at(args, 1)));
  // This call does the linking itself, and the file id comes before the entry id.
  TAVORO_TRY(check_attachment_access(books, id, entry_id));
  return core::Json(nullptr);
}

static core::Result<core::Json> delete_attachment_command(BooksContext& books, std::string_view,
                                                          std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  TAVORO_TRY(delete_attachment(books, id));
  return core::Json(nullptr);
}

BindingTable attachment_bindings() {
  // Static storage keeps the array alive after the return, for a table that refers to it.
  static constexpr MethodBinding kBindings[] = {
      {"addAttachment", add_attachment_command},       {"getAttachment", get_attachment_command},
      {"listAttachments", list_attachments_command},   {"linkAttachment", link_attachment_command},
      {"deleteAttachment", delete_attachment_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
