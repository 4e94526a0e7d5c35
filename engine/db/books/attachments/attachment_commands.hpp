// The bodies of the attachment methods: addAttachment, getAttachment,
// listAttachments, linkAttachment and deleteAttachment.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/arg_record.hpp"

namespace tavoro::db {

struct BooksContext;

// The argument of addAttachment. `bytes` is given as an array of byte values
// 0 to 255, or as a text whose UTF-8 bytes are the file.
struct AttachmentInput {
  std::optional<std::string> entry_id;
  std::string mime;
  std::vector<std::uint8_t> bytes;

  bool operator==(const AttachmentInput&) const = default;
};

core::Result<std::vector<std::uint8_t>> as_file_bytes(const core::Json& value);

constexpr auto record_fields(RecordTag<AttachmentInput>) {
  using R = AttachmentInput;
  return fields(member<&R::entry_id, as_identifier>("entryId"), member<&R::mime, as_text>("mime"),
                member<&R::bytes, as_file_bytes>("bytes"));
}

// Argument 0: AttachmentInput. Replies {id}.
core::Result<core::Json> add_attachment_command(BooksContext& books, std::string_view method,
                                                std::span<const core::Json> args);

// Argument 0: the attachment id. Replies null for an unknown file, else its meta,
// how to show it (disposition, contentType) and bytes as numbers.
core::Result<core::Json> get_attachment_command(BooksContext& books, std::string_view method,
                                                std::span<const core::Json> args);

// Argument 0: the entry id. Replies the entry's files' meta, oldest first.
core::Result<core::Json> list_attachments_command(BooksContext& books, std::string_view method,
                                                  std::span<const core::Json> args);

// Arguments 0 and 1: the attachment id and the entry id. Replies null.
core::Result<core::Json> link_attachment_command(BooksContext& books, std::string_view method,
                                                 std::span<const core::Json> args);

// Argument 0: the attachment id. Replies null.
core::Result<core::Json> delete_attachment_command(BooksContext& books, std::string_view method,
                                                   std::span<const core::Json> args);

}  // namespace tavoro::db
