// The size guard over a call's arguments: nesting, member, item, text and
// attachment limits, with totals shared by every argument of one call, so no
// command body ever walks a value too deep, too wide or too large.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/member_key_order.hpp"

namespace tavoro::db {

inline constexpr std::size_t kMaxRequestDepth = 64;  // the argument itself is depth 0
inline constexpr std::uint64_t kMaxRequestValues = 1'000'000;
inline constexpr std::uint64_t kMaxRequestTextBytes = 33'554'432;  // 32 MiB
inline constexpr std::size_t kMaxObjectMembers = 256;
static_assert(kMaxObjectMembers <= core::kMemberOrderInlineCount);
inline constexpr std::size_t kMaxArrayItems = 100'000;
inline constexpr std::size_t kMaxTextBytes = 1'048'576;  // 1 MiB
inline constexpr std::size_t kMaxMemberNameBytes = 256;
inline constexpr std::size_t kMaxAttachmentBytes = 1'572'864;
// The member whose array value is an attachment's bytes rather than values.
inline constexpr std::string_view kAttachmentMember = "bytes";
// The text of a request (its arguments, or an envelope holding them) is refused
// past this many bytes before it is read.
inline constexpr std::size_t kMaxRequestJsonBytes = 67'108'864;  // 64 MiB
// Around the arguments, a request's text may hold an envelope object and its
// list of arguments, and a few values of its own (method, business, actor).
inline constexpr std::size_t kRequestEnvelopeDepth = 2;
inline constexpr std::uint64_t kRequestEnvelopeValues = 1'024;

inline constexpr std::string_view kTooLargeOrDeep = "This request is too large or deeply nested";
inline constexpr std::string_view kTooMuchText = "This request contains too much text";
inline constexpr std::string_view kTooManyItems = "This request contains too many items";
inline constexpr std::string_view kTooManyFields = "This object contains too many fields";
inline constexpr std::string_view kAttachmentTooLarge =
    "Attachments can be at most 1.5 MB of bytes";
inline constexpr std::string_view kTooManyBytes = "This request contains too many bytes";

// Running totals of one call; both start at 0 for the first argument and
// saturate instead of wrapping.
struct RequestTotals {
  std::uint64_t values = 0;
  std::uint64_t text_bytes = 0;
  std::size_t most_text_bytes = kMaxTextBytes;  // of any one text
};

// Checks one value at `depth` and adds it to the totals; the first limit passed
// gives INVALID_INPUT with that limit's sentence. Objects' members are checked
// in key order (core::MemberKeyOrder). Allocates nothing.
core::Status check_request_size(const core::Json& value, std::size_t depth, RequestTotals& totals);

// Every argument of one call in order, at depth 0, with one pair of totals;
// one text may hold `most_text_bytes`.
core::Status check_request_arguments(std::span<const core::Json> arguments,
                                     std::size_t most_text_bytes = kMaxTextBytes);

// Reads a request's JSON text (duplicate members refused as by
// core::parse_json_refusing_duplicates), refusing with kTooLargeOrDeep text past
// kMaxRequestJsonBytes before reading it, and nesting or values that no
// check_request_arguments could pass, inside their envelope, as soon as they are
// read. The bounds are loose by the envelope: the exact limits stay
// check_request_arguments' to apply. The items of `bytes` arrays count apart,
// up to one attachment at its limit in the whole text: more bytes than that come
// as a raw body.
core::Result<core::Json> parse_request_json(std::string_view text);

}  // namespace tavoro::db
