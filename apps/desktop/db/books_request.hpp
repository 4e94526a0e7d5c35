// What `db_request` carries and its intake: the JSON envelope
// {businessId, method, args} or a raw body with the tavoro-* request headers,
// checked and turned into the business id and one books request before any
// book is touched. Every refusal is an engine error, answered as DbErrorPayload.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_file.hpp"
#include "db/host/host.hpp"
#include "desktop/lib/host_commands.hpp"

namespace tavoro::desktop {

inline constexpr std::size_t kMaxDatabaseFileBytes = db::kMaxBookFileBytes;
inline constexpr std::size_t kMinDatabaseFileBytes = db::kMinBookFileBytes;
inline constexpr std::size_t kMaxEntryHeaderBytes = 1'024;

inline constexpr std::string_view kBusinessHeader = "tavoro-business";
inline constexpr std::string_view kMethodHeader = "tavoro-method";
inline constexpr std::string_view kMimeHeader = "tavoro-mime";
inline constexpr std::string_view kEntryHeader = "tavoro-entry";

// The requests, their limits and the envelope's reader are the engine host's,
// shared with every other host of a book.
using db::AttachmentRequest;
using db::BooksIntake;
using db::BooksRequest;
using db::CallRequest;
using db::ImportRequest;
using db::is_method_name;
using db::kAddAttachmentMethod;
using db::kImportDatabaseMethod;
using db::kMaxAttachmentBytes;
using db::kMaxMethodNameChars;
using db::kMaxMimeBytes;
using db::read_envelope;

// The raw body: tavoro-business and tavoro-method, then by method the size limit
// and, for an attachment, tavoro-mime and the optional tavoro-entry.
core::Result<BooksIntake> read_raw_request(const RawBody& raw);

// The entry id of a tavoro-entry header: the value of the first pair of the
// form-urlencoded text "id=" + header, which must be UTF-8 and a record id.
core::Result<std::string> read_entry_header(std::string_view header);

}  // namespace tavoro::desktop
