// Reading and writing the agent's records. Every record type declares its
// members once (in its family's source, record_codec.hpp), and these four
// entry points serve every record of every family:
//
//   read_record<Numbers>(value)          from a JSON value (a reply already parsed)
//   read_record_text<Numbers>(text)      from JSON text: the whole text is one value,
//                                        no member named twice, nesting at most 128
//   write_record(writer, numbers)        into a writer, members in declaration order
//   write_record_text(numbers)           the compact text of the record alone
//
// A record reads from an object or from an array of every member's value in
// declaration order. Required members must be present and not null; optional
// ones may be absent or null. Unknown members are skipped unless the record
// refuses them. The refusal names the record's type and what was wrong; callers
// show the user their own sentence, never this one.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "core/json.hpp"

namespace tavoro::etims {

class JsonWriter;

struct RecordError {
  std::string what;  // "struct Numbers: missing member `rptNo`"
  bool operator==(const RecordError&) const = default;
};

template <class R>
using RecordRead = std::expected<R, RecordError>;

template <class R>
RecordRead<R> read_record(const core::Json& value);
template <class R>
RecordRead<R> read_record_text(std::string_view text);
template <class R>
void write_record(JsonWriter& out, const R& record);
template <class R>
std::string write_record_text(const R& record);

// The deepest nesting a stored or received record may have.
inline constexpr std::size_t kMaxRecordDepth = 128;

// The tag by which a record type finds its member table.
template <class R>
struct RecordTag {};
struct RecordShape;

}  // namespace tavoro::etims
