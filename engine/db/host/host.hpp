// What a host of one open book serves besides the engine's dispatch, once its
// own intake has read a request: a call (the JSON envelope), a whole book to
// import or an attachment's bytes (raw bodies), answered as JSON or as bytes.
// The status object, whole-book export and import and the attachment frames are
// the host's own methods; every other call goes to `dispatch`. The desktop's
// books holder and tavoro-call both serve their requests through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/request_limits.hpp"

namespace tavoro::db {

// An attachment's raw body is at most kMaxAttachmentBytes.
inline constexpr std::size_t kMaxMimeBytes = 128;
inline constexpr std::size_t kMaxMethodNameChars = 64;

inline constexpr std::string_view kImportDatabaseMethod = "importDatabase";
inline constexpr std::string_view kAddAttachmentMethod = "addAttachment";
// The people records' uploads (HR's and the employee's own) come as raw bodies
// too, and are served as their method called with {mime, bytes}.
inline constexpr std::string_view kPeopleUploadMethods[] = {"addHrAttachment", "addMyAttachment"};

inline constexpr std::string_view kRawAttachmentTooLarge = "Attachments can be at most 1.5 MB";
inline constexpr std::string_view kNativeStorage = "native";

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
  // addAttachment, or one of kPeopleUploadMethods.
  std::string method{kAddAttachmentMethod};
};
using BooksRequest = std::variant<CallRequest, ImportRequest, AttachmentRequest>;

struct BooksIntake {
  std::string business_id;
  BooksRequest request;
};

// The answer to a request: JSON text, or a byte body (an exported book, an
// attachment).
struct BooksReply {
  enum class Kind : std::uint8_t { Json, Bytes };
  Kind kind = Kind::Json;
  std::string body;

  bool operator==(const BooksReply&) const = default;
};

// 1 to 64 characters, each an ASCII letter or digit.
bool is_method_name(std::string_view name);

// The JSON envelope: exactly the members businessId (text), method (text) and
// args (an array of at most 4 values).
core::Result<BooksIntake> read_envelope(const core::Json& body);

// Whether a raw body of `method` may be read at all, by its size alone: a book
// past the largest book file is INVALID_DATABASE, an attachment past 1.5 MB is
// refused with kRawAttachmentTooLarge, and only those two methods take a raw body.
core::Status check_raw_body_size(std::string_view method, std::size_t size);

// A raw body of importDatabase, or of addAttachment or a people upload with its
// type (required, at most 128 bytes); the caller reads the attachment's entry
// itself.
core::Result<BooksRequest> read_raw_body(std::string_view method, std::string_view bytes,
                                         std::optional<std::string_view> mime);

// Serves one request on the open book: a host's own method after the
// dispatcher head's checks, any other call through `dispatch`.
core::Result<BooksReply> serve_books_request(BooksContext& books, std::string_view business_id,
                                             const BooksRequest& request);

// Whether the host answers the method itself rather than the engine's command
// groups: exactly the registry rows marked HostServed.
bool host_serves(std::string_view method);

}  // namespace tavoro::db
