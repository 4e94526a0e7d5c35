// The bodies of the attachment methods: addAttachment, getAttachment,
// listAttachments, linkAttachment and deleteAttachment.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/arg_record.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/method_binding.hpp"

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

constexpr auto record_fields(core::RecordTag<AttachmentInput>) {
  using R = AttachmentInput;
  return core::fields(core::member<&R::entry_id, core::as_identifier>("entryId"),
                      core::member<&R::mime, core::as_text>("mime"),
                      core::member<&R::bytes, as_file_bytes>("bytes"));
}

// The methods of this file and their bodies.
BindingTable attachment_bindings();

}  // namespace tavoro::db
