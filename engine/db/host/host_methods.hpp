// The methods a host answers itself besides export and import: the status
// object, an attachment as a byte reply, and storing an attachment sent as a raw
// body. serve_books_request puts each through the dispatcher head's checks
// before it runs.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/host/host.hpp"

namespace tavoro::db {

// {businessId, ready: true, lockedByOtherTab: false, storage: "native",
// sqliteVersion, company (or null), error: null}, in that order.
core::Result<core::Json> status_object(BooksContext& books, std::string_view business_id);

// The longest metadata JSON an attachment frame may carry.
inline constexpr std::size_t kMaxAttachmentHeaderBytes = 65'536;

// The attachment named by the first argument as an AttachmentReply, or none for
// an unknown file: the length of the metadata JSON as 4 bytes little-endian,
// that JSON, then the file. Besides the file's meta the JSON says how the
// interface may show it (disposition "inline" only for an image or PDF whose
// bytes match its type, else "attachment"; contentType the type to show it as),
// so an uploaded page or SVG never runs inside the interface.
core::Result<std::optional<std::string>> attachment_reply(BooksContext& books,
                                                          std::span<const core::Json> args);

// {"id": <new attachment id>}.
core::Result<core::Json> add_attachment(BooksContext& books, const AttachmentRequest& attachment);

}  // namespace tavoro::db
