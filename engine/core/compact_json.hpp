// The compact text of a JSON value, as every reply leaves the engine: no spaces,
// members in their order, text other than ASCII written as it is and bytes that
// are not UTF-8 each replaced by U+FFFD. The bytes are those of the library's
// own compact writer (dump(-1, ' ', false, replace)); this one walks the value
// once into one buffer and copies runs of plain text whole, where the library
// decodes every byte of every string through its UTF-8 automaton.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.hpp"

namespace tavoro::core {

std::string compact_json(const Json& value);

// Appends the text of `value` to `out`.
void append_compact_json(std::string& out, const Json& value);

// Appends one quoted string as compact_json writes it (the escapes of
// append_json_escape, lower-case hex); false when the text was not UTF-8 and
// went in with U+FFFD.
bool append_compact_string(std::string& out, std::string_view text);

// Text written by CompactJsonWriter; `all_text_utf8` is false when some text
// handed to it was not UTF-8 (and was written with U+FFFD as compact_json writes
// it), which a reply refuses as it refuses a tree holding such text.
struct WrittenJson {
  std::string text;
  bool all_text_utf8 = true;
};

// Writes a value straight from the records it is made of, without its tree:
// the bytes are compact_json's for the tree the same calls would build, since
// strings and numbers go through its own primitives. The caller gives members
// in the tree's order and exactly one value after each key; the writer puts
// the commas.
class CompactJsonWriter {
 public:
  void reserve(std::size_t bytes) { out_.reserve(bytes); }

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  void key(std::string_view name);

  void string(std::string_view text);
  // Absent text as null.
  void optional_string(const std::optional<std::string>& text);
  // A whole number, as the tree's integers are written.
  void integer(std::int64_t value);
  // A float, as the tree's floats are written (a whole one with ".0").
  void number(double value);
  void boolean(bool value);
  void null();
  // A part of the reply built as a tree, written as compact_json writes it.
  void value(const Json& value);

  WrittenJson finish() &&;

 private:
  void separate();

  std::string out_;
  bool need_comma_ = false;
  bool utf8_ = true;
};

}  // namespace tavoro::core
