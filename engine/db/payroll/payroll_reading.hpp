// How the payroll records are read: by their member lists (core/arg_record),
// from a JSON value or from stored text whose repeated keys are refused, with a
// failure that names the member at fault. Each caller decides the code its
// place answers (a stored document is INVALID_DATABASE, an argument the
// check-the-fields sentence).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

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

// An object of text values kept in key order (the later of two equal keys wins).
core::Result<std::map<std::string, std::string>> as_text_map(const core::Json& value);

}  // namespace tavoro::db::payroll_detail
