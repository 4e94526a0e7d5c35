// Why a record read from JSON by its shape (the assistant's change sets, an
// extension's manifest) did not read: one error, of one of a few kinds, naming
// what the reader met and what it expected (a record by its description,
// "struct AiDocumentDims"). Reading stops at the first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"

namespace tavoro::core {

enum class ReadFault : std::uint8_t {
  Syntax,          // the text is not JSON (message, line, column)
  RecursionLimit,  // arrays and objects nested past the limit (line, column)
  MissingField,    // name
  DuplicateField,  // name
  UnknownField,    // name, accepted: the record's fields in declaration order
  UnknownVariant,  // name: the word given, accepted: the words
  InvalidType,     // found, expected
  InvalidValue,    // found, expected
  InvalidLength,   // length, expected
  Message,         // message: a check's own sentence (a decimal text, Money)
};

struct ReadError {
  ReadFault fault = ReadFault::Message;
  std::string name;
  std::string found;
  std::string expected;
  std::vector<std::string> accepted;
  std::uint64_t length = 0;
  std::string message;
  std::uint64_t line = 0;  // 0 unless the text's reader placed it
  std::uint64_t column = 0;
  // Where the value that failed sits, outermost first: in an object the
  // member's place among its members as given, in an array the element's
  // index. A reader that walks a tree fills it as the error comes back up,
  // so that the error can be placed in the text the tree was read from.
  std::vector<std::size_t> trail;

  bool operator==(const ReadError&) const = default;
};

template <class T>
using ReadResult = std::expected<T, ReadError>;
using ReadStatus = std::expected<void, ReadError>;

ReadError missing_field(std::string_view name);
ReadError duplicate_field(std::string_view name);
ReadError unknown_field(std::string_view name, std::vector<std::string> accepted);
ReadError unknown_variant(std::string_view word, std::vector<std::string> accepted);
ReadError invalid_type(std::string found, std::string_view expected);
ReadError invalid_value(std::string found, std::string_view expected);
ReadError invalid_length(std::uint64_t length, std::string_view expected);
ReadError read_message(std::string_view message);

// What an invalid-type error says it found: "null", "string \"a\"", "map"...
std::string found_text(const Json& value);

// The error as one sentence, for logs and the request's refusal.
std::string describe(const ReadError& error);

}  // namespace tavoro::core
