/*
 * Parses stored payroll text, copies objects of text values into ordered maps, and words the
 * INVALID_INPUT error that read_payroll_record returns when a record does not fit its member list.
 */
#include "db/payroll/payroll_reading.hpp"

#include <map>

namespace tavoro::db::payroll_detail {
core::EngineError record_refusal(const core::RecordFailure& failure, std::string_view record) {
  const std::string member = "`" + failure.member + "`";
  switch (failure.fault) {
    case core::RecordFault::UnknownMember:
      return core::invalid_input("Unknown field " + member + " in " + std::string(record));
    case core::RecordFault::RepeatedMember:
      return core::invalid_input("Duplicate field " + member + " in " + std::string(record));
    case core::RecordFault::MissingMember:
      return core::invalid_input("Missing field " + member + " in " + std::string(record));
    case core::RecordFault::BadValue:
      return core::invalid_input("Invalid value of " + member + " in " + std::string(record));
    case core::RecordFault::TooManyValues:
      return core::invalid_input("Too many values for " + std::string(record));
    // Falls to the return after the switch, which names the record alone. With no default label, a
    // compiler that checks enum switches can point out a new fault left without a case.
    case core::RecordFault::WrongShape:
      break;
  }
  return core::invalid_input("Invalid type for " + std::string(record));
}

core::Result<core::Json> parse_stored_json(std::string_view text) {
  return core::parse_json_refusing_duplicates(text);
}

core::Result<std::map<std::string, std::string>> as_text_map(const core::Json& value) {
  if (!value.is_object()) return std::unexpected(core::fields_error());
  std::map<std::string, std::string> out;
  for (const auto& [key, member] : value.items()) {
    // One member that is not text, a null included, refuses the whole object, so no partial map
    // gets out; an empty object gives an empty map.
    if (!member.is_string()) return std::unexpected(core::fields_error());
    out[key] = member.get<std::string>();
  }
  return out;
}

}  // namespace tavoro::db::payroll_detail
