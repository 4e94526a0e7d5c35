// A strict reader of JSON text that walks it value by value, so the agent's
// records read straight from their stored text into their members without a
// JSON value built in between (a day's reports read every document's sale body).
// It takes exactly what the core's strict parser takes: one well-formed value,
// strings of well-formed UTF-8, no member named twice in one object (in skipped
// values too), nesting no deeper than its bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavoro::etims {

class JsonCursor {
 public:
  JsonCursor(std::string_view text, std::size_t max_depth) : text_(text), max_depth_(max_depth) {}

  // The next character that is not white space, '\0' at the end; consumes nothing.
  char peek();
  // Consumes the character when it is next; false otherwise (nothing consumed).
  bool take(char c);
  bool expect(char c);  // take, or the text is broken

  bool read_string(std::string& out);
  struct Number {
    bool whole = false;  // no fraction, no exponent, within 64 bits
    std::int64_t integer = 0;
    double value = 0;
  };
  bool read_number(Number& out);
  bool read_literal(std::string_view word);  // true, false or null
  // Any value, checked as strictly as the rest; `raw` gets its text.
  bool skip_value(std::string_view* raw = nullptr);

  // Nesting: every object or array entered is left again.
  bool enter();
  void leave() { --depth_; }
  std::size_t depth_left() const { return max_depth_ - depth_; }

  // Only white space is left.
  bool at_end();
  // The text itself was broken (as opposed to a value of the wrong kind).
  bool broken() const { return broken_; }
  bool fail() {
    broken_ = true;
    return false;
  }

 private:
  bool read_escape(std::string& out);
  bool skip_object();
  bool skip_array();

  std::string_view text_;
  std::size_t at_ = 0;
  std::size_t depth_ = 0;
  std::size_t max_depth_;
  bool broken_ = false;
};

}  // namespace tavoro::etims
