/*
 * Turns JSON text into a Json value by recursive descent, and applies the same ordering and depth
 * rules to values that are already built. read_value_tree and read_document run the same Parser
 * and differ only in whether parse_object sorts its members. The parse steps read from at_, write
 * through an out parameter and return false once fail has recorded the error, which document then
 * hands over. as_value_tree shares sort_members and object_of with the parser, so both routes
 * order objects alike. place_in_text follows an error's trail through the raw text without
 * building a value.
 */
#include "core/json_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "core/json_members.hpp"
#include "core/unicode_text.hpp"

namespace tavoro::core {
namespace json_text {

// Chosen once per Parser and applied to objects at every level, not just the outermost.
enum class Members : std::uint8_t { Sorted, AsWritten };

// Shared by Parser::enter and recursion_limit, so both report excess depth in the same words.
constexpr std::string_view kRecursionLimit = "recursion limit exceeded";

using NamedValues = std::vector<std::pair<std::string, Json>>;

// By name; of a run of equal names the last stands.
void sort_members(NamedValues& members) {
  // The sort must be stable: equal names stay in written order, which is what makes the last of a
  // run the one written last. Members a:1, b:2, a:3 become a:1, a:3, b:2, and the loop below keeps
  // a:3 and b:2.
  std::ranges::stable_sort(members, {}, &std::pair<std::string, Json>::first);
  NamedValues kept;
  kept.reserve(members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    // Looks only ahead, so members[i + 1] has not been moved from yet when its name is compared.
    if (i + 1 < members.size() && members[i + 1].first == members[i].first) continue;
    kept.push_back(std::move(members[i]));
  }
  members = std::move(kept);
}

// The vector's own append: ordered_map's would search, and merge repeats.
Json object_of(NamedValues members) {
  Json out = Json::object();
  auto& object = out.get_ref<Json::object_t&>();
  object.reserve(members.size());
  for (auto& [name, value] : members) object.emplace_back(std::move(name), std::move(value));
  return out;
}

// The line and column of the byte at `at` (the last byte when past the end).
void set_place(std::string_view text, std::size_t at, ReadError& error) {
  std::uint64_t line = 1;
  std::uint64_t column = 0;
  const std::size_t end = std::min(at + 1, text.size());
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  error.line = line;
  error.column = column;
}

// Past the `skip` members or elements of the object or array at `at`, to
// the value of the next one; npos when the text has no such value.
std::size_t value_after(std::string_view text, std::size_t at, std::size_t skip) {
  // text[at] must be an opening bracket; place_in_text checks that before calling. In
  // {"a":1,"b":[2]} with skip 1, the loop passes "a" and its 1, then the comma and "b", and
  // returns the offset of the inner [.
  const bool object = text[at] == '{';
  at = skip_json_blanks(text, at + 1);
  for (std::size_t i = 0;; ++i) {
    if (at >= text.size() || text[at] == '}' || text[at] == ']') return std::string_view::npos;
    if (object) {
      // A member's name is itself a JSON string, so the value scanner also finds where it ends.
      at = json_value_end(text, at);
      if (at == std::string_view::npos) return at;
      at = skip_json_blanks(text, at);
      if (at >= text.size() || text[at] != ':') return std::string_view::npos;
      at = skip_json_blanks(text, at + 1);
    }
    // Tested after the name and colon are passed, so the result is the member's value and not its
    // name.
    if (i == skip) return at;
    at = json_value_end(text, at);
    if (at == std::string_view::npos) return at;
    at = skip_json_blanks(text, at);
    if (at >= text.size() || text[at] != ',') return std::string_view::npos;
    at = skip_json_blanks(text, at + 1);
  }
}

// One instance reads one text: at_ only serves a single pass, and document moves error_ out on
// failure.
class Parser {
 public:
  Parser(std::string_view text, Members members) : text_(text), members_(members) {}

  ReadResult<Json> document() {
    Json value;
    // Depth 0 stands for outside any container, so the outermost array or object is level 1.
    if (!parse_value(value, 0)) return std::unexpected(std::move(error_));
    skip_blanks();
    // A complete value followed by more text is refused here. This also catches 01 and nullx,
    // whose first part reads as a value of its own.
    if (at_ < text_.size()) {
      fail("trailing characters");
      return std::unexpected(std::move(error_));
    }
    return value;
  }

 private:
  // Returns false so that a caller can record the error and leave in one statement. The place is
  // taken from at_ at that moment, so callers that want an earlier place move at_ back first.
  bool fail(std::string_view message, ReadFault fault = ReadFault::Syntax) {
    error_ = read_message(message);
    error_.fault = fault;
    set_place(text_, at_, error_);
    return false;
  }

  void skip_blanks() {
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
      ++at_;
    }
  }

  bool literal(std::string_view word, Json value, Json& out) {
    // Near the end of the text substr gives a shorter piece, so nul compares unequal without a
    // separate length check.
    if (text_.substr(at_, word.size()) != word) return fail("expected a JSON value");
    at_ += word.size();
    out = std::move(value);
    return true;
  }

  bool parse_value(Json& out, std::size_t depth) {
    skip_blanks();
    if (at_ >= text_.size()) return fail("EOF while parsing a value");
    switch (text_[at_]) {
      case '{':
        return parse_object(out, depth + 1);
      case '[':
        return parse_array(out, depth + 1);
      case '"': {
        std::string text;
        if (!parse_string(text)) return false;
        out = std::move(text);
        return true;
      }
      case 't':
        return literal("true", Json(true), out);
      case 'f':
        return literal("false", Json(false), out);
      case 'n':
        return literal("null", Json(nullptr), out);
      default:
        // Any other character lands here too; parse_number refuses it with the same message as a
        // misspelt literal.
        return parse_number(out);
    }
  }

  bool enter(std::size_t depth) {
    // Checked before the bracket is passed, so the error is placed on the bracket that goes one
    // level too deep. This also bounds the parser's own recursion.
    if (depth > kMaxJsonDepth) return fail(kRecursionLimit, ReadFault::RecursionLimit);
    ++at_;
    return true;
  }

  bool parse_array(Json& out, std::size_t depth) {
    if (!enter(depth)) return false;
    out = Json::array();
    // The reference stays good through the loop because out is not reassigned, and the vector
    // holding out does not grow until this call returns.
    auto& items = out.get_ref<Json::array_t&>();
    skip_blanks();
    // An empty array is accepted only before the loop. After a comma parse_value must find a
    // value, so [1,] is refused.
    if (at_ < text_.size() && text_[at_] == ']') {
      ++at_;
      return true;
    }
    while (true) {
      items.emplace_back();
      if (!parse_value(items.back(), depth)) return false;
      skip_blanks();
      if (at_ >= text_.size()) return fail("EOF while parsing a list");
      const char c = text_[at_++];
      if (c == ']') return true;
      if (c != ',') return fail("expected `,` or `]`");
    }
  }

  bool parse_object(Json& out, std::size_t depth) {
    if (!enter(depth)) return false;
    // Members gather in a plain vector, where repeats can stand side by side until the choice
    // between sorting and keeping them is made at the end.
    NamedValues members;
    skip_blanks();
    if (at_ < text_.size() && text_[at_] == '}') {
      ++at_;
    } else {
      while (true) {
        skip_blanks();
        // Also refuses a trailing comma, since the closing brace after it is not a quote.
        if (at_ >= text_.size() || text_[at_] != '"') return fail("key must be a string");
        std::string name;
        if (!parse_string(name)) return false;
        skip_blanks();
        if (at_ >= text_.size() || text_[at_] != ':') return fail("expected `:`");
        ++at_;
        members.emplace_back(std::move(name), Json());
        if (!parse_value(members.back().second, depth)) return false;
        skip_blanks();
        if (at_ >= text_.size()) return fail("EOF while parsing an object");
        const char c = text_[at_++];
        if (c == '}') break;
        if (c != ',') return fail("expected `,` or `}`");
      }
    }
    if (members_ == Members::Sorted) sort_members(members);
    out = object_of(std::move(members));
    return true;
  }

  bool hex4(std::uint32_t& value) {
    if (text_.size() - at_ < 4) return fail("EOF while parsing a string");
    const char* first = text_.data() + at_;
    const auto [end, failure] = std::from_chars(first, first + 4, value, 16);
    // from_chars stops at the first character that is not a hex digit and still reports success,
    // so the end pointer must be compared as well: 12G4 would otherwise read as 0x12.
    if (failure != std::errc() || end != first + 4) return fail("invalid escape");
    at_ += 4;
    return true;
  }

  bool parse_escape(std::string& out) {
    if (at_ >= text_.size()) return fail("EOF while parsing a string");
    const char c = text_[at_++];
    switch (c) {
      case '"':
      case '\\':
      case '/':
        out.push_back(c);
        return true;
      case 'b':
        out.push_back('\b');
        return true;
      case 'f':
        out.push_back('\f');
        return true;
      case 'n':
        out.push_back('\n');
        return true;
      case 'r':
        out.push_back('\r');
        return true;
      case 't':
        out.push_back('\t');
        return true;
      case 'u':
        break;
      default:
        // Steps back so the error is placed on the letter after the backslash.
        --at_;
        return fail("invalid escape");
    }
    std::uint32_t point = 0;
    if (!hex4(point)) return false;
    // A trailing surrogate is only valid right after a leading one, where the branch below
    // consumes it.
    if (point >= 0xDC00 && point <= 0xDFFF) return fail("lone trailing surrogate in hex escape");
    if (point >= 0xD800 && point <= 0xDBFF) {
      std::uint32_t low = 0;
      if (text_.substr(at_, 2) != "\\u") return fail("lone leading surrogate in hex escape");
      at_ += 2;
      if (!hex4(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return fail("lone leading surrogate in hex escape");
      point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(out, static_cast<char32_t>(point));
    return true;
  }

  bool parse_string(std::string& out) {
    ++at_;  // the opening quote
    // Start of the stretch not yet copied. Plain characters only move at_; the stretch is appended
    // whole when a quote or backslash ends it.
    std::size_t run = at_;
    while (true) {
      if (at_ >= text_.size()) return fail("EOF while parsing a string");
      // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
      // refused as control characters.
      const auto byte = static_cast<unsigned char>(text_[at_]);
      if (byte == '"') {
        out.append(text_.substr(run, at_ - run));
        ++at_;
        return true;
      }
      if (byte < 0x20) return fail("control character in a string");
      if (byte == '\\') {
        out.append(text_.substr(run, at_ - run));
        ++at_;
        if (!parse_escape(out)) return false;
        // The escape's own text must stay out of the next copied stretch.
        run = at_;
        continue;
      }
      if (byte < 0x80) {
        ++at_;
        continue;
      }
      // Works on a copy, so on failure at_ still marks where the bad sequence begins.
      std::size_t next = at_;
      if (!next_code_point(text_, next)) return fail("invalid UTF-8 in a string");
      at_ = next;
    }
  }

  static bool digit(char c) { return c >= '0' && c <= '9'; }

  bool parse_number(Json& out) {
    const std::size_t start = at_;
    const bool negative = text_[at_] == '-';
    if (negative) ++at_;
    if (at_ >= text_.size() || !digit(text_[at_])) return fail("expected a JSON value");
    // A leading zero ends the whole part, so in 01 the 1 is left over for the caller to refuse.
    if (text_[at_] == '0') {
      ++at_;
    } else {
      while (at_ < text_.size() && digit(text_[at_])) ++at_;
    }
    bool whole = true;
    if (at_ < text_.size() && text_[at_] == '.') {
      whole = false;
      ++at_;
      if (at_ >= text_.size() || !digit(text_[at_])) return fail("invalid number");
      while (at_ < text_.size() && digit(text_[at_])) ++at_;
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      whole = false;
      ++at_;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
      if (at_ >= text_.size() || !digit(text_[at_])) return fail("invalid number");
      while (at_ < text_.size() && digit(text_[at_])) ++at_;
    }
    const std::string_view number = text_.substr(start, at_ - start);
    // Digits too many for 64 bits make from_chars fail and fall through to the double below:
    // 18446744073709551615 stays unsigned, and one more becomes 1.8446744073709552e19.
    if (whole && !negative) {
      std::uint64_t value = 0;
      const auto [end, failure] =
          std::from_chars(number.data(), number.data() + number.size(), value);
      if (failure == std::errc() && end == number.data() + number.size()) {
        out = value;
        return true;
      }
    } else if (whole && number != "-0") {
      std::int64_t value = 0;
      const auto [end, failure] =
          std::from_chars(number.data(), number.data() + number.size(), value);
      if (failure == std::errc() && end == number.data() + number.size()) {
        out = value;
        return true;
      }
    }
    // strtod rather than from_chars: the WebAssembly target's libc++ has no
    // floating-point from_chars; the literal has JSON's grammar, which strtod
    // reads alike in the "C" locale the engine runs in, correctly rounded.
    const std::string copy(number);
    // The copy supplies the terminating zero that strtod needs and a view into the text lacks.
    const double value = std::strtod(copy.c_str(), nullptr);
    if (!std::isfinite(value)) {
      // Puts the error at the number's first character. A literal such as 1e400 follows the
      // grammar but overflows to infinity.
      at_ = start;
      return fail("number out of range");
    }
    out = value;
    return true;
  }

  // Not owned: the text must outlive the parser.
  std::string_view text_;
  Members members_;
  // Must not pass text_.size(): hex4 subtracts it from the size unsigned, and substr throws beyond
  // the end.
  std::size_t at_ = 0;
  ReadError error_;
};

}  // namespace json_text

// Builds a new value and leaves the given one as it is. Children are converted before their
// parent's members are sorted, so each level is in order when it is put in place.
Json as_value_tree(const Json& value) {
  if (value.is_array()) {
    Json out = Json::array();
    auto& items = out.get_ref<Json::array_t&>();
    items.reserve(value.size());
    for (const Json& item : value.get_ref<const Json::array_t&>()) {
      items.push_back(as_value_tree(item));
    }
    return out;
  }
  if (!value.is_object()) return value;
  json_text::NamedValues members;
  members.reserve(value.size());
  for (const auto& [name, member] : value.get_ref<const Json::object_t&>()) {
    members.emplace_back(name, as_value_tree(member));
  }
  json_text::sort_members(members);
  return json_text::object_of(std::move(members));
}

void place_in_text(std::string_view text, ReadError& error) {
  std::size_t at = skip_json_blanks(text, 0);
  for (const std::size_t step : error.trail) {
    if (at >= text.size() || (text[at] != '{' && text[at] != '[')) break;
    const std::size_t next = json_text::value_after(text, at, step);
    if (next == std::string_view::npos) break;
    at = next;
  }
  json_text::set_place(text, at, error);
}

bool nests_too_deep(const Json& value) {
  // An explicit stack of values still to visit, with the outermost at level 1 as in the parser. It
  // points into the value, which must not change during the walk.
  std::vector<std::pair<const Json*, std::size_t>> open{{&value, 1}};
  while (!open.empty()) {
    // Copied out, not referenced, because pop_back destroys the entry.
    const auto [next, depth] = open.back();
    open.pop_back();
    // Only matters for the outermost value, as scalar children are never pushed.
    if (!next->is_structured()) continue;
    if (depth > kMaxJsonDepth) return true;
    if (next->is_array()) {
      for (const Json& item : next->get_ref<const Json::array_t&>()) {
        if (item.is_structured()) open.emplace_back(&item, depth + 1);
      }
    } else {
      for (const auto& [name, item] : next->get_ref<const Json::object_t&>()) {
        if (item.is_structured()) open.emplace_back(&item, depth + 1);
      }
    }
  }
  return false;
}

// Carries the same message and fault as the parser's own refusal, but sets no place, since there
// is no text to point into.
ReadError recursion_limit() {
  ReadError error = read_message(json_text::kRecursionLimit);
  error.fault = ReadFault::RecursionLimit;
  return error;
}

ReadResult<Json> read_value_tree(std::string_view text) {
  return json_text::Parser(text, json_text::Members::Sorted).document();
}

ReadResult<Json> read_document(std::string_view text) {
  return json_text::Parser(text, json_text::Members::AsWritten).document();
}

}  // namespace tavoro::core
