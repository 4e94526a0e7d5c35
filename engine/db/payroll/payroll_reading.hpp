// How the payroll records are read: by their member lists (core/arg_record),
// from a JSON value or from stored text whose repeated keys are refused, with a
// failure that names the member at fault. Each caller decides the code its
// place answers (a stored document is INVALID_DATABASE, an argument the
// check-the-fields sentence).
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/arg_record.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "core/strict_json.hpp"

namespace tavoro::db::payroll_detail {

// INVALID_INPUT naming the member: "Unknown field `x`", "Missing field `x`".
core::EngineError record_refusal(const core::RecordFailure& failure, std::string_view record);

template <class Record>
core::Result<Record> read_payroll_record(
    const core::Json& value, std::string_view record_name,
    core::UnknownMembers unknown = core::UnknownMembers::Refused) {
  auto read = core::read_record_detail<Record>(value, unknown);
  if (!read) return std::unexpected(record_refusal(read.error(), record_name));
  return std::move(*read);
}

// The stored text as a value, a key given twice in one object refused.
core::Result<core::Json> parse_stored_json(std::string_view text);

// One member of a stored object as written: its name and its value's text.
struct StoredMember {
  std::string_view name;
  std::string_view value;
};

// The members of a stored object text in their written order, each value's text
// only delimited, never parsed, for reads that need a few members of a long
// record. Nothing when the text is not one object, or when a name is written
// with an escape (names are compared as written, so such text is for a full
// parse to read). The store keeps only well-formed JSON, so values are not
// checked beyond their brackets and quotes.
std::optional<std::vector<StoredMember>> stored_members(std::string_view text);
// The value of the first member of that name, as SQLite's json_extract picks it.
std::optional<std::string_view> stored_member(std::span<const StoredMember> members,
                                              std::string_view name);

// An object of text values kept in key order (the later of two equal keys wins).
core::Result<std::map<std::string, std::string>> as_text_map(const core::Json& value);

}  // namespace tavoro::db::payroll_detail
