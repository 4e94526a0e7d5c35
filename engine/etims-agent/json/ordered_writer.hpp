// The one JSON writer of the agent. Records go to KRA, to the cloud ledger and
// into the agent store exactly as written here: compact, members in the order
// the caller writes them, and numbers in the agent's own form. The core's JSON
// value sorts nothing but prints doubles its own way, and the bodies KRA signs
// and the ledger archives must not change their bytes between builds.
//
// Numbers (`number`): the shortest decimal text that reads back to the same
// double, always with a fraction ("0.0", "1160.0", "116.5"); an exponent only
// below 1e-5 or from 1e16 up ("1e16", "1.5e-7"); a value that is not finite is
// written as null. Strings: `"` and `\` escaped, control characters as \b \t
// \n \f \r or \u00xx (lower-case hex), every other character as its UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.hpp"

namespace tavoro::etims {

class JsonWriter {
 public:
  void begin_object() {
    separate();
    text_ += '{';
  }
  void end_object() { text_ += '}'; }
  void begin_array() {
    separate();
    text_ += '[';
  }
  void end_array() { text_ += ']'; }
  // A member name; its value follows.
  void key(std::string_view name);
  // A member name known to need no escape (a record's own member names).
  void plain_key(std::string_view name) {
    separate();
    text_ += '"';
    text_.append(name);
    text_ += "\":";
  }

  void string(std::string_view value);
  void integer(std::int64_t value);
  void number(double value);
  void boolean(bool value);
  void null();
  // The text, or null when there is none.
  void string_or_null(const std::optional<std::string>& value) {
    if (value) {
      string(*value);
    } else {
      null();
    }
  }
  // A value kept as it was given, objects in their stored member order.
  void value(const core::Json& value);

  const std::string& text() const { return text_; }
  std::string take() { return std::move(text_); }
  void reserve(std::size_t bytes) { text_.reserve(bytes); }

 private:
  // A comma before every value or member but the first of its container.
  void separate() {
    if (!text_.empty()) {
      const char last = text_.back();
      if (last != '{' && last != '[' && last != ':') text_ += ',';
    }
  }

  std::string text_;
};

// The number form above, appended to `out`.
void append_json_number(std::string& out, double value);
// The string form above (quotes included), appended to `out`.
void append_json_string(std::string& out, std::string_view value);

}  // namespace tavoro::etims
