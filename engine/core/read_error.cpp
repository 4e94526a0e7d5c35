/*
 * Builds read errors and turns them into sentences. Each builder sets the fault and just the
 * fields its sentence needs; describe then picks the wording by fault, reads those same fields,
 * and adds the position last. A new fault therefore needs both a builder that fills its fields and
 * a case that reads them.
 */
#include "core/read_error.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "core/compact_text.hpp"

namespace tavoro::core {
namespace error_sentence {

// Continues a sentence that already ends in a comma and a space. No names gives "there are none",
// one gives "expected `a`", two give "expected one of `a`, `b`".
void append_quoted_names(std::string& out, const std::vector<std::string>& names) {
  if (names.empty()) {
    out += "there are none";
    return;
  }
  out += names.size() == 1 ? "expected " : "expected one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += '`';
    out += names[i];
    out += '`';
  }
}

std::string placed(std::string sentence, const ReadError& error) {
  if (error.line == 0) return sentence;
  return sentence + " at line " + std::to_string(error.line) + " column " +
         std::to_string(error.column);
}

}  // namespace error_sentence

ReadError missing_field(std::string_view name) {
  ReadError error;
  error.fault = ReadFault::MissingField;
  error.name = name;
  return error;
}

ReadError duplicate_field(std::string_view name) {
  ReadError error;
  error.fault = ReadFault::DuplicateField;
  error.name = name;
  return error;
}

ReadError unknown_field(std::string_view name, std::vector<std::string> accepted) {
  ReadError error;
  error.fault = ReadFault::UnknownField;
  error.name = name;
  error.accepted = std::move(accepted);
  return error;
}

ReadError unknown_variant(std::string_view word, std::vector<std::string> accepted) {
  // Both faults carry a name and the accepted list, so only the fault has to be replaced.
  ReadError error = unknown_field(word, std::move(accepted));
  error.fault = ReadFault::UnknownVariant;
  return error;
}

ReadError invalid_type(std::string found, std::string_view expected) {
  ReadError error;
  error.fault = ReadFault::InvalidType;
  error.found = std::move(found);
  error.expected = expected;
  return error;
}

ReadError invalid_value(std::string found, std::string_view expected) {
  // Shares its fields with the invalid type error and differs only in the fault.
  ReadError error = invalid_type(std::move(found), expected);
  error.fault = ReadFault::InvalidValue;
  return error;
}

ReadError invalid_length(std::uint64_t length, std::string_view expected) {
  ReadError error;
  error.fault = ReadFault::InvalidLength;
  error.expected = expected;
  error.length = length;
  return error;
}

// Sets no fault, so the error keeps the one a new ReadError starts with; describe shows the
// message only for the faults that print it as it stands.
ReadError read_message(std::string_view message) {
  ReadError error;
  error.message = message;
  return error;
}

// Gives the wording for the found part of an invalid type or value error. Scalars are shown with
// their value, but arrays and objects only by kind, which keeps their contents out of the
// sentence.
std::string found_text(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_integer:
    // The JSON library stores signed and unsigned integers as separate kinds; a reader sees both
    // as "integer".
    case Json::value_t::number_unsigned:
      return "integer `" + tree_text(value) + "`";
    case Json::value_t::number_float:
      return "floating point `" + tree_text(value) + "`";
    case Json::value_t::string:
      return "string " + tree_text(value);
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    case Json::value_t::binary:
    case Json::value_t::discarded:
      break;
  }
  return "a value";
}

std::string describe(const ReadError& error) {
  std::string out;
  // There is no default case, so a compiler that checks enum switches can point out a fault
  // without a sentence.
  switch (error.fault) {
    case ReadFault::Syntax:
    case ReadFault::RecursionLimit:
    case ReadFault::Message:
      out = error.message;
      break;
    case ReadFault::MissingField:
      out = "missing field `" + error.name + "`";
      break;
    case ReadFault::DuplicateField:
      out = "duplicate field `" + error.name + "`";
      break;
    case ReadFault::UnknownField:
      out = "unknown field `" + error.name + "`, ";
      error_sentence::append_quoted_names(out, error.accepted);
      break;
    case ReadFault::UnknownVariant:
      out = "unknown variant `" + error.name + "`, ";
      error_sentence::append_quoted_names(out, error.accepted);
      break;
    case ReadFault::InvalidType:
      // A null where text was wanted could read "invalid type: null, expected a string".
      out = "invalid type: " + error.found + ", expected " + error.expected;
      break;
    case ReadFault::InvalidValue:
      out = "invalid value: " + error.found + ", expected " + error.expected;
      break;
    case ReadFault::InvalidLength:
      out = "invalid length " + std::to_string(error.length) + ", expected " + error.expected;
      break;
  }
  return error_sentence::placed(std::move(out), error);
}

}  // namespace tavoro::core
