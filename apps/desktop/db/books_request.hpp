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
#include "desktop/lib/host_commands.hpp"

namespace tavoro::desktop {

inline constexpr std::size_t kMaxDatabaseFileBytes = db::kMaxBookFileBytes;
inline constexpr std::size_t kMinDatabaseFileBytes = db::kMinBookFileBytes;
inline constexpr std::size_t kMaxAttachmentBytes = 1'572'864;
inline constexpr std::size_t kMaxMimeBytes = 128;
inline constexpr std::size_t kMaxEntryHeaderBytes = 1'024;
inline constexpr std::size_t kMaxMethodNameChars = 64;

inline constexpr std::string_view kBusinessHeader = "tavoro-business";
inline constexpr std::string_view kMethodHeader = "tavoro-method";
inline constexpr std::string_view kMimeHeader = "tavoro-mime";
inline constexpr std::string_view kEntryHeader = "tavoro-entry";

inline constexpr std::string_view kImportDatabaseMethod = "importDatabase";
inline constexpr std::string_view kAddAttachmentMethod = "addAttachment";

inline constexpr std::string_view kAttachmentTooLarge = "Attachments can be at most 1.5 MB";

// The requests refer to the call's own body, which outlives them.
struct CallRequest {
  std::string method;
  std::span<const core::Json> args;  // at most 4
};
struct ImportRequest {
  std::string_view bytes;
};
struct AttachmentRequest {
  std::string mime;  // at most 128 bytes
  std::optional<std::string> entry_id;
  std::string_view bytes;
};
using BooksRequest = std::variant<CallRequest, ImportRequest, AttachmentRequest>;

struct BooksIntake {
  std::string business_id;
  BooksRequest request;
};

// 1 to 64 characters, each an ASCII letter or digit.
bool is_method_name(std::string_view name);

// The JSON body: exactly the members businessId (text), method (text) and args
// (an array of at most 4 values).
core::Result<BooksIntake> read_envelope(const core::Json& body);

// The raw body: tavoro-business and tavoro-method, then by method the size limit
// and, for an attachment, tavoro-mime and the optional tavoro-entry.
core::Result<BooksIntake> read_raw_request(const RawBody& raw);

// The entry id of a tavoro-entry header: the value of the first pair of the
// form-urlencoded text "id=" + header, which must be UTF-8 and a record id.
core::Result<std::string> read_entry_header(std::string_view header);

}  // namespace tavoro::desktop
