// Reading a record straight from its JSON text, member by member, without
// building the text's value first: what the many reads of a long stored record
// need. It answers only what it is sure the value's reader
// (read_record_detail over parse_json_refusing_duplicates) answers alike: each
// plain string, count, true, false and null is read on the spot, every other
// value is parsed alone and read by its member's kind. On anything else (text
// that is not one object, a member unknown, repeated, missing, or refused, a
// name written with an escape, an unknown member where the record refuses them)
// it answers nothing, and the caller reads the
// text the long way, which words the refusal.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "core/arg_record.hpp"

namespace tavoro::core {

// Fills `record` (a Record* of the layout's record type) from the object text;
// false when the text is for the long way. Members named in `null_refused`
// send a null to the long way too (a record that tells null from absent).
bool read_fields_text(std::string_view text, std::span<const ErasedField> fields, void* record,
                      std::span<const std::string_view> null_refused,
                      UnknownMembers unknown = UnknownMembers::Refused);

// The value of a text built of plain pieces only (strings of printable ASCII
// without escapes, whole numbers, true, false, null, and objects and arrays of
// them, no name repeated, not too deep), as the parser gives it; nothing for
// any other text, which is for the parser.
std::optional<Json> plain_json(std::string_view text);

template <class Record>
std::optional<Record> read_record_text(std::string_view text,
                                       std::span<const std::string_view> null_refused = {},
                                       UnknownMembers unknown = UnknownMembers::Refused) {
  static constexpr auto kRecord = record_fields(RecordTag<Record>{});
  std::optional<Record> record(std::in_place);
  if (!read_fields_text(text, kRecord.fields, &*record, null_refused, unknown)) {
    return std::nullopt;
  }
  return record;
}

}  // namespace tavoro::core
